// Resource decoders against peers doing the same work, each pair timed in the same iterations with
// the thread's CPU clock, in alternating order (bench/BenchSupport.h); ratio = ours / peer.
//   ImaAdpcm: a 30 s stereo 22050 Hz IMA ADPCM file made by sox, decoded by TResourceSound and by
//             FFmpeg's adpcm_ima_wav decoder in-process, both one block at a time into the same
//             buffer; opening either decoder is not timed.
//   Rle8, Lzw: one 640x480 frame decoded into a buffer, against memcpy of the decoded bytes into the
//             same buffer.
#include "bench/BenchSupport.h"
#include "resources/LibraryWriter.h"
#include "resources/Lzw.h"
#include "resources/Rle8.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The IMA ADPCM file, made once by sox from a generated tone.
const std::vector<std::uint8_t>& imaFile() {
    static const std::vector<std::uint8_t> file = [] {
        const auto dir = std::filesystem::temp_directory_path() / "parlavo-bench-resources";
        std::filesystem::create_directories(dir);
        std::vector<std::int16_t> samples(22050 * 30 * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::int16_t>(8000 * std::sin(0.031 * static_cast<double>(i / 2)) +
                                                   2000 * std::sin(0.7 * static_cast<double>(i)));
        }
        const auto pcm = resources::makeWavePcm(samples, 2, 22050);
        std::ofstream(dir / "pcm.wav", std::ios::binary).write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
        const std::string command = "sox '" + (dir / "pcm.wav").string() + "' -e ima-adpcm '" + (dir / "ima.wav").string() + "'";
        if (std::system(command.c_str()) != 0) {
            return std::vector<std::uint8_t>{};
        }
        return readFile(dir / "ima.wav");
    }();
    return file;
}

// FFmpeg's frames are given the caller's buffer, so both decoders write the same memory.
int frameIntoBuffer(AVCodecContext* ctx, AVFrame* frame, int) {
    auto* buffer = static_cast<std::vector<std::uint8_t>*>(ctx->opaque);
    const int planes = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? frame->ch_layout.nb_channels : 1;
    const int bytes = av_samples_get_buffer_size(&frame->linesize[0], frame->ch_layout.nb_channels, frame->nb_samples,
                                                 static_cast<AVSampleFormat>(frame->format), 1);
    if (bytes < 0 || static_cast<std::size_t>(bytes) > buffer->size() || planes > AV_NUM_DATA_POINTERS) {
        return AVERROR(EINVAL);
    }
    frame->buf[0] = av_buffer_create(buffer->data(), bytes, [](void*, std::uint8_t*) {}, nullptr, 0);
    if (!frame->buf[0]) {
        return AVERROR(ENOMEM);
    }
    for (int p = 0; p < planes; ++p) {
        frame->data[p] = buffer->data() + static_cast<std::size_t>(p) * (static_cast<std::size_t>(bytes) / planes);
    }
    frame->extended_data = frame->data;
    return 0;
}

void ImaAdpcmAgainstFfmpeg(benchmark::State& state) {
    const auto& file = imaFile();
    if (file.empty()) {
        state.SkipWithError("sox could not make the IMA ADPCM file");
        return;
    }
    auto stream = std::make_unique<TStreamMemory>(1 << 20);
    stream->Write(file.data(), static_cast<std::uint32_t>(file.size()));
    TResourceSound sound(std::move(stream), nullptr, RES_SOUND, 0);
    const WaveFormatEx* format = sound.GetFileFormat();
    const std::uint32_t dataStart = sound.GetDataStart();
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(file.size()) - dataStart;
    const int blockAlign = format->nBlockAlign;
    const int samplesPerBlock = format->extra.size() >= 2 ? format->extra[0] | (format->extra[1] << 8) : 0;
    // One block of 16-bit samples, the unit both sides decode at a time.
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(samplesPerBlock) * format->nChannels * 2 + 64);

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    av_channel_layout_default(&ctx->ch_layout, format->nChannels);
    ctx->sample_rate = static_cast<int>(format->nSamplesPerSec);
    ctx->block_align = blockAlign;
    ctx->bits_per_coded_sample = 4;
    if (codec->capabilities & AV_CODEC_CAP_DR1) {
        ctx->opaque = &buffer;
        ctx->get_buffer2 = frameIntoBuffer;
    }
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();

    const auto blockBytes = static_cast<std::uint32_t>(samplesPerBlock) * format->nChannels * 2;
    const std::uint32_t blocks = sound.GetDataLength() / blockBytes;
    auto ours = [&] {
        sound.Rewind();
        for (std::uint32_t i = 0; i < blocks; ++i) {
            sound.Read(buffer.data(), blockBytes);
            benchmark::DoNotOptimize(buffer.data());
        }
    };
    auto peer = [&] {
        for (std::uint32_t at = 0; at + static_cast<std::uint32_t>(blockAlign) <= dataBytes;
             at += static_cast<std::uint32_t>(blockAlign)) {
            packet->data = const_cast<std::uint8_t*>(file.data() + dataStart + at);
            packet->size = blockAlign;
            avcodec_send_packet(ctx, packet);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                benchmark::DoNotOptimize(frame->data[0]);
                av_frame_unref(frame);
            }
        }
    };
    bench::timePair(state, ours, peer, "ffmpeg");

    av_frame_free(&frame);
    packet->data = nullptr;
    packet->size = 0;
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
}
BENCHMARK(ImaAdpcmAgainstFfmpeg)->Unit(benchmark::kMillisecond);

// A 640x480 frame of a picture: smooth areas, edges and some noise.
std::vector<std::uint8_t> frame640() {
    std::vector<std::uint8_t> pixels(640 * 480);
    std::uint32_t seed = 7;
    for (std::size_t y = 0; y < 480; ++y) {
        for (std::size_t x = 0; x < 640; ++x) {
            seed = seed * 1664525U + 1013904223U;
            std::uint8_t v = static_cast<std::uint8_t>((x / 32 + y / 24) * 3);
            if ((seed >> 28) == 0) {
                v = static_cast<std::uint8_t>(seed >> 16);
            }
            pixels[y * 640 + x] = v;
        }
    }
    return pixels;
}

template <class Decode>
void againstMemcpy(benchmark::State& state, const std::vector<std::uint8_t>& coded, Decode decode) {
    const std::vector<std::uint8_t> source = frame640();
    // Both sides write the same buffer; the frame covers every byte of it, so it needs no clearing.
    std::vector<std::uint8_t> out(source.size());
    bench::timePair(
        state, [&] { decode(coded, out); benchmark::DoNotOptimize(out.data()); },
        [&] { std::memcpy(out.data(), source.data(), source.size()); benchmark::DoNotOptimize(out.data()); },
        "memcpy");
    decode(coded, out);
    if (out != source) {
        state.SkipWithError("the decoded frame differs from the source");
    }
}

void Rle8AgainstMemcpy(benchmark::State& state) {
    const auto source = frame640();
    const auto coded = resources::encodeRle8(source, 640, 480, 640);
    againstMemcpy(state, coded, [](const auto& in, auto& out) { resources::decodeRle8(in, out, 640); });
}
BENCHMARK(Rle8AgainstMemcpy);

void LzwAgainstMemcpy(benchmark::State& state) {
    const auto source = frame640();
    const auto coded = resources::encodeLzw(source);
    againstMemcpy(state, coded, [](const auto& in, auto& out) { resources::decodeLzw(in, out); });
}
BENCHMARK(LzwAgainstMemcpy);

} // namespace

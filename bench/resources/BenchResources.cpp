// Resource decoders against peers doing the same work, each pair timed in the same iterations with
// the thread's CPU clock, in alternating order (bench/BenchSupport.h); ratio = ours / peer.
//   ImaAdpcm: a 30 s stereo 22050 Hz IMA ADPCM file made by sox, decoded by TResourceSound and by
//             FFmpeg's adpcm_ima_wav decoder in-process, both one block at a time into the same
//             buffer; opening either decoder is not timed.
//   Rle8, Lzw: one 640x480 frame decoded into a buffer, against memcpy of the decoded bytes from a
//             source of the frame's size into the same buffer, both warm. frame:0 is the busiest frame
//             of the course's 640x480 movie, frame:1 a noisier picture; LZW also counts its codes.
#include "bench/BenchSupport.h"
#include "resources/LibraryWriter.h"
#include "resources/Lzw.h"
#include "resources/Rle8.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"
#include "platform/media/SmackerMovie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// The number of codes in an LZW stream (clear and end codes included), read with the decoder's
// code widths: 9 bits after a clear, one more each time the next entry reaches a power of two.
std::size_t lzwCodeCount(const std::vector<std::uint8_t>& coded) {
    std::size_t codes = 0;
    std::size_t bit = 0;
    int width = 9;
    int next = 258;
    bool afterClear = false;
    while (bit + static_cast<std::size_t>(width) <= coded.size() * 8) {
        int code = 0;
        for (int i = 0; i < width; ++i, ++bit) {
            code = (code << 1) | ((coded[bit / 8] >> (7 - bit % 8)) & 1);
        }
        ++codes;
        if (code == 257) {
            break;
        }
        if (code == 256) {
            width = 9;
            next = 258;
            afterClear = true;
            continue;
        }
        if (!afterClear && next <= (1 << width)) {
            ++next;
            if (next >= (1 << width) && width < 15) {
                ++width;
            }
        }
        afterClear = false;
    }
    return codes;
}

// A 640x480 frame of a picture: smooth areas, edges and some noise.
std::vector<std::uint8_t> noisyPicture() {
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

// A 640x480 frame made of the course's movie pictures (8-bit slides of a picture and text, from the
// 640x340 tour): the rows of its busiest slide, the one with the most LZW codes, then those of the
// next busiest, so the figure is that of frames the course really shows.
std::vector<std::uint8_t> courseMovieFrame() {
    static const std::vector<std::uint8_t> frame = [] {
        std::string error;
        auto movie = platform::media::SmackerMovie::open(
            std::filesystem::path(PARLAVO_SOURCE_DIR) / "course/built/Movie/Orient1024.smk", nullptr, error);
        std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> slides;
        platform::media::SmackerFrame f;
        while (movie && movie->decodeFrame(f)) {
            if (f.width != 640 || (!slides.empty() && slides.back().second == f.pixels)) {
                continue;
            }
            slides.emplace_back(lzwCodeCount(resources::encodeLzw(f.pixels)), f.pixels);
        }
        std::sort(slides.begin(), slides.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<std::uint8_t> pixels;
        for (const auto& slide : slides) {
            pixels.insert(pixels.end(), slide.second.begin(), slide.second.end());
        }
        pixels.resize(pixels.size() >= 640 * 480 ? 640 * 480 : 0);
        return pixels;
    }();
    return frame;
}

enum Frame { kCourseMovie, kNoisyPicture };

std::vector<std::uint8_t> frameOf(const benchmark::State& state) {
    return state.range(0) == kCourseMovie ? courseMovieFrame() : noisyPicture();
}

template <class Decode>
void againstMemcpy(benchmark::State& state, const std::vector<std::uint8_t>& source, const std::vector<std::uint8_t>& coded,
                   Decode decode) {
    // Both sides write the same buffer, the peer from a source the frame's size; the frame covers
    // every byte of the buffer, so it needs no clearing.
    std::vector<std::uint8_t> out(source.size());
    bench::timePair(
        state, [&] { decode(coded, out); benchmark::DoNotOptimize(out.data()); },
        [&] { std::memcpy(out.data(), source.data(), source.size()); benchmark::DoNotOptimize(out.data()); },
        "memcpy");
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    decode(coded, out);
    if (out != source) {
        state.SkipWithError("the decoded frame differs from the source");
    }
    state.counters["coded_bytes"] = static_cast<double>(coded.size());
}

void Rle8AgainstMemcpy(benchmark::State& state) {
    const auto source = frameOf(state);
    if (source.empty()) {
        state.SkipWithError("the course movie could not be read");
        return;
    }
    const auto coded = resources::encodeRle8(source, 640, 480, 640);
    againstMemcpy(state, source, coded, [](const auto& in, auto& out) { resources::decodeRle8(in, out, 640); });
}
BENCHMARK(Rle8AgainstMemcpy)->ArgName("frame")->Arg(kCourseMovie)->Arg(kNoisyPicture);

void LzwAgainstMemcpy(benchmark::State& state) {
    const auto source = frameOf(state);
    if (source.empty()) {
        state.SkipWithError("the course movie could not be read");
        return;
    }
    const auto coded = resources::encodeLzw(source);
    againstMemcpy(state, source, coded, [](const auto& in, auto& out) { resources::decodeLzw(in, out); });
    const auto codes = static_cast<double>(lzwCodeCount(coded));
    state.counters["codes"] = codes;
    state.counters["bytes_per_code"] = codes > 0 ? static_cast<double>(source.size()) / codes : 0;
}
BENCHMARK(LzwAgainstMemcpy)->ArgName("frame")->Arg(kCourseMovie)->Arg(kNoisyPicture);

} // namespace

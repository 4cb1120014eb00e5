#include "platform/audio/WaveFile.h"

#include "platform/audio/Resampler.h"
#include "platform/core/RiffChunks.h"
#include "platform/core/WholeFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::optional<WaveData> fail(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
    return std::nullopt;
}

} // namespace

std::optional<WaveData> parseWave(std::span<const std::uint8_t> bytes, std::string* error) {
    if (!isRiffForm(bytes, "WAVE")) {
        return fail(error, "not a RIFF WAVE file");
    }
    std::optional<PcmFormat> format;
    RiffWalker chunks(bytes);
    while (const auto chunk = chunks.next()) {
        if (chunk->is("fmt ")) {
            if (chunk->size < 16 || !chunks.isWhole(*chunk)) {
                return fail(error, "truncated format chunk");
            }
            const std::uint8_t* fields = chunks.data(*chunk).data();
            const std::uint16_t tag = loadLe16(fields);
            const bool extensiblePcm = tag == 0xFFFE && chunk->size >= 40 && loadLe16(fields + 24) == 1;
            if (tag != 1 && !extensiblePcm) {
                return fail(error, "not linear PCM");
            }
            PcmFormat f;
            f.channels = loadLe16(fields + 2);
            f.samplesPerSec = loadLe32(fields + 4);
            f.bitsPerSample = loadLe16(fields + 14);
            if ((f.bitsPerSample != 8 && f.bitsPerSample != 16) || (f.channels != 1 && f.channels != 2) ||
                f.samplesPerSec == 0) {
                return fail(error, "unsupported PCM format");
            }
            format = f;
        } else if (chunk->is("data")) {
            if (!format) {
                return fail(error, "data before format");
            }
            // A data chunk cut short (a recording that was never closed) plays what is there.
            const auto held = chunks.data(*chunk);
            WaveData wave;
            wave.format = *format;
            wave.samples.assign(held.begin(), held.end() - static_cast<std::ptrdiff_t>(held.size() % format->blockAlign()));
            return wave;
        }
    }
    return fail(error, "no data chunk");
}

std::optional<WaveData> readWaveFile(const std::filesystem::path& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code failed = readWholeFile(path, bytes)) {
        return fail(error, "the file " + readErrorText(failed));
    }
    return parseWave(bytes, error);
}

std::vector<std::uint8_t> makeWave(const PcmFormat& format, std::span<const std::uint8_t> samples) {
    std::vector<std::uint8_t> out;
    const auto size = static_cast<std::uint32_t>(samples.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, 36 + size);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, format.channels);
    put32(out, format.samplesPerSec);
    put32(out, format.avgBytesPerSec());
    put16(out, static_cast<std::uint16_t>(format.blockAlign()));
    put16(out, format.bitsPerSample);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, size);
    out.insert(out.end(), samples.begin(), samples.end());
    return out;
}

std::vector<std::int16_t> toMono16(const WaveData& wave, std::uint32_t rate) {
    const PcmFormat& f = wave.format;
    std::vector<std::int16_t> out;
    if (rate == 0 || f.samplesPerSec == 0 || f.blockAlign() == 0) {
        return out;
    }
    const std::size_t frames = wave.samples.size() / f.blockAlign();
    std::vector<std::int16_t> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (unsigned c = 0; c < f.channels; ++c) {
            const std::size_t index = i * f.channels + c;
            if (f.bitsPerSample == 8) {
                sum += (static_cast<float>(wave.samples[index]) - 128.0f) * 256.0f;
            } else {
                sum += static_cast<std::int16_t>(loadLe16(wave.samples.data() + index * 2));
            }
        }
        mono[i] = static_cast<std::int16_t>(std::lrint(std::clamp(sum / static_cast<float>(f.channels), -32768.0f, 32767.0f)));
    }
    Resampler resampler(f.samplesPerSec, rate);
    resampler.process(mono.data(), mono.size(), out);
    resampler.flush(out);
    return out;
}

} // namespace platform::audio

#pragma once
// RIFF WAVE files with linear PCM: what the wave-file capture source plays and what tests write.

#include "platform/audio/PcmFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::audio {

struct WaveData {
    PcmFormat format;
    std::vector<std::uint8_t> samples; // whole frames only
};

// Parses a RIFF WAVE image; nullopt with `error` set when it is not 8- or 16-bit PCM WAVE.
std::optional<WaveData> parseWave(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
std::optional<WaveData> readWaveFile(const std::filesystem::path& path, std::string* error = nullptr);
std::vector<std::uint8_t> makeWave(const PcmFormat& format, std::span<const std::uint8_t> samples);

// Converts PCM samples to 16-bit mono at `rate`: channels averaged, then resampled by Resampler.
std::vector<std::int16_t> toMono16(const WaveData& wave, std::uint32_t rate);

} // namespace platform::audio

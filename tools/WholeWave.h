#pragma once
// A wave file a tool was given, read whole: a RIFF WAVE file whose data chunk holds every byte it
// claims. (The program itself plays what a recording that was never closed holds; a tool's input
// that ends early is a mistake to tell.)

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/WaveFile.h"
#include "platform/core/RiffChunks.h"
#include "platform/core/WholeFile.h"

namespace tools {

inline std::optional<platform::audio::WaveData> readWholeWave(const std::filesystem::path& path, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code failed = platform::readWholeFile(path, bytes)) {
        error = "the file " + platform::readErrorText(failed);
        return std::nullopt;
    }
    auto wave = platform::audio::parseWave(bytes, &error);
    if (!wave) return std::nullopt;
    platform::RiffWalker chunks(bytes);
    while (const auto chunk = chunks.next()) {
        if (chunk->is("data") && !chunks.isWhole(*chunk)) {
            error = "the data chunk claims " + std::to_string(chunk->size) + " bytes, the file holds " +
                    std::to_string(chunks.data(*chunk).size());
            return std::nullopt;
        }
    }
    return wave;
}

} // namespace tools

#pragma once
// The recognizer proper (PhraseDecoder, backed by PocketSphinx) as a module of its own
// (parlavo-speech.so, put beside the program), loaded the first time a decoder is asked for: the
// program starts without PocketSphinx and the numeric libraries it brings. The program's
// PhraseDecoder forwards to the module through the table below; tests and tools link the decoder
// itself.

#include "platform/speech/PhraseDecoder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::speech {

// The module's calls, each on the module's own decoder (`decoder` is what `create` returned).
struct DecoderModuleApi {
    // Both sides are built from one tree: the sizes catch a module left over from another build.
    std::size_t configSize = 0;
    std::size_t diagnosticsSize = 0;
    void* (*create)(const DecoderConfig& config, std::string& error) = nullptr;
    void (*destroy)(void* decoder) = nullptr;
    bool (*knowsWord)(const void* decoder, const std::string& word) = nullptr;
    bool (*setPhrases)(void* decoder, const std::vector<std::vector<std::string>>& phrases, std::string& error) = nullptr;
    std::vector<ScoredPhrase> (*decode)(void* decoder, const std::int16_t* samples, std::size_t count, int rejection,
                                        DecodeDiagnostics* diagnostics) = nullptr;
    std::vector<std::string> (*wordsOf)(std::string_view text) = nullptr;
    bool (*speechOver)(const std::int16_t* samples, std::size_t count) = nullptr;
    std::uint16_t (*scoreForGap)(double gap, int rejection) = nullptr;
};

// The module's one entry point, looked up by name.
using DecoderModuleEntry = const DecoderModuleApi* (*)();
inline constexpr const char* kDecoderModuleEntryName = "parlavoSpeechDecoderApi";
inline constexpr const char* kDecoderModuleFile = "parlavo-speech.so";

struct LoadedDecoderModule {
    const DecoderModuleApi* api = nullptr; // null when the module could not be loaded
    std::string error;                     // why not
};

// Loads the first of `candidates` that exists (kept loaded for the life of the process).
LoadedDecoderModule loadDecoderModule(const std::vector<std::filesystem::path>& candidates);

// The module beside the program, else (for the build's own tests) where the build made it; loaded
// once, on the first call.
const LoadedDecoderModule& decoderModule();

} // namespace platform::speech

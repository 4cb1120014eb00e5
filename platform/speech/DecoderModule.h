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

// Raise with every change of the table, of the types it passes, or of what its calls do.
inline constexpr std::uint32_t kDecoderModuleVersion = 1;

// The module's calls, each on the module's own decoder (`decoder` is what `create` returned),
// answered by its one entry point (the handshake of platform/core/LoadableModule.h).
struct DecoderModuleApi {
    std::uint32_t version = 0; // kDecoderModuleVersion of the module's build; first, as the handshake needs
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

inline constexpr const char* kDecoderModuleEntryName = "parlavoSpeechDecoderApi";
inline constexpr const char* kDecoderModuleFile = "parlavo-speech.so";

// Loads the first of `candidates` that exists (kept loaded for the life of the process) into
// `table`; false with `error` saying why.
bool loadDecoderModule(const std::vector<std::filesystem::path>& candidates, DecoderModuleApi& table,
                       std::string& error);

// The module beside the program, else (for the build's own tests) where the build made it; loaded
// once, on the first call; null when it cannot be loaded, with the reason in `error`.
const DecoderModuleApi* decoderModule(std::string* error = nullptr);

} // namespace platform::speech

// The speech module's entry point: the decoder's calls as a table (DecoderModule.h).
#include "platform/speech/DecoderModule.h"

namespace {

using platform::speech::DecodeDiagnostics;
using platform::speech::DecoderConfig;
using platform::speech::PhraseDecoder;
using platform::speech::ScoredPhrase;

// Valid only for a pointer that this table's create returned and destroy has not yet taken.
PhraseDecoder& decoderAt(void* decoder) { return *static_cast<PhraseDecoder*>(decoder); }

// The entries are positional and must follow the field order of DecoderModuleApi. create releases
// ownership to the caller, who must hand the pointer to destroy; a failed create yields null,
// which delete ignores.
const platform::speech::DecoderModuleApi kApi{
    platform::speech::kDecoderModuleVersion,
    [](const DecoderConfig& config, std::string& error) -> void* { return PhraseDecoder::create(config, error).release(); },
    [](void* decoder) { delete static_cast<PhraseDecoder*>(decoder); },
    [](const void* decoder, const std::string& word) { return static_cast<const PhraseDecoder*>(decoder)->knowsWord(word); },
    [](void* decoder, const std::vector<std::vector<std::string>>& phrases, std::string& error) {
        return decoderAt(decoder).setPhrases(phrases, error);
    },
    [](void* decoder, const std::int16_t* samples, std::size_t count, int rejection, DecodeDiagnostics* diagnostics) {
        return decoderAt(decoder).decode(samples, count, rejection, diagnostics);
    },
    &PhraseDecoder::wordsOf,
    &PhraseDecoder::speechOver,
    &PhraseDecoder::scoreForGap,
};

} // namespace

// C linkage keeps the name unmangled, so it can be looked up by the text in
// kDecoderModuleEntryName.
extern "C" __attribute__((visibility("default"))) const void* parlavoSpeechDecoderApi() {
    return &kApi;
}

/*
 * Fills the decoder's function table from a loadable module: explicit candidate paths go straight
 * to the shared loader, while the program's own lookup builds its candidate list first.
 */
#include "platform/speech/DecoderModule.h"

#include "platform/core/LoadableModule.h"

namespace platform::speech {

bool loadDecoderModule(const std::vector<std::filesystem::path>& candidates, DecoderModuleApi& table,
                       std::string& error) {
    return openModuleTable(candidates, "the speech recognizer", kDecoderModuleEntryName, kDecoderModuleVersion, table,
                           error);
}

namespace {

// Serves as a template argument below, so it can capture nothing; the build path comes from the
// macro, or is null without it.
bool loadBesideTheProgram(DecoderModuleApi& table, std::string& error) {
#ifdef PARLAVO_SPEECH_MODULE
    const char* buildPath = PARLAVO_SPEECH_MODULE;
#else
    const char* buildPath = nullptr;
#endif
    return loadDecoderModule(moduleCandidates(kDecoderModuleFile, buildPath), table, error);
}

} // namespace

const DecoderModuleApi* decoderModule(std::string* error) {
    return loadedOnFirstUse<DecoderModuleApi, loadBesideTheProgram>(error);
}

} // namespace platform::speech

#include "platform/speech/DecoderModule.h"

#include "platform/core/LoadableModule.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::speech {

LoadedDecoderModule loadDecoderModule(const std::vector<std::filesystem::path>& candidates) {
    LoadedDecoderModule loaded;
    void* handle = openModule(candidates, "the speech recognizer", loaded.error);
    if (!handle) return loaded;
    const auto entry = reinterpret_cast<DecoderModuleEntry>(dlsym(handle, kDecoderModuleEntryName));
    const DecoderModuleApi* api = entry ? entry() : nullptr;
    Dl_info info{};
    const std::string name = entry && dladdr(reinterpret_cast<void*>(entry), &info) && info.dli_fname ? info.dli_fname : "";
    if (!api) {
        loaded.error = "the speech recognizer has no entry point";
    } else if (api->configSize != sizeof(DecoderConfig) || api->diagnosticsSize != sizeof(DecodeDiagnostics)) {
        loaded.error = "the speech recognizer " + name + " belongs to another build of the program";
    } else {
        loaded.api = api;
        return loaded;
    }
    dlclose(handle);
    return loaded;
}

const LoadedDecoderModule& decoderModule() {
    static LoadedDecoderModule loaded;
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef PARLAVO_SPEECH_MODULE
        const char* buildPath = PARLAVO_SPEECH_MODULE;
#else
        const char* buildPath = nullptr;
#endif
        loaded = loadDecoderModule(moduleCandidates(kDecoderModuleFile, buildPath));
    });
    return loaded;
}

} // namespace platform::speech

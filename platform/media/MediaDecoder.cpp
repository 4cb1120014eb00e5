#include "platform/media/MediaDecoder.h"
#include "platform/media/PictureDecoder.h"
#include "platform/core/LoadableModule.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::media::detail {

namespace {

struct LoadedModule {
    OpenMediaDecoderFunction open = nullptr;
    DecodePictureFunction decodePicture = nullptr;
    std::string error; // why the module could not be loaded
};

// Loaded once and kept for the life of the process.
const LoadedModule& module() {
    static LoadedModule loaded;
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef PARLAVO_MEDIA_MODULE
        const char* buildPath = PARLAVO_MEDIA_MODULE;
#else
        const char* buildPath = nullptr;
#endif
        const auto candidates = platform::moduleCandidates(kMediaModuleFile, buildPath);
        void* handle = platform::openModule(candidates, "the movie decoder", loaded.error);
        if (!handle) return;
        loaded.open = reinterpret_cast<OpenMediaDecoderFunction>(dlsym(handle, kOpenMediaDecoderName));
        loaded.decodePicture = reinterpret_cast<DecodePictureFunction>(dlsym(handle, kDecodePictureName));
        if (!loaded.open || !loaded.decodePicture) {
            loaded.open = nullptr;
            loaded.decodePicture = nullptr;
            loaded.error = "the movie decoder has no entry point";
        }
    });
    return loaded;
}

} // namespace

std::unique_ptr<MediaDecoder> MediaDecoder::open(const std::filesystem::path& path, const char* container,
                                                 std::string& error) {
    const LoadedModule& m = module();
    if (!m.open) {
        error = path.string() + ": " + m.error;
        return nullptr;
    }
    return std::unique_ptr<MediaDecoder>(m.open(path, container, error));
}

} // namespace platform::media::detail

namespace platform::media {

bool decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                   std::vector<std::uint8_t>& bgra) {
    const detail::LoadedModule& m = detail::module();
    return m.decodePicture && m.decodePicture(bytes, maxPixels, width, height, bgra);
}

} // namespace platform::media

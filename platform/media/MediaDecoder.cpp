#include "platform/media/MediaDecoder.h"
#include "platform/media/PictureDecoder.h"

#include <dlfcn.h>

#include <mutex>
#include <system_error>

namespace platform::media::detail {

namespace {

struct LoadedModule {
    OpenMediaDecoderFunction open = nullptr;
    DecodePictureFunction decodePicture = nullptr;
    std::string error; // why the module could not be loaded
};

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : self.parent_path();
}

// The module beside the program, else (for the build's own tests and tools) where the build made it.
// Loaded once and kept for the life of the process.
const LoadedModule& module() {
    static LoadedModule loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::filesystem::path> candidates;
        if (const auto folder = programFolder(); !folder.empty()) {
            candidates.push_back(folder / kMediaModuleFile);
        }
#ifdef PARLAVO_MEDIA_MODULE
        candidates.emplace_back(PARLAVO_MEDIA_MODULE);
#endif
        std::string tried;
        for (const auto& path : candidates) {
            std::error_code ec;
            if (!std::filesystem::exists(path, ec)) {
                tried += (tried.empty() ? "" : ", ") + path.string();
                continue;
            }
            void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                loaded.error = std::string("the movie decoder ") + path.string() + " cannot be loaded: " + dlerror();
                return;
            }
            loaded.open = reinterpret_cast<OpenMediaDecoderFunction>(dlsym(handle, kOpenMediaDecoderName));
            loaded.decodePicture = reinterpret_cast<DecodePictureFunction>(dlsym(handle, kDecodePictureName));
            if (!loaded.open || !loaded.decodePicture) {
                loaded.open = nullptr;
                loaded.decodePicture = nullptr;
                loaded.error = std::string("the movie decoder ") + path.string() + " has no entry point";
            }
            return;
        }
        loaded.error = std::string("the movie decoder ") + kMediaModuleFile + " is missing (looked for " + tried + ")";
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

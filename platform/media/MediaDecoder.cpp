/*
 * Connects movie and picture callers to the decoder module, which is loaded on first use and
 * reached through a table of functions. Opening a movie and decoding a picture both fetch that
 * table and call through it. If it cannot be had, a movie gives null with the reason, and a
 * picture just gives false.
 */
#include "platform/media/MediaDecoder.h"
#include "platform/media/PictureDecoder.h"
#include "platform/core/LoadableModule.h"
#include "platform/core/Log.h"

#include <system_error>

namespace platform::media::detail {

namespace {

bool loadMediaModule(MediaModuleApi& table, std::string& error) {
#ifdef PARLAVO_MEDIA_MODULE
    const char* buildPath = PARLAVO_MEDIA_MODULE;
#else
    const char* buildPath = nullptr;
#endif
    if (openModuleTable(moduleCandidates(kMediaModuleFile, buildPath), "the movie decoder", kMediaModuleEntryName,
                        kMediaModuleVersion, table, error))
        return true;
    // Said once: the movies' windows only say that they could not open theirs.
    LogError("Movies: %s; no movie is shown", error.c_str());
    return false;
}

} // namespace

const MediaModuleApi* mediaModule(std::string* error) { return loadedOnFirstUse<MediaModuleApi, loadMediaModule>(error); }

std::unique_ptr<MediaDecoder> MediaDecoder::open(const std::filesystem::path& path, const char* container,
                                                 std::string& error) {
    // A movie the course names but does not hold is told without loading the decoder's libraries.
    std::error_code ec;
    // Only a definite "not found" is answered here; other trouble with the file is left to the
    // module's open, which gives its own reason.
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
        error = path.string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
        return nullptr;
    }
    std::string why;
    const MediaModuleApi* module = mediaModule(&why);
    if (!module) {
        error = path.string() + ": " + why;
        return nullptr;
    }
    // The table passes a raw pointer that the caller owns, so it is wrapped at once; the virtual
    // destructor leads back into the module.
    return std::unique_ptr<MediaDecoder>(module->open(path, container, error));
}

} // namespace platform::media::detail

namespace platform::media {

bool decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                   std::vector<std::uint8_t>& bgra) {
    const detail::MediaModuleApi* module = detail::mediaModule();
    // Without the module the outputs stay untouched.
    return module && module->decodePicture(bytes, maxPixels, width, height, bgra);
}

bool loadMediaModule() { return detail::mediaModule() != nullptr; }

} // namespace platform::media

// The media module's entry point: its calls as a table (MediaDecoder.h).
#include "platform/media/AvDecoder.h"

namespace {

using namespace platform::media::detail;

const MediaModuleApi kApi{
    kMediaModuleVersion,
    [](const std::filesystem::path& path, const char* container, std::string& error) -> MediaDecoder* {
        return AvDecoder::open(path, container, error).release();
    },
    &decodePictureWithFfmpeg,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const void* parlavoMediaModule() { return &kApi; }

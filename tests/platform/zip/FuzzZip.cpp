// Any bytes as a zip archive: opened from memory, tested, and unpacked into a scratch folder that
// nothing may leave.
#include "platform/zip/ZipArchive.h"

#include <cstdint>
#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = std::filesystem;
    namespace zip = platform::zip;
    static const fs::path scratch = fs::temp_directory_path() / ("parlavo-fuzz-zip-" + std::to_string(getpid()));
    // Small limits keep each input fast; the checks are the same at any size.
    const zip::ZipLimits limits{64, 1 << 20, 4 << 20};
    std::unique_ptr<zip::ZipArchive> archive;
    if (!zip::ZipArchive::openMemory({data, size}, archive, limits)) {
        return 0;
    }
    archive->test();
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "in", ec);
    archive->extractAll(scratch / "in", true);
    for (const auto& entry : fs::recursive_directory_iterator(scratch, ec)) {
        if (entry.path().lexically_relative(scratch / "in").native().starts_with("..")) {
            __builtin_trap(); // something was written outside the folder
        }
    }
    fs::remove_all(scratch, ec);
    return 0;
}

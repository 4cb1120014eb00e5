#include "resources/LibraryProblem.h"

#include "resources/TLibrary.h"
#include "resources/TLibraryCompound.h"

#include "platform/core/WindowsPath.h"
#include "platform/storage/CompoundFile.h"

#include <filesystem>
#include <system_error>

namespace resources {

std::optional<std::string> libraryProblem(TLibrary& library) {
    // A compound library that opened has been read whole already; one that did not is read again
    // for the reason. Its place on disk is looked up only when it is needed.
    const auto* compound = dynamic_cast<const TLibraryCompound*>(&library);
    const bool opened = compound && compound->IsOpen();
    std::filesystem::path path;
    if (!opened) {
        path = platform::resolvePath(library.GetName());
    }
    std::error_code ec;
    if (!opened && !std::filesystem::is_directory(path, ec)) {
        platform::storage::CompoundFile file;
        std::string detail;
        const auto status = platform::storage::CompoundFile::open(path, platform::storage::OpenMode::Read, file, &detail);
        if (status != platform::storage::Status::Ok) {
            // The storage layer's detail names the file already.
            return detail.empty() ? path.string() + ": " + std::string(platform::storage::statusText(status)) : detail;
        }
    }
    if (!library.OpenStream("ResourceNames.h", 1)) {
        if (opened) {
            path = platform::resolvePath(library.GetName());
        }
        return path.string() + ": not a resource library: it holds no ResourceNames.h";
    }
    return std::nullopt;
}

} // namespace resources

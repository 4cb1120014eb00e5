#include "data/LeftoverFiles.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/CourseFolders.h"

#include <filesystem>

namespace fs = std::filesystem;

void RemoveLeftoverFiles() {
    const auto folders = platform::courseFolders();
    if (!folders || folders->unwritable) return;
    // Only this program writes the copy: its folders are few and small, and no link is followed.
    platform::removeStaleTemporaryFilesIn(folders->writable);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folders->writable, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) platform::removeStaleTemporaryFilesIn(it->path());
    }
}

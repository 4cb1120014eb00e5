/*
 * Decides whether a page may open a local path and, if so, reads the file. allowedLocalPath maps
 * the path to disk, resolves it and compares it with the resolved allowed folders; readLocalFile
 * goes on with that resolved path and checks kind and size before reading. A refusal comes back as
 * a text to show, in why or error.
 */
#include "platform/web/LocalFiles.h"


#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/WholeFile.h"
#include "platform/web/WebSettings.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform::web {

namespace {

// Compares whole path components, so /course2/a.htm is not below /course. Both paths must be
// resolved already; a path equal to the root counts as below it.
bool isBelow(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue; // a trailing separator
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

} // namespace

std::optional<fs::path> allowedLocalPath(std::string_view cp1252Path, std::string* why) {
    auto refuse = [&](const char* reason) -> std::optional<fs::path> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (cp1252Path.empty() || cp1252Path.find('\0') != std::string_view::npos) return refuse("The address names no file.");
    const WebSettings settings = webSettings();
    std::error_code ec;
    // A file of the course is read from the learner's writable copy when that has it.
    const fs::path onDisk = fs::absolute(readPath(cp1252Path), ec);
    if (ec) return refuse("The address names no file.");
    // Links and ".." are settled before the check, so neither can lead out of the folders.
    const fs::path real = realPath(onDisk, ec);
    if (ec) return refuse("The file cannot be read.");
    std::vector<fs::path> roots = settings.localRoots;
    // Without folders in the settings the two course folders apply, or the working directory when
    // those are not known.
    if (roots.empty()) {
        if (const auto folders = courseFolders()) roots = {folders->course, folders->writable};
        else roots.push_back(fs::current_path(ec));
    }
    for (const fs::path& root : roots) {
        const fs::path realRoot = realPath(fs::absolute(root, ec), ec);
        // A root that cannot be resolved is passed over and the next one tried.
        if (!ec && isBelow(realRoot, real)) return real;
    }
    return refuse("Pages may only open the course's own files.");
}

LocalFile readLocalFile(std::string_view cp1252Path) {
    LocalFile out;
    const auto path = allowedLocalPath(cp1252Path, &out.error);
    if (!path) return out;
    const WebSettings settings = webSettings();
    const fs::path& file = *path;
    // One look gives what the file is and its size.
    struct stat st {};
    const bool there = ::stat(file.c_str(), &st) == 0;
    if (!there || !S_ISREG(st.st_mode)) {
        out.error = there ? "The address names a folder, not a page." : "The file was not found.";
        return out;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > settings.maxResourceBytes) {
        out.error = "The file is too large to show.";
        return out;
    }
    // A true answer means failure; partly read bytes are dropped, so an error comes without
    // content.
    if (platform::readWholeFile(file, out.bytes)) {
        out.bytes.clear();
        out.error = "The file cannot be read.";
    }
    return out;
}

} // namespace platform::web

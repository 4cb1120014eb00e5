#include "platform/web/LocalFiles.h"


#include "platform/core/CourseFolders.h"
#include "platform/core/WindowsPath.h"
#include "platform/core/WholeFile.h"
#include "platform/web/WebSettings.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace platform::web {

namespace {

bool isBelow(const fs::path& root, const fs::path& p) {
    auto r = root.begin(), q = p.begin();
    for (; r != root.end(); ++r, ++q) {
        if (r->empty()) continue; // a trailing separator
        if (q == p.end() || *r != *q) return false;
    }
    return true;
}

// allowedLocalPath, with the file's status when the check saw it (st_mode 0 when not).
std::optional<fs::path> checkLocalPath(std::string_view cp1252Path, std::string* why, struct stat& st) {
    auto refuse = [&](const char* reason) -> std::optional<fs::path> {
        if (why) *why = reason;
        return std::nullopt;
    };
    st.st_mode = 0;
    if (cp1252Path.empty() || cp1252Path.find('\0') != std::string_view::npos) return refuse("The address names no file.");
    const WebSettings settings = webSettings();
    std::error_code ec;
    // A file of the course is read from the learner's writable copy when that has it.
    const fs::path onDisk = fs::absolute(readPath(cp1252Path), ec);
    if (ec) return refuse("The address names no file.");
    // Links and ".." are settled before the check, so neither can lead out of the folders.
    const fs::path real = realPath(onDisk, ec, &st);
    if (ec) return refuse("The file cannot be read.");
    std::vector<fs::path> roots = settings.localRoots;
    if (roots.empty()) {
        if (const auto folders = courseFolders()) roots = {folders->course, folders->writable};
        else roots.push_back(fs::current_path(ec));
    }
    for (const fs::path& root : roots) {
        const fs::path realRoot = realPath(fs::absolute(root, ec), ec);
        if (!ec && isBelow(realRoot, real)) return real;
    }
    st.st_mode = 0;
    return refuse("Pages may only open the course's own files.");
}

} // namespace

std::optional<fs::path> allowedLocalPath(std::string_view cp1252Path, std::string* why) {
    struct stat st {};
    return checkLocalPath(cp1252Path, why, st);
}

LocalFile readLocalFile(std::string_view cp1252Path) {
    LocalFile out;
    struct stat st {};
    const auto path = checkLocalPath(cp1252Path, &out.error, st);
    if (!path) return out;
    const WebSettings settings = webSettings();
    const fs::path& file = *path;
    std::error_code ec;
    // The check saw the file's status already when it could open it.
    const bool regular = st.st_mode != 0 ? S_ISREG(st.st_mode) : fs::is_regular_file(file, ec);
    if (!regular) {
        out.error = fs::exists(file, ec) ? "The address names a folder, not a page." : "The file was not found.";
        return out;
    }
    const auto size = st.st_mode != 0 ? static_cast<std::uintmax_t>(st.st_size) : fs::file_size(file, ec);
    if (ec || size > settings.maxResourceBytes) {
        out.error = ec ? "The file cannot be read." : "The file is too large to show.";
        return out;
    }
    if (platform::readWholeFile(file, out.bytes)) {
        out.bytes.clear();
        out.error = "The file cannot be read.";
    }
    return out;
}

} // namespace platform::web

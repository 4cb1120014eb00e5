#include "platform/web/LocalFiles.h"


#include "platform/core/CourseFolders.h"
#include "platform/core/WholeFile.h"
#include "platform/web/WebSettings.h"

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
    const fs::path real = fs::weakly_canonical(onDisk, ec);
    if (ec) return refuse("The file cannot be read.");
    std::vector<fs::path> roots = settings.localRoots;
    if (roots.empty()) {
        if (const auto folders = courseFolders()) roots = {folders->course, folders->writable};
        else roots.push_back(fs::current_path(ec));
    }
    for (const fs::path& root : roots) {
        const fs::path realRoot = fs::weakly_canonical(fs::absolute(root, ec), ec);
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
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        out.error = fs::exists(file, ec) ? "The address names a folder, not a page." : "The file was not found.";
        return out;
    }
    const auto size = fs::file_size(file, ec);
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

#include "platform/core/CourseFolders.h"

#include "platform/core/AtomicFile.h"
#include "platform/core/Cp1252.h"
#include "platform/core/FileOps.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

struct State {
    CourseFolders folders;
    std::vector<std::string> courseComponents; // the course folder's components, in cp1252
};

// Set at start-up, read from any thread: readers take a reference under the lock and use it after.
std::mutex g_stateLock;
std::shared_ptr<const State> g_state;

std::shared_ptr<const State> currentState() {
    std::lock_guard lock(g_stateLock);
    return g_state;
}

std::error_code errnoCode() { return std::error_code(errno, std::generic_category()); }

bool isThere(const fs::path& path) { return entryExists(path); }

// Whether a looked-up path is there, asking the disk only what the lookup did not see.
bool isThere(const PathLookup& lookup) { return lookup.complete && (lookup.lastSeenByName || isThere(lookup.path)); }

bool isFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The components of a path on disk, in cp1252 (names the program could never ask for stay as they
// are and simply never match).
std::vector<std::string> diskComponents(const fs::path& path) {
    std::vector<std::string> out;
    for (const fs::path& part : path.lexically_normal()) {
        const std::string name = part.string();
        if (name.empty() || name == "/" || name == ".") {
            continue;
        }
        if (name == "..") {
            if (!out.empty()) {
                out.pop_back();
            }
            continue;
        }
        out.push_back(cp1252::fromUtf8(name));
    }
    return out;
}

std::string joinWindows(const std::vector<std::string>& parts, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < parts.size(); ++i) {
        if (!out.empty()) {
            out += '\\';
        }
        out += parts[i];
    }
    return out;
}

// The part of `windowsPath` below the course folder, as a relative Windows path ("" for the course
// folder itself), or nothing when the path lies elsewhere.
std::optional<std::string> belowCourse(const State& state, std::string_view windowsPath, const fs::path& base) {
    std::vector<std::string> parts;
    if (!isAbsoluteWindowsPath(windowsPath)) {
        std::error_code ec;
        fs::path from = base.empty() ? fs::current_path(ec) : base;
        if (from.is_relative()) {
            from = fs::current_path(ec) / from;
        }
        parts = diskComponents(from);
    }
    for (std::string_view component : splitWindowsPath(windowsPath)) {
        if (component == ".") {
            continue;
        }
        if (component == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.emplace_back(component);
    }
    const auto& root = state.courseComponents;
    if (parts.size() < root.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < root.size(); ++i) {
        if (parts[i] != root[i] && !cp1252::equalNoCase(parts[i], root[i])) {
            return std::nullopt;
        }
    }
    return joinWindows(parts, root.size());
}

// Where a file the copy does not have goes: the course's spelling of the folders and names it has,
// looked up in the copy. When that spelling agrees with the copy's own lookup up to the copy's first
// missing name, and that name is missing in any spelling (or in this one), the copy's lookup
// already answers: the same folders, and the rest kept as written.
fs::path newInCopy(const CourseFolders& folders, const PathLookup& inCourse, const PathLookup& inCopy) {
    const std::size_t missing = inCopy.found;
    const bool answered = !inCopy.complete && inCourse.names.size() == inCopy.names.size() &&
                          std::equal(inCopy.names.begin(), inCopy.names.begin() + static_cast<std::ptrdiff_t>(missing),
                                     inCourse.names.begin()) &&
                          (inCopy.missingListed || inCourse.names[missing] == inCopy.names[missing]);
    if (!answered) {
        return resolvePath(cp1252::fromUtf8(inCourse.path.lexically_relative(folders.course).generic_string()),
                           folders.writable);
    }
    fs::path out = folders.writable;
    for (const std::string& name : inCourse.names) {
        out /= name;
    }
    return out;
}

PathPlace locate(const State* state, std::string_view windowsPath, const fs::path& base) {
    PathPlace place;
    const std::optional<std::string> relative = state ? belowCourse(*state, windowsPath, base) : std::nullopt;
    if (!relative) {
        place.read = place.write = resolvePath(windowsPath, base);
        return place;
    }
    const CourseFolders& folders = state->folders;
    place.belowCourse = true;
    if (relative->empty()) {
        place.inCourse = isThere(folders.course);
        place.inWritableCopy = isThere(folders.writable);
        place.read = place.inWritableCopy ? folders.writable : folders.course;
        place.write = folders.writable;
        return place;
    }
    const PathLookup inCourse = lookUpPath(*relative, folders.course);
    const PathLookup inCopy = lookUpPath(*relative, folders.writable);
    place.inCourse = isThere(inCourse);
    place.inWritableCopy = isThere(inCopy);
    // A missing file is reported where the course would have it.
    place.read = place.inWritableCopy ? inCopy.path : inCourse.path;
    place.write = place.inWritableCopy ? inCopy.path : newInCopy(folders, inCourse, inCopy);
    return place;
}

// Makes the folders on the way to `file` in the writable copy that the course folder has. A folder
// that neither has is not made, so writing there fails as it would in the course folder.
bool makeCourseFolders(const CourseFolders& folders, const fs::path& file, std::error_code& error) {
    const fs::path relative = file.parent_path().lexically_relative(folders.writable);
    fs::path copy = folders.writable;
    fs::path course = folders.course;
    for (const fs::path& part : relative) {
        if (part == ".") {
            continue;
        }
        copy /= part;
        course = resolvePath(cp1252::fromUtf8(part.string()), course);
        if (isFolder(copy)) {
            continue;
        }
        if (!isFolder(course)) {
            return true;
        }
        if (fileOps().mkdir(copy.c_str(), 0777) != 0 && errno != EEXIST) {
            error = errnoCode();
            return false;
        }
    }
    return true;
}

bool refuse(std::string_view windowsPath, const char* what, std::error_code& error) {
    error = std::make_error_code(std::errc::operation_not_permitted);
    LogError("%s: %.*s belongs to the course folder, which is never changed", what,
             static_cast<int>(windowsPath.size()), windowsPath.data());
    return false;
}

std::uint32_t fnv1a(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// Creating and writing a small file shows that the folder takes data (permissions, a read-only or
// full disk). It is not synced: start-up should not wait on the disk for it.
std::error_code probeWritable(const fs::path& folder) {
    const fs::path probe = folder / ".parlavo-write-check";
    const int fd = fileOps().open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errnoCode();
    }
    std::error_code result;
    if (!writeAll(fd, "ok", 2)) {
        result = errnoCode();
    }
    fileOps().close(fd);
    fileOps().unlink(probe.c_str());
    return result;
}

} // namespace

fs::path writableRootFor(const fs::path& courseFolder) {
    fs::path home;
    const char* own = std::getenv("PARLAVO_DATA_HOME");
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (own != nullptr && *own != '\0') {
        home = own;
    } else if (xdg != nullptr && *xdg == '/') {
        home = fs::path(xdg) / "parlavo";
    } else {
        const char* user = std::getenv("HOME");
        if (user == nullptr || *user == '\0') {
            const passwd* entry = ::getpwuid(::getuid());
            user = entry != nullptr ? entry->pw_dir : "/tmp";
        }
        home = fs::path(user) / ".local" / "share" / "parlavo";
    }
    std::error_code ec;
    fs::path real = realPath(fs::absolute(courseFolder, ec), ec);
    if (ec) {
        real = fs::absolute(courseFolder, ec).lexically_normal();
    }
    std::string name = real.filename().string();
    if (name.empty()) {
        name = "course";
    }
    char hash[16];
    std::snprintf(hash, sizeof hash, "-%08x", fnv1a(real.string()));
    return home / (name + hash);
}

std::error_code openCourseFolders(const fs::path& course, const fs::path& writable) {
    auto state = std::make_shared<State>();
    std::error_code ec;
    state->folders.course = realPath(fs::absolute(course, ec), ec);
    state->folders.writable = fs::absolute(writable, ec).lexically_normal();
    state->courseComponents = diskComponents(state->folders.course);
    std::error_code problem;
    const std::string realWritable = realPath(state->folders.writable, ec).string();
    const std::string courseText = state->folders.course.string();
    if (realWritable == courseText || realWritable.starts_with(courseText + "/")) {
        problem = std::make_error_code(std::errc::invalid_argument); // it would shadow the course itself
    } else if (fs::create_directories(state->folders.writable, problem); !problem) {
        problem = probeWritable(state->folders.writable);
    }
    state->folders.unwritable = problem;
    std::lock_guard lock(g_stateLock);
    g_state = std::move(state);
    return problem;
}

void closeCourseFolders() {
    std::lock_guard lock(g_stateLock);
    g_state.reset();
}

std::optional<CourseFolders> courseFolders() {
    const auto state = currentState();
    return state ? std::optional(state->folders) : std::nullopt;
}

PathPlace locatePath(std::string_view windowsPath, const fs::path& base) {
    return locate(currentState().get(), windowsPath, base);
}

fs::path readPath(std::string_view windowsPath, const fs::path& base) { return locatePath(windowsPath, base).read; }

namespace {

// A write to a located path: the writable copy's folders it needs are made first.
bool writeTo(const State* state, const PathPlace& place, fs::path& out, std::error_code& error) {
    out = place.write;
    if (!place.belowCourse) {
        return true;
    }
    if (state->folders.unwritable) {
        error = state->folders.unwritable;
        return false;
    }
    return makeCourseFolders(state->folders, place.write, error);
}

} // namespace

bool writePath(std::string_view windowsPath, fs::path& out, std::error_code& error) {
    error.clear();
    const auto state = currentState();
    return writeTo(state.get(), locate(state.get(), windowsPath, {}), out, error);
}

bool updatePath(std::string_view windowsPath, fs::path& out, std::error_code& error) {
    error.clear();
    const auto state = currentState();
    const PathPlace place = locate(state.get(), windowsPath, {});
    if (!place.belowCourse || place.inWritableCopy || !place.inCourse || isFolder(place.read)) {
        return writeTo(state.get(), place, out, error);
    }
    out = place.write;
    if (state->folders.unwritable) {
        error = state->folders.unwritable;
        return false;
    }
    struct stat st {};
    const mode_t mode = ::stat(place.read.c_str(), &st) == 0 ? (st.st_mode & 07777) | S_IWUSR : 0666;
    return makeCourseFolders(state->folders, place.write, error) &&
           copyFileAtomically(place.read, place.write, error, mode);
}

std::vector<FolderEntry> listPath(std::string_view windowsPattern, const fs::path& base) {
    std::size_t cut = windowsPattern.size();
    while (cut > 0 && windowsPattern[cut - 1] != '\\' && windowsPattern[cut - 1] != '/') {
        --cut;
    }
    const auto state = currentState();
    const std::optional<std::string> relative =
        state ? belowCourse(*state, windowsPattern.substr(0, cut), base) : std::nullopt;
    if (!relative) {
        return listFolder(windowsPattern, base);
    }
    const std::string_view pattern = windowsPattern.substr(cut);
    const CourseFolders& folders = state->folders;
    std::vector<FolderEntry> entries =
        listFolder(pattern, relative->empty() ? folders.writable : resolvePath(*relative, folders.writable));
    const std::size_t fromCopy = entries.size();
    for (FolderEntry& entry :
         listFolder(pattern, relative->empty() ? folders.course : resolvePath(*relative, folders.course))) {
        const auto shadowed = std::find_if(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(fromCopy),
                                           [&](const FolderEntry& e) { return cp1252::equalNoCase(e.name, entry.name); });
        if (shadowed == entries.begin() + static_cast<std::ptrdiff_t>(fromCopy)) {
            entries.push_back(std::move(entry));
        }
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int c = cp1252::compareNoCase(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

bool copyFile(std::string_view from, std::string_view to, std::error_code& error) {
    const fs::path source = readPath(from);
    fs::path target;
    if (!writePath(to, target, error)) {
        return false;
    }
    struct stat st {};
    const mode_t mode = ::stat(source.c_str(), &st) == 0 ? (st.st_mode & 07777) | S_IWUSR : 0666;
    return copyFileAtomically(source, target, error, mode);
}

bool removeFile(std::string_view windowsPath, std::error_code& error) {
    error.clear();
    const auto state = currentState();
    const PathPlace place = locate(state.get(), windowsPath, {});
    if (place.belowCourse) {
        if (!place.inWritableCopy) {
            if (place.inCourse) {
                return refuse(windowsPath, "not deleted", error);
            }
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return false;
        }
        if (state->folders.unwritable) {
            error = state->folders.unwritable;
            return false;
        }
    }
    if (fileOps().unlink(place.write.c_str()) != 0) {
        error = errnoCode();
        return false;
    }
    return true;
}

bool renameFile(std::string_view from, std::string_view to, std::error_code& error) {
    error.clear();
    const PathPlace source = locatePath(from);
    if (source.belowCourse && !source.inWritableCopy && source.inCourse) {
        return refuse(from, "not renamed", error);
    }
    fs::path target;
    if (!writePath(to, target, error)) {
        return false;
    }
    if (fileOps().rename(source.write.c_str(), target.c_str()) != 0) {
        error = errnoCode();
        return false;
    }
    // The rename is done; that it may not yet be on the disk is worth a line, not a failure.
    if (!syncFolder(target.parent_path())) {
        LogError("renamed %s, but its folder could not be synced: %s", target.c_str(), std::strerror(errno));
    }
    return true;
}

bool makeFolder(std::string_view windowsPath, std::error_code& error) {
    error.clear();
    const auto state = currentState();
    const PathPlace place = locate(state.get(), windowsPath, {});
    if (place.inCourse || place.inWritableCopy) {
        error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    fs::path folder;
    if (!writeTo(state.get(), place, folder, error)) {
        return false;
    }
    if (fileOps().mkdir(folder.c_str(), 0777) != 0) {
        error = errnoCode();
        return false;
    }
    return true;
}

bool removeFolder(std::string_view windowsPath, std::error_code& error) {
    error.clear();
    const auto state = currentState();
    const PathPlace place = locate(state.get(), windowsPath, {});
    if (place.belowCourse && place.inCourse) {
        return refuse(windowsPath, "not removed", error);
    }
    if (place.belowCourse && state->folders.unwritable) {
        error = state->folders.unwritable;
        return false;
    }
    if (::rmdir(place.write.c_str()) != 0) {
        error = errnoCode();
        return false;
    }
    return true;
}

bool hasReadOnlyAttribute(std::string_view windowsPath) {
    const PathPlace place = locatePath(windowsPath);
    if (place.belowCourse && !place.inWritableCopy) {
        return false;
    }
    struct stat st {};
    return ::stat(place.read.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool setReadOnlyAttribute(std::string_view windowsPath, bool readOnly) {
    const PathPlace place = locatePath(windowsPath);
    fs::path file = place.write;
    if (place.belowCourse && !place.inWritableCopy) {
        std::error_code error;
        if (!readOnly) {
            return true; // its writable copy will be the owner's to write
        }
        if (!updatePath(windowsPath, file, error)) {
            return false;
        }
    }
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_write, readOnly ? fs::perm_options::remove : fs::perm_options::add, ec);
    return !ec;
}

} // namespace platform

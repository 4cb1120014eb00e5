#include "platform/core/AtomicFile.h"

#include "platform/core/FileOps.h"

#include <cerrno>
#include <optional>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

std::filesystem::path folderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

// ".NAME.N.tmp" for a target named NAME; any NAME when none is given.
bool isTemporaryNameFor(std::string_view candidate, std::optional<std::string_view> targetName) {
    constexpr std::string_view kSuffix = ".tmp";
    if (candidate.size() < 1 + kSuffix.size() || candidate[0] != '.' || !candidate.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view middle = candidate.substr(1, candidate.size() - 1 - kSuffix.size());
    const std::size_t dot = middle.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || (targetName && middle.substr(0, dot) != *targetName)) {
        return false;
    }
    const std::string_view number = middle.substr(dot + 1);
    if (number.empty()) {
        return false;
    }
    for (char c : number) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool sameFile(int fd, const std::filesystem::path& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Removes the files of `folder` whose names `matches` that no writer holds.
template <class Matches>
void removeUnheld(const std::filesystem::path& folder, Matches matches) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (matches(std::string_view(entry->d_name))) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& candidate : candidates) {
        const std::filesystem::path path = folder / candidate;
        const int fd = openUnheldFile(path);
        if (fd >= 0) {
            fileOps().unlink(path.c_str());
            fileOps().close(fd);
        }
    }
}

} // namespace

int createHeldFile(const std::filesystem::path& path, mode_t mode) {
    const int fd = fileOps().open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return -1;
    }
    // Locked at once; a clean-up that got in before the lock may have removed the name.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (taken || !sameFile(fd, path)) {
        fileOps().close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

int openUnheldFile(const std::filesystem::path& path) {
    const int fd = fileOps().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
        return fd;
    }
    fileOps().close(fd);
    return -1;
}

void removeStaleTemporaryFiles(const std::filesystem::path& target) {
    const std::string name = target.filename().string();
    removeUnheld(folderOf(target), [&](std::string_view candidate) { return isTemporaryNameFor(candidate, name); });
}

void removeStaleTemporaryFilesIn(const std::filesystem::path& folder) {
    removeUnheld(folder, [](std::string_view candidate) { return isTemporaryNameFor(candidate, std::nullopt); });
}

int openTemporaryFileBeside(const std::filesystem::path& target, std::filesystem::path& temporary,
                            std::error_code& error) {
    error.clear();
    removeStaleTemporaryFiles(target);
    const std::filesystem::path folder = folderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder / ("." + target.filename().string() + "." + std::to_string(random() % 1000000000) + ".tmp");
        const int fd = createHeldFile(temporary, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno != EEXIST && errno != EAGAIN) {
            error = lastError();
            return -1;
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return -1;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::discard() {
    if (fd_ >= 0) {
        fileOps().unlink(temporary_.c_str());
        fileOps().close(fd_);
        fd_ = -1;
    }
}

bool ReplacementFile::begin(const std::filesystem::path& target, std::error_code& error) {
    discard();
    failedStep_ = "";
    target_ = target;
    fd_ = openTemporaryFileBeside(target, temporary_, error);
    if (fd_ < 0) {
        failedStep_ = "creating the temporary file";
        return false;
    }
    return true;
}

bool ReplacementFile::write(const void* bytes, std::size_t count, std::error_code& error) {
    if (fd_ < 0) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if (!writeAll(fd_, bytes, count)) {
        error = lastError();
        failedStep_ = "writing";
        return false;
    }
    return true;
}

bool ReplacementFile::commit(std::error_code& error, std::optional<mode_t> mode) {
    error.clear();
    if (fd_ < 0) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        failedStep_ = "committing a file that was not begun";
        return false;
    }
    if (!mode) {
        struct stat existing {};
        if (::stat(target_.c_str(), &existing) == 0) {
            mode = existing.st_mode & 07777;
        }
    }
    const auto fail = [&](const char* step) {
        error = lastError();
        failedStep_ = step;
        discard();
        return false;
    };
    if (mode && fileOps().fchmod(fd_, *mode) != 0) {
        return fail("setting the permissions");
    }
    if (fileOps().fsync(fd_) != 0) {
        return fail("syncing");
    }
    // Renamed while still open and locked, so no other commit can take it for a leftover meanwhile.
    if (fileOps().rename(temporary_.c_str(), target_.c_str()) != 0) {
        return fail("renaming over the target");
    }
    const int fd = fd_;
    fd_ = -1;
    if (fileOps().close(fd) != 0) {
        error = lastError();
        failedStep_ = "closing";
        return false;
    }
    if (!syncFolder(folderOf(target_))) {
        error = lastError();
        failedStep_ = "syncing the folder";
        return false;
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::error_code& error) {
    error.clear();
    std::filesystem::create_directories(folderOf(target), error);
    if (error) {
        return false;
    }
    ReplacementFile file;
    return file.begin(target, error) && file.write(bytes.data(), bytes.size(), error) && file.commit(error);
}

bool copyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target,
                        std::error_code& error, std::optional<mode_t> mode) {
    error.clear();
    const int in = fileOps().open(source.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (in < 0) {
        error = lastError();
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory) : lastError();
        fileOps().close(in);
        return false;
    }
    ReplacementFile out;
    bool ok = out.begin(target, error);
    char buffer[65536];
    while (ok) {
        const ssize_t n = fileOps().read(in, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = lastError();
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            ok = out.write(buffer, static_cast<std::size_t>(n), error);
        }
    }
    fileOps().close(in);
    return ok && out.commit(error, mode ? *mode : st.st_mode & 07777);
}

} // namespace platform

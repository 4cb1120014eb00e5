#include "platform/core/AtomicFile.h"

#include "platform/core/FileOps.h"

#include <cerrno>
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

// ".NAME.N.tmp" for a target named NAME.
bool isTemporaryNameFor(std::string_view candidate, std::string_view targetName) {
    constexpr std::string_view kSuffix = ".tmp";
    if (candidate.size() < targetName.size() + 2 + kSuffix.size() + 1 || candidate[0] != '.' ||
        candidate.substr(1, targetName.size()) != targetName || candidate[1 + targetName.size()] != '.' ||
        !candidate.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view number =
        candidate.substr(2 + targetName.size(), candidate.size() - 2 - targetName.size() - kSuffix.size());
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

} // namespace

void removeStaleTemporaryFiles(const std::filesystem::path& target) {
    const std::filesystem::path folder = folderOf(target);
    const std::string name = target.filename().string();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (isTemporaryNameFor(entry->d_name, name)) {
            candidates.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& candidate : candidates) {
        const std::filesystem::path path = folder / candidate;
        const int fd = fileOps().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) {
            continue;
        }
        // A writer at work holds the lock; only a file nobody holds is left over from a crash. Where
        // the file system has no locks nothing can be told, and nothing is removed.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && sameFile(fd, path)) {
            fileOps().unlink(path.c_str());
        }
        fileOps().close(fd);
    }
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
    error.clear();
    failedStep_ = "";
    target_ = target;
    removeStaleTemporaryFiles(target);
    const std::filesystem::path folder = folderOf(target);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_ = folder / ("." + target.filename().string() + "." + std::to_string(random() % 1000000000) + ".tmp");
        const int fd = fileOps().open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            error = lastError();
            failedStep_ = "creating the temporary file";
            return false;
        }
        // Locked from the start, so no other commit takes it for a crash's leftover. A cleaner that
        // got in before the lock may have removed the name: then take another. A file system
        // without locks is written all the same.
        const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (taken || !sameFile(fd, temporary_)) {
            fileOps().close(fd);
            continue;
        }
        fd_ = fd;
        return true;
    }
    error = std::make_error_code(std::errc::file_exists);
    failedStep_ = "creating the temporary file";
    return false;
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

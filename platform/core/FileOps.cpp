#include "platform/core/FileOps.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileOps g_systemOps;
std::atomic<FileOps*> g_ops{&g_systemOps};

} // namespace

int FileOps::open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t FileOps::read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t FileOps::write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
int FileOps::fsync(int fd) { return ::fsync(fd); }
int FileOps::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int FileOps::close(int fd) { return ::close(fd); }
int FileOps::rename(const char* from, const char* to) { return ::rename(from, to); }
int FileOps::unlink(const char* path) { return ::unlink(path); }
int FileOps::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }

FileOps& fileOps() noexcept { return *g_ops.load(std::memory_order_acquire); }

FileOps* setFileOps(FileOps* ops) noexcept {
    FileOps* previous = g_ops.exchange(ops != nullptr ? ops : &g_systemOps, std::memory_order_acq_rel);
    return previous == &g_systemOps ? nullptr : previous;
}

bool writeAll(int fd, const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        const ssize_t n = fileOps().write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO; // a write that makes no progress would loop for ever
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder) {
    const std::filesystem::path name = folder.empty() ? std::filesystem::path(".") : folder;
    const int fd = fileOps().open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    if (fileOps().fsync(fd) != 0) {
        const int error = errno;
        fileOps().close(fd);
        errno = error;
        return false;
    }
    return fileOps().close(fd) == 0;
}

} // namespace platform

// A preloaded library that makes a disk full for a while, as a program meets it: writes to files
// below PARLAVO_FULL_DISK_FOLDER fail with "No space left on device" while the file
// PARLAVO_FULL_DISK_WHILE exists and the file PARLAVO_FULL_DISK_UNTIL does not. A walk fills the
// disk and frees it again by saving a shot under those names.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "tests/support/NextSymbol.h"

namespace {

bool exists(const char* variable) {
    const char* path = std::getenv(variable);
    struct stat s {};
    return path != nullptr && ::stat(path, &s) == 0;
}

bool full(int fd) {
    const char* folder = std::getenv("PARLAVO_FULL_DISK_FOLDER");
    if (fd <= 2 || folder == nullptr || !exists("PARLAVO_FULL_DISK_WHILE") || exists("PARLAVO_FULL_DISK_UNTIL"))
        return false;
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    if (std::strncmp(target, folder, std::strlen(folder)) != 0) return false;
    errno = ENOSPC;
    return true;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t)>("write");
    return full(fd) ? -1 : real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return full(fd) ? -1 : real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return full(fd) ? -1 : real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return full(fd) ? -1 : real(fd, vector, count);
}

} // extern "C"

// A preloaded library that makes one write-side call of a process fail, to show that a failure at
// any step of writing a file leaves the old file whole. PARLAVO_FAIL_CALL=N fails the N-th call
// (counting from 1) of write, pwrite, fsync, fdatasync, fchmod, ftruncate, close and rename on files
// other than the standard streams, as a full disk would (ENOSPC, or EIO for close and fsync). When it
// fails one, it appends the call's name to the file PARLAVO_FAIL_REPORT.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "tests/support/NextSymbol.h"

namespace {

long g_calls = 0;

// Whether this call is the one to fail; says so in the report file.
bool failHere(const char* name) {
    static const long target = [] {
        const char* n = std::getenv("PARLAVO_FAIL_CALL");
        return n != nullptr ? std::atol(n) : 0L;
    }();
    if (++g_calls != target) {
        return false;
    }
    if (const char* report = std::getenv("PARLAVO_FAIL_REPORT")) {
        static auto realOpen = testsupport::nextSymbol<int (*)(const char*, int, ...)>("open");
        static auto realWrite = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t)>("write");
        static auto realClose = testsupport::nextSymbol<int (*)(int)>("close");
        const int fd = realOpen(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            (void)realWrite(fd, name, std::strlen(name));
            (void)realWrite(fd, "\n", 1);
            realClose(fd);
        }
    }
    return true;
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t)>("write");
    if (fd > 2 && failHere("write")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (fd > 2 && failHere("pwrite")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    if (fd > 2 && failHere("pwrite64")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

int fsync(int fd) {
    static auto real = testsupport::nextSymbol<int (*)(int)>("fsync");
    if (failHere("fsync")) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = testsupport::nextSymbol<int (*)(int)>("fdatasync");
    if (failHere("fdatasync")) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fchmod(int fd, mode_t mode) {
    static auto real = testsupport::nextSymbol<int (*)(int, mode_t)>("fchmod");
    if (failHere("fchmod")) {
        errno = EIO;
        return -1;
    }
    return real(fd, mode);
}

int ftruncate(int fd, off_t length) {
    static auto real = testsupport::nextSymbol<int (*)(int, off_t)>("ftruncate");
    if (failHere("ftruncate")) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, length);
}

int close(int fd) {
    static auto real = testsupport::nextSymbol<int (*)(int)>("close");
    // A failed close still releases the descriptor, as on Linux; the error is what a delayed
    // write-back reports there.
    const int result = real(fd);
    if (fd > 2 && result == 0 && failHere("close")) {
        errno = EIO;
        return -1;
    }
    return result;
}

int rename(const char* from, const char* to) {
    static auto real = testsupport::nextSymbol<int (*)(const char*, const char*)>("rename");
    if (failHere("rename")) {
        errno = ENOSPC;
        return -1;
    }
    return real(from, to);
}

} // extern "C"

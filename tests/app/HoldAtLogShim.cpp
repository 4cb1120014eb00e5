// A preloaded library that holds the program where its log says a text, for as long as a test looks
// at it from outside: a write to standard error (a descriptor's or a stream's) that holds
// PARLAVO_HOLD_AT_LOG goes through, and the thread that wrote it then stands, after making the file
// PARLAVO_HOLD_FOLDER/held-N (N counting the holds from 1), until the file PARLAVO_HOLD_FOLDER/go-N
// exists (two minutes at most, so that a test that gave up leaves no program standing for ever).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/NextSymbol.h"

namespace {

bool holdsText(const void* buffer, size_t count) {
    const char* text = std::getenv("PARLAVO_HOLD_AT_LOG");
    return text != nullptr && *text != '\0' && std::getenv("PARLAVO_HOLD_FOLDER") != nullptr &&
           memmem(buffer, count, text, std::strlen(text)) != nullptr;
}

void hold() {
    static std::atomic<int> holds{0};
    const int n = ++holds;
    const char* folder = std::getenv("PARLAVO_HOLD_FOLDER");
    char held[4096], go[4096];
    std::snprintf(held, sizeof held, "%s/held-%d", folder, n);
    std::snprintf(go, sizeof go, "%s/go-%d", folder, n);
    const int made = ::open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (made >= 0) ::close(made);
    struct stat s {};
    const timespec step{0, 5'000'000};
    for (int i = 0; i < 120 * 200 && ::stat(go, &s) != 0; ++i) ::nanosleep(&step, nullptr);
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static auto real = testsupport::nextSymbol<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t written = real(fd, buffer, count);
    if (fd == STDERR_FILENO && holdsText(buffer, count)) hold();
    return written;
}

extern "C" size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    static auto real = testsupport::nextSymbol<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    const size_t written = real(buffer, size, count, stream);
    if (stream == stderr && holdsText(buffer, size * count)) {
        std::fflush(stream);
        hold();
    }
    return written;
}

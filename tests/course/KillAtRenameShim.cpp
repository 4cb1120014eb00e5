// A preloaded library that kills the program (SIGKILL, as a crash or a power cut stops it) at the
// moment it renames a file into a name ending with PARLAVO_KILL_AT_RENAME (letters compared without
// regard to case), before the rename is made: what the program had written stays as it was.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "tests/support/NextSymbol.h"

namespace {

bool endsWithNoCase(const char* text, const char* end) {
    const std::size_t n = std::strlen(text), m = std::strlen(end);
    if (m > n) return false;
    for (std::size_t i = 0; i < m; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[n - m + i])) != std::tolower(static_cast<unsigned char>(end[i])))
            return false;
    }
    return true;
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
    static auto real = testsupport::nextSymbol<int (*)(const char*, const char*)>("rename");
    const char* end = std::getenv("PARLAVO_KILL_AT_RENAME");
    if (end != nullptr && *end != '\0' && to != nullptr && endsWithNoCase(to, end)) {
        ::kill(::getpid(), SIGKILL);
    }
    return real(from, to);
}

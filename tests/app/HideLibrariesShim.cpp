// A preloaded library that hides libraries from the program as a system without them would: opening
// a library or module whose file name is in PARLAVO_HIDDEN_LIBRARIES (file names split by ':') fails
// as for a file that is not there. Libraries that others need at start are not asked through here.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "tests/support/NextSymbol.h"

namespace {

bool hidden(const char* file) {
    const char* list = std::getenv("PARLAVO_HIDDEN_LIBRARIES");
    if (list == nullptr || file == nullptr) return false;
    const char* slash = std::strrchr(file, '/');
    const std::string name = slash ? slash + 1 : file;
    const std::string names = std::string(":") + list + ":";
    return !name.empty() && names.find(":" + name + ":") != std::string::npos;
}

} // namespace

extern "C" void* dlopen(const char* file, int mode) {
    static auto real = testsupport::nextSymbol<void* (*)(const char*, int)>("dlopen");
    if (!hidden(file)) return real(file, mode);
    // The loader's own answer for a file that is not there.
    const char* slash = std::strrchr(file, '/');
    const std::string nowhere = std::string("/nonexistent/") + (slash ? slash + 1 : file);
    return real(nowhere.c_str(), mode);
}

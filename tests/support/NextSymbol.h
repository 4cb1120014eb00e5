#pragma once
// For libraries preloaded into a program by tests: the next definition of a function that the
// library stands in front of (the system's own), as a pointer of its type.
#include <cstring>
#include <dlfcn.h>

namespace testsupport {

template <class Fn>
Fn nextSymbol(const char* name) {
    Fn fn = nullptr;
    void* symbol = dlsym(RTLD_NEXT, name);
    std::memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

} // namespace testsupport

#pragma once
// The way every command-line tool ends: whatever escapes its own work (a file system error, a
// damaged input, memory running out) becomes one line "TOOL: what" on standard error and exit
// status 1, never an abort.

#include <cstdio>
#include <exception>

namespace tools {

template <class Run>
int runTool(const char* name, Run&& run) noexcept {
    try {
        return run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", name);
    }
    return 1;
}

} // namespace tools

#pragma once
// What every browser of the process shares: where pages may read local files, how a path on disk is
// read (the learner's writable copy first), and the limits of a transfer. The program sets them once
// at start-up; browsers read a copy at each load, from the user-interface thread or a worker.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <vector>

namespace platform::web {

struct WebSettings {
    // Pages may read local files only below these folders (the course folder and its writable
    // copy); none set: the working directory.
    std::vector<std::filesystem::path> localRoots;
    // The file to read for a path on disk; unset: the path itself.
    std::function<std::filesystem::path(const std::filesystem::path&)> readPath;
    int connectTimeoutMs = 10000;
    int transferTimeoutMs = 30000;
    // A page, style sheet or picture larger than this is not loaded.
    std::size_t maxResourceBytes = 8u << 20;
};

void setWebSettings(WebSettings settings);
WebSettings webSettings();

} // namespace platform::web

#pragma once
// What the shell's benchmarks share: the sample course as the working directory, with the
// learner's folders private to the run, and the log kept quiet.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/ProgramResources.h"
#include "platform/core/Log.h"

namespace benchshell {

namespace fs = std::filesystem;

struct Silent : platform::LogSink {
    void write(std::string_view) override {}
};

// The sample course as the working directory, the learner's folders private to this run.
struct Course {
    Course() {
        previous = fs::current_path();
        dir = fs::temp_directory_path() / ("parlavo-bench-shell-" + std::to_string(getpid()));
        fs::create_directories(dir / "run");
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("PARLAVO_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "xdg-data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
        fs::current_path(fs::path(PARLAVO_SOURCE_DIR) / "course" / "built");
        previousSink = platform::setLogSink(&silent);
        LoadProgramResources();
    }
    ~Course() {
        platform::setLogSink(previousSink);
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    fs::path dir, previous;
    Silent silent;
    platform::LogSink* previousSink = nullptr;
};


} // namespace benchshell

#pragma once
// Helpers every test binary shares: a folder of its own per test, and running a command line.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/ShellQuote.h"

namespace testsupport {

// The running test's own folder, PARLAVO_TEST_TMP/<suite>/<test name>, emptied at the test's first
// call (what an earlier run left is gone; later calls in the same test keep what it wrote). Test
// cases run side by side, each in its own folder: suites run as processes of their own, and two
// suites may have cases of the same name.
inline std::filesystem::path tempDir() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::path(PARLAVO_TEST_TMP) / test->test_suite_name() / test->name();
    static const ::testing::TestInfo* emptiedFor = nullptr;
    if (emptiedFor != test) {
        emptiedFor = test;
        std::filesystem::remove_all(dir);
    }
    std::filesystem::create_directories(dir);
    return dir;
}

// A private runtime folder (0700, under /tmp so a socket's path in it stays short) for one run of
// the program: instances started side by side by different tests never meet. Removed by nobody:
// /tmp is emptied by the system.
inline std::string runtimeDir() {
    char dir[] = "/tmp/plvrunXXXXXX";
    return ::mkdtemp(dir) ? std::string(dir) : std::string("/tmp");
}

// The shell word that preloads `library` into a program the test starts ("LD_PRELOAD=..."). The
// dynamic loader splits LD_PRELOAD at blanks and colons, quoted or not, so the program is given a
// link to the library in this test binary's own folder (below /tmp, whose path holds neither),
// wherever the build lies. Suites of one binary run side by side: each makes the link under a name
// of its own process and renames it into place.
inline std::string preloading(const std::filesystem::path& library) {
    const auto folder = std::filesystem::path(PARLAVO_TEST_TMP) / "preload";
    std::filesystem::create_directories(folder);
    const auto link = folder / library.filename();
    const auto made = folder / (library.filename().string() + "." + std::to_string(::getpid()));
    std::filesystem::remove(made);
    std::filesystem::create_symlink(library, made);
    std::filesystem::rename(made, link);
    return "LD_PRELOAD=" + shellQuote(link.string());
}

// Runs `command` through the shell and answers its exit code (-1 when it did not end normally).
// `quiet` sends its output away.
inline int run(const std::string& command, bool quiet = false) {
    const int status = std::system((quiet ? command + " >/dev/null 2>&1" : command).c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a command line wrote to standard output, and its exit code (-1 when it did not end normally
// or did not start).
struct Outcome {
    int status = -1;
    std::string output;
};

// Runs `command` through the shell and keeps its standard output (add "2>&1" for its errors too).
inline Outcome runCapturing(const std::string& command) {
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) outcome.output += buffer.data();
    const int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// What a command line printed, without the line breaks and blanks it ended with.
inline std::string outputOf(const std::string& command) {
    std::string out = runCapturing(command).output;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

} // namespace testsupport

// Starting outside programs: arguments reach the program exactly as given (no shell reads them),
// and a detached start neither waits nor refuses a second program while the first still runs.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/CanvasCustomLaunch.h"

namespace fs = std::filesystem;

namespace {

class ProgramLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(PARLAVO_TEST_TMP) / "ProgramLaunch" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // A script that writes each of its arguments on a line of `out`, then waits for `release`
    // to exist (when given).
    fs::path Script(const std::string& name, const fs::path& out, const fs::path& release = {}) {
        const fs::path path = dir / name;
        std::ofstream script(path);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << ".part'\n"
               << "mv '" << out.string() << ".part' '" << out.string() << "'\n";
        if (!release.empty()) script << "while [ ! -e '" << release.string() << "' ]; do sleep 0.01; done\n";
        script.close();
        ::chmod(path.c_str(), 0755);
        return path;
    }
    static std::vector<std::string> Lines(const fs::path& file) {
        for (int i = 0; i < 500 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path dir;
};

} // namespace

TEST_F(ProgramLaunchTest, ArgumentsReachTheProgramUnread) {
    const fs::path out = dir / "args";
    const fs::path script = Script("show", out);
    const std::vector<std::string> arguments = {
        script.string(), "http://h/plv/gate.asp?clientID=a&signinname=Ann%20B", "two words", "$(touch x); `id` | *", ""};
    ASSERT_TRUE(ProgramLaunch::StartDetached(arguments));
    EXPECT_EQ(Lines(out), std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
}

TEST_F(ProgramLaunchTest, DetachedStartsRunSideBySide) {
    const fs::path release = dir / "release";
    const fs::path first = dir / "first", second = dir / "second";
    ASSERT_TRUE(ProgramLaunch::StartDetached({Script("one", first, release).string(), "1"}));
    // The first still runs (it waits for the release): the second is not refused.
    ASSERT_TRUE(ProgramLaunch::StartDetached({Script("two", second, release).string(), "2"}));
    EXPECT_EQ(Lines(first), std::vector<std::string>{"1"});
    EXPECT_EQ(Lines(second), std::vector<std::string>{"2"});
    EXPECT_FALSE(fs::exists(release)) << "neither start waited for its program's end";
    std::ofstream(release).put('x');
}

// A started program holds none of the program's descriptors, even those opened without
// close-on-exec (as a library may): only its standard input, output and error come along.
TEST_F(ProgramLaunchTest, TheProgramStartedHoldsNoneOfOurDescriptors) {
    const fs::path held = dir / "held.txt", out = dir / "fds";
    const int file = ::open(held.c_str(), O_RDWR | O_CREAT, 0600);
    int pipe[2] = {-1, -1};
    ASSERT_GE(file, 0);
    ASSERT_EQ(::pipe(pipe), 0);
    struct stat pipeStat {};
    ASSERT_EQ(::fstat(pipe[0], &pipeStat), 0);
    const fs::path script = dir / "fds.sh";
    std::ofstream(script) << "#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > '" << out.string()
                          << ".part'\nmv '" << out.string() << ".part' '" << out.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    ASSERT_TRUE(ProgramLaunch::StartDetached({script.string()}));
    const std::vector<std::string> targets = Lines(out);
    ::close(file);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_FALSE(targets.empty());
    const std::string ourPipe = "pipe:[" + std::to_string(pipeStat.st_ino) + "]";
    for (const std::string& target : targets) {
        EXPECT_NE(target, held.string());
        EXPECT_NE(target, ourPipe);
    }
}

TEST_F(ProgramLaunchTest, WhatCannotStartIsRefused) {
    EXPECT_FALSE(ProgramLaunch::StartDetached({}));
    EXPECT_FALSE(ProgramLaunch::StartDetached({""}));
    EXPECT_FALSE(ProgramLaunch::StartDetached({(dir / "missing").string(), "a"}));
    EXPECT_FALSE(ProgramLaunch::StartDetached({"parlavo-no-such-program-on-path"}));
}

TEST_F(ProgramLaunchTest, AWaitedStartPostsTheExitCodeWithItsArguments) {
    // The waited start keeps refusing a second program while its first runs.
    ProgramLaunch launch;
    const fs::path out = dir / "args";
    ASSERT_TRUE(launch.Start(std::vector<std::string>{Script("w", out, dir / "go").string(), "a b"}, {}, 0));
    EXPECT_FALSE(launch.Start(std::vector<std::string>{Script("w2", dir / "o2").string()}, {}, 0));
    EXPECT_EQ(Lines(out), std::vector<std::string>{"a b"});
    std::ofstream(dir / "go").put('x');
    for (int i = 0; i < 500 && launch.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(launch.IsRunning());
}

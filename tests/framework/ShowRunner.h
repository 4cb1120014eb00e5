#pragma once
// Runs a show program (a demo drawn through the SDL back end) under a private X server and drives
// it with xdotool: the program writes "ready" once it shows its screen; for each step the test runs
// the step's xdotool words, writes "snap-N" and waits for "done-N", by which time the program has
// saved its frame as "frame-N.png"; then the X screen is captured and "quit" ends the program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Bitmap.h"
#include "tests/support/Xvfb.h"

namespace showrunner {

inline bool waitFor(const std::filesystem::path& file, int limitMs) {
    for (int waited = 0; waited < limitMs; waited += 20) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct DisplayRun {
    bool ready = false;   // the program showed its screen
    bool stepped = false; // every step ran and was saved
    bool shot = false;    // the X screen was captured as "screen.png"
    bool exited = false;  // the program ended by itself with status 0
};

// `steps` are xdotool words, one entry a step; the first frame ("frame-0") comes before any step.
// A sanitizer build on a loaded machine can take a minute or more to bring a demo up: the wait for
// "ready" is generous.
inline DisplayRun runOnDisplay(const std::string& program, const std::filesystem::path& dir,
                               const std::vector<std::string>& steps, const std::string& screen = "800x600x24",
                               int readyLimitMs = 240000) {
    DisplayRun run;
    testsupport::Xvfb xvfb(screen);
    if (!xvfb.ready()) return run;
    const std::string env = xvfb.programEnvironment();
    const pid_t show = fork();
    if (show == 0) {
        const std::string cmd = env + "exec " + testsupport::shellQuote(program) + " '" + dir.string() + "' >'" + (dir / "log.txt").string() + "' 2>&1";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (show <= 0) return run;
    run.ready = waitFor(dir / "ready", readyLimitMs);
    run.stepped = run.ready;
    for (std::size_t i = 0; run.stepped && i <= steps.size(); ++i) {
        if (i > 0) run.stepped = std::system((env + "xdotool" + steps[i - 1]).c_str()) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::ofstream(dir / ("snap-" + std::to_string(i))) << "\n";
        run.stepped = run.stepped && waitFor(dir / ("done-" + std::to_string(i)), 60000);
    }
    run.shot = run.stepped &&
               std::system((env + "import -window root png24:'" + (dir / "screen.png").string() + "'").c_str()) == 0;
    std::ofstream(dir / "quit") << "\n";
    int status = 0;
    for (int waited = 0; waited < 20000 && waitpid(show, &status, WNOHANG) == 0; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(show, &status, WNOHANG) == 0) {
        kill(show, SIGKILL);
        waitpid(show, &status, 0);
    }
    run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// The run went through, every frame the program saved equals the headless one, and the X screen
// shows the last.
inline void expectSameFrames(const DisplayRun& run, const std::filesystem::path& dir,
                             const std::vector<platform::ui::Bitmap>& headless) {
    ASSERT_TRUE(run.ready) << "the demo did not start; see " << (dir / "log.txt");
    ASSERT_TRUE(run.stepped);
    EXPECT_TRUE(run.exited) << "see " << (dir / "log.txt");
    for (std::size_t i = 0; i < headless.size(); ++i) {
        const auto shown = platform::ui::loadPng(dir / ("frame-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(shown) << i;
        EXPECT_TRUE(*shown == headless[i]) << "frame " << i << " differs from the headless one";
    }
    ASSERT_TRUE(run.shot);
    const auto screen = platform::ui::loadPng(dir / "screen.png");
    ASSERT_TRUE(screen);
    EXPECT_TRUE(*screen == headless.back()) << "what the X server shows is the last frame";
}

} // namespace showrunner

// The program's window comes up under a window manager that holds back the window's first request to
// be shown, as one still starting up may: the program asks again and the sign-in screen is on the
// display, as the program drew it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "tests/app/ProgramRun.h"
#include "tests/support/ChildProcess.h"

// The X headers' names after the program's own.
#include <X11/Xlib.h>

#include "tests/support/HoldingWindowManager.h"

using namespace apptest;

namespace {

class ShownWindow : public ProgramRun {};

// The sign-in screen's rows above its promotion page: its title strip, bars, title, learners and buttons.
constexpr int kAbovePromotion = 600;

TEST_F(ShownWindow, TheSignInScreenShowsThoughTheWindowManagerIgnoresTheFirstRequest) {
    for (const char* program : {"Xvfb", "import"})
        if (!testsupport::haveProgram(program)) GTEST_SKIP() << "no " << program;
    testsupport::Xvfb xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.ready());
    testsupport::HoldingWindowManager manager(xvfb.display());
    ASSERT_TRUE(manager.ready());
    Display* x = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(x, nullptr);
    setLibraryFolder(kCourse / "TRL");
    // The run stands at the sign-in screen, its frame saved, until the test has looked at the display.
    const fs::path script = dir_ / "script.txt", looked = dir_ / "looked";
    std::ofstream(script) << "wait-screen 141 120\nshot " << (dir_ / "signin.png").string() << "\nlog sign-in drawn\nwait-file "
                          << looked.string() << " 120\nquit\n";
    const pid_t pid = start("--script " + testsupport::shellQuote(script.string()), xvfb.programEnvironment());
    ASSERT_GT(pid, 0);

    // The program's window is viewable and shows the frame the program drew; a slow start is waited
    // for generously.
    Window window = 0;
    bool viewable = false, drawn = false, same = false, ended = false;
    int status = -1;
    ui::Bitmap frame(1, 1), screen(1, 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!same && std::chrono::steady_clock::now() < deadline && !ended) {
        if (!drawn && log().find("sign-in drawn") != std::string::npos) {
            drawn = true;
            frame = loadShot("signin.png");
        }
        const auto requests = manager.requests();
        if (requests.size() == 1) window = requests.begin()->first;
        XWindowAttributes attributes;
        viewable = window != 0 && XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
        if (drawn && viewable) {
            const fs::path grab = dir_ / "screen.png";
            const std::string importRoot =
                "DISPLAY=" + xvfb.display() + " import -window root png24:" + testsupport::shellQuote(grab.string());
            auto grabbed = std::system(importRoot.c_str()) == 0 ? ui::loadPng(grab) : std::nullopt;
            screen = grabbed ? std::move(*grabbed) : ui::Bitmap(1, 1);
            // Compared above the promotion page, which its browser may fill in after the shot.
            same = screen.width() == frame.width() && screen.height() == frame.height() &&
                   countDiffering(screen, frame, {0, 0, frame.width(), kAbovePromotion}) == 0;
        }
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!same && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Where a program that never showed its window stands.
    const std::string where = same || ended ? std::string() : testsupport::describeProcess(pid);
    std::ofstream(looked).flush();
    XCloseDisplay(x);
    // A program that showed its window ends by its script; one that never did is ended.
    if (!ended && !(same && testsupport::waitWithin(pid, std::chrono::seconds(60), status)))
        testsupport::endChild(pid, "the program");

    EXPECT_TRUE(drawn) << log();
    ASSERT_NE(window, 0u) << "the window manager was asked to show " << manager.requests().size() << " windows";
    EXPECT_GE(manager.requests()[window], 2) << "the window was never asked for again";
    EXPECT_TRUE(viewable);
    EXPECT_TRUE(same) << "the display does not show the program's frame (screen.png, signin.png)\n" << log() << where;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
}

} // namespace

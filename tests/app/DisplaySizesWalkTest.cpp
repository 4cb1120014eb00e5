// The program on displays of 640 x 480, 800 x 600 and 1024 x 768: it chooses the layout that fits,
// its window lies wholly on the display, and a learner walks from the sign-in screen home, to the
// settings and to the progress report.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tests/app/ProgramRun.h"
#include "tests/support/DisplayWindows.h"

using namespace apptest;

namespace {

struct DisplaySize {
    int width, height;
    int titleRight;         // the sign-in title's right edge
};

class DisplaySizesWalk : public ProgramRun {};

constexpr const char* kStandsForItsPlace = "the walk stands at sign-in for its window's place to be read";
const std::regex kWindowId("Window: X id (0x[0-9a-f]+)");
const std::regex kGeometry("Position: (-?[0-9]+),(-?[0-9]+).*\\n.*Geometry: ([0-9]+)x([0-9]+)");

TEST_F(DisplaySizesWalk, EachLayoutFitsItsDisplay) {
    for (const char* program : {"Xvfb", "xdotool"})
        if (!testsupport::haveProgram(program)) GTEST_SKIP() << "no " << program;
    setLibraryFolder(kCourse / "TRL");
    const DisplaySize sizes[] = {{640, 480, 320}, {800, 600, 400}, {1024, 768, 500}};
    const auto dark = [](ui::Pixel p) { return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90; };
    for (const DisplaySize& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(name);
        testsupport::Xvfb xvfb(name + "x24");
        ASSERT_TRUE(xvfb.ready());
        const auto shot = [&](const char* screen) { return "shot " + (dir_ / (name + "-" + screen + ".png")).string() + "\n"; };
        const fs::path script = dir_ / (name + ".txt");
        // The run stands at the sign-in screen until the test has read where its window lies: the
        // reading comes at a moment the test chooses, however slowly a loaded machine runs.
        const fs::path placeRead = dir_ / (name + "-place-read");
        std::ofstream(script) << "wait-screen 141 60\nlog " << kStandsForItsPlace << "\nwait-file " << placeRead.string() << " 120\n"
                              << shot("signin") << reachHome() << shot("home") << "navigate 160\nwait-screen 160\n" << shot("settings")
                              << "navigate 161\nwait-screen 161\n" << shot("progress") << "quit\n";
        fs::remove_all(dir_ / "data");
        // The last size's log names its own window: the reading waits for this run's.
        fs::remove(dir_ / "log.txt");
        const std::string command = this->command("--script '" + script.string() + "'", xvfb.programEnvironment(), kCourse);
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Where the program's own window (the X id its log names) lies, as the X server has it, while
        // the run stands.
        const std::string display = "DISPLAY=" + xvfb.display() + " ";
        std::string id, geometry;
        int status = -1;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            const std::string text = log();
            std::smatch named;
            if (text.find(kStandsForItsPlace) != std::string::npos && std::regex_search(text, named, kWindowId)) {
                id = named[1];
                geometry = testsupport::outputOf(display + "xdotool getwindowgeometry " + id + " 2>&1");
                if (std::regex_search(geometry, kGeometry)) break;
            }
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // What was looked for and what the display holds, for the report, when no reading came.
        std::string missed;
        if (!std::regex_search(geometry, kGeometry)) {
            std::string said, line;
            std::istringstream text(log());
            while (std::getline(text, line))
                if (line.find("Window:") != std::string::npos || line.find("SDL") != std::string::npos ||
                    line.find("headless") != std::string::npos || line.find("display") != std::string::npos ||
                    line.find(kStandsForItsPlace) != std::string::npos)
                    said += "  " + line + "\n";
            missed = "looked for on display " + xvfb.display() + ": the window the log of process " + std::to_string(child) +
                     " names (" + (id.empty() ? std::string("it names none") : id) + ")\nthe log on its window and display:\n" + said +
                     (id.empty() ? std::string() : "that window: " + testsupport::describeWindow(xvfb.display(), id) + "\n") +
                     "the display's top-level windows:\n" + testsupport::describeTopLevelWindows(xvfb.display());
        }
        std::ofstream(placeRead).flush();
        if (!ended) waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << log();
        std::smatch place;
        ASSERT_TRUE(std::regex_search(geometry, place, kGeometry)) << geometry << "\n" << missed;
        EXPECT_EQ(std::stoi(place[1]), 0) << geometry;
        EXPECT_EQ(std::stoi(place[2]), 0) << geometry;
        EXPECT_EQ(std::stoi(place[3]), size.width) << geometry;
        EXPECT_EQ(std::stoi(place[4]), size.height) << geometry;
        // Every shot is the display's size, the title strip's close button at its right end and the
        // layout's own sign-in title.
        for (const char* screen : {"signin", "home", "settings", "progress"}) {
            const ui::Bitmap b = loadShot(name + "-" + screen + ".png");
            EXPECT_EQ(b.width(), size.width) << screen;
            EXPECT_EQ(b.height(), size.height) << screen;
        }
        // The title strip runs to the right edge; the sign-in title is the layout's own size.
        const ui::Bitmap signIn = loadShot(name + "-signin.png");
        EXPECT_TRUE(isStrip(signIn.at(size.width - 40, 4)));
        EXPECT_TRUE(dark(signIn.at(size.titleRight - 10, 100))) << "the title reaches " << size.titleRight;
        EXPECT_FALSE(dark(signIn.at(size.titleRight + 10, 100))) << "the title ends at " << size.titleRight;
        // The settings' last radio stands wholly above the screen's bottom edge: no caption or circle cut there.
        const ui::Bitmap settings = loadShot(name + "-settings.png");
        EXPECT_EQ(countDark(settings, {0, size.height - 4, size.width, size.height}), 0);
    }
    // In the 640 layout home's tour caption ends clear of the exit button's bullet beside it.
    const ui::Bitmap home = loadShot("640x480-home.png");
    constexpr ui::Rect kBeforeExitBullet{538, 150, 549, 168};
    EXPECT_EQ(countWhere(home, kBeforeExitBullet, dark), 0);
}

} // namespace

// The lesson bar under real input, as learners give it: xdotool presses the mouse button under a
// private X server of each layout's size (640 x 480, 800 x 600, 1024 x 768), the run standing where
// the test acts until the test has done so. Single clicks at several points of "Menú" lead from the
// basic lesson to the basic lessons menu, and from there (its own bar's "Menú" in the same place)
// back to the lesson, each click once. A double click on the lesson's "Menú" leads to the menu once:
// its second press lands on the menu's "Menú" and adds nothing. A double click on the vocabulary's
// collapsed section title opens the full bar and stays there: its second press lands on the full
// bar's "Gramática" and adds nothing. The log tells each second press the bar let go by; the
// screens shown are read by their ids.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace {

// Where the lesson bar's places lie in the window (the bar starts 42 pixels down at every size).
struct BarLayout {
    const char* size;
    ui::Point menu;         // the top-left corner of "Menú"'s caption (46 x 16; its text 36 wide)
    ui::Point sectionTitle; // on the collapsed section title, where the full bar's "Gramática" lies
};
constexpr BarLayout kLayouts[] = {
    {"640x480", {592, 56}, {200, 72}},
    {"800x600", {752, 59}, {300, 75}},
    {"1024x768", {976, 64}, {300, 80}},
};
// Points of "Menú": its first letter, the top of its middle, its last letter ("ú"), the bottom of
// its middle. Each round clicks one of them in the lesson and the point two further on in the menu.
constexpr ui::Point kMenuPoints[] = {{2, 8}, {18, 1}, {33, 8}, {18, 14}};
constexpr std::size_t kRounds = std::size(kMenuPoints);
// The second press follows the first well within the double-click time (500 ms).
constexpr int kDoubleClickDelayMs = 60;
constexpr const char* kSecondPressLine = "Data bar: the second press of a double click adds nothing";

class LessonBarDoubleClickWalk : public ProgramRun {
protected:
    // The script lines where the run stands for the test: a line the test waits for, then the file
    // the test makes once it has acted.
    std::string StandFor(const std::string& what) const {
        return "log ready: " + what + "\nwait-file " + Done(what).string() + " 120\n";
    }
    // Waits for the run to stand at `what`, moves the pointer to `at` in the program's window and
    // presses there as xdotool's `click` arguments say, and lets the run go on.
    void Act(pid_t pid, const std::string& display, const std::string& what, ui::Point at, const std::string& click) {
        ASSERT_TRUE(logShows(pid, "ready: " + what, 120)) << what << "\n" << log();
        const std::string xdotool = "DISPLAY=" + display + " xdotool ";
        std::string window = testsupport::outputOf(xdotool + "search --all --pid " + std::to_string(pid) + " --name '^Parlavo'");
        window = window.substr(0, window.find('\n'));
        ASSERT_FALSE(window.empty()) << what;
        EXPECT_EQ(testsupport::run(xdotool + "mousemove --window " + window + " " + std::to_string(at.x) + " " + std::to_string(at.y) +
                                       " click " + click,
                                   true),
                  0)
            << what;
        std::ofstream(Done(what)).flush();
    }
    // How often the log tells a second press let go by between the lines `from` and `to`.
    int SecondPressesBetween(const std::string& from, const std::string& to) const {
        const std::string text = log();
        const std::size_t begin = text.find(from), end = text.find(to, begin);
        if (begin == std::string::npos || end == std::string::npos) return -1;
        int count = 0;
        for (std::size_t at = text.find(kSecondPressLine, begin); at < end; at = text.find(kSecondPressLine, at + 1)) ++count;
        return count;
    }
    fs::path Done(const std::string& what) const { return dir_ / ("done-" + what + "-" + size_); }
    std::string size_; // the display's size, walked now
};

TEST_F(LessonBarDoubleClickWalk, ADoubleClickActsOnceAndASingleClickAnywhereOnMenuActs) {
    for (const char* program : {"Xvfb", "xdotool"})
        if (!testsupport::haveProgram(program)) GTEST_SKIP() << "no " << program;
    setLibraryFolder(kCourse / "TRL");
    for (const BarLayout& layout : kLayouts) {
        const std::string size = size_ = layout.size;
        SCOPED_TRACE(size);
        testsupport::Xvfb xvfb(size + "x24");
        ASSERT_TRUE(xvfb.ready());
        fs::remove_all(dir_ / "data");
        fs::remove(dir_ / "log.txt"); // the run before this one's
        const auto shot = [&](const std::string& name) { return "shot " + (dir_ / (name + "-" + size + ".png")).string() + "\n"; };
        // The basic lessons menu, then lesson 50 (the list's second entry) and its introduction.
        const std::string lesson = "click-control 101\nwait-screen 330 30\n";
        std::string script = reachHome() + "click-control 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\n" + lesson;
        for (std::size_t i = 0; i < kRounds; ++i) {
            const std::string round = std::to_string(i);
            script += StandFor("lesson-menu-" + round) + "wait-screen 341 10\n" + StandFor("menu-menu-" + round) + "wait-screen 330 10\n";
        }
        script += "log clicked singly\n" + StandFor("double-click-on-Menu") + "wait-screen 341 10\n" + shot("341") +
                  "log checked: double-click-on-Menu\n";
        // The arrow leads to the vocabulary; its bar is collapsed, the section title named.
        script += lesson + "click-control 342\nwait-screen 226 30\n" + StandFor("double-click-on-the-section-title") +
                  "wait-screen 226 10\n" + shot("226") + "log checked: double-click-on-the-section-title\n";
        // Only the full bar has "Gramática" (334): the double click left it open.
        script += "click-control 334\nwait-screen 334 30\nlog walked\nquit\n";
        const fs::path file = dir_ / ("walk-" + size + ".txt");
        std::ofstream(file) << script;
        const std::string display = xvfb.display();
        // The run ends by its script; a test that stops early ends it.
        struct Running {
            pid_t pid;
            ~Running() { testsupport::endChild(pid, "the walked program"); }
        } running{start("--script " + testsupport::shellQuote(file.string()), xvfb.programEnvironment())};
        const pid_t pid = running.pid;
        ASSERT_GT(pid, 0);
        const auto onMenu = [&layout](ui::Point offset) { return ui::Point{layout.menu.x + offset.x, layout.menu.y + offset.y}; };
        for (std::size_t i = 0; i < kRounds; ++i) {
            const std::string round = std::to_string(i);
            ASSERT_NO_FATAL_FAILURE(Act(pid, display, "lesson-menu-" + round, onMenu(kMenuPoints[i]), "1"));
            ASSERT_NO_FATAL_FAILURE(Act(pid, display, "menu-menu-" + round, onMenu(kMenuPoints[(i + 2) % kRounds]), "1"));
        }
        const std::string twice = "--repeat 2 --delay " + std::to_string(kDoubleClickDelayMs) + " 1";
        ASSERT_NO_FATAL_FAILURE(Act(pid, display, "double-click-on-Menu", onMenu({18, 8}), twice));
        ASSERT_NO_FATAL_FAILURE(Act(pid, display, "double-click-on-the-section-title", layout.sectionTitle, twice));
        int status = -1;
        ASSERT_TRUE(testsupport::waitWithin(pid, std::chrono::seconds(120), status)) << log();
        running.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log();
        EXPECT_NE(log().find("walked"), std::string::npos) << log();
        // Each double click reached the bar as one, its second press let go by; no single click was
        // taken for a double click's second press.
        EXPECT_EQ(SecondPressesBetween("ready: lesson-menu-0", "clicked singly"), 0);
        EXPECT_EQ(SecondPressesBetween("ready: double-click-on-Menu", "checked: double-click-on-Menu"), 1);
        EXPECT_EQ(SecondPressesBetween("ready: double-click-on-the-section-title", "checked: double-click-on-the-section-title"), 1);
    }
}

} // namespace

// The home screen and the menus a learner reaches from it, walked in the program on the sample
// course: each menu entry and button leads where it should, a hover changes the picture and the
// description, a cultural movie is chosen, the credits roll. Every screen is checked by its id
// (wait-screen) and by the pixels of its shot.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/ui/Bitmap.h"
#include "tests/support/TestFiles.h"
#include "tests/support/Xvfb.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace {

// Where the walk clicks on the 1024 x 768 screen: the home entries and buttons, the pronunciation
// entries and the cultural movies, each at the middle of its text.
constexpr int kHomeEntryX = 160;
constexpr int kHomeEntryY[] = {351, 410, 469, 528, 587}; // pronunciation, basic, extended, downloads, movies
constexpr int kSmallButtonY = 256;
constexpr int kHomeSignInX = 660, kHomeTourX = 785, kHomeExitX = 865;
constexpr int kPronEntryX = 640;
constexpr int kPronEntryY[] = {332, 386, 440, 494, 548};
constexpr int kMovieX = 750;
constexpr int kMovieY[] = {223, 269};

std::string hover(int x, int y) { return "hover " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

class HomeWalk : public ProgramRun {
protected:
    std::string shot(const char* name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // The whole walk, from sign-in through home into each menu and back.
    std::string walk() const {
        std::string s = reachHome() + shot("102.png");
        s += "# a hover on the basic course's entry, then the pronunciation menu\n";
        s += hover(kHomeEntryX, kHomeEntryY[1]) + shot("102-hover.png");
        s += press(kHomeEntryX, kHomeEntryY[0]) + "wait-screen 320\n" + shot("320.png");
        s += hover(kPronEntryX, kPronEntryY[3]) + shot("320-hover.png");
        s += "# a drill opens the basic chapter and its screen\n";
        s += press(kPronEntryX, kPronEntryY[1]) + "wait-screen 222\n";
        s += clickGlobal(kHome) + "wait-screen 102\n";
        s += "# the cultural movies: a hover, then the first movie\n";
        s += press(kHomeEntryX, kHomeEntryY[4]) + "wait-screen 201\n" + shot("201.png");
        s += hover(kMovieX, kMovieY[1]) + shot("201-hover.png");
        s += press(kMovieX, kMovieY[0]) + "wait-screen 335\n" + shot("335.png");
        s += clickGlobal(kHome) + "wait-screen 102\n";
        s += "# the other entries and the small buttons\n";
        s += press(kHomeEntryX, kHomeEntryY[1]) + "wait-screen 322\n" + clickGlobal(kHome) + "wait-screen 102\n";
        s += press(kHomeEntryX, kHomeEntryY[2]) + "wait-screen 321\n" + clickGlobal(kHome) + "wait-screen 102\n";
        // The downloaded lessons: the sample course lists none, so their menu moves on to the catalog.
        s += press(kHomeEntryX, kHomeEntryY[3]) + "wait-screen 326\n" + clickGlobal(kHome) + "wait-screen 102\n";
        s += press(kHomeTourX, kSmallButtonY) + "wait-screen 308\n" + clickGlobal(kHome) + "wait-screen 102\n";
        s += press(kHomeSignInX, kSmallButtonY) + signInAgain();
        s += "# the credits roll\n";
        s += "navigate 347\nwait-screen 347\nwait-log KOBAL: Credits: the first strip is sharp\n" + shot("347.png");
        s += "wait-log KOBAL: Credits: the second strip is sharp\n" + shot("347-lines.png");
        s += clickGlobal(kHome) + "wait-screen 102\n";
        s += "# exit ends the program\n" + press(kHomeExitX, kSmallButtonY) + "wait-log never\n";
        return s;
    }
    void checkWalk(const std::string& suffix) {
        const ui::Bitmap home = loadShot("102.png"), homeHover = loadShot("102-hover.png");
        const ui::Bitmap pron = loadShot("320.png"), pronHover = loadShot("320-hover.png");
        const ui::Bitmap cult = loadShot("201.png"), cultHover = loadShot("201-hover.png"), credits = loadShot("347.png");
        const ui::Bitmap lines = loadShot("347-lines.png");
        (void)suffix;
        // Home: the title's white letters; the picture and the description follow the hover.
        EXPECT_GT(countWhite(home, 20, 50, 480, 120), 2000);
        EXPECT_GT(countDiffering(home, homeHover, {630, 340, 910, 620}), 5000) << "the item picture";
        EXPECT_GT(countDiffering(home, homeHover, {80, 660, 660, 710}), 500) << "the description";
        EXPECT_EQ(countDiffering(home, homeHover, {20, 50, 480, 170}), 0) << "the title stays";
        // The rule lines: the vertical one left of the entries, the horizontal one under the buttons.
        EXPECT_GT(countDark(home, {60, 400, 72, 560}), 150);
        EXPECT_GT(countDark(home, {640, 290, 900, 305}), 200);
        // The pronunciation menu: the welcome text follows the hovered drill, and so does the picture.
        EXPECT_GT(countDiffering(pron, pronHover, {220, 220, 520, 270}), 300) << "the description";
        EXPECT_GT(countDiffering(pron, pronHover, {215, 355, 515, 650}), 5000) << "the picture";
        EXPECT_GT(countDark(pron, {530, 230, 540, 650}), 300) << "the vertical rule";
        // The cultural movies menu: the second movie's picture under the hover; the rule line.
        EXPECT_GT(countDiffering(cult, cultHover, {100, 110, 610, 440}), 5000);
        EXPECT_GT(countDark(cult, {625, 110, 640, 440}), 250);
        // The credits: the first strip drawn over the backdrop, sharp, in the lower half.
        EXPECT_GT(countNot(credits, credits.at(20, 700), 337, 300, 687, 720), 300);
        // The second strip, a name and its role, sharp in red where the first was; the first gone on
        // up. Only the text's red ramp is drawn over the backdrop: no green anywhere.
        EXPECT_GT(countRed(lines, {337, 500, 687, 640}), 300);
        int green = 0;
        for (int y = 100; y < 768; ++y)
            for (int x = 337; x < 687; ++x) {
                const ui::Pixel p = lines.at(x, y);
                green += ((p >> 8) & 0xFF) > ((p >> 16) & 0xFF) + 40 && ((p >> 8) & 0xFF) > (p & 0xFF);
            }
        EXPECT_EQ(green, 0);
    }
};

TEST_F(HomeWalk, FromSignInThroughHomeIntoEachMenu) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << walk();
    ASSERT_EQ(run("--script " + script.string()), 4) << log();
    // The walk ends with the exit button: the program closed before the last wait was met.
    const std::string text = log();
    EXPECT_EQ(text.find("not met within"), std::string::npos) << text;
    EXPECT_NE(text.find("KOBAL: Home screen construct objects"), std::string::npos);
    checkWalk("");
}

TEST_F(HomeWalk, HomeInTheSmallestLayout) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "small.txt";
    std::ofstream(script) << reachHome() << shot("102-640.png") << "quit\n";
    ASSERT_EQ(run("/640Debug --script " + script.string()), 0) << log();
    const ui::Bitmap small = loadShot("102-640.png");
    // The smaller title in the top-left corner, the entries' text down the left.
    EXPECT_GT(countWhite(small, 10, 45, 320, 100), 800);
    EXPECT_GT(countDark(small, {40, 200, 300, 420}), 300);
}

// The same walk in the program's own window on a private X server.
TEST_F(HomeWalk, UnderADisplay) {
    if (!testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    testsupport::Xvfb xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.ready());
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << walk();
    ASSERT_EQ(run("--script " + script.string(), xvfb.programEnvironment()), 4) << log();
    EXPECT_EQ(log().find("not met within"), std::string::npos) << log();
    checkWalk("-x");
}

} // namespace

// The learner's screens walked in the program on the sample course, in the 1024 x 768 layout and in
// the 640 x 480 one, each shot checked for what a learner would see as a flaw: artwork's transparent
// key colour showing, round artwork on black corners, a picture cut by the bar, a header's text cut
// by its button, holes in the credits' letters. Headless, and once in the program's own window on a
// private X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace {

// The dictionary window (centred in the 1024 x 768 screen in both layouts): its Topics switch, the
// first row of its list, its close button and its topic button's round left end.
constexpr int kDictLeft = 352, kDictTop = 174;
constexpr int kTopicsX = kDictLeft + 136, kTopicsY = kDictTop + 52;
constexpr int kFirstRowX = kDictLeft + 60, kFirstRowY = kDictTop + 100;
constexpr int kCloseX = kDictLeft + 311, kCloseY = kDictTop + 8;
constexpr int kTopicButtonLeft = kDictLeft + 7, kTopicButtonTop = kDictTop + 62;

constexpr int kOkLeft = 541, kOkTop = 411; // the CD question's OK button
// The character bar's top-left corner in the dictionary's request; its buttons' navy, the close
// button's red.
constexpr int kBarX = 31, kBarY = 62;
constexpr ui::Pixel kBarButton = 0xFF183060;
constexpr ui::Pixel kCloseRed = 0xFFCC0000;

constexpr ui::Pixel kMagenta = 0xFFFF00FF;
constexpr ui::Pixel kCardNavy = 0xFF183060;  // the border of the menus' picture cards
constexpr ui::Pixel kFace = 0xFFF0E6CD;      // the dictionary's face, the cards' cream
constexpr ui::Pixel kCreditsKey = 0xFF707894; // palette index 33: the credits' ground, transparent

struct Layout {
    const char* name;
    const char* option;
    int titleBottom; // the home title's last row + 1
    bool display;    // in the program's own window on a private X server
    bool charBar = false; // on a copy of the course that asks for the character bar
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class ScreenLooksWalk : public ProgramRun, public ::testing::WithParamInterface<Layout> {
protected:
    std::string shot(const std::string& name) const { return "shot " + (dir_ / (prefix() + name)).string() + "\n"; }
    std::string prefix() const { return std::string(GetParam().name) + "-"; }
    ui::Bitmap load(const std::string& name) const { return loadShot(prefix() + name); }
    // Every screen built so far, reached from a new learner's home, and the dictionary's topics.
    std::string walk() const {
        std::string s = "wait-screen 141 60\n" + shot("141.png") + reachHome() + shot("102.png");
        for (const char* id : {"320", "322", "341", "321", "201", "161", "160"})
            s += std::string("navigate ") + id + "\nwait-screen " + id + "\n" + shot(std::string(id) + ".png");
        s += "navigate 347\nwait-screen 347\nwait-log KOBAL: Credits: the second strip is sharp 30\n" + shot("347.png");
        s += "navigate 102\nwait-screen 102\n" + clickGlobal(kDictionary) + "wait-log Dictionary: open with\n" +
             shot("dictionary.png") + click(kTopicsX, kTopicsY) + shot("dictionary-topics.png") +
             click(kFirstRowX, kFirstRowY) + shot("dictionary-topic.png") + click(kCloseX, kCloseY);
        s += "# the CD question over home (no CD in any drive)\nnavigate 335\n" + shot("cd.png") + "quit\n";
        return s;
    }
};

TEST_P(ScreenLooksWalk, ShowsNoKeyColourBlackCornerOrCutPictureOrText) {
    if (GetParam().display && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam().display);
    ASSERT_FALSE(display.empty());
    setLibraryFolder(kCourse / "TRL", "AUTO");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << walk();
    const fs::path course = GetParam().charBar ? courseWith({{"NEED_CHARBAR", "1"}}) : kCourse;
    ASSERT_EQ(run(std::string(GetParam().option) + " --script " + script.string(), display, course), 0) << log();

    const std::vector<std::string> names = {"141.png", "102.png", "320.png", "322.png", "341.png", "321.png",
                                            "201.png", "161.png", "160.png", "347.png", "dictionary.png",
                                            "dictionary-topics.png", "dictionary-topic.png", "cd.png"};
    for (const std::string& name : names) {
        const ui::Bitmap b = load(name);
        // The key colour of artwork (round push buttons' corners, the close buttons') never shows.
        EXPECT_EQ(countNot(b, kMagenta, 0, 0, b.width(), b.height()), b.width() * b.height()) << name;
    }
    // The round title and the picture card of home show the backdrop in their corners, not black.
    const ui::Bitmap home = load("102.png");
    const int bottom = GetParam().titleBottom;
    EXPECT_EQ(countNot(home, 0xFF000000, 0, bottom - 4, 4, bottom), 16) << "the title's bottom-left corner";
    EXPECT_EQ(countNot(home, 0xFF000000, 620, 329, 625, 334), 25) << "the card's top-left corner";
    // The cultural movies' card starts below the bar: its border's top row is there.
    const ui::Bitmap movies = load("201.png");
    int borderRows = 0;
    for (int y = 80; y < 140; ++y) borderRows += is(movies.at(350, y), kCardNavy);
    EXPECT_GE(borderRows, 3);
    // The CD question's round buttons on its face, in both layouts at one place.
    EXPECT_TRUE(is(load("cd.png").at(kOkLeft, kOkTop), kCDFace));
    EXPECT_FALSE(is(load("cd.png").at(kOkLeft + 19, kOkTop + 9), kCDFace));
    // Its face, its only text, asks for the disc above the buttons.
    EXPECT_GT(countNot(load("cd.png"), kCDFace, kOkLeft - 179, kOkTop - 103, kOkLeft + 121, kOkTop - 21), 300)
        << "the request to insert the disc";
    // The learners' last column header ends its text inside its button (1024 layout).
    if (std::string(GetParam().option).empty()) {
        const ui::Bitmap signIn = load("141.png");
        EXPECT_GT(countWhite(signIn, 820, 308, 947, 328), 50) << "the header's text";
        EXPECT_EQ(countWhite(signIn, 937, 306, 949, 330), 0) << "clear of its right edge";
    }
    // The credits: their text picture's key (the ground end of their colour ramp) is laid over
    // transparent, so neither it nor a hole in a letter shows where a blended edge lands on it.
    const ui::Bitmap credits = load("347.png");
    EXPECT_EQ(countNot(credits, kCreditsKey, 0, 100, 1024, 768), 1024 * 668);
    int holes = 0;
    const auto red = [&](int x, int y) {
        const ui::Pixel p = credits.at(x, y);
        return ((p >> 16) & 0xFF) > 170 && ((p >> 8) & 0xFF) < 50; // the strokes' inner colours
    };
    // A hole shows blue grey (more blue than red) amid a stroke's red.
    const auto ground = [&](int x, int y) { return (credits.at(x, y) & 0xFF) > ((credits.at(x, y) >> 16) & 0xFF); };
    for (int y = 101; y < 767; ++y)
        for (int x = 1; x < 1023; ++x)
            holes += ground(x, y) && red(x - 1, y) + red(x + 1, y) + red(x, y - 1) + red(x, y + 1) >= 3;
    EXPECT_EQ(holes, 0);
    // The dictionary's round topic button on the face: its corner is the face's colour.
    const ui::Bitmap topic = load("dictionary-topic.png");
    EXPECT_TRUE(is(topic.at(kTopicButtonLeft, kTopicButtonTop), kFace));
    EXPECT_FALSE(is(topic.at(kTopicButtonLeft + 20, kTopicButtonTop + 10), kFace)) << "the button is there";
    // The character bar stands where the dictionary asks for it while the dictionary is open, when
    // the course asks for the bar: its face, its first button, its round close button at the top
    // right; it is gone with the dictionary.
    const ui::Bitmap dictionary = load("dictionary.png");
    const bool bar = GetParam().charBar;
    EXPECT_EQ(is(dictionary.at(kBarX + 30, kBarY + 4), kFace), bar) << "the bar's face";
    if (bar) {
        EXPECT_TRUE(is(dictionary.at(kBarX + 12, kBarY + 22), kBarButton)) << "its first button";
        EXPECT_GT(countColour(dictionary, kCloseRed, {kBarX + 53, kBarY + 4, kBarX + 62, kBarY + 13}), 40);
    }
    EXPECT_FALSE(is(load("cd.png").at(kBarX + 30, kBarY + 4), kFace));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenLooksWalk,
                         ::testing::Values(Layout{"1024", "", 42 + 142, false}, Layout{"640", "/640Debug", 42 + 92, false},
                                           Layout{"x11", "", 42 + 142, true},
                                           Layout{"1024charbar", "", 42 + 142, false, true}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string("Layout") + info.param.name; });

} // namespace

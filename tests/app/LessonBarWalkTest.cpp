// The lesson bar's "Menú" in the program on the sample course, walked through its script hook as a
// learner goes: from each section of a basic lesson (its introduction, vocabulary, dialogue, grammar
// and drill) back to the basic lessons menu, and from each section of a chapter of the extended
// course back to the course's menu; on the way, a step of the bar's arrow is followed by a command
// that finds the arrow's screen shown already (the step commits two seconds after the click), and a
// lesson and a chapter entered again after "Menú" step on from their introduction. Then "Atrás"
// after the arrow's step, at 640 x 480, 800 x 600 and 1024 x 768 in both courses: the screen it
// returns to names its own section in the bar, and the arrow steps on from there.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace {

// The second unit of the basic lessons menu: lesson 50, whose sections are all in the sample course.
constexpr const char* kLesson50 = "101";

std::string basicSection(int section) {
    const std::string id = std::to_string(section);
    // The collapsed bar's section title opens the full bar, whose items lead to the sections.
    return "click-control " + std::string(kLesson50) + "\nwait-screen 330 30\n" +
           (section == 330 ? std::string() : "click-control 327\nclick-control " + id + "\nwait-screen " + id + " 30\n") +
           "log back from " + id + "\nclick-control Menú\nwait-screen 341 30\n";
}

// The first chapter of the course menu's list, its introduction shown.
std::string firstChapter() {
    constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
    return click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n";
}

std::string extendedSection(int section) {
    const std::string id = std::to_string(section);
    return firstChapter() +
           (section == 317 ? std::string() : "click-control 327\nclick-control " + id + "\nwait-screen " + id + " 30\n") +
           "log back from " + id + "\nclick-control Menú\nwait-screen 321 30\n";
}

class LessonBarWalk : public ProgramRun {};

TEST_F(LessonBarWalk, EverySectionLeadsBackToItsMenu) {
    std::string script = reachHome() + "click-control 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\n";
    for (int section : {330, 226, 332, 334, 333}) script += basicSection(section);
    // The arrow's step commits later: the next command waits for it, so the shot shows the
    // vocabulary, and "Menú" there (the introduction before it is gone) leads to the menu.
    // Entered again after "Menú", the lesson steps on from its introduction: the arrow leads to the
    // vocabulary once more (not past it); the same in a chapter of the travel course.
    const std::string arrowToVocabulary = "click-control " + std::string(kLesson50) +
                                          "\nwait-screen 330 30\nclick-control 342\nwait-screen 226 0\n";
    script += arrowToVocabulary + "shot " + (dir_ / "226.png").string() + "\nclick-control Menú\nwait-screen 341 30\n" +
              arrowToVocabulary + "click-control Menú\nwait-screen 341 30\n";
    script += reachFirstTravelChapter() + "click-control 316\nwait-screen 146 0\nclick-control Menú\nwait-screen 321 30\n" +
              firstChapter() + "click-control 316\nwait-screen 146 0\nclick-control Menú\nwait-screen 321 30\n";
    for (int section : {146, 164, 135, 166, 313, 168, 336, 337, 137}) script += extendedSection(section);
    script += "log walked\nquit\n";
    const fs::path file = dir_ / "walk.txt";
    std::ofstream(file) << script;
    ASSERT_EQ(run("--script " + file.string()), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    // The vocabulary under its bar, as the arrow left it.
    EXPECT_GT(countColour(loadShot("226.png"), kLessonBar, {300, 45, 900, 100}), 20000);
}

// "Atrás" after the arrow's step, clicked by id at each size: in a basic lesson from the vocabulary
// back to the introduction (the arrow leads to the vocabulary again, not past it) and from the
// dialogue back to the vocabulary (the arrow leads to the dialogue again); in the travel course's
// first chapter from its vocabulary drill back to its vocabulary. Each screen returned to shows the
// bar as it was when the screen was first shown, its section named.
class LessonBarBackWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
};

TEST_P(LessonBarBackWalk, AtrasAfterAStepShowsAndStepsFromTheScreensOwnSection) {
    const std::string basic = "click-control 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\nclick-control " +
                              std::string(kLesson50) + "\nwait-screen 330 30\n";
    const std::string travel = "click-control Inicio\nwait-screen 102 30\nclick-control 321\nwait-screen 321 30\n"
                               "click-control Viajes\nclick-control Continuar\nwait-log ILB: adding a list item\n"
                               "click-control En el aeropuerto\nwait-screen 317 30\n";
    // The arrow's step commits later: the command after it waits for it, and "wait-screen ID 0" then
    // finds the arrow's screen shown or fails.
    for (const std::string size : {"640x480", "800x600", "1024x768"}) {
        SCOPED_TRACE(size);
        const std::string display = displayAt(size, GetParam());
        ASSERT_FALSE(display.empty());
        fs::remove_all(dir_ / "data");
        const std::string script =
            reachHome() + basic + Shot("330-" + size + ".png") + "click-control 342\nwait-screen 226 30\n" +
            Shot("226-" + size + ".png") + "click-control 344\nwait-screen 330 30\n" + Shot("330-back-" + size + ".png") +
            "click-control 342\nwait-screen 226 0\nclick-control 342\nwait-screen 332 30\nclick-control 344\nwait-screen 226 30\n" +
            Shot("226-back-" + size + ".png") + "click-control 342\nwait-screen 332 0\n" + travel +
            "click-control 316\nwait-screen 146 30\n" + Shot("146-" + size + ".png") +
            "click-control 316\nwait-screen 164 30\nclick-control 344\nwait-screen 146 30\n" + Shot("146-back-" + size + ".png") +
            "click-control 316\nwait-screen 164 0\nlog walked\nquit\n";
        const fs::path file = dir_ / ("back-" + size + ".txt");
        std::ofstream(file) << script;
        ASSERT_EQ(run("--script " + file.string(), display), 0) << log();
        EXPECT_NE(log().find("walked"), std::string::npos);
        // The lesson bar (below the title strip and the global bar) as it was when each screen was
        // first shown: the section's name, the arrows and "Menú" (a section title set again stands a
        // few pixels further right in its cell, so its text is counted rather than placed).
        const int width = std::stoi(size);
        const ui::Rect bar{0, 46, width, 86};
        for (const char* screen : {"330", "226", "146"}) {
            const ui::Bitmap first = loadShot(std::string(screen) + "-" + size + ".png");
            const ui::Bitmap back = loadShot(std::string(screen) + "-back-" + size + ".png");
            EXPECT_GT(countColour(back, kLessonBar, bar), width * 20) << screen;
            EXPECT_EQ(countDark(back, bar), countDark(first, bar)) << screen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Display, LessonBarBackWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace

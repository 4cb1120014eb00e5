// The lesson bar's "Menú" in the program on the sample course, walked through its script hook as a
// learner goes: from each section of a basic lesson (its introduction, vocabulary, dialogue, grammar
// and drill) back to the basic lessons menu, and from each section of a chapter of the extended
// course back to the course's menu; on the way, a step of the bar's arrow is followed by a command
// that finds the arrow's screen shown already (the step commits two seconds after the click), and a
// lesson and a chapter entered again after "Menú" step on from their introduction.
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

} // namespace

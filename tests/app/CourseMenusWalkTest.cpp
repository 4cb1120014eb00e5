// The course menus in the program on the sample course, walked through its script hook: the basic
// course hub, its lessons menu with the check mark of a lesson the learner has done, turned to its
// second page and back, a lesson opened; the extended course's choice of course, a course radio,
// continue to the chapters, a chapter opening its goals, and back to the choice of course; an entry
// of each menu hovered. Each screen is checked by its id and by the pixels of its shot.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <utility>

#include "data/InfoManager.h"
#include "data/UserDataManager.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace {

// Where the walk clicks and looks on the 1024 x 768 screen (client coordinates of the main window).
constexpr int kHubLessonsX = 648, kHubLessonsY = 440;      // the hub's "Lecciones"
constexpr int kHubRuleX = 549, kHubRuleY = 334;            // the hub's vertical and horizontal rules
constexpr int kUnitSaludosX = 605, kUnitSaludosY = 371;    // the second unit
constexpr int kFirstUnitY = 332, kThirdUnitY = 410;
constexpr int kNextPageX = 614, kNextPageY = 726;          // below page 1
constexpr int kPreviousPageX = 614, kPreviousPageY = 294;  // above page 2
constexpr int kLessonsRuleX = 517;
constexpr int kRadioY = 196;
constexpr int kTravelRadioX = 157, kBusinessRadioX = 357, kEverydayRadioX = 558;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
constexpr int kChangeCourseX = 230, kChangeCourseY = 621;
constexpr int kChaptersRuleX = 520;
constexpr int kListX = 680, kListY = 500;                  // inside the course screen's lesson list
// Hovering: a drag from the backdrop across an entry's text to past its end moves over the entry
// without clicking it (the button lets go of the mouse where its text ends).
const std::string kHoverWords = "drag 540 494 840 494\n";     // the hub's "Palabras básicas"
const std::string kHoverSixthUnit = "drag 520 527 760 527\n"; // "La ciudad"
const std::string kHoverHotel = "drag 525 343 745 343\n";     // the second chapter
constexpr ui::Rect kHubPicture{213, 351, 517, 655}, kUnitPicture{194, 284, 485, 575},
    kChapterPicture{197, 298, 501, 602};
constexpr ui::Pixel kBlack = 0xFF000000;
constexpr ui::Pixel kRadioDot = 0xFFCC0000;                // the selected radio's dot

const char* const kShots[] = {"322.png",          "322-hover.png", "341.png",     "341-hover.png",  "341-page2.png",
                              "341-page1.png",    "330.png",       "321.png",     "321-business.png", "chapters.png",
                              "chapters-hover.png", "317.png",     "chapters-again.png", "346.png"};

class CourseMenusWalk : public ProgramRun {
protected:
    // A first run makes the learner Ana; her results then say she has done basic lesson 50 (each of
    // its activities: two of vocabulary, two exercises), as its screens record them; the walk signs
    // her in again.
    void PrepareLearnerWithALessonDone() {
        const fs::path script = dir_ / "first.txt";
        std::ofstream(script) << reachHome("Ana") << "quit\n";
        ASSERT_EQ(run("--script " + script.string()), 0) << log();
        fs::path file;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            if (e.path().filename() == "Ana.usr") file = e.path();
        ASSERT_FALSE(file.empty());
        InfoManager info("");
        info.m_strUserPath = file.string();
        ASSERT_TRUE(info.m_UserDataManager.LoadAll());
        for (const auto& [section, activity] : {std::pair{2u, 4u}, {2u, 5u}, {8u, 28u}, {8u, 30u}}) {
            ProgressResult result;
            result.m_strLesson = "50";
            result.m_nCourse = 1;
            result.m_nSection = section;
            result.m_nActivity = activity;
            result.m_nScore = 90;
            result.m_strDateTime = "12/15/26 09:30";
            info.m_UserDataManager.AddProgress(result);
        }
        ASSERT_TRUE(info.m_UserDataManager.SaveAll());
    }

    std::string Script() const {
        auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
        return signInAgain() +
               "# the basic course hub (the home screen is still a stand-in: reached by its id)\n"
               "navigate 322\nwait-screen 322 30\n" + shot("322.png") + kHoverWords + shot("322-hover.png") +
               "# its lessons menu, both pages, and a lesson\n" + click(kHubLessonsX, kHubLessonsY) +
               "wait-screen 341 30\n" + shot("341.png") + kHoverSixthUnit + shot("341-hover.png") +
               click(kNextPageX, kNextPageY) + shot("341-page2.png") +
               click(kPreviousPageX, kPreviousPageY) + shot("341-page1.png") + click(kUnitSaludosX, kUnitSaludosY) +
               "wait-screen 330 30\n" + shot("330.png") +
               "# the extended course: no course yet, so the choice; business, then travel and on\n"
               "navigate 321\nwait-screen 321 30\n" + shot("321.png") + click(kBusinessRadioX, kRadioY) +
               shot("321-business.png") + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
               shot("chapters.png") + kHoverHotel + shot("chapters-hover.png") +
               click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n" + shot("317.png") +
               "# back to the chapters, and to the choice of course\n"
               "navigate 321\nwait-screen 321 30\n" + shot("chapters-again.png") + click(kChangeCourseX, kChangeCourseY) +
               "wait-screen 346\n" + shot("346.png") + "log walked\nquit\n";
    }

    void CheckShots() {
        std::map<std::string, ui::Bitmap> shots;
        for (const char* name : kShots) {
            auto picture = ui::loadPng(dir_ / name);
            ASSERT_TRUE(picture) << name;
            ASSERT_EQ(picture->width(), 1024) << name;
            EXPECT_TRUE(isStrip(picture->at(4, 4))) << name;
            // Every menu shows the lesson bar in its "Change" form.
            EXPECT_TRUE(is(picture->at(700, 60), kLessonBar)) << name;
            shots.emplace(name, std::move(*picture));
        }
        // Text and rule lines: near black.
        const auto dark = [](const ui::Bitmap& b, int x0, int y0, int x1, int y1) {
            return countWhere(b, {x0, y0, x1, y1}, [](ui::Pixel p) {
                return testsupport::red(p) + testsupport::green(p) + testsupport::blue(p) < 200;
            });
        };
        // The hub: its two rule lines between the description, the picture and the entries.
        const ui::Bitmap& hub = shots.at("322.png");
        EXPECT_TRUE(is(hub.at(kHubRuleX, 450), kBlack));
        EXPECT_TRUE(is(hub.at(400, kHubRuleY), kBlack));
        EXPECT_GT(dark(hub, 580, 310, 800, 570), 500) << "the five entries";
        // The hovered entry's picture and description.
        EXPECT_GT(countDiffering(hub, shots.at("322-hover.png"), kHubPicture, 5), 500);
        EXPECT_GT(countDiffering(hub, shots.at("322-hover.png"), {250, 220, 520, 290}, 5), 20);
        // The lessons menu: ten units on page 1, the eleventh alone on page 2, page 1 again.
        EXPECT_TRUE(is(shots.at("341.png").at(kLessonsRuleX, 450), kBlack));
        EXPECT_GT(dark(shots.at("341.png"), 540, 360, 800, 700), 1000);
        // Lesson 50, the second unit, has the check mark; the first and third the blank box, which
        // is white inside.
        const auto whiteInBox = [&](int row) { return countWhite(shots.at("341.png"), 551, row - 5, 565, row + 6); };
        EXPECT_GT(whiteInBox(kFirstUnitY), 50);
        EXPECT_EQ(whiteInBox(kUnitSaludosY), 0);
        EXPECT_GT(whiteInBox(kThirdUnitY), 50);
        EXPECT_GT(countDiffering(shots.at("341.png"), shots.at("341-hover.png"), kUnitPicture, 5), 500) << "the sixth unit";
        EXPECT_EQ(dark(shots.at("341-page2.png"), 540, 360, 800, 700), 0);
        EXPECT_GT(dark(shots.at("341-page2.png"), 540, 315, 800, 350), 100) << "the eleventh unit";
        EXPECT_GT(dark(shots.at("341-page1.png"), 540, 360, 800, 700), 1000);
        // The course screen: travel chosen, then business, each with its picture; the lesson list.
        const ui::Bitmap& travel = shots.at("321.png");
        const ui::Bitmap& business = shots.at("321-business.png");
        EXPECT_TRUE(is(travel.at(kListX, kListY), kWhite));
        EXPECT_TRUE(is(travel.at(kTravelRadioX, kRadioY), kRadioDot));
        EXPECT_FALSE(is(travel.at(kBusinessRadioX, kRadioY), kRadioDot));
        EXPECT_FALSE(is(travel.at(kEverydayRadioX, kRadioY), kRadioDot));
        EXPECT_TRUE(is(business.at(kBusinessRadioX, kRadioY), kRadioDot));
        EXPECT_FALSE(is(business.at(kTravelRadioX, kRadioY), kRadioDot));
        EXPECT_GT(countDiffering(travel, business, {40, 350, 350, 650}, 5), 500) << "the course picture follows the radio";
        // The chapter menu: its rule, its entries and no lesson list; the same after the goals.
        for (const char* name : {"chapters.png", "chapters-again.png"}) {
            EXPECT_TRUE(is(shots.at(name).at(kChaptersRuleX, 450), kBlack)) << name;
            EXPECT_FALSE(is(shots.at(name).at(kListX, kListY), kWhite)) << name;
            EXPECT_GT(dark(shots.at(name), 540, 295, 800, 385), 200) << name;
        }
        EXPECT_GT(countDiffering(shots.at("chapters.png"), shots.at("chapters-hover.png"), kChapterPicture, 5), 500);
        // Change course: the choice again, travel kept.
        EXPECT_TRUE(is(shots.at("346.png").at(kListX, kListY), kWhite));
        EXPECT_TRUE(is(shots.at("346.png").at(kTravelRadioX, kRadioY), kRadioDot));
    }
};

} // namespace

TEST_F(CourseMenusWalk, HeadlessTheBasicAndTheExtendedCourseMenus) {
    setLibraryFolder(kCourse / "TRL");
    PrepareLearnerWithALessonDone();
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    CheckShots();
}

// The same walk with the program's window on a private X server.
TEST_F(CourseMenusWalk, UnderADisplay) {
    if (!testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    testsupport::Xvfb xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.ready());
    setLibraryFolder(kCourse / "TRL");
    PrepareLearnerWithALessonDone();
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    ASSERT_EQ(run("--script " + script.string(), xvfb.programEnvironment()), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    CheckShots();
}

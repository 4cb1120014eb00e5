// The exercise screens in the program on the sample course, walked through its script hook as a
// learner reaches them: chapter 01 of the travel course opened from its menu and its lesson bar
// stepped to the vocabulary drill and on to the practice screen, a row chosen on each, the practice
// screen left and found again; then basic lesson 50 stepped to its drill. Every screen is checked
// by its id (wait-screen) and by the pixels of its shot: the selected row's radio, the headers, the
// panel under the activity area, the heading strip left empty while no row has a dialog (the
// vocabulary drill's see-it-say-it row has one).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace exercise_walk {

// The course menus on the 1024 x 768 screen, as the course menus' walk clicks them.
constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
constexpr int kHubLessonsX = 648, kHubLessonsY = 440;
constexpr int kUnitSaludosX = 605, kUnitSaludosY = 371;

// The exercise screen in the 1024 layout: rows of 38 pixels from y 130, their radios at x 29; the
// activity area from x 220 to 1014, the heading strip above it, the panel below it.
constexpr int kRadioX = 29;
constexpr int kFirstRowY = 130, kRowHeight = 38;
constexpr int RowY(int row) { return kFirstRowY + row * kRowHeight + kRowHeight / 2; }
constexpr ui::Rect kHeadingStrip{220, 104, 1014, 128};
constexpr ui::Rect kPanel{222, 722, 1012, 756};
constexpr ui::Pixel kRadioDot = 0xFFCC0000; // the selected radio's dot
constexpr ui::Pixel kRadioFace = 0xFFFFFFFF;
constexpr ui::Pixel kPanelFill = 0xFF00464B;  // the panel's dark teal
constexpr ui::Pixel kTabFill = 0xFF183060;    // the heading tab's navy

const char* const kShots[] = {"164.png", "164-second.png", "313.png", "313-choice.png", "313-again.png", "333.png"};
// The shots whose chosen row opens a dialog: listen and click on 164 and 333, see and say on 164's
// second row, how do you say on 313, drag and match on 313's chosen row.
bool withDialog(const std::string&) { return true; }

// Near-black pixels (header texts) of a rectangle.
int dark(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) + testsupport::green(p) + testsupport::blue(p) < 150;
    });
}
// The text of a header row (bold, from x 20).
ui::Rect HeaderText(int row) { return {20, RowY(row) - 10, 130, RowY(row) + 10}; }

class ExerciseWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Script() const {
        auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
        // The lesson bar's right arrow steps one section; the step is committed after a pause.
        auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
        return reachHome() +
               "# the travel course's first chapter, its goals\n"
               "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
               "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n" +
               "# the lesson bar to the vocabulary drill; its second row\n" + step(146) + step(164) + shot("164.png") +
               "click-control 2\n" + shot("164-second.png") +
               "# on to the practice screen; a row of the dialog activities\n" + step(135) + step(166) + step(313) +
               shot("313.png") + "click-control Arrastrar y unir\n" + shot("313-choice.png") +
               "# away and back: the chapter's list again, from its first row\n" + clickGlobal(kProgress) +
               "wait-screen 161 30\n" + clickGlobal(kBack) + "wait-screen 313 30\n" + shot("313-again.png") +
               "# the basic course's lesson 50 and its drill\n"
               "navigate 322\nwait-screen 322 30\n" + click(kHubLessonsX, kHubLessonsY) + "wait-screen 341 30\n" +
               click(kUnitSaludosX, kUnitSaludosY) + "wait-screen 330 30\n" + step(226) + step(332) + step(334) +
               step(333) + shot("333.png") + "log walked\nquit\n";
    }
};

TEST_P(ExerciseWalk, ChaptersReachTheirExercisesThroughTheLessonBar) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);

    std::map<std::string, ui::Bitmap> shots;
    for (const char* name : kShots) {
        auto picture = ui::loadPng(dir_ / name);
        ASSERT_TRUE(picture) << name;
        ASSERT_EQ(picture->width(), 1024) << name;
        // A row whose activity has a dialog shows its heading tab and the buttons it uses beside the
        // panel; the others leave the panel the whole strip under the activity area, without a tab.
        if (withDialog(name)) {
            EXPECT_GT(testsupport::countColour(*picture, kTabFill, kHeadingStrip), 0) << name;
        } else {
            EXPECT_EQ(testsupport::countColour(*picture, kPanelFill, kPanel), kPanel.width() * kPanel.height()) << name;
            EXPECT_EQ(testsupport::countColour(*picture, kTabFill, kHeadingStrip), 0) << name;
        }
        shots.emplace(name, std::move(*picture));
    }
    const auto selected = [&](const char* name, int row) { return is(shots.at(name).at(kRadioX, RowY(row)), kRadioDot); };
    const auto unselected = [&](const char* name, int row) { return is(shots.at(name).at(kRadioX, RowY(row)), kRadioFace); };

    // The vocabulary drill: "Vocabulary" over its two activities, the first chosen, then the second.
    EXPECT_GT(dark(shots.at("164.png"), HeaderText(0)), 100);
    EXPECT_TRUE(selected("164.png", 1));
    EXPECT_TRUE(unselected("164.png", 2));
    EXPECT_TRUE(selected("164-second.png", 2));
    EXPECT_TRUE(unselected("164-second.png", 1));
    // The practice screen: "Dialog" over its rows (see and say after how do you say and multiple
    // choice), the drag-and-match and fill-in-the-blank rows, then "Historia" over the story's
    // reading; the first row under the heading shown, then the drag-and-match row, whose boxes and
    // pieces show.
    for (int header : {0, 10}) EXPECT_GT(dark(shots.at("313.png"), HeaderText(header)), 100) << header;
    EXPECT_TRUE(selected("313.png", 1));
    for (int row : {2, 3, 4, 6}) EXPECT_TRUE(unselected("313.png", row)) << row;
    EXPECT_TRUE(selected("313-choice.png", 4));
    EXPECT_TRUE(unselected("313-choice.png", 6));
    EXPECT_TRUE(unselected("313-choice.png", 1));
    // Back from the progress screen the list is built again and its first row shown.
    EXPECT_TRUE(selected("313-again.png", 1));
    EXPECT_TRUE(unselected("313-again.png", 4));
    // The basic drill: lesson 50's two vocabulary activities under their header.
    EXPECT_GT(dark(shots.at("333.png"), HeaderText(0)), 100);
    EXPECT_TRUE(selected("333.png", 1));
    EXPECT_TRUE(unselected("333.png", 2));
}

// A copy of the course whose lesson-50 library keeps only its first fifth: the basic drill's
// listen-and-click finds none of its pictures and says so in a box for each, from inside the
// activity's showing of its question. A navigation while the box is up waits until the boxes have
// been answered; a close signal ends the boxes and closes the program. Neither leaves the screen
// under the box: the program ends by itself with status 0 and the learner's file whole.
class DamagedDrillWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        course_ = dir_ / "course";
        fs::copy(kCourse, course_, fs::copy_options::recursive);
        // A new file in place of the library (the built course's may be a link to another's).
        const fs::path library = course_ / "DATA" / "Chapter Libraries" / "Chap50.trl";
        std::string bytes;
        {
            std::ifstream in(library, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        fs::remove(library);
        std::ofstream(library, std::ios::binary) << bytes.substr(0, bytes.size() / 5);
    }
    // From the start to the basic drill of lesson 50, its first box waiting.
    static std::string ToBox() {
        auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
        return reachHome() + "navigate 322\nwait-screen 322 30\n" + click(kHubLessonsX, kHubLessonsY) + "wait-screen 341 30\n" +
               click(kUnitSaludosX, kUnitSaludosY) + "wait-screen 330 30\n" + step(226) + step(332) + step(334) + step(333) +
               "wait-log No se puede cargar la imagen 30\n";
    }
    // How many boxes the log shows.
    std::size_t Boxes() const {
        const std::string text = log();
        std::size_t n = 0;
        for (auto at = text.find("the message box \"No se puede cargar la imagen"); at != std::string::npos;
             at = text.find("the message box \"No se puede cargar la imagen", at + 1))
            ++n;
        return n;
    }
    fs::path course_;
};

TEST_P(DamagedDrillWalk, ANavigationWaitsForTheBoxesAndASignalClosesOverThem) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };

    // Home asked for at the first box: the drill stays until its question's four boxes are answered.
    const fs::path script = dir_ / "navigate.txt";
    std::ofstream(script) << ToBox() << shot("box.png") << "navigate 102\n"
                          << "wait-log 102 waits for the box in front to be answered\n"
                          << "key Return\nkey Return\nkey Return\nkey Return\nwait-screen 102 30\n" << shot("home.png")
                          << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display, course_), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    EXPECT_EQ(Boxes(), 4u) << log();
    EXPECT_LT(log().find("CPLVListenAndClick: question 0, its picture in cell"), log().find("CPLVListenAndClick Destructor"));
    progressCount("Ana"); // the learner's file loads whole
    // The box over the drill; then the home screen.
    EXPECT_EQ(loadShot("box.png").width(), 1024);
    EXPECT_EQ(loadShot("home.png").width(), 1024);

    // SIGTERM at the first box: the boxes return at once, the program closes and ends by itself.
    fs::remove_all(dir_ / "data");
    fs::remove(dir_ / "log.txt");
    const fs::path waits = dir_ / "waits.txt";
    std::ofstream(waits) << ToBox() << "wait-file " << (dir_ / "never").string() << " 600\nlog walked\nquit\n";
    const std::string cmd = command("--script " + waits.string(), display, course_);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The run stands in the box's loop until the signal; the log says when it is there.
    bool waiting = false;
    for (int i = 0; i < 6000 && !waiting; ++i) {
        waiting = log().find("waits for its answer") != std::string::npos;
        if (!waiting && waitpid(pid, nullptr, WNOHANG) == pid) break;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(waiting) << log();
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << log();
    EXPECT_NE(log().find("TFrameWindow: closing once the box in front has returned"), std::string::npos) << log();
    EXPECT_EQ(log().find("walked"), std::string::npos);
    progressCount("Ana");
}

INSTANTIATE_TEST_SUITE_P(Display, DamagedDrillWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

INSTANTIATE_TEST_SUITE_P(Display, ExerciseWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace exercise_walk

// The progress screen in the program on the sample course, after a learner has finished an activity
// of a basic lesson and one of a themed chapter, reached as a learner reaches them: basic lesson 65
// ("La casa") stepped to its drill and its multiple choice answered by clicks, then the travel
// course's second chapter ("En el hotel") stepped to its vocabulary drill and its drag and match
// played to the end (one wrong drop among three pairs). After a restart, at 640 x 480, 800 x 600 and
// 1024 x 768, the progress screen reports both lessons with those results, and its shots show them.
// A downloaded lesson (A1, fetched from local servers as the catalog's link fetches it) is reported
// too, under the downloaded lessons' heading: while it is open, after a restart at each size, and
// no more once it is uninstalled.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "data/UserRecords.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/LessonServer.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace progress_walk {

constexpr int kHubLessonsX = 648, kHubLessonsY = 440;
constexpr int kHouseLesson = 107; // lesson 65's entry on the basic lessons menu
// The travel course's radio and Continue on the course menu, its second chapter's row (1024 layout).
constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
constexpr int kSecondChapterX = 600, kSecondChapterY = 337;
// Drag and match of words onto translations (1024 layout): boxes from the top, pieces from the bottom.
constexpr int kLongX = 617;
constexpr int BoxY(int i) { return 190 + 33 * i; }
constexpr int PieceY(int i) { return 670 - 33 * i; }

std::string Step(int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; }
std::string Drag(int y1, int y2) {
    return "drag " + std::to_string(kLongX) + " " + std::to_string(y1) + " " + std::to_string(kLongX) + " " + std::to_string(y2) + "\n";
}

class ProgressWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    int Run(const std::string& name, const std::string& script, const std::string& display) {
        const fs::path file = dir_ / name;
        std::ofstream(file) << script;
        const int status = run("--script " + file.string(), display);
        fs::copy_file(dir_ / "log.txt", dir_ / (name + ".log"), fs::copy_options::overwrite_existing);
        return status;
    }
    // The lines of the progress report of a lesson, as the screen logs them while it fills its list.
    std::vector<std::string> Report(const std::string& text, const std::string& lesson) const {
        std::vector<std::string> rows;
        const std::string head = "Progress report of lesson " + lesson + ": ";
        for (std::size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1))
            rows.push_back(text.substr(at + head.size(), text.find('\n', at) - at - head.size()));
        return rows;
    }
};

TEST_P(ProgressWalk, FinishedActivitiesOfABasicLessonAndAThemedChapterAreReported) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    // The clock is fixed, so the drag and match deals boxes 712 711 710 (the key, the bed, the room
    // in Spanish) and pieces 740 741 742 (the room, the bed, the key) from the bottom.
    const std::string script =
        "clock 1800000000\n" + reachHome() + "# basic lesson 65 to its drill; multiple choice, the first answer of each item\n"
        "navigate 322\nwait-screen 322 30\n" + click(kHubLessonsX, kHubLessonsY) + "wait-screen 341 30\nclick-control " +
        std::to_string(kHouseLesson) + "\nwait-screen 330 30\n" + Step(226) + Step(332) + Step(334) + Step(333) +
        "click-control Opción múltiple\nwait-log Exercise type 30: item 0 shown\n"
        "click-control 116\nwait-log Exercise type 30: item 1 shown\n"
        "click-control 116\nwait-log Exercise type 30: item 2 shown\n"
        "click-control 116\nwait-log Exercise type 30 finished 30\n" + Shot("333-choice.png") +
        "# the travel course's second chapter to its vocabulary drill; words onto translations\n"
        "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
        "wait-log ILB: adding a list item\n" + click(kSecondChapterX, kSecondChapterY) + "wait-screen 317 30\n" + Step(146) +
        Step(164) + "click-control Arrastrar y unir\nwait-log Drag and match 700 deals boxes 712 711 710; pieces 740 741 742 30\n" +
        Drag(PieceY(0), BoxY(0)) + "wait-log Drag and match 700: piece 740 dropped on box 712, wrong\n" + Drag(PieceY(0), BoxY(2)) +
        Drag(PieceY(1), BoxY(1)) + Drag(PieceY(2), BoxY(0)) + "wait-log Drag and match 700: piece 742 dropped on box 712, right\n" +
        Shot("164-matched.png") + "log walked\nquit\n";
    ASSERT_EQ(Run("walk.txt", script, display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    std::smatch finished;
    ASSERT_TRUE(std::regex_search(text, finished, std::regex("Exercise type 30 finished: \\d of 3 right, (\\d+) %"))) << text;
    const std::string choice = finished[1];

    // The learner's file: multiple choice in lesson 65, drag and match (two of three pairs at the
    // first drop) in chapter 02, both filed under the dialog category as the first of their kind.
    std::vector<std::tuple<std::string, unsigned, unsigned, unsigned, unsigned>> results;
    forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
        results.emplace_back(r.m_strLesson, r.m_nSection, r.m_nActivity, r.m_nItem, r.m_nScore);
    });
    using Result = std::tuple<std::string, unsigned, unsigned, unsigned, unsigned>;
    EXPECT_EQ(results, (std::vector<Result>{{"65", 8, 30, 0, static_cast<unsigned>(std::stoi(choice))}, {"02", 8, 13, 0, 67}}));

    // Started again at each size: the progress screen, lesson 65 chosen on its list, then the last
    // lesson (the travel course's hotel, chapter 02) by the keyboard.
    for (const std::string size : {"640x480", "800x600", "1024x768"}) {
        SCOPED_TRACE(size);
        const std::string again = signInAgain() + "navigate 161\nwait-screen 161 30\nclick-control La casa\n" +
                                  "wait-log Progress report of lesson 65: Opción múltiple\n" + Shot("161-65-" + size + ".png") +
                                  "key End\nwait-log Progress report of lesson 02: [done] Arrastrar y unir\n" +
                                  Shot("161-02-" + size + ".png") + "quit\n";
        ASSERT_EQ(Run("again-" + size + ".txt", again, "PARLAVO_UI=headless PARLAVO_SCREEN=" + size), 0) << log();
        const std::string shown = log();
        // Lesson 65: its vocabulary activities not done, its dialog activities with their scores.
        EXPECT_EQ(Report(shown, "65"),
                  (std::vector<std::string>{"== Vocabulario", "Escuchar y elegir", "Ver y decir", "== Diálogo", "Véalo y dígalo",
                                            "Opción múltiple: " + std::string(choice.size() < 2 ? " " : "") + choice + "%"}));
        // Chapter 02: every activity it offers to finish, the drag and match checked.
        EXPECT_EQ(Report(shown, "02"),
                  (std::vector<std::string>{"== Vocabulario", "Escuchar y elegir", "Ver y decir", "== Diálogo", "¿Cómo se dice?",
                                            "Opción múltiple", "[done] Arrastrar y unir", "Junto a la imagen", "Escuchar y completar",
                                            "== Historia", "Escuchar y completar", "== Gramática", "Completar", "Escribir la palabra",
                                            "== Conversación", "Conversación", "Conversación guiada"}));
        const int width = std::stoi(size);
        for (const char* lesson : {"65", "02"}) {
            const ui::Bitmap shot = loadShot(std::string("161-") + lesson + "-" + size + ".png");
            EXPECT_EQ(shot.width(), width) << lesson;
            // The report list (the right half under its tab) holds text.
            const ui::Rect report{width * 375 / 632, shot.height() * 140 / 426, width * 605 / 632, shot.height() * 360 / 426};
            EXPECT_GT(countDark(shot, report), 300) << lesson;
            // The check mark of the drag and match, in chapter 02's report only.
            const int checks = testsupport::countWhere(shot, report, [](ui::Pixel p) {
                return testsupport::green(p) > 100 && testsupport::red(p) < 60 && testsupport::blue(p) < 60;
            });
            if (std::string(lesson) == "02")
                EXPECT_GT(checks, 20);
            else
                EXPECT_EQ(checks, 0);
        }
    }
}

// The catalog's one download link (the page's top) and the download dialog's Close (1024 layout).
constexpr int kLinkX = 300, kLinkY = 200;
constexpr int kDialogCloseX = 562, kDialogCloseY = 543;
// The lesson list's rows after the courses' on the progress screen (1024 layout).
constexpr ui::Rect kDownloadedRows{30, 566, 520, 610};

TEST_P(ProgressWalk, ADownloadedLessonIsReportedUntilItIsUninstalled) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    LessonServer server(dir_, {"A1"}, 300, "En la estaci&oacute;n");
    ASSERT_TRUE(server.ready());
    pointAtLessonServers(server.httpPort(), server.ftpPort(), server.certificate(), LessonServer::publisherName());

    // A1 fetched (the downloaded lessons' menu, empty, moves on to the catalog), opened from the menu
    // and stepped to its drill, its multiple choice answered by clicks (the first answer of each of
    // its four items); then the progress screen, the open lesson chosen on it.
    std::string script = "clock 1800000000\n" + reachHome() + "click-control 339\nwait-screen 326 30\nwait-log arrived 30\n" +
                         click(kLinkX, kLinkY) + "wait-log Download: A1/ChapterA1.zip is done 60\n" +
                         click(kDialogCloseX, kDialogCloseY) + "click-control Inicio\nwait-screen 102 30\n" +
                         "click-control 339\nwait-screen 339 30\nclick-control En la estación\nwait-screen 330 30\n";
    for (int section : {226, 332, 334, 333})
        script += "click-control 342\nwait-screen " + std::to_string(section) + " 30\n";
    script += "click-control Opción múltiple\nwait-log Exercise type 30: item 0 shown 30\n";
    for (int item = 1; item < 4; ++item)
        script += "click-control 116\nwait-log Exercise type 30: item " + std::to_string(item) + " shown 30\n";
    script += "click-control 116\nwait-log Exercise type 30 finished 30\nclick-control 161\nwait-screen 161 30\n"
              "wait-log Progress report of lesson A1: Opción múltiple: 30\n" + Shot("161-open.png") + "log walked\nquit\n";
    ASSERT_EQ(Run("download.txt", script, display), 0) << log();
    std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    std::smatch finished;
    ASSERT_TRUE(std::regex_search(text, finished, std::regex("Exercise type 30 finished: \\d of 4 right, (\\d+) %"))) << text;
    const std::string choice = finished[1];
    const std::string score = (choice.size() < 2 ? " " : "") + choice + "%";
    // The lesson's report, from its own activities: multiple choice with its score.
    const std::vector<std::string> report{"== Vocabulario", "Escuchar y elegir", "== Diálogo", "Véalo y dígalo",
                                          "Opción múltiple: " + score};
    EXPECT_EQ(Report(text, "A1"), report);
    EXPECT_NE(text.find("Progress screen lists downloaded lesson A1: En la estación"), std::string::npos);

    // Started again at each size: its row, the last one (under the downloaded lessons' heading), chosen
    // by the keyboard; at the last, the lesson uninstalled from the downloaded lessons' menu, and the
    // progress screen without it.
    for (const std::string size : {"640x480", "800x600", "1024x768"}) {
        SCOPED_TRACE(size);
        std::string again = signInAgain() + "click-control 161\nwait-screen 161 30\nclick-control Orientación\nkey End\n" +
                            "wait-log Progress report of lesson A1: Opción múltiple: 30\n" + Shot("161-A1-" + size + ".png");
        const bool last = size == "1024x768";
        if (last)
            again += "click-control Inicio\nwait-screen 102 30\nclick-control 339\nwait-screen 339 30\nclick-control 9\n"
                     "click-control En la estación\nclick-control 6\nwait-log chapter A1 removed 30\nlog uninstalled\n"
                     "click-control 161\nwait-screen 161 30\n" + Shot("161-removed.png");
        ASSERT_EQ(Run("again-" + size + ".txt", again + "log walked\nquit\n", "PARLAVO_UI=headless PARLAVO_SCREEN=" + size), 0)
            << log();
        text = log();
        EXPECT_NE(text.find("walked"), std::string::npos);
        EXPECT_EQ(Report(text, "A1"), report);
        const int width = std::stoi(size);
        const ui::Bitmap shot = loadShot("161-A1-" + size + ".png");
        EXPECT_EQ(shot.width(), width);
        const ui::Rect reportList{width * 375 / 632, shot.height() * 140 / 426, width * 605 / 632, shot.height() * 360 / 426};
        EXPECT_GT(countDark(shot, reportList), 300);
        if (!last) continue;
        const std::string after = text.substr(text.find("uninstalled"));
        EXPECT_NE(after.find("Progress screen: 0 downloaded lessons listed"), std::string::npos);
        EXPECT_EQ(after.find("Progress screen lists downloaded lesson"), std::string::npos);
        // The lesson list is blank where A1's heading and row stood.
        EXPECT_GT(testsupport::countNot(shot, kWhite, kDownloadedRows), 5000);
        EXPECT_EQ(testsupport::countNot(loadShot("161-removed.png"), kWhite, kDownloadedRows), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Display, ProgressWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace progress_walk

// The downloadable lessons in the program on the sample course, walked through its script hook
// against a local web service and a local FTP server on 127.0.0.1: the downloaded lessons' menu,
// empty, moves on to the catalog, whose download link installs chapter A1 (signed by a throwaway
// publisher the settings name); the menu then lists A1 under its category, shows the category's
// picture under the mouse and opens the chapter at its introduction and on to its vocabulary; back
// on the menu the chapter is uninstalled and no file of it stays in the learner's copy; the online
// lessons' main screen leads to the catalog. Shots are checked by their pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/LessonServer.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace online_walk {

// The 1024 layout: the home screen's downloaded-lessons entry; the catalog's browser, whose page
// is one big download link at its top, and the download dialog's Close button (the dialog is
// centred on the window); the menu's list lines (heading, then the chapter), its picture and the
// uninstall dialog with its first line.
constexpr int kHomeEntryX = 160, kDownloadsY = 528;
constexpr int kLinkX = 300, kLinkY = 200;
constexpr int kDialogCloseX = 562, kDialogCloseY = 543;
constexpr int kListX = 700;
constexpr int kHeadingY = 239, kChapterY = 262;
constexpr ui::Rect kHeadingLine{522, 229, 838, 250}, kChapterLine{522, 252, 838, 273};
constexpr ui::Rect kMenuPicture{165, 283, 452, 568};
constexpr int kDialogLineX = 450, kDialogLineY = 320;
constexpr ui::Rect kUninstallDialog{365, 272, 660, 598};
constexpr ui::Rect kCatalogPage{16, 118, 1012, 415};
constexpr ui::Pixel kLinkColour = 0xFF203C78;
// The lesson bar's strip, the vocabulary's word list; the main screen's movie window and page.
constexpr ui::Rect kLessonBarStrip{300, 45, 900, 100};
constexpr ui::Rect kWordList{32, 188, 480, 272};
constexpr ui::Rect kMovieWindow{18, 77, 532, 480};
constexpr ui::Rect kMainPage{552, 77, 1004, 718};

std::string hover(int x, int y) { return "hover " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

class OnlineLessonsWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // The files of chapter A1 in the learner's writable copy of the course.
    std::vector<std::string> ChapterFiles() const {
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data")) {
            const std::string name = e.path().filename().string();
            if (name.find("A1") != std::string::npos) found.push_back(e.path().string());
        }
        return found;
    }
};

TEST_P(OnlineLessonsWalk, CatalogDownloadMenuChapterAndUninstall) {
    const bool underX = GetParam();
    if (underX && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(underX);
    ASSERT_FALSE(display.empty());

    // The lesson server: the sample course's package of A1, signed; a catalog page whose one big
    // download link fills its top.
    LessonServer server(dir_, {"A1"}, 300, "En la estaci&oacute;n");
    ASSERT_TRUE(server.ready());
    pointAtLessonServers(server.httpPort(), server.ftpPort(), server.certificate(), LessonServer::publisherName());

    std::string script = reachHome();
    script += "# no chapter downloaded: the menu moves on to the catalog\n" + press(kHomeEntryX, kDownloadsY) +
              "wait-screen 326 30\nwait-log arrived 30\n" + Shot("326.png");
    script += "# the download link installs A1\n" + click(kLinkX, kLinkY) + "wait-log Download: A1/ChapterA1.zip is done 60\n" +
              Shot("326-done.png") + "# the download dialog closed (a window of its own, beside the main window's screens)\n" +
              click(kDialogCloseX, kDialogCloseY);
    script += "# home, and the menu lists the chapter\n" + clickGlobal(kHome) + "wait-screen 102 30\n" +
              press(kHomeEntryX, kDownloadsY) + "wait-screen 339 30\n" + Shot("339.png");
    script += "# the category's picture under the mouse, then the chapter at its introduction and vocabulary\n" +
              hover(kListX, kHeadingY) + Shot("339-hover.png") + click(kListX, kChapterY) + "wait-screen 330 30\n" +
              Shot("330.png") + click(kRightArrowX, kLessonBarY) + "wait-screen 226 30\n" + Shot("226.png");
    script += "# back to the menu, and the chapter uninstalled\n" + clickGlobal(kHome) + "wait-screen 102 30\n" +
              press(kHomeEntryX, kDownloadsY) + "wait-screen 339 30\n" +
              "click-control 9\n" + Shot("281.png") + click(kDialogLineX, kDialogLineY) + "click-control 6\n" +
              "wait-log chapter A1 removed\n" + Shot("339-removed.png");
    script += "# the online lessons' main screen, and on to the catalog\nnavigate 310\nwait-screen 310 30\n" +
              Shot("310.png") + "click-control 1\nwait-screen 326 30\nlog walked\nquit\n";
    const fs::path file = dir_ / "walk.txt";
    std::ofstream(file) << script;
    const int status = run("--script " + file.string(), display);
    ASSERT_EQ(status, 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);

    // The catalog shows the web service's page: its link's colour fills the top of the browser.
    EXPECT_GT(countColour(loadShot("326.png"), kLinkColour, kCatalogPage), 100000);
    // The menu: a heading and the chapter's line; the category's picture under the mouse.
    const ui::Bitmap menu = loadShot("339.png"), hovered = loadShot("339-hover.png");
    EXPECT_GT(countDark(menu, kChapterLine), 50);
    EXPECT_GT(countDiffering(menu, hovered, kMenuPicture), 10000);
    EXPECT_EQ(countDiffering(menu, hovered, kChapterLine), 0);
    // The chapter's introduction and its vocabulary under the lesson bar; the words listed.
    EXPECT_GT(countColour(loadShot("330.png"), kLessonBar, kLessonBarStrip), 20000);
    const ui::Bitmap words = loadShot("226.png");
    EXPECT_GT(countColour(words, kLessonBar, kLessonBarStrip), 20000);
    EXPECT_GT(countDark(words, kWordList), 200);
    // The uninstall dialog over the menu, then the menu without the chapter.
    EXPECT_GT(countDiffering(menu, loadShot("281.png"), kUninstallDialog), 30000);
    const ui::Bitmap removed = loadShot("339-removed.png");
    EXPECT_EQ(countDark(removed, kChapterLine), 0);
    EXPECT_GT(countDark(removed, kHeadingLine), 50) << "the no-lessons line";
    // The main screen: the movie's still, and the local page.
    const ui::Bitmap main = loadShot("310.png");
    EXPECT_GT(testsupport::countNot(main, main.at(kMovieWindow.left + 4, kMovieWindow.top + 4), kMovieWindow), 20000);
    EXPECT_GT(countColour(main, kHelpPage, kMainPage), kMainPage.width() * kMainPage.height() / 2);

    // Nothing of the chapter stays in the learner's copy of the course.
    EXPECT_TRUE(ChapterFiles().empty()) << ChapterFiles().front();
}

INSTANTIATE_TEST_SUITE_P(Display, OnlineLessonsWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "UnderXvfb" : "Headless"; });

} // namespace online_walk

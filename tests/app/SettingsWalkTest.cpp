// The program on the sample course, walked from home through the global bar's settings, progress and
// dictionary items: a setting changed, the progress report, a word looked up and heard; then a second
// run that finds the learner's choices and results again. Headless, and once on a private X server.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "data/InfoManager.h"
#include "data/UserDataManager.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace {

// Places on a 1024 x 768 screen: the artwork of the settings' everyday course radio and high sensitivity radio,
// the dictionary window (centred: face 320 x 420) with a row of its list and its close button, the
// progress report's first row.
constexpr int kEverydayX = 620, kEverydayY = 200;
constexpr int kHighX = 341, kHighY = 694;
constexpr int kDictionaryLeft = 352, kDictionaryTop = 174;
constexpr int kWordRowX = 512, kWordRowY = 300;
constexpr int kCloseDictionaryX = kDictionaryLeft + 311, kCloseDictionaryY = kDictionaryTop + 8;
constexpr int kReportX = 615, kReportY = 160;

constexpr ui::Pixel kNavy = 0xFF000080;       // the dictionary's selected row
constexpr ui::Pixel kDictionaryFace = 0xFFF0E6CD;
constexpr ui::Pixel kCheckGreen = 0xFF008000; // the report's check mark

class SettingsWalk : public ProgramRun {
protected:
    std::string shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // The first walk: every screen reached from home and what it shows.
    std::string firstWalk() const {
        return reachHome() + "# the settings: everyday life and a high sensitivity\n" + clickGlobal(kSettings) +
               "wait-screen 160\n" + shot("settings.png") +
               "# straight from the bar onto a radio: the click is the radio's\n" + click(kEverydayX, kEverydayY) +
               "wait-log Custom: Calling pop list for everyday\nclick-control 12\n" + shot("settings-everyday.png") +
               "# the progress report\n" + clickGlobal(kProgress) + "wait-screen 161\n" + shot("progress.png") +
               "# the dictionary: a word looked up, picked and heard\n" + clickGlobal(kDictionary) +
               "wait-log Dictionary: open with\n" + shot("dictionary.png") + "type zapa\n" + shot("dictionary-search.png") +
               click(kWordRowX, kWordRowY) + "wait-log Dictionary: playing SND_VS_EN00S\n" +
               click(kCloseDictionaryX, kCloseDictionaryY) + shot("dictionary-closed.png") + "quit\n";
    }
    void checkFirstWalk() {
        const std::string text = log();
        EXPECT_EQ(text.find("Sound not found"), std::string::npos) << text;
        const ui::Bitmap settings = loadShot("settings.png");
        const ui::Bitmap everyday = loadShot("settings-everyday.png");
        // The course's picture changed with the course; it is a picture, not the missing-art cross.
        EXPECT_GT(countNot(settings, everyday.at(150, 400), 40, 270, 310, 520), 100);
        EXPECT_NE(settings.pixels(), everyday.pixels());
        // The high sensitivity radio shows its red dot.
        EXPECT_GT(countColour(everyday, 0xFFCC0000, {kHighX - 10, kHighY - 10, kHighX + 10, kHighY + 10}), 3);
        EXPECT_LT(countColour(everyday, 0xFFCC0000, {40, 270, 310, 520}), 200);
        // The lesson list's white ground beside it.
        EXPECT_TRUE(is(settings.at(900, 500), 0xFFFFFFFF));

        const ui::Bitmap progress = loadShot("progress.png");
        EXPECT_GT(countColour(progress, 0xFFFFFFFF, {30, 160, 520, 620}), 50000) << "the lesson list";
        EXPECT_GT(countColour(progress, 0xFFFFFFFF, {610, 160, 960, 620}), 50000) << "the report";

        const ui::Bitmap dictionary = loadShot("dictionary.png");
        EXPECT_TRUE(is(dictionary.at(kDictionaryLeft + 30, kDictionaryTop + 400), kDictionaryFace));
        EXPECT_GT(countColour(dictionary, kNavy, {kDictionaryLeft + 10, kDictionaryTop + 93, kDictionaryLeft + 290,
                                             kDictionaryTop + 307}), 1000) << "the first row selected";
        const ui::Bitmap search = loadShot("dictionary-search.png");
        EXPECT_NE(search.pixels(), dictionary.pixels());
        EXPECT_GT(countColour(search, kNavy, {kDictionaryLeft + 10, kDictionaryTop + 93, kDictionaryLeft + 290,
                                             kDictionaryTop + 307}), 1000) << "the found row selected";
        const ui::Bitmap closed = loadShot("dictionary-closed.png");
        EXPECT_FALSE(is(closed.at(kDictionaryLeft + 30, kDictionaryTop + 400), kDictionaryFace));
    }
    // The learner's file the run wrote, if a learner signed in.
    fs::path learnerFile() const {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data", ec))
            if (entry.path().extension() == ".usr") return entry.path();
        return {};
    }
};

TEST_F(SettingsWalk, SettingsProgressAndDictionaryFromHome) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << firstWalk();
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    checkFirstWalk();

    // The next run: the same learner finds the choices again and a recorded result marked.
    const fs::path user = learnerFile();
    ASSERT_FALSE(user.empty()) << "the learner's file";
    {
        InfoManager info("");
        info.m_strUserPath = user.string();
        ASSERT_TRUE(info.m_UserDataManager.LoadAll());
        ProgressResult result;
        result.m_strLesson = "50";
        result.m_nSection = 2;
        result.m_nActivity = 4;
        result.m_nScore = 90;
        result.m_strDateTime = "12/15/26 09:00";
        result.m_bForce = true;
        info.m_UserDataManager.AddProgress(result);
    }
    std::ofstream(script) << signInAgain() << clickGlobal(kSettings) << "wait-screen 160\n" << shot("again-settings.png")
                          << clickGlobal(kProgress) << "wait-screen 161\n" << shot("again-progress.png") << "quit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    // The screen below the bars as the first run left it: everyday life, high sensitivity.
    const ui::Bitmap again = loadShot("again-settings.png"), before = loadShot("settings-everyday.png");
    EXPECT_EQ(countDiffering(again, before, {0, 100, again.width(), again.height()}), 0);
    EXPECT_GT(countColour(loadShot("again-progress.png"), kCheckGreen,
                          {kReportX - 10, kReportY - 10, kReportX + 30, kReportY + 200}), 5);
}

TEST_F(SettingsWalk, UnderADisplay) {
    if (!testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    testsupport::Xvfb xvfb("1024x768x24");
    ASSERT_TRUE(xvfb.ready());
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << firstWalk();
    ASSERT_EQ(run("--script " + script.string(), xvfb.programEnvironment()), 0) << log();
    checkFirstWalk();
}

} // namespace

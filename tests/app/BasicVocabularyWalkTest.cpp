// Walks of the basic course's vocabulary screens on the sample course, the way a learner reaches them:
// the basic course's main screen to the vocabulary drill, where DRILL runs over the four words of the
// first list answered by espeak-ng recordings (one of them wrong) up to the results; the basic
// lessons menu to lesson 50's introduction and its lesson bar's arrow to the vocabulary pages, where
// the Expressions page is chosen and a phrase recorded. Each screen is checked by its log and the
// pixels of its shots; nothing is recorded in the learner's file.
#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace basic_vocabulary_walk {

// Where the walk clicks and looks, in the main window's client area on a 1024 x 768 screen.
constexpr int kHubLessonsX = 648, kHubLessonsY = 440;  // the basic main screen's lessons entry
constexpr int kLesson50X = 605, kLesson50Y = 371;      // lesson 50 on the basic lessons menu
constexpr ui::Rect kDrillFirstRow{34, 155, 300, 174};  // the drill's first list, its first row
constexpr ui::Rect kDrillLastRow{34, 218, 300, 237};   // its fourth row
constexpr ui::Rect kDrillPicture{570, 122, 948, 426};
constexpr ui::Rect kResultsDialog{350, 318, 676, 552};
constexpr ui::Rect kTranslation{32, 578, 498, 620};
constexpr ui::Rect kPagesList{32, 164, 480, 488};
constexpr ui::Rect kPagesFirstRow{32, 164, 480, 186};  // the heading row of the Words page
constexpr ui::Rect kNote{32, 618, 480, 690};
constexpr ui::Pixel kHeadingNavy = 0xFF183060;

class BasicVocabularyWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        // The recognizer's library keeps about half a kilobyte of each grammar decode.
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    std::string Spoken(const std::string& name, const std::string& phrase) const {
        const fs::path file = dir_ / name;
        EXPECT_TRUE(speakToWave(file, phrase));
        return "speak " + file.string() + "\n";
    }
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
};

TEST_P(BasicVocabularyWalk, TheDrillIsScoredAndThePagesListTheLesson) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script)
        << reachHome("Ana") << "# the basic course's main screen; its vocabulary drill\n"
        << "navigate 322\nwait-screen 322 30\nclick-control 324\nwait-screen 324 30\n" << Shot("324.png")
        << "# DRILL: each word heard, answered and scored; the second answer is wrong\n"
        << Spoken("house.wav", "the house") << "click-control 112\nwait-log Current Score 1/1 30\n"
        << Spoken("wrong.wav", "banana split") << "wait-log Current Score 1/2 30\n"
        << Spoken("water.wav", "water") << "wait-log Current Score 2/3 30\n"
        << Spoken("sun.wav", "the sun") << "wait-log Current Score 3/4 30\n"
        << "wait-log CCanvasBasicVoc: drill results 3/4 30\n" << Shot("324-results.png")
        << "click-control 6\n" << Shot("324-after.png")
        << "# the basic lessons menu, lesson 50, and the lesson bar on to its vocabulary pages\n"
        << "navigate 322\nwait-screen 322 30\n" << click(kHubLessonsX, kHubLessonsY) << "wait-screen 341 30\n"
        << click(kLesson50X, kLesson50Y) << "wait-screen 330 30\n" << click(kRightArrowX, kLessonBarY)
        << "wait-screen 226 30\nwait-log Opened Context: <EN50VCBNa>\n" << Shot("226.png")
        << "click-control 3943\nwait-log Opened Context: <EN50VCBNb>\n" << Shot("226-expressions.png")
        << Spoken("later.wav", "see you later") << "click-control 50\n"
        << "wait-log TSpeechRec::SetGaugePercentage 20\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    // Four words, each heard 1.5 s after it was shown; the wrong answer gets the wrong sound.
    for (const char* word : {"SND_VS_EN00VSS1001", "SND_VS_EN00VSS1002", "SND_VS_EN00VSS1003", "SND_VS_EN00VSS1004"})
        EXPECT_NE(log().find(std::string("CCanvasBasicVoc::ImplementSelection play ") + word), std::string::npos)
            << word;
    EXPECT_NE(log().find("KWSS: Opened Context: <BasicVocab>"), std::string::npos);

    const ui::Bitmap drill = loadShot("324.png");
    const ui::Bitmap results = loadShot("324-results.png");
    const ui::Bitmap after = loadShot("324-after.png");
    // The first word selected and its picture and translation shown.
    EXPECT_GT(testsupport::countRed(drill, kDrillFirstRow), 10);
    EXPECT_EQ(testsupport::countRed(drill, kDrillLastRow), 0);
    EXPECT_GT(countNot(drill, kWhite, kTranslation.left, kTranslation.top, kTranslation.right, kTranslation.bottom), 20);
    // At the end the last word is selected, its picture shown, and the results are over the screen;
    // closed, the drill starts again from the first word with its translation.
    EXPECT_GT(testsupport::countRed(results, kDrillLastRow), 10);
    EXPECT_GT(countDiffering(drill, results, kDrillPicture, 2), 1000);
    EXPECT_GT(countDiffering(results, after, kResultsDialog, 2), 5000);
    EXPECT_EQ(countDiffering(drill, after, kDrillPicture, 2), 0);
    EXPECT_GT(testsupport::countRed(after, kDrillFirstRow), 10);

    const ui::Bitmap words = loadShot("226.png");
    const ui::Bitmap expressions = loadShot("226-expressions.png");
    // The Words page opens with its heading row; Expressions lists other rows, its note shown.
    EXPECT_GT(countColour(words, kHeadingNavy, kPagesFirstRow), 500);
    EXPECT_GT(countDiffering(words, expressions, kPagesList, 2), 500);
    EXPECT_GT(countDiffering(words, expressions, kNote, 2), 50);
    // The screens record nothing.
    EXPECT_EQ(progressCount("Ana"), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, BasicVocabularyWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace basic_vocabulary_walk

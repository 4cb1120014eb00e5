// Walks of the vocabulary lesson and the pronunciation drills on the sample course, the way a learner
// reaches them: chapter 01's introduction and its lesson bar's arrow to the vocabulary, where Down
// takes the next word before anything is clicked, a word is clicked and heard with its translation,
// its sentences are played and stepped through both movies, the word recorded on the recognizer and
// the extra words shown, Down working there too; the pronunciation menu to
// the alphabet's second page and to the vowels, where an item is heard and a vowel spoken. Each
// screen is checked by its log and the pixels of its shots; nothing is recorded in the learner's file.
#include "tests/app/ProgramRun.h"

#include <map>


using namespace apptest;

namespace {

// Where the walk clicks and looks, in the main window's client area on a 1024 x 768 screen.
constexpr int kCourseContinueX = 908, kCourseContinueY = 673; // the course screen's "Continue"
constexpr int kChapterOneX = 600, kChapterOneY = 310;
constexpr int kPassportX = 100, kPassportY = 268;      // the fifth row of the word list
constexpr ui::Rect kFirstWordRow{20, 196, 350, 215};   // the row selected when the screen opens
constexpr ui::Rect kSecondWordRow{20, 217, 350, 236};
constexpr ui::Rect kWordList{20, 175, 350, 430};
constexpr ui::Rect kPicture{70, 535, 318, 760};
constexpr ui::Rect kMovie{684, 128, 1000, 366};
constexpr int kVowelRedX = 480, kVowelRedY = 266;      // "red" in the vowels' second column
constexpr ui::Rect kAlphabetLists{245, 236, 748, 505};
constexpr ui::Rect kTranslationBox{246, 574, 985, 696};

class LessonScreensWalk : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        // The recognizer's library keeps about half a kilobyte of each grammar decode.
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    // A phrase spoken by espeak-ng into a wave file of the test's folder.
    fs::path Spoken(const std::string& name, const std::string& phrase) const {
        const fs::path file = dir_ / name;
        EXPECT_TRUE(speakToWave(file, phrase));
        return file;
    }
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }

    void WalkVocabulary(const std::string& display) {
        setLibraryFolder(kCourse / "TRL");
        const fs::path spoken = Spoken("passport.wav", "the passport");
        const fs::path script = dir_ / "vocabulary.txt";
        std::ofstream(script) << reachHome("Ana") << "navigate 321\nwait-screen 321 30\n"
                              << click(kCourseContinueX, kCourseContinueY) << click(kChapterOneX, kChapterOneY)
                              << "wait-screen 317 30\n"
                              // The lesson bar's right arrow: from the introduction to the vocabulary.
                              << click(kRightArrowX, kLessonBarY) << "wait-screen 146 30\n" << Shot("146-open.png")
                              // Down before anything is clicked: the next word, heard.
                              << "key Down\nwait-log CCanvasVocabulary: play SND_VS_EN01VSS0012\n" << Shot("146-down.png")
                              << click(kPassportX, kPassportY) << "wait-log CCanvasVocabulary: play SND_VS_EN01VSS0014\n"
                              << "wait-log CCanvasVocabulary: play SND_VS_EN01VSNS0014\n" << Shot("146-passport.png")
                              << "click-control 1061\n" << Shot("146-context.png")
                              << "click-control 1157\nclick-control 1157\n" << Shot("146-action.png")
                              << "key Down\nwait-log CCanvasVocabulary: play SND_VS_EN01VSS0015\n"
                              << "speak " << spoken.string() << "\nclick-control 50\n"
                              << "wait-log TSpeechRec::SetGaugePercentage 20\n"
                              << "click-control 1445\n" << Shot("146-extra.png")
                              // Down after the tab: past the heading to the next word.
                              << "key Down\nwait-log CCanvasVocabulary: play SND_VS_EN01VSS0047\n"
                              << Shot("146-extra-down.png") << "quit\n";
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();

        const ui::Bitmap open = loadShot("146-open.png");
        const ui::Bitmap passport = loadShot("146-passport.png");
        const ui::Bitmap context = loadShot("146-context.png");
        const ui::Bitmap action = loadShot("146-action.png");
        const ui::Bitmap extra = loadShot("146-extra.png");
        // The first word selected (its row in the selected colours), no other row.
        EXPECT_GT(testsupport::countRed(open, kFirstWordRow), 10);
        EXPECT_EQ(testsupport::countRed(open, kSecondWordRow), 0);
        // Down took the second word; after the EXTRA tab, the word past the heading.
        const ui::Bitmap down = loadShot("146-down.png");
        EXPECT_EQ(testsupport::countRed(down, kFirstWordRow), 0);
        EXPECT_GT(testsupport::countRed(down, kSecondWordRow), 10);
        EXPECT_GT(countDiffering(extra, loadShot("146-extra-down.png"), kWordList, 2), 100);
        // The passport's picture in place of the airplane's.
        EXPECT_GT(countDiffering(open, passport, kPicture, 2), 1000);
        // Its first sentence's movie frame, then the action movie's for its third.
        EXPECT_GT(countDiffering(context, extra, kMovie, 2), 5000) << "a movie frame in the movie area";
        EXPECT_GT(countDiffering(context, action, kMovie, 2), 500) << "the other movie";
        // The extra words: another list, no movie.
        EXPECT_GT(countDiffering(passport, extra, kWordList, 2), 200);
        EXPECT_EQ(countDiffering(open, extra, kMovie, 2), 0) << "the backdrop where the movie was";
        // The screens record nothing.
        EXPECT_EQ(progressCount("Ana"), 0);
    }
};

class VocabularyWalk : public LessonScreensWalk, public ::testing::WithParamInterface<bool> {};

TEST_P(VocabularyWalk, TheVocabularyFromTheChapterIntroduction) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    WalkVocabulary(display);
}

INSTANTIATE_TEST_SUITE_P(Display, VocabularyWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

TEST_F(LessonScreensWalk, ThePronunciationDrillsFromTheirMenu) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path spoken = Spoken("red.wav", "red");
    const fs::path script = dir_ / "pronunciation.txt";
    std::ofstream(script) << reachHome("Ana") << "navigate 320\nwait-screen 320 30\nclick-control 221\n"
                          << "wait-screen 221 30\n" << Shot("221-first.png") << "click-control 3943\n"
                          << Shot("221-second.png") << "navigate 320\nwait-screen 320 30\nclick-control 222\n"
                          << "wait-screen 222 30\n" << click(kVowelRedX, kVowelRedY)
                          << "wait-log CPronCanvas: play SND_VS_EN00VSS2031\n" << Shot("222-red.png") << "speak "
                          << spoken.string() << "\nclick-control 50\nwait-log TSpeechRec::SetGaugePercentage 20\n"
                          << "quit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_NE(log().find("KWSS: Opened Context: <Vowels>"), std::string::npos);

    const ui::Bitmap first = loadShot("221-first.png");
    const ui::Bitmap second = loadShot("221-second.png");
    const ui::Bitmap red = loadShot("222-red.png");
    // The second page's columns in place of the first's; the first item of each page taken.
    EXPECT_GT(countDiffering(first, second, kAlphabetLists, 2), 200);
    EXPECT_GT(testsupport::countRed(first, {250, 238, 390, 256}), 10);
    EXPECT_GT(testsupport::countRed(second, {250, 238, 390, 256}), 10);
    // The vowel's translation in the box.
    EXPECT_GT(countNot(red, kWhite, kTranslationBox.left, kTranslationBox.top, kTranslationBox.right,
                       kTranslationBox.bottom),
              20);
    EXPECT_EQ(progressCount("Ana"), 0);
}

} // namespace

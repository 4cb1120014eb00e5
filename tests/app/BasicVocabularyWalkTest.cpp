// Walks of the basic course's lesson screens on the sample course, the way a learner reaches them:
// the basic course's main screen to the vocabulary drill, where DRILL runs over the four words of the
// first list answered by espeak-ng recordings (one of them wrong) up to the results, then runs again
// and is left by Inicio after one answer (its results come as it is left, home after them); the basic
// lessons menu to lesson 50's introduction and its lesson bar's arrow to the vocabulary pages, where
// the Expressions page is chosen and a phrase recorded; on from there to the communication lesson (a
// recording that is no answer, then an answer, the question's tip) and by the lesson bar to the
// grammar lesson (no tip left over it; its movie played, the page with its sentences, a sentence
// heard, a word link and GO_BACK). Each screen is checked by its log and the pixels of its shots;
// nothing is recorded in the learner's file.
#include "tests/app/ProgramRun.h"

#include <algorithm>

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
// The communication and grammar lessons.
constexpr int kThirdSentenceX = 870, kThirdSentenceY = 230; // the grammar list's third row
constexpr int kHelloLinkX = 60, kHelloLinkY = 374;          // the first point's page: "hello"
constexpr int kLinkOutX = 145, kLinkOutY = 528;             // its link to the lesson's other page
constexpr ui::Rect kMessageLine{532, 164, 988, 190};
constexpr ui::Rect kSecondRow{578, 313, 980, 341};  // the communication screen's first answer row
constexpr ui::Rect kThirdRow{578, 360, 980, 388};   // its second answer row
constexpr ui::Rect kReplyRow{578, 477, 980, 505};
constexpr ui::Rect kSentenceList{802, 160, 1000, 260};
constexpr ui::Rect kSubtitle{20, 162, 790, 200};
constexpr ui::Rect kPage{20, 210, 790, 700};
constexpr ui::Rect kGoBack{272, 724, 392, 756};
constexpr int kQuestionX = 700, kQuestionY = 242;    // the communication screen's question row
constexpr ui::Rect kTipArea{kQuestionX, kQuestionY + 22, kQuestionX + 40, kQuestionY + 34}; // under the pointer
constexpr ui::Pixel kTipBack = 0xFFFFFFE1;           // a tip's background
// Strips of the picture panel (32, 125) - (494, 749) beside a centred picture.
constexpr ui::Rect kPictureLeftOfCentre{40, 300, 60, 600};
constexpr ui::Rect kPictureRightOfCentre{466, 300, 486, 600};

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
        << "# DRILL again, one answer scored, and the learner leaves by Inicio: the results, then home\n"
        << Spoken("wrong-again.wav", "banana split") << "click-control 112\nwait-log Current Score 0/1 30\n"
        << clickGlobal(kHome) << "wait-log CCanvasBasicVoc: drill results 0/1 30\n"
        << Shot("324-left.png") << "click-control 6\nwait-screen 102 20\n" << Shot("102.png")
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
    // Left mid-drill: the results as the drill is left, gone with OK.
    EXPECT_GT(countDiffering(loadShot("324-left.png"), loadShot("102.png"), kResultsDialog, 2), 12000);

    const ui::Bitmap words = loadShot("226.png");
    const ui::Bitmap expressions = loadShot("226-expressions.png");
    // The Words page opens with its heading row; Expressions lists other rows, its note shown.
    EXPECT_GT(countColour(words, kHeadingNavy, kPagesFirstRow), 500);
    EXPECT_GT(countDiffering(words, expressions, kPagesList, 2), 500);
    EXPECT_GT(countDiffering(words, expressions, kNote, 2), 50);
    // The screens record nothing.
    EXPECT_EQ(progressCount("Ana"), 0);
}

TEST_P(BasicVocabularyWalk, CommunicationAndGrammarOfLesson50) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script)
        << reachHome("Ana") << "# the basic lessons menu, lesson 50, and the lesson bar on to its communication lesson\n"
        << "navigate 322\nwait-screen 322 30\n" << click(kHubLessonsX, kHubLessonsY) << "wait-screen 341 30\n"
        << click(kLesson50X, kLesson50Y) << "wait-screen 330 30\n" << click(kRightArrowX, kLessonBarY)
        << "wait-screen 226 30\n" << click(kRightArrowX, kLessonBarY) << "wait-screen 332 30\n"
        << "wait-log CBasicCom::OnCanvasSetActive done\n" << Shot("332.png")
        << "# the group's question comes first (asking it turns the microphone off), then the recordings\n"
        << "wait-log CBasicCom: group 0 asks its question 30\n"
        << "# a recording that is none of the answers, then an answer: its row turns green, its reply shows\n"
        << Spoken("wrong.wav", "banana split") << "click-control 111\nwait-log CBasicCom ==> SROpen: EN50VCBNb\n"
        << "wait-log CBasicCom ==> Looing For :Got 30\n" << Shot("332-wrong.png")
        << Spoken("thanks.wav", "thank you") << "click-control 111\n"
        << "wait-log CBasicCom ==> Looing For :Got thank you 30\n" << Shot("332-answered.png")
        << "# the question's tip, then on to the grammar lesson by the lesson bar: the tip goes with the screen\n"
        << "hover " << kQuestionX << " " << kQuestionY << "\nwait-log CBasicCom ==> the tip of row 0 30\n" << Shot("332-tip.png")
        << click(kRightArrowX, kLessonBarY) << "wait-screen 334 30\n" << Shot("334.png")
        << "click-control 111\nwait-log CBasicGram: sentence 3 of point 1 at frame 60 30\n" << Shot("334-movie.png")
        << "click-control 112\n" << Shot("334-page.png")
        << "# a sentence heard, a word link played, a link out and back\n"
        << click(kThirdSentenceX, kThirdSentenceY) << "wait-log CBasicGram: sentence 3 plays EN50BGSS0003\n" << Shot("334-sentence.png")
        << click(kHelloLinkX, kHelloLinkY) << "wait-log CBasicGram: the link plays SND_VS_EN50VSS0011\n"
        << click(kLinkOutX, kLinkOutY) << Shot("334-out.png") << "click-control 113\n" << Shot("334-back.png")
        << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    EXPECT_NE(log().find("CBasicGram: sentence 3 plays EN50BGSS0003"), std::string::npos);
    EXPECT_NE(log().find("CBasicGram: the link plays SND_VS_EN50VSS0011"), std::string::npos);

    const ui::Bitmap com = loadShot("332.png");
    const ui::Bitmap wrong = loadShot("332-wrong.png");
    const ui::Bitmap answered = loadShot("332-answered.png");
    // The picture in the middle of its panel: the panel's black on both sides of it.
    EXPECT_EQ(countColour(com, 0xFF000000, kPictureLeftOfCentre), kPictureLeftOfCentre.width() * kPictureLeftOfCentre.height());
    EXPECT_EQ(countColour(com, 0xFF000000, kPictureRightOfCentre), kPictureRightOfCentre.width() * kPictureRightOfCentre.height());
    // Not an answer: "UNRECOGNIZABLE" in the message line, no row changed. An answer: its row
    // green and the reply in the fifth row.
    EXPECT_GT(countDiffering(com, wrong, kMessageLine, 2), 200);
    EXPECT_EQ(countDiffering(com, wrong, kSecondRow, 2) + countDiffering(com, wrong, kThirdRow, 2), 0);
    // The answers' order is drawn anew at every visit.
    EXPECT_GT(std::max(countDiffering(com, answered, kSecondRow, 2), countDiffering(com, answered, kThirdRow, 2)), 2000);
    EXPECT_GT(countDiffering(com, answered, kReplyRow, 2), 2000);
    // The tip under the pointer on 332, and none of it over 334.
    EXPECT_GT(countColour(loadShot("332-tip.png"), kTipBack, kTipArea), 100);
    EXPECT_EQ(countColour(loadShot("334.png"), kTipBack, kTipArea), 0);

    const ui::Bitmap grammar = loadShot("334.png");
    const ui::Bitmap movie = loadShot("334-movie.png");
    const ui::Bitmap page = loadShot("334-page.png");
    const ui::Bitmap sentence = loadShot("334-sentence.png");
    const ui::Bitmap out = loadShot("334-out.png");
    const ui::Bitmap back = loadShot("334-back.png");
    // The movie brings its sentences into the list and the subtitle; TEXT shows the page.
    EXPECT_GT(countDiffering(grammar, movie, kSentenceList, 2), 200);
    EXPECT_GT(countDiffering(grammar, movie, kSubtitle, 2), 200);
    EXPECT_GT(countDiffering(movie, page, kPage, 2), 5000);
    // A sentence chosen shows in the subtitle; the link out changes the page and turns GO_BACK on,
    // which brings the point's page back and turns itself off.
    EXPECT_GT(countDiffering(page, sentence, kSubtitle, 2), 200);
    EXPECT_GT(countDiffering(sentence, out, kPage, 2), 5000);
    EXPECT_GT(countDiffering(sentence, out, kGoBack, 2), 40);
    EXPECT_EQ(countDiffering(sentence, back, kPage, 2), 0);
    EXPECT_EQ(countDiffering(sentence, back, kGoBack, 2), 0);
    // The screens record nothing.
    EXPECT_EQ(progressCount("Ana"), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, BasicVocabularyWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace basic_vocabulary_walk

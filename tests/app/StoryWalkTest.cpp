// The story and action screens in the program on the sample course, walked through its script hook
// the way a learner reaches them: a new learner, the travel course's first chapter, its lesson bar's
// arrow from the introduction on to the story. PLAY marks the sentences as the movie reaches them,
// the page buttons turn the pages, a speaker plays its sentence, a hot word shows its explanation,
// the learner records after the model sentence (an espeak-ng recording spoken into the microphone)
// and plays the recording back; the arrow leads on to the action with its cultural note, whose texts
// the TEXT toggle hides. Each shot is checked by its pixels; the learner's results are the same after
// a second visit.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "data/InfoManager.h"
#include "tests/app/ProgramRun.h"

namespace apptest {
namespace {

// Where the story screen shows on a 1024 x 768 screen: the pane's rows (a speaker button at the
// left of each, 48 pixels apart), the movie, the note box.
constexpr int kSpeakerLeft = 22, kSpeakerRight = 46, kFirstRowTop = 264, kRowStep = 48, kSpeakerSize = 24;
constexpr ui::Rect kPaneText{52, 262, 560, 680};
constexpr ui::Rect kMovie{604, 120, 986, 396};
constexpr ui::Rect kNote{604, 518, 970, 720};
constexpr ui::Point kTaxiWord{290, 324}; // "taxi?" in the second sentence
constexpr ui::Rect kTipArea{250, 330, 360, 380};

ui::Rect speaker(int row) {
    const int top = kFirstRowTop + row * kRowStep;
    return {kSpeakerLeft, top, kSpeakerRight, top + kSpeakerSize};
}

class StoryWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string shot(const char* name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // From the home screen to the first chapter of the travel course (a new learner takes the
    // course first), and on with the lesson bar's arrow to the story.
    static std::string toStory(bool newLearner) {
        return std::string("click-control 321\nwait-screen 321 30\n") + (newLearner ? "click-control Continuar\n" : "") +
               "click-control En el aeropuerto\nwait-screen 317 30\n" +
               click(kRightArrowX, kLessonBarY) + "wait-screen 146 20\n" + click(kRightArrowX, kLessonBarY) +
               "wait-screen 164 20\n" + click(kRightArrowX, kLessonBarY) + "wait-screen 135 30\n";
    }
    // The learner's progress and preferences as a later run reads them: (results, preference records).
    std::optional<std::pair<int, int>> learnerRecords() const {
        if (!fs::exists(dir_ / "data")) return std::nullopt;
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data"))
            if (entry.path().filename() == "Ana.usr") {
                InfoManager info{""};
                info.m_strUserPath = entry.path().string();
                if (!info.m_UserDataManager.LoadAll()) return std::nullopt;
                return std::pair{info.m_UserDataManager.m_dlProgress.GetCount(),
                                 info.m_UserDataManager.m_dlPreferences.GetCount()};
            }
        return std::nullopt;
    }
};

TEST_P(StoryWalk, PlaysMarksTurnsPagesExplainsWordsAndRecordsAfterTheModel) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    setLibraryFolder(kCourse / "TRL");
    // The recognizer's library keeps a little of each grammar decode for good.
    std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    const fs::path spoken = dir_ / "taxi.wav";
    ASSERT_EQ(testsupport::run("espeak-ng -w '" + spoken.string() + "' 'thank you where is the taxi'", true), 0);

    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script)
        << reachHome() << toStory(true) << shot("135.png")
        << "# the whole story: the sentences are marked as the movie reaches them\n"
        << "click-control 1507\nwait-log Story:  Movie Segment Start 0 End 21000 30\n"
        << "wait-log Story:  Sentence 3 marked 20\n" << shot("marked.png")
        << "# back to the first sentence; the second page and back\n"
        << "click-control 1508\nclick-control 1501\n" << shot("page2.png") << "click-control 1499\n"
        << "# the second sentence alone, and a word of it under the pointer\n"
        << "click-control 2\nwait-log Story:  Movie Segment Start 2400 End 4800 30\n" << shot("sentence2.png")
        << "hover " << kTaxiWord.x << " " << kTaxiWord.y << "\nwait-log Story:  Tip \"taxi\"\n" << shot("tip.png")
        << "# a recording after the model sentence, to its longest, and played back\n"
        << "speak " << spoken.string() << "\nclick-control 50\nwait-log PLVV: Record Hit 20\n"
        << "wait-log PLVV: Stop Hit 20\nclick-control 52\nwait-log PLVV: Play Hit\n"
        << "wait-log TSpeechRec sound done 20\n"
        << "# the action with its cultural note; its texts hidden\n"
        << click(kRightArrowX, kLessonBarY) << "wait-screen 166 30\n" << shot("166.png")
        << "click-control 1345\n" << shot("166-notext.png") << "quit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("Story:  Movie Segment Start"), std::string::npos);
    // The model sentence played to its end before the microphone opened.
    const auto tipped = text.find("Story:  Tip \"taxi\"");
    ASSERT_NE(tipped, std::string::npos);
    EXPECT_LT(text.find("Story:  Movie Segment Done", tipped), text.find("PLVV: Record Hit", tipped));

    const ui::Bitmap first = loadShot("135.png"), marked = loadShot("marked.png"), page2 = loadShot("page2.png"),
                     sentence2 = loadShot("sentence2.png"), tip = loadShot("tip.png"), action = loadShot("166.png"),
                     noText = loadShot("166-notext.png");
    // The story's first page: sentences on the white pane, the movie's first slide.
    EXPECT_GT(countDark(first, kPaneText), 1500);
    const auto slide = [](const ui::Bitmap& b) {
        return countWhere(b, kMovie, [](ui::Pixel p) { return testsupport::blue(p) > 80 && testsupport::red(p) < 60; });
    };
    EXPECT_GT(slide(first), 20000);
    // While the third sentence plays its speaker shows the mark (its disabled look); the fifth's not.
    EXPECT_GT(countDiffering(first, marked, speaker(2)), 100);
    EXPECT_EQ(countDiffering(first, marked, speaker(4)), 0);
    // The second page's sentences stand where the first page's did.
    EXPECT_GT(countDiffering(first, page2, {kPaneText.left, kFirstRowTop, kPaneText.right, kFirstRowTop + kRowStep}), 200);
    // The second sentence alone: its speaker marked, the movie at its slide.
    EXPECT_GT(countDiffering(first, sentence2, speaker(1)), 100);
    EXPECT_GT(countDiffering(first, sentence2, kMovie), 2000);
    // The word's explanation in a tip under the pointer.
    EXPECT_GT(countDiffering(sentence2, tip, kTipArea), 100);
    // The action: its own sentences and movie, the cultural note in place of the learning tip.
    EXPECT_GT(countDiffering(first, action, kNote), 500);
    EXPECT_GT(countDark(action, kNote), 300);
    EXPECT_GT(slide(action), 20000);
    EXPECT_GT(countDiffering(first, action, kMovie), 2000);
    // TEXT off: the texts go, the speakers stay.
    EXPECT_LT(countDark(noText, kPaneText), 10);
    EXPECT_EQ(countDiffering(action, noText, speaker(0)), 0);

    // The screens record nothing: the learner's results are the same after another visit.
    const auto before = learnerRecords();
    ASSERT_TRUE(before);
    std::ofstream(script) << signInAgain() << toStory(false) << "quit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_EQ(learnerRecords(), before);
}

INSTANTIATE_TEST_SUITE_P(Display, StoryWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xvfb" : "Headless"; });

} // namespace
} // namespace apptest

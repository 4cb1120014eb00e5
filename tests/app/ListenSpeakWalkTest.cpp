// Listen-and-click, see-and-say and how-do-you-say in the program on the sample course, reached as a
// learner reaches them: chapter 01 of the travel course, its vocabulary drill and its practice
// screen. The pictures are clicked with the grid's rings checked by their pixels, the spoken
// answers are espeak-ng recordings heard through the program's wave-file microphone, the typed ones
// are typed; after a restart the progress screen and the learner's file hold the results.
//
// The deal and the series are drawn from the clock, which the walk sets: a first short run reads
// them from the log (the right cells, the drill words in their order), the second answers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace listen_speak_walk {

constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;

// The listen-and-click grid in the 1024 layout: a square of 530 pixels at (295, 165); its four
// cells of 256 pixels inside a margin of 2 and a gap of 13, the rings 2 pixels wide around them.
constexpr int kGridX = 295, kGridY = 165, kGridSide = 530;
constexpr int kCellSide = (kGridSide - 2 * 2 - 13) / 2;
constexpr ui::Rect Cell(int cell) {
    const int x = kGridX + 2 + (cell % 2) * (kCellSide + 13), y = kGridY + 2 + (cell / 2) * (kCellSide + 13);
    return {x, y, x + kCellSide, y + kCellSide};
}
// A pixel of a cell's ring: on its left side, halfway down.
ui::Pixel Ring(const ui::Bitmap& shot, int cell) { return shot.at(Cell(cell).left - 1, Cell(cell).top + kCellSide / 2); }
constexpr ui::Pixel kHoverRing = 0xFF00FF00, kRightRing = 0xFF80FF80, kWrongRing = 0xFFFF0000;
constexpr ui::Pixel kGridGround = 0xFFFFFFFF;
constexpr ui::Pixel kMagenta = 0xFFFF00FF; // the artwork's transparent colour
// The speaking dialogs' picture in the 1024 layout: white within its teal frame, its right edge near
// x 545 and its lower edge near y 502.
constexpr ui::Rect kPictureLowerRight{505, 470, 530, 488};
constexpr int kPictureFrameX = 540;
constexpr ui::Pixel kPictureFrame = 0xFF006666;

// The progress screen: the travel course's chapter 01 in the lessons, and in its report the rows
// of listen and click, see and say, how do you say and multiple choice, ticked in green when done.
constexpr int kTravelAirportX = 94, kTravelAirportY = 532;
constexpr int kTickX = 612;
constexpr int kListenRowY = 188, kSeeSayRowY = 209, kHowSayRowY = 254, kChoiceRowY = 275;
constexpr ui::Pixel kTick = 0xFF008000;

// The commands of the panel buttons and the record control's record button.
constexpr int kBegin = 21642;                                 // listen and click
constexpr int kSnsTyping = 21405, kSnsAnswer = 21857;         // see and say
constexpr int kHdsBegin = 21401, kHdsNext = 21260, kHdsTyping = 21015; // how do you say
constexpr int kRecord = 50;

// What a line of the log holds after `marker`, up to its end; empty when it has none.
std::string after(const std::string& log, const std::string& marker) {
    const auto at = log.find(marker);
    if (at == std::string::npos) return {};
    const auto start = at + marker.size();
    return log.substr(start, log.find('\n', start) - start);
}

// The phrase typed for a drill word: the word before its first comma (an ending follows it).
std::string typedPhrase(const std::string& answer) { return answer.substr(0, answer.find(',')); }

class ListenSpeakWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    std::string Say(const std::string& name, const std::string& phrase) const {
        const fs::path file = dir_ / (name + ".wav");
        EXPECT_TRUE(speakToWave(file, phrase)) << phrase;
        return "speak " + file.string() + "\n";
    }
    static std::string Step(int screen) {
        return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n";
    }
    static std::string Control(int id) { return "click-control " + std::to_string(id) + "\n"; }
    // The pointer moved over the cell (a click where it already rests moves nothing), then a click.
    static std::string ClickCell(int cell) {
        const ui::Rect r = Cell(cell);
        return Hover(cell) + click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static std::string Hover(int cell) {
        const ui::Rect r = Cell(cell);
        return "hover " + std::to_string(r.left + 20) + " " + std::to_string(r.top + 20) + "\n";
    }
    // From the start to the vocabulary drill of chapter 01, its listen-and-click row shown.
    std::string ToDrill() const {
        return reachHome() + "clock 1773483630\nnavigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) +
               click(kContinueX, kContinueY) + "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) +
               "wait-screen 317 30\n" + Step(146) + Step(164) + "wait-log CPLVListenAndClick: dealt\n";
    }
    int Run(const std::string& name, const std::string& script) {
        const fs::path file = dir_ / name;
        std::ofstream(file) << script;
        const int status = run("--script " + file.string(), display_);
        std::ofstream(dir_ / (name + ".log")) << log(); // the next run writes its own
        return status;
    }
    std::string display_;
};

TEST_P(ListenSpeakWalk, ChapterOneDrillsAnsweredByClicksVoiceAndTyping) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    display_ = displayFor(GetParam());
    ASSERT_FALSE(display_.empty());

    // The first run: the deal's right cells and the drill's words in their order.
    ASSERT_EQ(Run("deal.txt", ToDrill() + "click-control 2\nwait-log CExSeeNSay ==> series\nquit\n"), 0) << log();
    std::vector<int> cells;
    std::istringstream dealt(after(log(), "CPLVListenAndClick: dealt, the pictures in cells "));
    for (int cell = 0; dealt >> cell;) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 5U) << log();
    std::vector<std::string> words;
    std::istringstream series(after(log(), "CExSeeNSay ==> series "));
    for (std::string word; std::getline(series, word, '|');) words.push_back(word);
    ASSERT_EQ(words.size(), 5U) << log();
    // The drill word with an ending after ", -" is among the first five.
    const auto passport = std::find(words.begin(), words.end(), "the passport, -s");
    ASSERT_NE(passport, words.end()) << log();
    fs::remove_all(dir_ / "data");

    // Listen and click: BEGIN, the pointer over the first question's picture, then each right
    // picture clicked; after the last the rings show the answer.
    std::string s = ToDrill() + Control(kBegin) + Hover(cells[0]) + Shot("lc-hover.png");
    for (int q = 0; q < 5; ++q)
        s += ClickCell(cells[static_cast<std::size_t>(q)]) + "wait-log CPLVListenAndClick: question " + std::to_string(q) +
             " answered right 30\n";
    s += Shot("lc-done.png");

    // See and say: three words said (the second wrongly), two typed, the missed one typed again.
    const int wrong = passport - words.begin() == 1 ? 0 : 1;
    s += "click-control 2\nwait-log CExSeeNSay ==> ShowItem\n" + Shot("sns.png");
    const auto answered = [&](int i, bool right) {
        return "wait-log CExSeeNSay ==> " + typedPhrase(words[static_cast<std::size_t>(i)]) + " answered " +
               (right ? "right" : "wrong") + " 30\n";
    };
    for (int i = 0; i < 3; ++i) {
        const std::string phrase = i == wrong ? "the hotel" : typedPhrase(words[static_cast<std::size_t>(i)]);
        s += Say("sns" + std::to_string(i), phrase) + Control(kRecord) + answered(i, i != wrong);
    }
    s += Control(kSnsTyping) + Control(kSnsAnswer) + Shot("sns-answer.png") + Control(kSnsAnswer);
    for (int i = 3; i < 5; ++i)
        s += "type " + typedPhrase(words[static_cast<std::size_t>(i)]) + "\nkey Return\n" + answered(i, true);
    s += "type " + typedPhrase(words[static_cast<std::size_t>(wrong)]) + "\n" + Shot("sns-review.png") + "key Return\n" +
         answered(wrong, true) + Shot("sns-done.png");

    // How do you say, on the practice screen: said right, said wrong, typed right twice (the second
    // accepted answer in other capitals), typed wrong on the last item.
    s += Step(135) + Step(166) + Step(313) + "click-control 1\n" + Control(kHdsBegin) + Say("hds0", "where is the taxi") +
         Control(kRecord) + "wait-log CExHowDoYouSay: item 0 said right 30\n" + Shot("hds-said.png") + Control(kHdsNext) +
         Say("hds1", "thank you very much") + Control(kRecord) + "wait-log CExHowDoYouSay: item 1 said wrong 30\n" +
         Control(kHdsNext) + Control(kHdsTyping) + "type Here is my passport\nkey Return\n" +
         "wait-log CExHowDoYouSay: item 2 typed right\n" + Control(kHdsNext) + "type THANKS A LOT\n" + Shot("hds-typing.png") +
         "key Return\nwait-log CExHowDoYouSay: item 3 typed right\n" + Control(kHdsNext) +
         "type Where is my bag\nkey Return\nwait-log CExHowDoYouSay: item 4 typed wrong\n" + Shot("hds-done.png") +
         "log walked\nquit\n";
    ASSERT_EQ(Run("walk.txt", s), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // Each phrase answers one question: a recording the recognizer has scored ends there, so no
    // later stop scores it again for the next word or item.
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("CExSeeNSay ==> the "), 6U) << text;
    EXPECT_EQ(count("CExHowDoYouSay: item "), 5U) << text;
    // The drill word's ending is no part of what the recognizer listens for.
    EXPECT_NE(text.find("CExSeeNSay ==> ShowItem the passport\n"), std::string::npos) << text;

    // The rings: the pointer's over the cell under it only; after the answer, light green around
    // the right picture and red around the others. The pictures' transparent corners never show.
    const ui::Bitmap hover = loadShot("lc-hover.png"), done = loadShot("lc-done.png");
    for (int cell = 0; cell < 4; ++cell) {
        SCOPED_TRACE(cell);
        EXPECT_TRUE(is(Ring(hover, cell), cell == cells[0] ? kHoverRing : kGridGround));
        EXPECT_TRUE(is(Ring(done, cell), cell == cells[4] ? kRightRing : kWrongRing));
    }
    const ui::Rect grid{kGridX, kGridY, kGridX + kGridSide, kGridY + kGridSide};
    EXPECT_EQ(testsupport::countColour(hover, kMagenta, grid), 0);
    // The corner of a picture shows the grid's ground.
    EXPECT_TRUE(is(hover.at(Cell(1).left, Cell(1).top), kGridGround));
    for (const char* name : {"lc-done.png", "sns.png", "sns-answer.png", "sns-review.png", "sns-done.png", "hds-said.png",
                             "hds-typing.png", "hds-done.png"}) {
        const ui::Bitmap shot = loadShot(name);
        EXPECT_EQ(testsupport::countColour(shot, kMagenta, {0, 0, shot.width(), shot.height()}), 0) << name;
    }

    // See and say and how do you say lay their controls out on the 1024 activity area: the picture a
    // square half the area high, its lower right corner (white inside its teal frame) far from the
    // top left where a picture of the 640 layout ends.
    for (const char* name : {"sns.png", "hds-said.png", "hds-done.png"}) {
        const ui::Bitmap shot = loadShot(name);
        EXPECT_EQ(testsupport::countColour(shot, kGridGround, kPictureLowerRight), kPictureLowerRight.width() * kPictureLowerRight.height())
            << name;
        EXPECT_TRUE(is(shot.at(kPictureFrameX, kPictureLowerRight.bottom), kPictureFrame)) << name;
    }

    // After a restart: the progress screen with the travel course's chapter chosen ticks the three
    // activities, and the learner's file holds their results.
    ASSERT_EQ(Run("again.txt", signInAgain() + "navigate 161\nwait-screen 161 30\n" + click(kTravelAirportX, kTravelAirportY) +
                                   Shot("progress.png") + "quit\n"),
              0)
        << log();
    const ui::Bitmap progress = loadShot("progress.png");
    for (const int row : {kListenRowY, kSeeSayRowY, kHowSayRowY})
        EXPECT_GT(testsupport::countColour(progress, kTick, {kTickX, row - 8, kTickX + 20, row + 8}), 30) << row;
    EXPECT_EQ(testsupport::countColour(progress, kTick, {kTickX, kChoiceRowY - 8, kTickX + 20, kChoiceRowY + 8}), 0);
    using Result = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::string>; // section, type, item, score, lesson
    std::vector<Result> results;
    forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
        results.emplace_back(r.m_nSection, r.m_nActivity, r.m_nItem, r.m_nScore, r.m_strLesson);
    });
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<Result>{{2, 4, 0, 100, "01"}, {2, 5, 0, 100, "01"}, {8, 12, 0, 100, "01"}}));
}

INSTANTIATE_TEST_SUITE_P(Display, ListenSpeakWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace listen_speak_walk

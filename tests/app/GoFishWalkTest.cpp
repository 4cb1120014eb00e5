// The card game in the program on the sample course, walked through its script hook: a learner opens
// chapter 01, goes back one section of the lesson bar to the games, tries the crossword and comes
// back, and plays the card game with the wall clock standing, so that the deal and Dorvo's picks are
// the same every run. A key skips the opening; the learner asks for a card by typing (a wrong letter
// first, then the hint's letter), switches the sound off, asks for another by speaking it (an
// espeak-ng recording on the real recognizer) and goes fishing, answers Dorvo's asks by the go-fish
// spot and by a card, tries the arrow key with too few cards to page, and leaves by the door. The
// shots are checked by their pixels: the opening's and the skip's stamps in the movie, the
// highlighted card, the counters.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace gofish_walk {

// Chapter 01 of the travel course, as the exercise walk opens it.
constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
constexpr long kClock = 1773483630; // the wall clock of the deal, in seconds

// The game's places on its panel in the 1024 layout: the card slots' middles, the go-fish spot's
// middle, the movie, the learner's and Dorvo's pair counters.
constexpr int kSlotX0 = 193, kSlotStep = 98, kSlotY = 424, kSlotWidth = 84, kSlotTop = 359, kSlotHeight = 130;
constexpr int kFishX = 465, kFishY = 311;
constexpr ui::Rect kMovie{256, 97, 526, 359};
constexpr ui::Rect kPlayerPairs{104, 328, 124, 349};
constexpr ui::Rect kDorvoPairs{545, 292, 559, 307};
constexpr ui::Pixel kGold = 0xFFE6B43C; // a highlighted card's border

class GoFishWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        // The recognizer's library keeps a little of what a recognition allocates.
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    std::string Shot(const char* name) const { return "shot " + (dir_ / name).string() + "\n"; }
    static std::string Move(int n, int seconds = 60) {
        return "wait-log GoFish ==> Learner's move " + std::to_string(n) + ": " + std::to_string(seconds) + "\n";
    }
    // The panel's place in the main window, the last the log tells of.
    ui::Point Panel() const {
        const std::regex at(R"(GoFish ==> Panel at (-?\d+),(-?\d+))");
        ui::Point p{-1, -1};
        const std::string text = log();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), at); it != std::sregex_iterator(); ++it)
            p = {std::stoi((*it)[1]), std::stoi((*it)[2])};
        return p;
    }
    // From the start to the dealt cards of the card game, the wall clock standing at `clock`.
    std::string Reach(long clock) const {
        return reachHome() + "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) +
               click(kContinueX, kContinueY) + "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) +
               "wait-screen 317 30\n" + "clock " + std::to_string(clock) +
               "\n# the lesson bar's left arrow: from the goals back to the games\n" + click(kLeftArrowX, kLessonBarY) +
               "wait-screen 137 30\n" + Shot("137.png") + "click-control 1436\nwait-screen 319 30\n" + clickGlobal(kBack) +
               "wait-screen 137 30\n" + "click-control 1433\nwait-screen 177 30\nwait-log GoFish ==> PlaySegment: 1700 30\n" +
               Shot("opening.png") + "# a key skips the opening\nkey Space\nwait-log GoFish ==> PlaySegment: 1739 30\n" +
               Move(1) + Shot("dealt.png");
    }
    // The panel's place, from a run up to the deal.
    ui::Point FindPanel(const std::string& display, long clock) {
        const fs::path first = dir_ / "panel.txt";
        std::ofstream(first) << Reach(clock) << "quit\n";
        EXPECT_EQ(run("--script " + first.string(), display), 0) << log();
        fs::remove_all(dir_ / "data");
        return Panel();
    }
    static ui::Rect Slot(int slot) {
        const int left = kSlotX0 - kSlotWidth / 2 + kSlotStep * slot;
        return {left, kSlotTop, left + kSlotWidth, kSlotTop + kSlotHeight};
    }
    static ui::Rect On(ui::Point panel, ui::Rect r) {
        return {r.left + panel.x, r.top + panel.y, r.right + panel.x, r.bottom + panel.y};
    }
    static std::string ClickSlot(ui::Point panel, int slot) { return click(panel.x + kSlotX0 + kSlotStep * slot, panel.y + kSlotY); }
    static bool Differ(const ui::Bitmap& a, const ui::Bitmap& b, const ui::Rect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (!testsupport::is(a.at(x, y), b.at(x, y))) return true;
        return false;
    }
};

TEST_P(GoFishWalk, TheLearnerPlaysTheCardGameAgainstDorvo) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    const fs::path umbrella = dir_ / "umbrella.wav";
    ASSERT_TRUE(speakToWave(umbrella, "the umbrella"));

    const std::string reach = Reach(kClock);
    const ui::Point panel = FindPanel(display, kClock);
    ASSERT_GE(panel.x, 0) << log();
    EXPECT_NE(log().find("GoFish ==> Learner's move 1: state 3 [53,35,52,20] [52,31,11,12,20] page 0 asked -1 deck 10 pairs 1-0"),
              std::string::npos)
        << "the deal of the standing clock changed:\n" << log();

    const std::string script =
        reach + "# the sound off: notified sounds end at once, no idle segment comes between the moves\n"
                "click-control 1621\n"
                "# a typed ask for the car, which Dorvo has: a wrong letter first, the hint selects it\n" +
        ClickSlot(panel, 3) + "type the Car\nkey Return\n" + Shot("hint.png") + "key Return\ntype c\nkey Return\n" + Move(2) +
        "# a spoken ask for the umbrella, which Dorvo lacks: go fish\n"
        "speak " + umbrella.string() + "\nclick-control 1622\n" + ClickSlot(panel, 1) + "wait-log Speech Score 20\n" +
        Move(3) + "# Dorvo asks for the airplane the learner drew: the go-fish spot, over the movie\n" +
        click(panel.x + kFishX, panel.y + kFishY) + Move(4) +
        "# Dorvo asks for the credit card: the learner claims the shoe\n" + ClickSlot(panel, 0) + Move(5) +
        Shot("moved.png") + "# three cards: the arrow key pages nothing\nkey Right\n" +
        "click-control 1614\nclick-control 6\nwait-screen 137 30\nquit\n";
    const fs::path walk = dir_ / "walk.txt";
    std::ofstream(walk) << script;
    ASSERT_EQ(run("--script " + walk.string(), display), 0) << log();
    const std::string text = log();
    for (const char* line : {"GoFish ==> ProcessAnswer: the Car", "GoFish ==> ProcessAnswer: the car",
                             "GoFish ==> CheckForMatch -- Match", "GoFish ==> Looing For : the umbrella -- Got the umbrella",
                             "GoFish ==> CheckForMatch -- No Match", "GoFish ==> Learner's move 3: state 7 [53,35,52,11]",
                             "GoFish ==> VerifyCorrectCard  Selected: 0", "GoFish ==> RemoveFromDorvo",
                             "GoFish ==> VerifyCorrectCard  Selected: 1  SelCard: 53", "GoFish ==> ViewKillActive"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("GoFish ==> Position Set to"), std::string::npos);
    const std::regex score(R"(Gofish ==> Speech Score: (\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, score));
    EXPECT_GE(std::stoi(m[1]), 26);

    // The opening's stamp (a top hat: dark greys) and the skip's (an orange arrow) in the movie.
    const ui::Bitmap opening = loadShot("opening.png"), dealt = loadShot("dealt.png");
    const ui::Rect movie = On(panel, kMovie);
    auto dark = [](ui::Pixel p) {
        using namespace testsupport;
        return red(p) < 80 && green(p) < 80 && blue(p) < 80 && std::abs(red(p) - blue(p)) < 12;
    };
    auto orange = [](ui::Pixel p) {
        using namespace testsupport;
        return red(p) > 240 && green(p) > 130 && green(p) < 170 && blue(p) < 20;
    };
    EXPECT_GT(testsupport::countWhere(opening, movie, dark), 500);
    EXPECT_EQ(testsupport::countWhere(opening, movie, orange), 0);
    EXPECT_GT(testsupport::countWhere(dealt, movie, orange), 1000);
    // The deal shows four cards; the fifth slot is empty.
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(testsupport::countColour(dealt, 0xFFFFFFFF, On(panel, Slot(slot))) > 1000, slot < 4) << slot;
    // The asked card is highlighted, the others are not.
    const ui::Bitmap hint = loadShot("hint.png");
    EXPECT_GT(testsupport::countColour(hint, kGold, On(panel, Slot(3))), 500);
    EXPECT_EQ(testsupport::countColour(hint, kGold, On(panel, Slot(0))), 0);
    // The counters moved: the learner's from 1 to 2, Dorvo's from 0 to 1.
    const ui::Bitmap moved = loadShot("moved.png");
    EXPECT_TRUE(Differ(dealt, moved, On(panel, kPlayerPairs)));
    EXPECT_TRUE(Differ(dealt, moved, On(panel, kDorvoPairs)));
}

// Another deal: the learner holds five cards, asks for the credit card, which Dorvo lacks, and draws
// a sixth; while Dorvo asks, he pages by the arrow key and by the left arrow, and back.
TEST_P(GoFishWalk, SixCardsArePagedByArrowKeyAndButton) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    constexpr long kSixCards = 1773483641;
    const ui::Point panel = FindPanel(display, kSixCards);
    ASSERT_GE(panel.x, 0) << log();
    ASSERT_NE(log().find("GoFish ==> Learner's move 1: state 3 [31,12,53,20,35] [52,35,20,13,53]"), std::string::npos)
        << "the deal of the standing clock changed:\n" << log();
    const std::string script = Reach(kSixCards) + "click-control 1621\n" + ClickSlot(panel, 0) +
                               "type the credit card\nkey Return\n" + Move(2) + Shot("page5.png") + "key Right\n" +
                               Shot("page0.png") + "click-control 1608\nkey Left\n" +
                               "click-control 1614\nclick-control 6\nwait-screen 137 30\nquit\n";
    const fs::path walk = dir_ / "walk.txt";
    std::ofstream(walk) << script;
    ASSERT_EQ(run("--script " + walk.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("GoFish ==> Learner's move 2: state 7 [31,12,53,20,35,13]"), std::string::npos) << text;
    const std::regex set(R"(GoFish ==> Position Set to: (\d+))");
    std::string pages;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), set); it != std::sregex_iterator(); ++it)
        pages += (*it)[1].str() + " ";
    EXPECT_EQ(pages, "0 5 0 ");
    // The second page shows the sixth card alone, the first five.
    const ui::Bitmap second = loadShot("page5.png"), first = loadShot("page0.png");
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(testsupport::countColour(second, 0xFFFFFFFF, On(panel, Slot(slot))) > 1000, slot == 0) << slot;
        EXPECT_GT(testsupport::countColour(first, 0xFFFFFFFF, On(panel, Slot(slot))), 1000) << slot;
    }
}

// A whole game on the standing clock's deal: the learner asks for the cards Dorvo holds, fishes when
// he holds none of them, gives Dorvo what he asks for when he has it and sends him fishing when not.
// He wins by more pairs, and the game ends with the learner's win and one of its own endings.
TEST_P(GoFishWalk, AWholeGameEndsWithTheWinnersEnding) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    // The panel's place on the 1024 x 768 screen (checked against the log after the run).
    const ui::Point panel{115, 130};
    const auto ask = [&](int slot, const std::string& answer) { return ClickSlot(panel, slot) + "type " + answer + "\nkey Return\n"; };
    const std::string fish = click(panel.x + kFishX, panel.y + kFishY);
    // Each move as the learner sees the game before it (his hand, Dorvo's, what Dorvo asks for).
    const std::string moves[] = {
        ask(2, "o'clock"),       // [shoe umbrella o'clock car], Dorvo holds o'clock: a pair
        ask(2, "the car"),       // Dorvo holds the car: a pair
        ask(0, "the shoe"),      // Dorvo holds no shoe: the learner fishes (the airplane)
        fish,                    // Dorvo asks for the credit card: not held
        ask(2, "the airplane"),  // Dorvo drew the ticket and holds the airplane: a pair
        ask(0, "the shoe"),      // no shoe: the learner fishes (the ticket)
        ClickSlot(panel, 2),     // Dorvo asks for the ticket: given
        fish,                    // the airport: not held
        fish,                    // the credit card: not held; the game ends
    };
    std::string script = Reach(kClock) + "click-control 1621\n";
    for (std::size_t i = 0; i < std::size(moves); ++i)
        script += moves[i] + (i + 1 < std::size(moves) ? Move(static_cast<int>(i) + 2) : "wait-log GoFish ==> EndGame 60\n");
    script += Shot("end.png") + "quit\n";
    const fs::path walk = dir_ / "game.txt";
    std::ofstream(walk) << script;
    ASSERT_EQ(run("--script " + walk.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_EQ(Panel().x, panel.x);
    EXPECT_EQ(Panel().y, panel.y);
    EXPECT_NE(text.find("GoFish ==> Learner's move 9: state 7 [53,35] [31] page 0 asked 31"), std::string::npos)
        << "the game of the standing clock changed:\n" << text;
    // The learner's win (1757), then, by more pairs, one of the win's endings (1705 to 1709).
    const auto end = text.find("GoFish ==> EndGame");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(text.rfind("GoFish ==> PlaySegment: 1757", end), std::string::npos);
    const std::regex ending(R"(GoFish ==> PlaySegment: 170([5-9]))");
    const std::string after = text.substr(end);
    EXPECT_TRUE(std::regex_search(after, ending)) << after;
    EXPECT_EQ(text.find("GoFish ==> PlaySegment: 1762"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Displays, GoFishWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? std::string("Xvfb") : std::string("Headless"); });

} // namespace gofish_walk

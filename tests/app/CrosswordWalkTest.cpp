// The crossword in the program on the sample course, walked through its script hook: a learner signs
// in, opens chapter 01 and goes to the crossword with the wall clock standing, so that make lays the
// same puzzle out every time. A first run makes the puzzle and reads its entries and place from the
// log; the second selects by clue and by cell, types with a wrong letter, checks, backspaces, takes
// hints, shows and hides the solution, switches the size and the language there and back, types every
// entry to the solved state, and leaves and comes back to an empty grid. The shots are checked by
// their pixels: blocks black, letters in the letter colour, a wrong letter red, the caret's frame.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace crossword_walk {

// Chapter 01 of the travel course, as the exercise walk opens it.
constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
constexpr long kClock = 1773483630; // the wall clock of both runs, in seconds

constexpr ui::Pixel kBlack = 0xFF000000;
constexpr ui::Pixel kWhite = 0xFFFFFFFF;
constexpr ui::Pixel kLetter = 0xFF4A08CE;
constexpr ui::Pixel kWrong = 0xFFCC0000;
constexpr ui::Pixel kCaretFrame = 0xFFFF4000;

struct Entry {
    int number = 0;
    bool across = false;
    int x = 0, y = 0;
    std::string word;
    bool Covers(int cx, int cy) const {
        const int n = static_cast<int>(word.size());
        return across ? cy == y && cx >= x && cx < x + n : cx == x && cy >= y && cy < y + n;
    }
};

struct Layout {
    int left = 0, top = 0, size = 0;
    std::vector<Entry> entries;
    bool Letter(int x, int y) const {
        for (const Entry& e : entries)
            if (e.Covers(x, y)) return true;
        return false;
    }
};

// The last puzzle the log tells of.
Layout ReadLayout(const std::string& log) {
    Layout out;
    std::istringstream in(log);
    std::string line;
    const std::regex made(R"(Crossword: made .* grid of (\d+) at (-?\d+),(-?\d+))");
    const std::regex entry(R"(Crossword: entry (\d+) (across|down) (\d+),(\d+) (\S+))");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, made)) {
            out = Layout{std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[1]), {}};
        } else if (std::regex_search(line, m, entry)) {
            out.entries.push_back({std::stoi(m[1]), m[2] == "across", std::stoi(m[3]),
                                   std::stoi(m[4]), m[5]});
        }
    }
    return out;
}

class CrosswordWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    // Each run starts on fresh data with a new learner.
    static std::string ReachCrossword() {
        return reachHome() + "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) +
               click(kContinueX, kContinueY) + "wait-log ILB: adding a list item\n" +
               click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n" + "clock " + std::to_string(kClock) +
               "\nnavigate 319\nwait-screen 319 30\n";
    }
    std::string Shot(const char* name) const { return "shot " + (dir_ / name).string() + "\n"; }
    static std::string Make(const char* id) {
        return std::string("click-control ") + id + "\nwait-log Crossword: made\n";
    }
    static std::string ClickCell(const Layout& l, int x, int y) { return click(l.left + x * 20 + 10, l.top + y * 20 + 10); }
    // Pixels of a colour in a cell's inside.
    static int InCell(const ui::Bitmap& b, const Layout& l, int x, int y, ui::Pixel colour) {
        return testsupport::countColour(b, colour, ui::Rect{l.left + x * 20 + 1, l.top + y * 20 + 1, l.left + x * 20 + 20, l.top + y * 20 + 20});
    }
};

TEST_P(CrosswordWalk, TheLearnerMakesChecksAndSolvesACrossword) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());

    // The puzzle the standing clock gives.
    const fs::path first = dir_ / "layout.txt";
    std::ofstream(first) << ReachCrossword() + Make("1089") + "log walked\nquit\n";
    ASSERT_EQ(run("--script " + first.string(), display), 0) << log();
    const Layout l = ReadLayout(log());
    ASSERT_EQ(l.size, 15) << log();
    ASSERT_GE(l.entries.size(), 8u) << log();
    const Entry* firstAcross = nullptr;
    for (const Entry& e : l.entries)
        if (e.across && (!firstAcross || e.number < firstAcross->number)) firstAcross = &e;
    ASSERT_NE(firstAcross, nullptr);
    const Entry e = *firstAcross;
    const std::size_t n = e.word.size();
    const char wrong = e.word.back() == 'z' ? 'y' : 'z';

    std::string script = ReachCrossword() + Shot("empty.png") + Make("1089") + Shot("made.png") +
                         "# a clue of the down list, then the first across entry's start cell\n"
                         "click-control 1077\n" + Shot("clue.png") + ClickCell(l, e.x, e.y) +
                         "type " + e.word.substr(0, n - 1) + wrong + "\nclick-control 1092\n" + Shot("check.png") +
                         "key Backspace\nclick-control 1097\nclick-control 1097\n" + Shot("hint.png") +
                         "# the solution shown and hidden\nclick-control 1094\n" + Shot("solution.png") +
                         "click-control 1094\n" +
                         "# size 10 and back to 15, the language swapped and back: a new puzzle each time\n" +
                         Make("1096") + Shot("size10.png") + Make("1096") + Shot("size15.png") + Make("1090") +
                         Shot("language.png") + Make("1090") + "# every entry typed\n";
    // The grid's rules for a click: an across entry starting at the cell comes first unless current.
    // A new puzzle's first paint makes the entry through the top-left cell current, across first.
    const Entry* current = nullptr;
    for (const Entry& x : l.entries)
        if (x.Covers(0, 0) && (!current || x.across)) current = &x;
    std::set<std::pair<int, int>> filled;
    std::set<std::pair<int, int>> letters;
    for (int x = 0; x < l.size; ++x)
        for (int y = 0; y < l.size; ++y)
            if (l.Letter(x, y)) letters.insert({x, y});
    std::vector<const Entry*> order;
    for (const Entry& a : l.entries)
        if (a.across) order.push_back(&a);
    for (const Entry& d : l.entries)
        if (!d.across) order.push_back(&d);
    // What a click on a cell selects, by the grid's rules.
    auto clicked = [&](int x, int y) -> const Entry* {
        const Entry* a = nullptr;
        const Entry* d = nullptr;
        for (const Entry& c : l.entries) {
            if (c.across && c.Covers(x, y) && !a) a = &c;
            if (!c.across && c.Covers(x, y) && !d) d = &c;
        }
        if (!a || !d) return a ? a : d;
        if (a->x == x && a->y == y) return current == a ? d : a;
        if (d->x == x && d->y == y) return current == d ? a : d;
        return current == a ? d : a;
    };
    for (const Entry* t : order) {
        if (filled == letters) break;
        for (int tries = 0; current != t && tries < 2; ++tries) {
            script += ClickCell(l, t->x, t->y);
            current = clicked(t->x, t->y);
        }
        ASSERT_EQ(current, t) << t->word;
        current = t;
        script += "type " + t->word + "\n";
        for (int i = 0; i < static_cast<int>(t->word.size()); ++i)
            filled.insert(t->across ? std::make_pair(t->x + i, t->y) : std::make_pair(t->x, t->y + i));
    }
    ASSERT_EQ(filled, letters);
    script += Shot("typed.png") + "wait-log Crossword: solved\n" + Shot("solved.png") + "# away and back: an empty grid\n" +
              clickGlobal(kBack) + "wait-screen 317 30\nnavigate 319\nwait-screen 319 30\n" + Shot("again.png") +
              "log walked\nquit\n";
    fs::remove_all(dir_ / "data");
    const fs::path walk = dir_ / "walk.txt";
    std::ofstream(walk) << script;
    ASSERT_EQ(run("--script " + walk.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    EXPECT_NE(log().find("Crossword: solved, praise SND_EX_PRAISE"), std::string::npos);
    EXPECT_NE(log().find("grid of 10 at " + std::to_string(l.left + 40) + "," + std::to_string(l.top + 40)), std::string::npos);

    auto shot = [&](const char* name) {
        auto picture = ui::loadPng(dir_ / name);
        EXPECT_TRUE(picture) << name;
        return picture ? *picture : ui::Bitmap(1, 1);
    };
    // A block cell and a letter cell of the layout.
    int bx = -1, by = -1;
    for (int x = 0; x < l.size && bx < 0; ++x)
        for (int y = 0; y < l.size && bx < 0; ++y)
            if (!l.Letter(x, y)) bx = x, by = y;
    ASSERT_GE(bx, 0);

    const ui::Bitmap empty = shot("empty.png");
    EXPECT_EQ(InCell(empty, l, bx, by, kWhite), 19 * 19) << "no blocks before make";
    const ui::Bitmap made = shot("made.png");
    EXPECT_EQ(InCell(made, l, bx, by, kBlack), 19 * 19);
    EXPECT_EQ(InCell(made, l, e.x, e.y, kLetter), 0);
    // The caret's frame over the grid once an entry is selected.
    const ui::Bitmap clue = shot("clue.png");
    EXPECT_GT(testsupport::countColour(clue, kCaretFrame, ui::Rect{l.left, l.top, l.left + 301, l.top + 301}), 40);
    // The wrong last letter red, the others in the letter colour.
    const ui::Bitmap check = shot("check.png");
    const int lastX = e.x + static_cast<int>(n) - 1;
    EXPECT_GT(InCell(check, l, lastX, e.y, kWrong), 1);
    EXPECT_GT(InCell(check, l, e.x, e.y, kLetter), 1);
    EXPECT_EQ(InCell(check, l, e.x, e.y, kWrong), 0);
    const ui::Bitmap hint = shot("hint.png");
    EXPECT_EQ(InCell(hint, l, lastX, e.y, kWrong), 0);
    EXPECT_GT(InCell(hint, l, lastX, e.y, kLetter), 1);
    // The solution fills every letter cell.
    const ui::Bitmap solution = shot("solution.png");
    for (const Entry& x : l.entries) EXPECT_GT(InCell(solution, l, x.x, x.y, kLetter), 1) << x.word;
    // Ten cells: the grid 40 pixels in, its last line at 200.
    const ui::Bitmap size10 = shot("size10.png");
    EXPECT_TRUE(is(size10.at(l.left + 40, l.top + 140), kBlack));
    EXPECT_TRUE(is(size10.at(l.left + 40 + 200, l.top + 140), kBlack));
    EXPECT_FALSE(is(size10.at(l.left + 40 + 220, l.top + 140), kBlack)) << "no eleventh column";
    const ui::Bitmap solved = shot("solved.png");
    for (const Entry& x : l.entries) EXPECT_GT(InCell(solved, l, x.x, x.y, kLetter), 1) << x.word;
    EXPECT_EQ(InCell(solved, l, bx, by, kBlack), 19 * 19);
    const ui::Bitmap again = shot("again.png");
    EXPECT_EQ(InCell(again, l, bx, by, kWhite), 19 * 19) << "the grid is empty on return";
    EXPECT_EQ(InCell(again, l, e.x, e.y, kLetter), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, CrosswordWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace crossword_walk

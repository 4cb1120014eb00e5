// The crossword grid window on a bare desktop: numbering, selection by mouse, typing through the
// caret, checks, hints, the solution, the solved sequence and repainting, on layouts fixed by keeping
// the words in the order they are added.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exercises/games/CrosswordGrid.h"
#include "framework/ScreenCheck.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace {

namespace ui = platform::ui;

// Each draw gives the largest value the generator can return, so whatever the grid draws at random
// comes out the same in each run, and the tests can name cells and numbers as constants.
struct InOrderRand final : platform::RandSource {
    int next() override { return platform::CRT_RAND_MAX; }
};

// Cells are searched for exact matches with these colours. An anti-aliased edge pixel is a blend
// and does not count, so a glyph must have at least one pixel of full colour to be found.
constexpr ui::Pixel kGridLetter = ui::pixelFromRgb(74, 8, 206);
constexpr ui::Pixel kGridWrong = ui::pixelFromRgb(204, 0, 0);
constexpr ui::Pixel kGridBlack = ui::pixelFromRgb(0, 0, 0);
constexpr ui::Pixel kGridWhite = ui::pixelFromRgb(255, 255, 255);
// The owner window sits at (0, 0) of the desktop, so this position in the owner is also the
// position on the screen, and pixel reads and clicks can add it directly.
constexpr ui::Point kGridAt{40, 30};

// Fixture for a 3 x 3 grid of 20-pixel cells whose owner window keeps the grid's notifications in
// `messages`. A test lays out a puzzle, injects input through the desktop, and then compares the
// grid's state, the notifications and the drawn pixels.
class CrosswordGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both fakes go in before the grid window exists, so nothing the grid does can reach the
        // real ones. The sources they replace are kept because TearDown has to put them back for
        // the tests that follow.
        previousRand = platform::setRandSource(&topRand);
        previousClock = platform::setClock(&clock);
        ui::WindowClass cls;
        cls.name = "CrosswordOwner";
        cls.background = ui::RGB(0, 128, 0);
        cls.proc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
            // Messages below 0x8000, such as painting and focus, are left out. An empty list
            // therefore means that the grid has notified its owner of nothing.
            if (m >= 0x8000) messages.push_back({m, w});
            return ui::defWindowProc(h, m, w, l);
        };
        ui::registerClass(cls);
        owner = ui::createWindowEx(0, "CrosswordOwner", "", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 300, 300}, {}, 0, nullptr);
        // A fatal failure here keeps the test body from running, but TearDown still runs and
        // restores the clock and the random source.
        ASSERT_TRUE(grid.CreateCrosswordWindow(owner, kGridAt, 1072, 3));
        desk.pumpPending();
    }
    void TearDown() override {
        // The grid window goes before its owner, and the fakes are taken out last, so that closing
        // the windows still runs on them.
        grid.DestroyWindow();
        ui::destroyWindow(owner);
        platform::setClock(previousClock);
        platform::setRandSource(previousRand);
    }
    // "AB*|CD*|***": AB across and AC down from (0, 0), BD down from (1, 0), CD across from (0, 1).
    void MakeSmallPuzzle() {
        // The owner's list is emptied at the end, so a test counts the notifications of its own
        // input and none from laying out the puzzle.
        for (const char* w : {"AB", "AC", "BD", "CD"}) grid.AddWord(w, std::string("clue ") + w);
        grid.NewPuzzle();
        desk.pumpPending();
        messages.clear();
    }
    void Click(int x, int y) {
        // The click lands in the middle of the cell: for (2, 1) that is 40 + 40 + 10 = 90 across
        // and 30 + 20 + 10 = 60 down. The injected input takes effect when the queue is pumped.
        desk.injectClick({kGridAt.x + x * 20 + 10, kGridAt.y + y * 20 + 10});
        desk.pumpPending();
    }
    void Type(const std::string& text) {
        desk.injectText(text);
        desk.pumpPending();
    }
    void Key(int vk) {
        desk.injectKey(vk);
        desk.pumpPending();
    }
    // Letters are stored column by column: in a grid of 3, cell (1, 0) has index 3 and cell (0, 1)
    // has index 1. The coordinates are not checked here, so they must lie inside the grid.
    char Entered(int x, int y) const { return grid.GetEntered()[static_cast<std::size_t>(x * grid.GetSize() + y)]; }
    // Whether any pixel of the cell's interior shows `colour` (letters are drawn anti-aliased).
    bool CellShows(int x, int y, ui::Pixel colour) {
        const ui::Bitmap frame = desk.composedFrame();
        // The grid lines are at offsets 0 and 20, so scanning 2 to 19 keeps both out, and a black
        // line cannot be taken for part of the cell.
        for (int py = 2; py < 20; ++py)
            for (int px = 2; px < 20; ++px)
                if (frame.at(kGridAt.x + x * 20 + px, kGridAt.y + y * 20 + py) == colour) return true;
        return false;
    }
    // How far the cell's glyph stands out from its white ground: the contrast of its darkest pixel.
    double InkContrast(int x, int y) {
        const ui::Bitmap frame = desk.composedFrame();
        // White against white has a ratio of 1, so a blank cell returns 1 and darker ink can only
        // raise it.
        double most = 1;
        for (int py = 2; py < 20; ++py)
            for (int px = 2; px < 20; ++px)
                most = std::max(most, framework::ContrastRatio(frame.at(kGridAt.x + x * 20 + px, kGridAt.y + y * 20 + py),
                                                               kGridWhite));
        return most;
    }
    std::vector<unsigned> Sent(unsigned message) const {
        std::vector<unsigned> out;
        for (const auto& [m, w] : messages)
            if (m == message) out.push_back(m);
        return out;
    }
    // Searches from the newest message back, so after several clicks it gives the last selection,
    // or null if none came since the list was last cleared. The message carries a pointer to an
    // entry that the grid owns, so it must not be used once the grid has dropped its words.
    const CrosswordEntry* Selected() const {
        for (auto it = messages.rbegin(); it != messages.rend(); ++it)
            if (it->first == MSG_CROSSWORD_SELECT) return reinterpret_cast<const CrosswordEntry*>(it->second);
        return nullptr;
    }
    // Returns the first entry with this word, so of a word added twice the second cannot be
    // reached this way. An unknown word gives null.
    const CrosswordEntry* Entry(const std::string& word) const {
        for (const auto& e : grid.GetAllWords())
            if (e->word == word) return e.get();
        return nullptr;
    }

    // Declared before the grid so that it is built first and destroyed last; the grid needs a
    // desktop for its window.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {400, 400}}};
    InOrderRand topRand;
    platform::RandSource* previousRand = nullptr;
    platform::FakeClock clock{0, 1773483630450};
    platform::Clock* previousClock = nullptr;
    ui::HWND owner;
    CCrosswordGrid grid;
    std::vector<std::pair<unsigned, ui::WPARAM>> messages;
};

TEST_F(CrosswordGridTest, NumbersEntriesRowByRowWithTheLaterOfTwoOnOneCellFirst) {
    MakeSmallPuzzle();
    // Three cells of 20 pixels plus the closing line make 61.
    EXPECT_EQ(ui::getWindowRect(grid.GetSafeHwnd()), (ui::Rect{40, 30, 40 + 61, 30 + 61}));
    EXPECT_EQ(ui::getWindowText(grid.GetSafeHwnd()), "PLVCrossWord");
    auto numbers = [](const std::vector<CrosswordEntry*>& list) {
        std::vector<std::pair<int, std::string>> out;
        for (const CrosswordEntry* e : list) out.emplace_back(e->number, e->word);
        return out;
    };
    using List = std::vector<std::pair<int, std::string>>;
    // Numbers run along a row before going down: (0, 0) gets 1, shared by AB and AC, (1, 0) gets 2
    // where BD starts, and (0, 1) gets 3 where CD starts.
    EXPECT_EQ(numbers(grid.GetAcrossList()), (List{{1, "AB"}, {3, "CD"}}));
    EXPECT_EQ(numbers(grid.GetDownList()), (List{{1, "AC"}, {2, "BD"}}));
    // The end is the last letter's own cell: BD starts at (1, 0) and its second letter is at (1,
    // 1).
    EXPECT_EQ(Entry("BD")->endY, 1);
    // Blocks black, letter cells empty and white.
    EXPECT_EQ(desk.frame().at(kGridAt.x + 50, kGridAt.y + 10), kGridBlack);
    EXPECT_EQ(desk.frame().at(kGridAt.x + 15, kGridAt.y + 35), kGridWhite);
}

TEST_F(CrosswordGridTest, ClicksSelectAndToggleWhereEntriesCross) {
    Click(0, 0);
    EXPECT_TRUE(messages.empty()) << "no puzzle yet";
    MakeSmallPuzzle();
    Click(2, 2); // a block
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(grid.GetCurrentEntry(), nullptr);
    // The rows depend on their order, because a click's result depends on the entry and the cell
    // selected before it. Swapping two rows changes which entry the later one should give.
    const struct {
        int x, y;
        const char* selected;
    } clicks[] = {
        {0, 0, "AB"}, // both start here: across first
        {0, 0, "AC"}, // again: the other
        {0, 0, "AB"},
        {1, 1, "CD"}, // neither starts here: across
        {1, 1, "BD"},
        {0, 1, "CD"}, // the across one starts here
        {1, 0, "BD"}, // the down one starts here
        {1, 0, "AB"},
    };
    for (const auto& c : clicks) {
        Click(c.x, c.y);
        ASSERT_NE(Selected(), nullptr);
        EXPECT_EQ(Selected()->word, c.selected) << c.x << "," << c.y;
        // The notification must carry the very entry that the grid holds as current, not an equal
        // copy.
        EXPECT_EQ(grid.GetCurrentEntry(), Selected());
        EXPECT_EQ(grid.GetCaretCell(), (ui::Point{c.x, c.y}));
    }
    EXPECT_EQ(ui::getFocus(), grid.GetSafeHwnd());
    // The caret: its frame over the clicked cell's lines, its black inside leaving the cell as it is.
    EXPECT_EQ(desk.composedFrame().at(kGridAt.x + 20, kGridAt.y), ui::pixelFromRgb(255, 64, 0));
    EXPECT_EQ(desk.composedFrame().at(kGridAt.x + 30, kGridAt.y + 10), kGridWhite);
    // The plain frame still shows the black line where the composed frame shows the caret. Checks
    // of the grid's own drawing can thus read the plain frame without the caret getting in the
    // way.
    EXPECT_EQ(desk.frame().at(kGridAt.x + 20, kGridAt.y), kGridBlack);
}

TEST_F(CrosswordGridTest, TypingMovesAlongTheEntryAndBackspaceBack) {
    MakeSmallPuzzle();
    Click(0, 0); // AB across
    Type("a");
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{1, 0}));
    // This letter is wrong for the cell, and it is still accepted: typing does not judge.
    Type("x");
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{1, 0})) << "the last cell keeps the caret";
    EXPECT_EQ(Entered(0, 0), 'a');
    EXPECT_EQ(Entered(1, 0), 'x');
    EXPECT_TRUE(CellShows(0, 0, kGridLetter));
    // Backspace clears the cell under the caret before stepping back, so the x goes and the a
    // stays until the next one.
    Key(ui::VK_BACK);
    EXPECT_EQ(Entered(1, 0), '\0');
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{0, 0}));
    Key(ui::VK_BACK);
    EXPECT_EQ(Entered(0, 0), '\0');
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{0, 0})) << "the first cell keeps the caret";
    EXPECT_FALSE(CellShows(0, 0, kGridLetter));
    // A space is typed like a letter, '*', Enter and Tab are not; Enter and Tab tell the owner.
    Type(" ");
    EXPECT_EQ(Entered(0, 0), ' ');
    // The space moved the caret on to (1, 0), so the first Backspace steps back from that empty
    // cell and the second clears the space.
    Key(ui::VK_BACK);
    Key(ui::VK_BACK);
    Type("*\r\t");
    // Enter and Tab have now arrived both as characters and as keys, yet the owner must hear of
    // each one once.
    Key(ui::VK_RETURN);
    Key(ui::VK_TAB);
    EXPECT_EQ(Entered(0, 0), '\0');
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{0, 0}));
    EXPECT_EQ(Sent(MSG_CROSSWORD_ENTER).size(), 1u);
    EXPECT_EQ(Sent(MSG_CROSSWORD_TAB).size(), 1u);
}

TEST_F(CrosswordGridTest, CheckHintAndSolution) {
    MakeSmallPuzzle();
    grid.CheckEntries(); // nothing entered: nothing marked
    Click(0, 0);
    Type("aX");
    grid.CheckEntries();
    EXPECT_FALSE(CellShows(0, 0, kGridWrong)) << "a lower-case letter matching the solution is right";
    EXPECT_TRUE(CellShows(1, 0, kGridWrong));
    EXPECT_GE(InkContrast(1, 0), framework::kLeastContrast) << "the wrong letter reads on its white cell";
    Key(ui::VK_BACK); // clears the X and steps back
    // The Backspace left the caret on (0, 0), which holds a lower-case a. The first hint replaces
    // it with the solution's A and moves on, and the second fills in the B.
    grid.GiveHint();
    grid.GiveHint();
    desk.pumpPending();
    EXPECT_EQ(Entered(0, 0), 'A');
    EXPECT_EQ(Entered(1, 0), 'B');

    grid.ShowSolution();
    desk.pumpPending();
    EXPECT_TRUE(grid.IsSolutionShown());
    EXPECT_TRUE(CellShows(1, 1, kGridLetter));
    messages.clear();
    Click(0, 1);
    EXPECT_TRUE(messages.empty()) << "clicks are ignored while the solution shows";
    grid.GiveHint();
    grid.CheckEntries();
    // The solution is drawn without being entered: (0, 1) shows its letter while the stored one
    // stays empty.
    EXPECT_EQ(Entered(0, 1), '\0');
    // Typing still reaches the cell under the caret.
    Type("z");
    // The z lands on (1, 0), where the hints left the caret, so the ignored click on (0, 1) did
    // not move it either.
    EXPECT_EQ(Entered(1, 0), 'z');

    grid.RedrawEntries();
    desk.pumpPending();
    EXPECT_FALSE(grid.IsSolutionShown());
    EXPECT_FALSE(CellShows(1, 1, kGridLetter));
    // The list was emptied before the ignored click, so a selection found here was sent after that
    // point.
    ASSERT_NE(Selected(), nullptr);
    EXPECT_EQ(Selected()->word, "AB");
}

TEST_F(CrosswordGridTest, TheLastRightLetterSolvesOnceAndLocksTheGrid) {
    MakeSmallPuzzle();
    // On the fake clock the waits add up exactly, 8 x 100 = 800, which a test on real time could
    // not rely on.
    const std::uint64_t before = clock.monotonicMs();
    Click(0, 0);
    // The two across entries cover all four letter cells, so the down entries are complete without
    // being typed, and the d is the letter that solves the puzzle.
    Type("ab");
    Click(0, 1);
    Type("cd");
    EXPECT_EQ(Sent(MSG_CROSSWORD_SOLVED).size(), 1u);
    EXPECT_EQ(clock.monotonicMs() - before, 800u) << "eight inversions 100 ms apart";
    EXPECT_TRUE(grid.IsSolutionShown());
    messages.clear();
    Click(1, 1);
    EXPECT_TRUE(messages.empty());
    // The caret is still on (1, 1), so this repeats the right letter on a full grid, and the owner
    // must not be told again.
    Type("d");
    EXPECT_TRUE(Sent(MSG_CROSSWORD_SOLVED).empty());
    // The eight inversions leave the grid as it was.
    EXPECT_TRUE(CellShows(1, 1, kGridLetter));
    EXPECT_EQ(desk.frame().at(kGridAt.x + 50, kGridAt.y + 10), kGridBlack);
}

TEST_F(CrosswordGridTest, AWordListedTwiceFillsBothOfItsEntries) {
    // The two placements of "AB" (across at the top and down the left) go to one entry each.
    for (const char* w : {"AB", "AB"}) grid.AddWord(w, "twice");
    grid.NewPuzzle();
    desk.pumpPending();
    ASSERT_EQ(grid.GetAllWords().size(), 2u);
    for (const auto& e : grid.GetAllWords()) {
        EXPECT_EQ(e->placed, 1);
        EXPECT_EQ(e->number, 1);
    }
    EXPECT_EQ(grid.GetAcrossList().size(), 1u);
    EXPECT_EQ(grid.GetDownList().size(), 1u);
    // Every letter cell can be selected and typed, so the puzzle can be finished.
    Click(0, 0);
    Type("AB");
    // Of the two entries just the down one passes through (0, 1). Its A is the shared corner,
    // already typed, so one B completes the puzzle.
    Click(0, 1);
    EXPECT_EQ(grid.GetCurrentEntry(), grid.GetDownList().front());
    Type("B");
    EXPECT_EQ(Sent(MSG_CROSSWORD_SOLVED).size(), 1u);
}

TEST_F(CrosswordGridTest, APaintAfterBeingCoveredRedrawsLinesBlocksAndLetters) {
    MakeSmallPuzzle();
    Click(0, 0);
    Type("A");
    const ui::HWND cover =
        ui::createWindowEx(0, "CrosswordOwner", "", ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 200, 200}, {}, 0, nullptr);
    desk.pumpPending();
    // Shows that the cover really hides the grid; otherwise the checks below could pass on pixels
    // that were never repainted.
    EXPECT_NE(desk.frame().at(kGridAt.x + 50, kGridAt.y + 10), kGridBlack);
    ui::destroyWindow(cover);
    desk.pumpPending();
    EXPECT_EQ(desk.frame().at(kGridAt.x + 50, kGridAt.y + 10), kGridBlack);
    EXPECT_EQ(desk.frame().at(kGridAt.x + 20, kGridAt.y + 5), kGridBlack) << "a grid line";
    EXPECT_TRUE(CellShows(0, 0, kGridLetter));
}

// What a screen check reads of the grid: each entry's number and each letter shown, in its cell,
// as drawn (the typed letters, then the solution once shown).
TEST_F(CrosswordGridTest, SaysWhichNumbersAndLettersItShowsInWhichCells) {
    EXPECT_TRUE(ui::shownTexts(grid.GetSafeHwnd()).empty()) << "no puzzle yet";
    MakeSmallPuzzle();
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const ui::ShownText& t : ui::shownTexts(grid.GetSafeHwnd())) {
            // Whole division turns a position in the window into a cell: a left edge of 23 gives
            // column 1.
            const ui::Point cell{t.needed.left / 20, t.needed.top / 20};
            EXPECT_EQ((ui::Point{t.room.left / 20, t.room.top / 20}), cell) << t.text;
            EXPECT_TRUE(t.room.contains(t.needed.topLeft()) && t.needed.right <= t.room.right &&
                        t.needed.bottom <= t.room.bottom)
                << t.text << " fits its cell";
            out.push_back(t.text + "@" + std::to_string(cell.x) + "," + std::to_string(cell.y));
        }
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"1@0,0", "2@1,0", "3@0,1"}));
    Click(0, 0);
    Type("ax");
    EXPECT_EQ(texts(), (std::vector<std::string>{"a@0,0", "x@1,0", "1@0,0", "2@1,0", "3@0,1"}));
    // Letters are listed before numbers, so the front one is the typed a.
    EXPECT_EQ(ui::shownTexts(grid.GetSafeHwnd()).front().ink, kGridLetter);
    grid.ShowSolution();
    // Letters come column by column, in the order the grid stores them, so C at (0, 1) precedes B
    // at (1, 0). The solution's capitals have taken the place of the typed letters.
    EXPECT_EQ(texts(), (std::vector<std::string>{"A@0,0", "C@0,1", "B@1,0", "D@1,1", "1@0,0", "2@1,0", "3@0,1"}));
}

TEST_F(CrosswordGridTest, ResizeEmptiesTheGrid) {
    MakeSmallPuzzle();
    grid.ResizeGrid(10, 10, 10);
    desk.pumpPending();
    EXPECT_FALSE(grid.HasPuzzle());
    EXPECT_TRUE(grid.GetAcrossList().empty());
    // Ten cells take 10 x 20 + 1 = 201 pixels, so the window runs from 10 to 211 both ways.
    EXPECT_EQ(ui::getWindowRect(grid.GetSafeHwnd()), (ui::Rect{10, 10, 211, 211}));
    EXPECT_EQ(desk.frame().at(15, 15), kGridWhite);
    // Without a puzzle these calls must do nothing and leave the owner untold.
    grid.ShowSolution();
    grid.GiveHint();
    grid.RedrawEntries();
    EXPECT_TRUE(messages.empty());
}

} // namespace

// The crossword screen on a signed-in learner's frame: its controls, the words it takes from the
// course list, make, language, size, solve, check and hint, selection between clues and grid, and
// the solved state.
#include <gtest/gtest.h>

#include "ExerciseFixture.h"
#include "exercises/games/CanvasCrossword.h"
#include "exercises/games/CrosswordGrid.h"
#include "exercises/games/CrosswordPanel.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PushButton.h"
#include "framework/ToggleButton.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "shell/ScreenIds.h"

namespace {

using namespace exercise_test;

// Runs through the fixture's constructor, on top of the artwork shared by the exercise screens.
// The 632 given for ANI_CW_PUZ_640 is the panel width the first test expects, so the two change
// together.
void CrosswordArtwork(resources::LibraryWriter& w) {
    ExerciseArtwork(w);
    AddArtwork(w, "ANI_CW_PUZ_640", 2101, 632, 430, 130);
    AddArtwork(w, "ANI_CWPUZZLE_CWMAKEBTN", 2102, 60, 20, 140, 4);
    AddArtwork(w, "ANI_CWPUZZLE_CWHINTBTN", 2103, 60, 20, 141, 4);
    AddArtwork(w, "ANI_CWPUZZLE_CWCHECKBTN", 2104, 60, 20, 142, 4);
    AddArtwork(w, "ANI_CWPUZZLE_CWSOLVEBTN", 2105, 60, 20, 143, 12);
    AddArtwork(w, "ANI_CWPUZZLE_CWLANGUAGEBTN", 2106, 60, 20, 144, 12);
    // No size button artwork: the screen does without it.
}

// Holds bare pointers and owns nothing, so the strings behind them must live until Pairs has
// copied them into records. The chapter is text because the tests also feed values such as "01"
// and "x".
struct Pair {
    const char* chapter;
    const char* foreign;
    const char* native;
};

// Keeps one crossword screen over the base fixture's frame. A test fills the course list with
// Pairs, opens the screen, then drives it with Press and reads back the grid and the clue lists.
class CanvasCrosswordTest : public ExerciseTest {
protected:
    explicit CanvasCrosswordTest(const std::string& variables = {}) : ExerciseTest(variables, CrosswordArtwork) {}
    void SetUp() override {
        ExerciseTest::SetUp();
        TTextManager* text = app.GetTextManager();
        // Each id gets a style object of its own, handed over by unique_ptr, before any test
        // creates the screen.
        for (std::uint16_t id : {52, 53, 54, 55})
            text->AddStyle(std::make_unique<TTextStyle>(10, "Arial", 400, false, true, false, false, false), id);
        // The base set-up has already run on the former clock; setClock returns that one so that
        // TearDown can put it back.
        previousClock = platform::setClock(&clock);
    }
    void TearDown() override {
        // The screen goes first, while the frame and the fake clock still exist. The clock is a
        // member of this fixture, so the former one must be back before the fixture is destroyed,
        // or the platform would keep a dangling pointer.
        crossword.reset();
        platform::setClock(previousClock);
        ExerciseTest::TearDown();
    }
    // Replaces the whole list, numbering the records from 1 in the order given. Tests call it
    // before OpenCrossword, and leave the screen first when it is already open.
    void Pairs(const std::vector<Pair>& pairs) {
        DataList& list = frame.info.m_GlobalDataManager.m_dlCrossword;
        list.RemoveAll();
        std::uint32_t key = 1;
        for (const Pair& p : pairs) {
            auto record = std::make_unique<CDATAGCrossword>();
            record->m_nID = key++;
            record->m_strChapter = p.chapter;
            record->m_strForeignWord = p.foreign;
            record->m_strNativeWord = p.native;
            list.Add(std::move(record));
        }
    }
    // Makes the screen (once) and activates it.
    CCanvasCrossword& OpenCrossword() {
        // Later calls only activate the existing screen, so a reference from the first call stays
        // valid through a leave and a return.
        if (!crossword) {
            crossword = std::make_unique<CCanvasCrossword>();
            crossword->SetCanvasId(kIdCrossword);
            EXPECT_TRUE(crossword->Create("CCanvasCrossword", "BCK_MEDIA"));
            ui::showWindow(crossword->GetSafeHwnd(), ui::SW_SHOW);
        }
        crossword->ActivateCanvas(true);
        desk.pumpPending();
        return *crossword;
    }
    CCanvasCrossword& Screen() { return *crossword; }
    // Sends the panel a button release without a mouse click. The language and solve tests
    // therefore set the toggle's state with SetSelected first, then press.
    void Press(unsigned id) {
        ui::sendMessage(Screen().GetPanel()->GetSafeHwnd(), MSG_BUTTON_UP, id, 0);
        desk.pumpPending();
    }
    static std::vector<std::string> Items(TOWNERDRAWLB* list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->GetRecordCount(); ++i) out.push_back(list->GetRecord(static_cast<int>(i))->m_strText);
        return out;
    }
    // Gives -1 when no row is selected.
    static int Selection(TOWNERDRAWLB* list) {
        return static_cast<int>(ui::sendMessage(list->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    }
    // Words placed in the grid.
    std::vector<std::string> Placed() {
        // GetAllWords also holds entries that found no place, so the flag has to be checked.
        std::vector<std::string> out;
        for (const auto& e : Screen().GetGrid()->GetAllWords())
            if (e->placed) out.push_back(e->word);
        return out;
    }

    std::unique_ptr<CCanvasCrossword> crossword;
    // The tick count of 1000 decides which praise the solve test expects: starting at 1010 would
    // give (1810 / 10) mod 4 = 1 instead of 0.
    platform::FakeClock clock{1000, 1773483630450};
    platform::Clock* previousClock = nullptr;
};

// Only "tren", in chapter 2, lies beyond the start limit, which leaves six words. "01" must be
// read as the number 1, since "perro" is expected among them.
const std::vector<Pair> kPairs = {
    {"1", "casa", "house"},   {"01", "perro", "dog"}, {"0", "gato", "cat"},
    {"2", "tren", "train"},   {"1", "mesa", "table"}, {"1", "silla", "chair"},
    {"x", "agua", "water"}, // not a number: 0, so within the limit
};

TEST_F(CanvasCrosswordTest, ControlsAreBuiltOnceAndEachVisitStartsEmpty) {
    Pairs(kPairs);
    CCanvasCrossword& s = OpenCrossword();
    ASSERT_NE(s.GetGrid(), nullptr);
    EXPECT_EQ(ui::getDlgCtrlID(s.GetGrid()->GetSafeHwnd()), kCrosswordGridId);
    const Rect grid = ui::mapWindowRect({}, s.GetPanel()->GetSafeHwnd(), ui::getWindowRect(s.GetGrid()->GetSafeHwnd()));
    // 15 squares of 20 pixels and one more pixel make 301.
    EXPECT_EQ(grid, (Rect{305, 97, 305 + 301, 97 + 301}));
    const Rect across = ui::mapWindowRect({}, s.GetPanel()->GetSafeHwnd(), ui::getWindowRect(s.GetAcrossList()->GetSafeHwnd()));
    EXPECT_EQ(across, (Rect{35, 219, 275, 287}));
    EXPECT_EQ(ui::getWindowRect(s.GetPanel()->GetSafeHwnd()).width(), 632);
    EXPECT_TRUE(s.GetSizeButton()->IsSelected());
    EXPECT_FALSE(s.GetSolveButton()->IsSelected());
    EXPECT_TRUE(Visible(s.GetLanguageButton()));
    // Only chapters 0 and 1 (the start limit), in list order.
    std::vector<std::string> foreign;
    for (const auto& [f, n] : s.GetWords()) foreign.push_back(f);
    EXPECT_EQ(foreign, (std::vector<std::string>{"casa", "perro", "gato", "mesa", "silla", "agua"}));
    EXPECT_FALSE(s.GetGrid()->HasPuzzle()) << "the grid stays empty until make is pressed";

    Press(kCrosswordMakeId);
    ASSERT_TRUE(s.GetGrid()->HasPuzzle());
    // Each placed word has exactly one clue, in one list or the other.
    EXPECT_EQ(Items(s.GetAcrossList()).size() + Items(s.GetDownList()).size(), Placed().size());
    ASSERT_FALSE(Items(s.GetAcrossList()).empty());
    EXPECT_EQ(Items(s.GetAcrossList()).front().substr(0, 4), "1.  ");

    s.ActivateCanvas(false);
    desk.pumpPending();
    EXPECT_FALSE(s.GetGrid()->HasPuzzle());
    OpenCrossword();
    EXPECT_FALSE(s.GetGrid()->HasPuzzle());
    EXPECT_TRUE(Items(s.GetAcrossList()).empty());
    // The words are listed afresh on return, not added to the earlier six.
    EXPECT_EQ(s.GetWords().size(), 6u);
}

TEST_F(CanvasCrosswordTest, LanguageSwapsWordsAndCluesAndSizeGoesToTenAndBack) {
    Pairs(kPairs);
    CCanvasCrossword& s = OpenCrossword();
    Press(kCrosswordMakeId);
    for (const std::string& w : Placed()) EXPECT_NE(w.find_first_of("aeiou"), std::string::npos);
    ASSERT_FALSE(Placed().empty());
    const std::string firstForeign = Placed().front();

    s.GetLanguageButton()->SetSelected(1);
    Press(kCrosswordLanguageId);
    const std::vector<std::string> natives = {"house", "dog", "cat", "table", "chair", "water"};
    for (const std::string& w : Placed()) EXPECT_NE(std::find(natives.begin(), natives.end(), w), natives.end()) << w;
    // With native words in the grid the clues are the foreign ones, so "house" may not show up as
    // a clue.
    for (const std::string& item : Items(s.GetAcrossList())) EXPECT_EQ(item.find("house"), std::string::npos);
    s.GetLanguageButton()->SetSelected(0);
    Press(kCrosswordLanguageId);

    const Rect first = ui::getWindowRect(s.GetGrid()->GetSafeHwnd());
    Press(kCrosswordSizeId);
    EXPECT_EQ(s.GetGridSize(), 10);
    EXPECT_EQ(s.GetGrid()->GetSize(), 10);
    EXPECT_TRUE(s.GetGrid()->HasPuzzle()) << "size makes a new puzzle";
    // 10 squares of 20 pixels and one more make 201. The smaller grid moves 40 pixels right and
    // down from the large one's corner.
    EXPECT_EQ(ui::getWindowRect(s.GetGrid()->GetSafeHwnd()), (Rect{first.left + 40, first.top + 40, first.left + 241, first.top + 241}));
    Press(kCrosswordSizeId);
    EXPECT_EQ(s.GetGrid()->GetSize(), 15);
    EXPECT_EQ(ui::getWindowRect(s.GetGrid()->GetSafeHwnd()), first);
    EXPECT_TRUE(s.GetGrid()->HasPuzzle());
}

TEST_F(CanvasCrosswordTest, CluesAndGridSelectEachOther) {
    Pairs(kPairs);
    CCanvasCrossword& s = OpenCrossword();
    Press(kCrosswordMakeId);
    CCrosswordGrid& grid = *s.GetGrid();
    ASSERT_FALSE(grid.GetDownList().empty());
    // A clue of the down list: its entry becomes current in the grid.
    ui::sendMessage(s.GetDownList()->GetSafeHwnd(), ui::LB_SETCURSEL, 0, 0);
    // LB_SETCURSEL does not notify the parent by itself, so the test sends the LBN_SELCHANGE that
    // a user's choice would cause.
    ui::sendMessage(s.GetPanel()->GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(kCrosswordDownId, ui::LBN_SELCHANGE),
                    static_cast<ui::LPARAM>(s.GetDownList()->GetSafeHwnd().value));
    EXPECT_EQ(grid.GetCurrentEntry(), grid.GetDownList().front());
    EXPECT_EQ(grid.GetCaretCell(), (ui::Point{grid.GetDownList().front()->x, grid.GetDownList().front()->y}));
    // A click on the first across entry's start cell selects its clue and clears the other list.
    const CrosswordEntry* across = grid.GetAcrossList().front();
    const Rect g = ui::getWindowRect(grid.GetSafeHwnd());
    // Aims at the middle of a 20-pixel square: an entry at x 3, y 2 is clicked 70 right and 50
    // down from the grid's corner.
    desk.injectClick({g.left + across->x * 20 + 10, g.top + across->y * 20 + 10});
    desk.pumpPending();
    EXPECT_EQ(grid.GetCurrentEntry()->direction, 1);
    // The row is found by rebuilding the clue's text, number first. The next check rules out an
    // empty selection.
    EXPECT_EQ(Selection(s.GetAcrossList()), s.GetAcrossList()->FindItem(std::to_string(grid.GetCurrentEntry()->number) +
                                                                          ".  " + grid.GetCurrentEntry()->clue));
    EXPECT_GE(Selection(s.GetAcrossList()), 0);
    EXPECT_EQ(Selection(s.GetDownList()), -1);
}

TEST_F(CanvasCrosswordTest, SolveShowsTheSolutionAndSolvingLocksTheGridUntilMake) {
    Pairs(kPairs);
    CCanvasCrossword& s = OpenCrossword();
    Press(kCrosswordMakeId);
    CCrosswordGrid& grid = *s.GetGrid();
    s.GetSolveButton()->SetSelected(1);
    Press(kCrosswordSolveId);
    EXPECT_TRUE(grid.IsSolutionShown());
    EXPECT_FALSE(Visible(s.GetHintButton()));
    EXPECT_FALSE(Visible(s.GetCheckButton()));
    s.GetSolveButton()->SetSelected(0);
    Press(kCrosswordSolveId);
    EXPECT_FALSE(grid.IsSolutionShown());
    EXPECT_TRUE(Visible(s.GetHintButton()));

    // Every entry typed: solved, the grid disabled, a praise asked for by the tick.
    for (CrosswordEntry* e : grid.GetAcrossList()) {
        // Selecting the entry first makes the typed text run along it; squares shared by two
        // entries receive the same letter again.
        grid.SelectEntry(e);
        desk.injectText(e->word);
        desk.pumpPending();
    }
    for (CrosswordEntry* e : grid.GetDownList()) {
        // The across words and the earlier down words may already have filled each square, and the
        // puzzle is then solved before the last down entry is reached.
        if (grid.IsSolutionShown()) break;
        grid.SelectEntry(e);
        desk.injectText(e->word);
        desk.pumpPending();
    }
    EXPECT_TRUE(grid.IsSolutionShown());
    EXPECT_FALSE(ui::isWindowEnabled(grid.GetSafeHwnd()));
    // The praise sound is not in the test's library, so the box naming it reveals which one was
    // requested, and that it was requested once.
    ASSERT_EQ(boxes.size(), 1u);
    // 1000 ms on the tick count plus the solved flash's 800: (1800 / 10) mod 4 = 0.
    EXPECT_EQ(boxes.front(), "Sound not found:  SND_EX_PRAISE4");
    grid.RedrawEntries(); // idle while disabled
    EXPECT_TRUE(grid.IsSolutionShown());
    Press(kCrosswordMakeId);
    EXPECT_TRUE(ui::isWindowEnabled(grid.GetSafeHwnd()));
    EXPECT_FALSE(grid.IsSolutionShown());
}

TEST_F(CanvasCrosswordTest, BadWordListsLeaveTheGridEmptyOrPartial) {
    // Nothing within the chapter limit: make leaves the grid empty.
    Pairs({{"2", "tren", "train"}, {"3", "barco", "boat"}});
    CCanvasCrossword& s = OpenCrossword();
    Press(kCrosswordMakeId);
    EXPECT_FALSE(s.GetGrid()->HasPuzzle());
    EXPECT_TRUE(Items(s.GetAcrossList()).empty());
    // Every word longer than the square: all blocks, no clue.
    s.ActivateCanvas(false);
    // The first word has 17 letters against 15 squares. The second is 27 characters with its
    // brackets; "taxi" alone would fit, so the bracketed part counts towards the length.
    Pairs({{"1", "abcdefghijklmnopq", "long"}, {"1", "taxi (el coche de alquiler)", "taxi"}});
    OpenCrossword();
    Press(kCrosswordMakeId);
    ASSERT_TRUE(s.GetGrid()->HasPuzzle());
    // A square of 15 by 15 gives 225 blocks.
    EXPECT_EQ(s.GetGrid()->GetSolution(), std::string(225, '*'));
    EXPECT_TRUE(Items(s.GetAcrossList()).empty());
    EXPECT_TRUE(Items(s.GetDownList()).empty());
    // 120 pairs: only the first 99 reach the grid.
    s.ActivateCanvas(false);
    std::vector<std::string> words;
    // Number 27 becomes "wb27": the number keeps the words distinct and starts at index 2, where
    // the last check reads it. The vector is complete before c_str is taken, as growing it could
    // move the strings.
    for (int i = 0; i < 120; ++i) words.push_back("w" + std::string(1, static_cast<char>('a' + i % 26)) + std::to_string(i));
    std::vector<Pair> many;
    for (const std::string& w : words) many.push_back({"1", w.c_str(), w.c_str()});
    Pairs(many);
    OpenCrossword();
    Press(kCrosswordMakeId);
    // Counts the entries the grid received, placed or not.
    EXPECT_EQ(s.GetGrid()->GetAllWords().size(), 99u);
    for (const std::string& w : Placed()) EXPECT_LT(std::stoi(w.substr(2)), 99) << w;
}

// FOREIGN_IS_NATIVE has to be in the variables when the base fixture is constructed, hence a class
// of its own.
class CanvasCrosswordNativeTest : public CanvasCrosswordTest {
protected:
    CanvasCrosswordNativeTest() : CanvasCrosswordTest("FOREIGN_IS_NATIVE = 1\n") {}
};

TEST_F(CanvasCrosswordNativeTest, NoLanguageButtonWhenForeignIsNative) {
    Pairs(kPairs);
    CCanvasCrossword& s = OpenCrossword();
    EXPECT_FALSE(Visible(s.GetLanguageButton()));
    Press(kCrosswordMakeId);
    // The grid is still made from the foreign column, so the native "house" must not be placed.
    for (const std::string& w : Placed()) EXPECT_NE(w, "house");
}

} // namespace

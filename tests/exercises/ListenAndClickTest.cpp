// The listen-and-click activity and its picture grid: geometry, rings, clicks, deals, reviews,
// scores and the words and pictures the data may lack.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "VocabularyFixture.h"
#include "exercises/activities/ListenClick.h"
#include "exercises/activities/PLVListenAndClick.h"
#include "platform/ui/Bitmap.h"

namespace {

using namespace exercise_test;

// The tests play the vocabulary drill on a simulated desktop: words go into the data, Make opens
// the screen and keeps its activity, and injected mouse events reach the grid, whose answers move
// the activity on. The order matters, because the deal is drawn as the screen opens, so the words
// have to stand before Make, and clicks count from Begin onwards. What a test checks is read from
// the activity, the grid, the played sounds, the message boxes and the pixels of the desktop
// frame.
constexpr const char* kListenVariables = R"(BEGIN = "Begin"
START_NEW = "Start new"
HEAR_AGAIN = "Hear again"
NO_LOAD_ART = "No art: "
BLANK_PICTURE = " has no picture"
WHITE_BACKGROUND = RGB(255, 255, 255)
)";

// The activity belongs to the screen and the fixture keeps a plain pointer to it. A test that
// opens several screens in turn clears that pointer before it resets the screen, so that nothing
// reaches the old activity.
class ListenAndClickTest : public VocabularyTest {
protected:
    ListenAndClickTest() : VocabularyTest(kListenVariables) {}
    // Six pictured words, all marked.
    void SixWords() {
        // One word more than the five questions of a deal, so a deal of different words leaves one
        // out and the next deal starts at index 5.
        Words({{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_C", 1}, {4, "PIC_D", 1}, {5, "PIC_E", 1}, {6, "PIC_F", 1}});
    }
    // The vocabulary drill with one listen-and-click row, which the screen opens.
    CPLVListenAndClick& Make() {
        Records({{1, 4, 2, "", 1}});
        Open(kIdVocabularyDrill);
        dialog = dynamic_cast<CPLVListenAndClick*>(screen->GetActivity());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // The screen point of a cell's centre.
    ui::Point CellCentre(int cell) const {
        // Cells are in the grid's client coordinates while injected events take screen points,
        // hence the conversion. In a 227 pixel square the first cell runs from 2 to 107, which
        // gives the centre 109 / 2 = 54.
        const Rect& r = dialog->GetGrid()->GetCells()[static_cast<std::size_t>(cell)];
        return ui::clientToScreen(dialog->GetGrid()->GetSafeHwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // A move through the grid's centre (a gap) first, so the pointer always moves onto the cell.
    void Click(int cell) {
        // In a 227 pixel square the centre is 113, between the cells' edges at 107 and 120.
        const Rect client = ui::getClientRect(dialog->GetGrid()->GetSafeHwnd());
        desk.injectMouseMove(ui::clientToScreen(dialog->GetGrid()->GetSafeHwnd(), {client.width() / 2, client.height() / 2}));
        // Each event is pumped before the next is injected, so the grid has dealt with the move
        // when the release arrives.
        desk.pumpPending();
        desk.injectMouseMove(CellCentre(cell));
        desk.pumpPending();
        // The release alone makes the answer; no button press is needed before it.
        desk.injectMouseUp(CellCentre(cell));
        desk.pumpPending();
    }
    int RightCell() const { return dialog->GetGrid()->GetCorrect(); }
    // A wrong answer goes to the cell after the right one, wrapping from 3 to 0. The right cell is
    // read at the time of the call, so it fits the question now shown.
    void Answer(bool right) { Click(right ? RightCell() : (RightCell() + 1) % 4); }
    // The colour of the ring just outside a cell (its top edge's middle).
    ui::Pixel RingPixel(int cell) const {
        // The pixel one above the cell's top edge lies in the margin or the gap, where the ring is
        // drawn. It comes from the desktop frame, so pending messages have to be pumped before the
        // colour is read.
        const Rect& r = dialog->GetGrid()->GetCells()[static_cast<std::size_t>(cell)];
        const ui::Point p = ui::clientToScreen(dialog->GetGrid()->GetSafeHwnd(), {(r.left + r.right) / 2, r.top - 1});
        return desk.frame().at(p.x, p.y);
    }

    // The maker has to be in place before Make opens the screen, which then builds the class that
    // Make casts to.
    MakerGuard maker{4, [](const ActivityRequest& r) { return std::make_unique<CPLVListenAndClick>(r.screen); }};
    CPLVListenAndClick* dialog = nullptr; // the screen's
};

// The margin is 2 and the gap 13, so a cell's side is (size - 4 - 13) / 2. For 227 that is 105: 2
// to 107, then 120 to 225. For 302 it is 142 with one pixel dropped, so the last cell ends at 299
// and not at 300.
TEST(ListenClickGeometry, CellsLeaveMarginAndGap) {
    const struct {
        int w, h;
        Rect first, last;
    } cases[] = {
        {227, 227, {2, 2, 107, 107}, {120, 120, 225, 225}},
        {302, 302, {2, 2, 144, 144}, {157, 157, 299, 299}},
        {228, 100, {2, 2, 107, 43}, {120, 56, 225, 97}}, // odd remainders are dropped
    };
    for (const auto& c : cases) {
        // Cells are numbered by rows: 1 shares its left edge with the last cell, and 2 shares its
        // top.
        const auto cells = CListenClick::CellsFor(c.w, c.h);
        EXPECT_EQ(cells[0], c.first) << c.w;
        EXPECT_EQ(cells[3], c.last) << c.w;
        EXPECT_EQ(cells[1].left, c.last.left);
        EXPECT_EQ(cells[2].top, c.last.top);
    }
}

TEST_F(ListenAndClickTest, ShownDisabledUntilBeginThenHeard) {
    SixWords();
    CPLVListenAndClick& d = Make();
    // The deal and the four pictures are there as soon as the screen opens; Begin adds the sound
    // and lets the clicks through.
    ASSERT_EQ(d.GetDeal().size(), 5u);
    EXPECT_EQ(d.GetGrid()->GetPictureCount(), 4);
    EXPECT_EQ(screen->GetButton(2)->GetText(), "Begin");
    EXPECT_FALSE(screen->GetButton(1)->IsEnabled());
    EXPECT_TRUE(Sounds().empty());
    // Before BEGIN a click does nothing.
    Click(RightCell());
    EXPECT_FALSE(d.GetGrid()->IsRevealed());
    EXPECT_EQ(d.GetQuestionPosition(), 0);

    d.OnExerciseCommand(CPLVListenAndClick::kCommandBegin, 0);
    // Begin plays the current question's sound by itself, and HEAR_AGAIN below adds a second one.
    EXPECT_EQ(Sounds(), std::vector<std::string>{d.GetCurrentQuestion()->sound});
    EXPECT_EQ(screen->GetButton(2)->GetText(), "Start new");
    EXPECT_EQ(screen->GetButton(2)->GetCommandId(), 21643);
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Hear again");
    EXPECT_TRUE(screen->GetButton(1)->IsEnabled());
    d.OnExerciseCommand(CPLVListenAndClick::kCommandHearAgain, 0);
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(ListenAndClickTest, EveryQuestionShowsItsWordAmongThreeOthers) {
    SixWords();
    CPLVListenAndClick& d = Make();
    std::set<std::string> asked;
    for (const auto& q : d.GetDeal()) {
        const std::set<std::string> distinct(q->pictures.begin(), q->pictures.end());
        EXPECT_EQ(distinct.size(), 4u);
        // The sound names the word whose picture stands in the right slot.
        const std::string key = q->sound.substr(5);
        // The key is what follows "SND_W": "SND_W3" gives 3, and 'A' + 3 - 1 is 'C', so the right
        // slot has to hold PIC_C.
        EXPECT_EQ(q->pictures[static_cast<std::size_t>(q->rightSlot)], std::string("PIC_") + static_cast<char>('A' + std::stoi(key) - 1));
        asked.insert(q->sound);
    }
    EXPECT_EQ(asked.size(), 5u); // five different words of six
    // The start is already moved on for the next deal: (0 + 5) % 6 = 5.
    EXPECT_EQ(d.GetDealStart(), 5);
}

TEST_F(ListenAndClickTest, RingsFollowTheMouseAndShowTheAnswer) {
    SixWords();
    CPLVListenAndClick& d = Make();
    d.Begin();
    CListenClick& grid = *d.GetGrid();
    // The same white as WHITE_BACKGROUND in the variables. Finding it where a ring was shows that
    // the ring has been wiped out.
    const ui::Pixel background = ui::pixelFromRgb(255, 255, 255);
    desk.injectMouseMove(CellCentre(0));
    desk.pumpPending();
    EXPECT_EQ(grid.GetHover(), 0);
    EXPECT_TRUE(grid.IsCaptured());
    EXPECT_EQ(RingPixel(0), ui::pixelFromRgb(0, 255, 0));
    desk.injectMouseMove(CellCentre(3));
    desk.pumpPending();
    EXPECT_EQ(RingPixel(0), background);
    EXPECT_EQ(RingPixel(3), ui::pixelFromRgb(0, 255, 0));
    // The gap between the cells holds no ring; outside the window the capture goes.
    const Rect& c0 = grid.GetCells()[0];
    // Six pixels past the cell's right edge falls inside the 13 pixel gap.
    desk.injectMouseMove(ui::clientToScreen(grid.GetSafeHwnd(), {c0.right + 6, c0.top + 10}));
    desk.pumpPending();
    EXPECT_EQ(grid.GetHover(), -1);
    EXPECT_EQ(RingPixel(3), background);
    desk.injectMouseUp(ui::clientToScreen(grid.GetSafeHwnd(), {c0.right + 6, c0.top + 10}));
    desk.pumpPending();
    EXPECT_FALSE(grid.IsRevealed());
    // The point is outside the window; the grid hears of this move because it still holds the
    // capture, and then gives it up.
    desk.injectMouseMove(ui::clientToScreen(grid.GetSafeHwnd(), {-20, -20}));
    desk.pumpPending();
    EXPECT_FALSE(grid.IsCaptured());
    EXPECT_EQ(desk.getCapture(), ui::HWND{});

    // A wrong click: the right cell light green, the others red; the next question follows.
    const int right = RightCell();
    const int wrong = (right + 1) % 4;
    desk.injectMouseMove(CellCentre(wrong));
    desk.pumpPending();
    ui::DeviceContext dc = ui::desktop().windowDC(grid.GetSafeHwnd());
    // The answer is revealed on the grid directly, without going through the activity, so the
    // question stays at position 0 and the rings can be looked at.
    grid.RevealAnswer(dc);
    desk.pumpPending();
    for (int cell = 0; cell < 4; ++cell)
        EXPECT_EQ(RingPixel(cell), cell == right ? ui::pixelFromRgb(128, 255, 128) : ui::pixelFromRgb(255, 0, 0)) << cell;
    // Revealed, the grid takes no release.
    desk.injectMouseUp(CellCentre(wrong));
    desk.pumpPending();
    EXPECT_EQ(d.GetQuestionPosition(), 0);
    // Setting the right cell again, even to the same one, ends the revealed state, and the grid
    // takes the next release.
    grid.SetCorrect(right);
    desk.injectMouseMove(CellCentre(right));
    desk.pumpPending();
    desk.injectMouseUp(CellCentre(right));
    desk.pumpPending();
    EXPECT_EQ(d.GetQuestionPosition(), 1);
    EXPECT_TRUE(d.GetWrongList().empty());
}

// A score is the share of the five questions answered right so far, recorded at the end of each
// pass. In the second case the first pass has 3 of 5, which is 60; the review gets one of the two
// wrong ones, 80; the next review gets the other, 100. In the last case the repeated mistake
// records 80 again and the question stays open.
TEST_F(ListenAndClickTest, PassesAndReviewsRecordTheirScores) {
    const struct {
        const char* name;
        std::vector<bool> answers; // first pass, then the reviews
        std::vector<unsigned> scores;
        bool done;
    } cases[] = {
        {"all right", {true, true, true, true, true}, {100}, true},
        {"two wrong, one then the other", {false, true, false, true, true, true, false, true}, {60, 80, 100}, true},
        {"one wrong twice", {true, true, true, true, false, false}, {80, 80}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = nullptr;
        screen.reset();
        // The progress list outlives the screen, so it is emptied to start each case without the
        // scores of the one before.
        frame.info.m_UserDataManager.m_dlProgress.RemoveAll();
        SixWords();
        CPLVListenAndClick& d = Make();
        d.Begin();
        std::vector<std::array<int, 4>> reviewOrders;
        std::vector<unsigned> recorded;
        for (bool right : c.answers) {
            if (d.GetMode() == 1) reviewOrders.push_back(d.GetCellSlots());
            // An answer in the middle of a pass records nothing, so the list grows by the answers
            // that end one.
            for (unsigned score : ScoresOf(2, 4, [&] { Answer(right); })) recorded.push_back(score);
        }
        EXPECT_EQ(recorded, c.scores);
        EXPECT_EQ(d.GetCurrentQuestion() == nullptr, c.done);
        EXPECT_EQ(screen->GetButton(1)->IsEnabled() != 0, !c.done);
        if (c.done) {
            EXPECT_EQ(d.GetMode(), 0);
        }
        // A question that comes back shows its pictures in a new order.
        if (reviewOrders.size() == 2) {
            EXPECT_NE(reviewOrders[0], reviewOrders[1]);
        }
    }
}

// The start moves on by five, modulo the number of marked words: with three it goes 5 % 3 = 2, 7 %
// 3 = 1, 6 % 3 = 0, and with seven 5, 3, 1. A single marked word is asked five times. Nothing is
// dealt without a marked word, or when fewer than four words have a picture to fill the cells.
TEST_F(ListenAndClickTest, FewMarkedWordsRepeatWithinADealAndRotate) {
    const struct {
        const char* name;
        std::vector<exercise_test::Word> words;
        std::size_t dealt;
        std::vector<int> starts; // deal start after the first deal and each START_NEW
    } cases[] = {
        {"three marked", {{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_C", 1}, {4, "PIC_D", 0}}, 5, {2, 1, 0}},
        {"one marked", {{1, "PIC_A", 0}, {2, "PIC_B", 1}, {3, "PIC_C", 0}, {4, "PIC_D", 0}}, 5, {0, 0}},
        {"seven marked", {{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_C", 1}, {4, "PIC_D", 1}, {5, "PIC_E", 1}, {6, "PIC_F", 1}, {7, "PIC_A", 1}}, 5, {5, 3, 1}},
        {"none marked", {{1, "PIC_A", 0}, {2, "PIC_B", 0}, {3, "PIC_C", 0}, {4, "PIC_D", 0}}, 0, {0}},
        {"three pictured", {{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_C", 1}, {4, "", 0}}, 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog = nullptr;
        screen.reset();
        Words(c.words);
        CPLVListenAndClick& d = Make();
        EXPECT_EQ(d.GetDeal().size(), c.dealt);
        EXPECT_EQ(d.GetDealStart(), c.starts[0]);
        d.Begin();
        // With an empty deal Begin leaves the activity unstarted.
        EXPECT_EQ(d.IsStarted(), c.dealt > 0);
        for (std::size_t i = 1; i < c.starts.size(); ++i) {
            d.StartNew();
            EXPECT_EQ(d.GetDealStart(), c.starts[i]);
        }
        // With exactly four words each question has to show all four pictures, so unmarked words
        // do serve as the wrong choices.
        if (c.words.size() == 4 && c.dealt)
            for (const auto& q : d.GetDeal()) {
                std::set<std::string> shown(q->pictures.begin(), q->pictures.end());
                EXPECT_EQ(shown, (std::set<std::string>{"PIC_A", "PIC_B", "PIC_C", "PIC_D"}));
            }
    }
}

TEST_F(ListenAndClickTest, MissingPicturesAndSounds) {
    // A marked word without picture is named and left out; a picture missing from the library
    // leaves the grid short, so it takes no click.
    Words({{1, "PIC_A", 1}, {2, "PIC_B", 1}, {3, "PIC_GONE", 1}, {4, "PIC_D", 1}, {5, "", 1}});
    CPLVListenAndClick& d = Make();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "word5 has no picture"), 1);
    for (const auto& q : d.GetDeal()) EXPECT_NE(q->sound, "SND_W5");
    d.Begin();
    // Right answers move on until a question's grid is short, for at most the five questions of a
    // deal.
    for (int i = 0; i < 5 && d.GetGrid()->GetPictureCount() == 4; ++i) Answer(true);
    ASSERT_LT(d.GetGrid()->GetPictureCount(), 4);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "No art: PIC_GONE"), boxes.end());
    // The position is noted first because the loop may have moved it; the click on the short grid
    // must leave it as it is.
    const int position = d.GetQuestionPosition();
    Click(RightCell());
    EXPECT_EQ(d.GetQuestionPosition(), position);
    // The missing word sounds were reported by name.
    EXPECT_FALSE(Sounds().empty());
    EXPECT_EQ(Sounds().front().rfind("SND_W", 0), 0u);
}

// The grid's filter is called directly. It takes the key-down message, and lets the character
// message pass.
TEST_F(ListenAndClickTest, KeysAimedAtTheGridAreSwallowed) {
    SixWords();
    CPLVListenAndClick& d = Make();
    ui::MSG key{};
    key.hwnd = d.GetGrid()->GetSafeHwnd();
    key.message = ui::WM_KEYDOWN;
    key.wParam = 'A';
    EXPECT_TRUE(d.GetGrid()->PreTranslateMessage(key));
    key.message = ui::WM_CHAR;
    EXPECT_FALSE(d.GetGrid()->PreTranslateMessage(key));
}

} // namespace

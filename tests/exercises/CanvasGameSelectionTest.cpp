// The game selection screen on a signed-in learner's frame: the panel in each layout, the two
// picture buttons shaped by their outlines, and where their releases lead.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExerciseFixture.h"
#include "exercises/games/CanvasGameSelection.h"
#include "exercises/games/GameSelectionPanel.h"
#include "framework/PushButton.h"
#include "shell/ScreenIds.h"

namespace {

using namespace exercise_test;

void SelectionArtwork(resources::LibraryWriter& w) {
    ExerciseArtwork(w);
    AddArtwork(w, "ANI_GAMESELECTION_CWORD_640", 2201, 310, 250, 150, 4);
    AddArtwork(w, "ANI_GAMESELECTION_GOFISH_640", 2202, 420, 340, 160, 4);
    AddArtwork(w, "ANI_GAMESELECTION_CWORD_800", 2203, 420, 310, 150, 4);
    AddArtwork(w, "ANI_GAMESELECTION_GOFISH_800", 2204, 420, 340, 160, 4);
}

class CanvasGameSelectionTest : public ExerciseTest {
protected:
    CanvasGameSelectionTest() : ExerciseTest("GamesSound = \"GAMES\"\n", SelectionArtwork) {}
    void TearDown() override {
        selection.reset();
        app.SetLayoutModeValue(0);
        ExerciseTest::TearDown();
    }
    CCanvasGameSelection& OpenSelection(int mode) {
        app.SetLayoutModeValue(mode);
        selection = std::make_unique<CCanvasGameSelection>();
        selection->SetCanvasId(kIdGameSelection);
        EXPECT_TRUE(selection->Create("CCanvasGameSelection", "BCK_EXTEND"));
        ui::showWindow(selection->GetSafeHwnd(), ui::SW_SHOW);
        selection->ActivateCanvas(true);
        desk.pumpPending();
        return *selection;
    }
    std::unique_ptr<CCanvasGameSelection> selection;
};

// The layout's panel size, fitted to the screen (460 pixels high here, below the program's bars),
// so that it never runs past the window's edges.
TEST_F(CanvasGameSelectionTest, PanelIsCentredRaisedInTheLargeLayoutAndFittedToTheScreen) {
    struct Case {
        int mode;
        int width, height, raise;
        int crosswordWidth; // of the layout's artwork
    };
    for (const Case c : {Case{0, 630, 470, 0, 310}, Case{1, 790, 590, 0, 420}, Case{2, 800, 600, 70, 420}}) {
        SCOPED_TRACE(c.mode);
        CCanvasGameSelection& s = OpenSelection(c.mode);
        const Rect client = ui::getClientRect(s.GetSafeHwnd());
        const Rect panel = ui::mapWindowRect({}, s.GetSafeHwnd(), ui::getWindowRect(s.GetPanel()->GetSafeHwnd()));
        const int width = std::min(c.width, client.width()), height = std::min(c.height, client.height());
        const int left = (client.width() - width) / 2, top = std::max(0, (client.height() - height) / 2 - c.raise);
        EXPECT_EQ(panel, (Rect{left, top, left + width, top + height}));
        EXPECT_EQ(panel.intersect(client), panel);
        EXPECT_TRUE(Visible(s.GetPanel()));
        EXPECT_EQ(ui::getWindowRect(s.GetCrosswordButton()->GetSafeHwnd()).width(), c.crosswordWidth);
        EXPECT_EQ(ui::getDlgCtrlID(s.GetCrosswordButton()->GetSafeHwnd()), kGameSelectionCrosswordId);
        EXPECT_EQ(ui::getDlgCtrlID(s.GetCardGameButton()->GetSafeHwnd()), kGameSelectionCardGameId);
        EXPECT_EQ(ui::getParent(s.GetCardGameButton()->GetSafeHwnd()), s.GetPanel()->GetSafeHwnd());
        selection.reset();
    }
}

TEST_F(CanvasGameSelectionTest, ButtonsAreOutlinedAndLeadToTheirGames) {
    CCanvasGameSelection& s = OpenSelection(0);
    EXPECT_EQ(s.GetIntroPromptName(), "SND_PROMPT_SCRINTROGAMES");
    // The crossword's outline starts at (4,4) and (21,0): its corner at the top left is cut off.
    const Rect crossword = ui::mapWindowRect({}, s.GetPanel()->GetSafeHwnd(), ui::getWindowRect(s.GetCrosswordButton()->GetSafeHwnd()));
    EXPECT_EQ(crossword.left, 283);
    EXPECT_EQ(crossword.top, 157);
    EXPECT_FALSE(s.GetCrosswordButton()->GetShapeRegion().contains({1, 1}));
    EXPECT_TRUE(s.GetCrosswordButton()->GetShapeRegion().contains({100, 100}));
    const Rect card = ui::mapWindowRect({}, s.GetPanel()->GetSafeHwnd(), ui::getWindowRect(s.GetCardGameButton()->GetSafeHwnd()));
    EXPECT_EQ(card.left, 37);
    EXPECT_EQ(card.top, 58);

    frame.navigations.clear();
    // The panel passes the releases on; the screen answers each with 1.
    for (unsigned id : {1435u, 1434u, 0u, 1433u, 1436u}) {
        ui::sendMessage(s.GetPanel()->GetSafeHwnd(), MSG_BUTTON_UP, id, 0);
        desk.pumpPending();
    }
    EXPECT_EQ(ui::sendMessage(s.GetSafeHwnd(), MSG_BUTTON_UP, 1435, 0), 1);
    EXPECT_EQ(frame.navigations, (std::vector<int>{kIdGoFish, kIdCrossword}));
}

} // namespace

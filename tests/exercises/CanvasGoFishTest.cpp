// The card game's screen on a signed-in learner's frame without its movie: the game deals all the
// same, the cards show their pictures or tell of a missing one, the answer line's Enter key, the
// speak and sound buttons, the rules picture, the door, and leaving the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VocabularyFixture.h"
#include "exercises/games/CanvasGoFish.h"
#include "exercises/games/GoFishAnimation.h"
#include "exercises/games/GoFishCard.h"
#include "exercises/games/GoFishPanel.h"
#include "framework/EditBox.h"
#include "platform/ui/ShownText.h"
#include "shell/ScreenIds.h"

namespace {

using namespace exercise_test;

void CardArtwork(resources::LibraryWriter& w) {
    PictureArtwork(w);
    AddArtwork(w, "ANI_GOFISH_CARDS", 3101, 84, 130, 40, 2);
    AddArtwork(w, "ANI_GOFISH_RULES", 3102, 200, 150, 41);
    AddArtwork(w, "ANI_GOFISH_SPEAK", 3103, 60, 56, 42, 2);
    AddArtwork(w, "ANI_GOFISH_SRMIKE", 3104, 56, 56, 43, 5);
}

class CanvasGoFishTest : public VocabularyTest {
protected:
    CanvasGoFishTest()
        : VocabularyTest("FISH_DO_YOU_HAVE = \"Do you have\"\nFISH_SEL_TYPE = \"Type\"\nFISH_SEL_SPEAK = \"Speak\"\n"
                         "FISH_YOUR_TURN = \"Your turn\"\nFISH_VERIFY_EXIT = \"Leave?\"\nFISH_FACE_NAME = \"Arial\"\n"
                         "FISH_WRONG_ANSWER_HINT = \"%s %c at %d\"\n",
                         CardArtwork) {}
    void TearDown() override {
        game.reset();
        VocabularyTest::TearDown();
    }
    CCanvasGoFish& OpenGame() {
        if (!game) {
            game = std::make_unique<CCanvasGoFish>();
            game->SetCanvasId(kIdGoFish);
            EXPECT_TRUE(game->Create("CCanvasGoFish", "BCK_MEDIA"));
            ui::showWindow(game->GetSafeHwnd(), ui::SW_SHOW);
        }
        game->ActivateCanvas(true);
        desk.pumpPending();
        return *game;
    }
    void Press(unsigned id) {
        ui::sendMessage(game->GetPanel()->GetSafeHwnd(), MSG_BUTTON_UP, id, 0);
        desk.pumpPending();
    }
    int ShownCards() const {
        int n = 0;
        for (int i = 0; i < 5; ++i) n += game->GetCard(i) && game->GetCard(i)->IsShown();
        return n;
    }
    std::unique_ptr<CCanvasGoFish> game;
};

const std::vector<Word> kWords = {{11, "PIC_A", 8, "the", "plane"}, {12, "PIC_B", 8 | 1, "the", "bus"},
                                  {13, "PIC_C", 8, "", "hello"},     {14, "PIC_D", 1, "the", "map"},
                                  {15, "PIC_E", 8, "o'", "clock"},   {16, "PIC_F", 8 | 2, "a", "credit card"}};

TEST_F(CanvasGoFishTest, WithoutTheMovieTheGameDealsAndShowsTheCards) {
    Words(kWords);
    CCanvasGoFish& s = OpenGame();
    EXPECT_TRUE(CCanvasGoFish::IsGameScreenActive());
    ASSERT_NE(s.GetPanel(), nullptr);
    EXPECT_EQ(ui::getWindowRect(s.GetPanel()->GetSafeHwnd()).width(), 632);
    GoFishGame& g = s.Game();
    EXPECT_EQ(g.DeckSize(), 10); // five marked words
    EXPECT_EQ(g.State(), 3) << "the deal follows the opening that could not play";
    EXPECT_FALSE(g.Busy());
    EXPECT_EQ(ShownCards(), std::min(g.PlayerCount(), 5));
    EXPECT_EQ(g.PlayerPairs() + g.DorvoPairs() + g.PairsLeft(), 5);
    for (int i = 0; i < g.PlayerCount() && i < 5; ++i) EXPECT_EQ(s.GetCard(i)->GetValue(), g.PlayerHand()[static_cast<std::size_t>(i)]);
    EXPECT_EQ(s.GetCard(0)->GetRect().left, 71);
    EXPECT_EQ(s.GetCard(0)->GetRect().width(), 84);
    // The panel says what each shown card's text is and where it lies: on its card.
    std::vector<std::string> cardTexts;
    for (const ui::ShownText& t : ui::shownTexts(s.GetPanel()->GetSafeHwnd())) {
        cardTexts.push_back(t.text);
        const CGoFishCard* card = nullptr;
        for (int i = 0; i < 5; ++i)
            if (s.GetCard(i)->IsShown() && s.GetCard(i)->GetText() == t.text) card = s.GetCard(i);
        ASSERT_NE(card, nullptr) << t.text;
        EXPECT_TRUE(card->GetRect().contains(t.room.topLeft())) << t.text;
    }
    EXPECT_EQ(static_cast<int>(cardTexts.size()), ShownCards());
    EXPECT_EQ(ui::getWindowText(s.GetAnswerLine()->GetSafeHwnd()), "Type");
    EXPECT_TRUE(boxes.empty());

    // A card click selects it and asks for it; Enter in the answer line checks the typed text.
    Press(1602);
    EXPECT_EQ(g.State(), 4);
    EXPECT_TRUE(s.GetCard(0)->IsHighlighted());
    s.SetAnswerText(g.ExpectedAnswer() + "x");
    ui::MSG enter{s.GetAnswerLine()->GetSafeHwnd(), ui::WM_KEYDOWN, ui::VK_RETURN, 0, 0, {}};
    EXPECT_TRUE(s.PreTranslateMessage(enter));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("too long"), std::string::npos) << boxes[0];
    // A right answer: its sound is missing here, so the game waits in state 5.
    s.SetAnswerText(g.ExpectedAnswer());
    EXPECT_TRUE(s.PreTranslateMessage(enter));
    EXPECT_EQ(g.State(), 5);
    EXPECT_EQ(Sounds().size(), 1u);
}

// The answer line's prompt stands inside its box by a margin on every side, and the caret after it,
// not on its first letter; so does a text the learner is asked to go on from.
TEST_F(CanvasGoFishTest, TheAnswerLineKeepsItsPromptInsideItsBoxAndTheCaretAfterIt) {
    constexpr int kMargin = 3;
    Words(kWords);
    CCanvasGoFish& s = OpenGame();
    ASSERT_EQ(s.Game().State(), 3);
    const ui::HWND line = s.GetAnswerLine()->GetSafeHwnd();
    ASSERT_NE(s.GetAnswerBox(), nullptr);
    const ui::Rect box = ui::getWindowRect(s.GetAnswerBox()->GetSafeHwnd());
    for (const std::string text : {"Type", "Do you have"}) {
        s.SetAnswerText(text);
        desk.pumpPending();
        const std::vector<ui::ShownText> shown = ui::shownTexts(line);
        ASSERT_EQ(shown.size(), 1u);
        const ui::Rect needed = ui::mapWindowRect(line, {}, shown[0].needed);
        EXPECT_GE(needed.left - box.left, kMargin) << text;
        EXPECT_GE(needed.top - box.top, kMargin) << text;
        EXPECT_GE(box.right - needed.right, kMargin) << text;
        EXPECT_GE(box.bottom - needed.bottom, kMargin) << text;
        ui::DWORD from = 0, to = 0;
        ui::sendMessage(line, ui::EM_GETSEL, reinterpret_cast<ui::WPARAM>(&from), reinterpret_cast<ui::LPARAM>(&to));
        EXPECT_EQ(from, text.size()) << text;
        EXPECT_EQ(to, text.size()) << text;
    }
}

// The first step after an activation draws the room and puts it on show before it sets its host's
// movie up (the slowest part of a first visit), so that the learner sees the room at once.
TEST_F(CanvasGoFishTest, TheRoomIsOnShowBeforeTheMovieIsSetUp) {
    class Watched : public CCanvasGoFish {
    public:
        explicit Watched(ui::Desktop& desk) : m_desk(desk) {}
        void OnCanvasSetActive() override {
            CCanvasGoFish::OnCanvasSetActive();
            presentsAtActivation = m_desk.presentedFrames();
        }
        void SetupMovie() override {
            presentsAtMovie = m_desk.presentedFrames();
            shownAtMovie = m_desk.drawingShown();
            CCanvasGoFish::SetupMovie();
        }
        int presentsAtActivation = -1, presentsAtMovie = -1;
        bool shownAtMovie = false;

    private:
        ui::Desktop& m_desk;
    };
    Words(kWords);
    auto watched = std::make_unique<Watched>(desk);
    Watched& w = *watched;
    game = std::move(watched);
    game->SetCanvasId(kIdGoFish);
    ASSERT_TRUE(game->Create("CCanvasGoFish", "BCK_MEDIA"));
    ui::showWindow(game->GetSafeHwnd(), ui::SW_SHOW);
    desk.pumpPending();
    game->ActivateCanvas(true);
    desk.pumpPending();
    ASSERT_GE(w.presentsAtActivation, 0);
    ASSERT_GE(w.presentsAtMovie, w.presentsAtActivation);
    EXPECT_TRUE(w.shownAtMovie) << "what the first step drew waits for the movie's set-up";
}

TEST_F(CanvasGoFishTest, AHintWithOtherDirectivesIsFilledSafely) {
    Words(kWords);
    CCanvasGoFish& s = OpenGame();
    Press(1602);
    ASSERT_EQ(s.Game().State(), 4);
    const std::string expected = s.Game().ExpectedAnswer();
    s.SetAnswerText("#");
    s.Game().ProcessAnswer();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::string("%s ") + expected[0] + " at 1");
}

TEST_F(CanvasGoFishTest, AMissingCardPictureIsToldAndItsSlotStaysHidden) {
    std::vector<Word> words = kWords;
    for (Word& w : words) w.picture = "PIC_NONE";
    Words(words);
    CCanvasGoFish& s = OpenGame();
    EXPECT_GT(s.Game().PlayerCount(), 0);
    EXPECT_EQ(ShownCards(), 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].rfind("Go Fish:  Failed to load resource:  PIC_NONE for text:  ", 0), 0u) << boxes[0];
    // A click on a hidden slot does nothing.
    ui::sendMessage(s.GetPanel()->GetSafeHwnd(), ui::WM_LBUTTONUP, 0, ui::pointToLParam({71 + 40, 298 + 60}));
    desk.pumpPending();
    EXPECT_EQ(s.Game().State(), 3);
}

TEST_F(CanvasGoFishTest, NoMarkedWordsLeaveTwoEmptyHands) {
    Words({{14, "PIC_D", 1, "the", "map"}});
    CCanvasGoFish& s = OpenGame();
    EXPECT_EQ(s.Game().DeckSize(), 0);
    EXPECT_EQ(s.Game().State(), 3);
    EXPECT_EQ(ShownCards(), 0);
}

TEST_F(CanvasGoFishTest, ButtonsRulesDoorAndLeaving) {
    Words(kWords);
    CCanvasGoFish& s = OpenGame();
    GoFishGame& g = s.Game();
    // Speak: the microphone shows; the Enter key no longer checks.
    Press(1622);
    EXPECT_TRUE(g.SpeechOn());
    EXPECT_TRUE(ui::isWindowVisible(s.GetAnimation(1630)->GetSafeHwnd()));
    Press(1602);
    ASSERT_EQ(g.State(), 4);
    ui::MSG enter{s.GetAnswerLine()->GetSafeHwnd(), ui::WM_KEYDOWN, ui::VK_RETURN, 0, 0, {}};
    EXPECT_FALSE(s.PreTranslateMessage(enter));
    Press(1622);
    EXPECT_FALSE(g.SpeechOn());
    EXPECT_FALSE(ui::isWindowVisible(s.GetAnimation(1630)->GetSafeHwnd()));
    // Sound off and on.
    Press(1621);
    EXPECT_FALSE(g.SoundOn());
    Press(1621);
    EXPECT_TRUE(g.SoundOn());
    // The rules picture, gone with the next key.
    Press(1627);
    ASSERT_NE(s.GetAnimation(1613), nullptr);
    ui::MSG key{s.GetSafeHwnd(), ui::WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_TRUE(s.PreTranslateMessage(key));
    EXPECT_EQ(s.GetAnimation(1613), nullptr);
    // The door: No stays, Yes goes back to the game selection.
    desk.setMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::IDNO; });
    frame.navigations.clear();
    Press(1614);
    EXPECT_TRUE(frame.navigations.empty());
    desk.setMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::IDYES; });
    Press(1614);
    EXPECT_EQ(frame.navigations, std::vector<int>{kIdGameSelection});
    // Leaving: the screen is no longer active and steps do nothing.
    s.OnCanvasKillActive();
    s.ActivateCanvas(false);
    EXPECT_FALSE(CCanvasGoFish::IsGameScreenActive());
    const int state = g.State();
    ui::sendMessage(s.GetSafeHwnd(), MSG_GOFISH_STEP, 0, 0);
    EXPECT_EQ(g.State(), state);
    // Coming back starts a new game.
    OpenGame();
    EXPECT_TRUE(CCanvasGoFish::IsGameScreenActive());
    EXPECT_EQ(s.Game().State(), 3);
}

} // namespace

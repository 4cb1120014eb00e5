// Moving between screens: the history behind back, the saved back target and the bars' states.
#include "tests/shell/ProgramFixture.h"

#include <functional>

#include "shell/CanvasSignIn.h"
#include "shell/PlaceholderCanvas.h"
#include "shell/ShellScreens.h"
#include "speech/SpeechBox.h"

using namespace shelltest;

namespace {

std::vector<int> historyIds(CMainFrame& f) {
    std::vector<int> ids;
    for (const NavRecord& r : f.GetHistory()) ids.push_back(r.screenId);
    return ids;
}

} // namespace

TEST_F(ShellTest, StartsOnTheSignInPlaceWithTheLockedBar) {
    Start();
    EXPECT_EQ(frame().GetCurrentId(), 141);
    EXPECT_EQ(frame().GetGlobalBar().GetCurrentBarId(), 8);
    ASSERT_NE(frame().GetCurrentCanvas(), nullptr);
    EXPECT_TRUE(frame().StartScreenShown());
    EXPECT_NE(dynamic_cast<CCanvasSignIn*>(frame().GetCurrentCanvas()), nullptr);
    // Every registered screen, once each, with the registry's cache flag.
    EXPECT_EQ(ShellScreens().size(), 39u);
    for (const ShellScreen& s : ShellScreens()) {
        SCOPED_TRACE(s.id);
        CanvasEntry* entry = frame().FindCanvasEntry(s.id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->flags, s.flags | CANVAS_CACHEABLE);
        EXPECT_EQ(entry->className, s.className);
    }
    // The init thread started with the first showing and ends by itself without a speech library.
    EXPECT_TRUE(app_->HasInitThread());
    EXPECT_TRUE(app_->InitEvent(2).wait(10000));
    EXPECT_FALSE(app_->InitEvent(1).isSet());
}

TEST_F(ShellTest, HistoryAndBack) {
    Start();
    Go(102);
    EXPECT_EQ(frame().GetGlobalBar().GetCurrentBarId(), 1);
    Go(161);
    Go(160);
    EXPECT_EQ(historyIds(frame()), (std::vector<int>{102, 161, 160}));
    // From 160 back to 161, then back again goes one further (102), not to the screen just left.
    Go(344);
    EXPECT_EQ(frame().GetCurrentId(), 161);
    Go(344);
    EXPECT_EQ(frame().GetCurrentId(), 102);
    EXPECT_TRUE(frame().GetHistory().empty());
    Go(344); // nothing left
    EXPECT_EQ(frame().GetCurrentId(), 102);

    // After a back, the next navigation pushes the screen returned to before the new target.
    Go(161);
    Go(344);
    EXPECT_EQ(frame().GetCurrentId(), 102);
    Go(320);
    EXPECT_EQ(historyIds(frame()), (std::vector<int>{102, 320}));
}

TEST_F(ShellTest, ASingleEntryIsReturnedToOnce) {
    Start();
    Go(102);
    ASSERT_EQ(historyIds(frame()), (std::vector<int>{102}));
    Go(161);
    Go(344);
    Go(344);
    EXPECT_EQ(frame().GetCurrentId(), 102);
    EXPECT_TRUE(frame().GetHistory().empty());
}

TEST_F(ShellTest, BackTargetSkipsSettingsProgressGrammarOnlineCredits) {
    Start();
    Go(102);
    Go(320);
    Go(160);
    EXPECT_EQ(frame().GetNavBack().screenId, 320);
    Go(347); // settings to credits keeps the screen before the settings
    EXPECT_EQ(frame().GetNavBack().screenId, 320);
    Go(161);
    EXPECT_EQ(frame().GetNavBack().screenId, 320);
    Go(102);
    EXPECT_EQ(frame().GetNavBack().screenId, 320);
    Go(201);
    EXPECT_EQ(frame().GetNavBack().screenId, 102);
}

TEST_F(ShellTest, SideTargetsLeaveCurrentBackAndHistory) {
    Start();
    Go(102);
    Go(320);
    const auto history = historyIds(frame());
    const int back = frame().GetNavBack().screenId;
    // The arrows step the lesson bar they name (0: no stepping).
    const struct {
        int target, steppedBar;
    } sides[] = {{311, 0}, {345, 0}, {315, 4}, {316, 4}, {342, 5}, {343, 5}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side.target);
        Go(side.target);
        EXPECT_EQ(frame().GetCurrentId(), 320);
        EXPECT_EQ(frame().GetNavBack().screenId, back);
        EXPECT_EQ(historyIds(frame()), history);
        EXPECT_EQ(frame().GetGlobalBar().GetCurrentBarId(), 1);
        const TDataBar* stepped = frame().GetLessonBar().GetSteppingBar();
        EXPECT_EQ(stepped ? stepped->GetId() : 0, side.steppedBar);
    }
    EXPECT_EQ(frame().GetLastHelpContext(), 1500);
    // Help from the sign-in place keeps the locked bar.
    Go(141);
    EXPECT_EQ(frame().GetGlobalBar().GetCurrentBarId(), 8);
    Go(311);
    EXPECT_EQ(frame().GetGlobalBar().GetCurrentBarId(), 8);
    EXPECT_EQ(frame().GetLastHelpContext(), 141);
}

TEST_F(ShellTest, ExitRecordsLikeAnyTargetThenCloses) {
    Start();
    Go(102);
    platform::ui::postMessage(frame().GetSafeHwnd(), MSG_NAVIGATE, 0, 323);
    // Handle the navigation only: the exit command it posts closes the window afterwards.
    platform::ui::MSG msg;
    ASSERT_TRUE(platform::ui::peekMessage(msg, {}, 0, 0, platform::ui::PM_REMOVE));
    platform::ui::dispatchMessage(msg);
    EXPECT_EQ(frame().GetCurrentId(), 323);
    EXPECT_EQ(frame().GetNavBack().screenId, 102);
    EXPECT_EQ(historyIds(frame()), (std::vector<int>{102, 323}));
    desk.pumpPending();
    EXPECT_FALSE(app_->GetMainFrame()->HasWindow());
}

TEST_F(ShellTest, SameScreenDoesNothingButModeScreensAreServedAgain) {
    Start();
    Go(102);
    const auto history = historyIds(frame());
    Go(102);
    EXPECT_EQ(historyIds(frame()), history);
    Go(321);
    TCanvas* shown = frame().GetCurrentCanvas();
    ASSERT_NE(shown, nullptr);
    Go(321); // served again: a course change would take effect
    EXPECT_EQ(frame().GetCurrentId(), 321);
    EXPECT_EQ(frame().GetCurrentCanvas(), shown);
    Go(308); // the tour's media screen opens chapter 00 and records itself
    EXPECT_EQ(frame().GetCurrentId(), 308);
    EXPECT_EQ(frame().GetChapter(), "00");
    EXPECT_EQ(frame().GetNavBack().screenId, 308);
    Go(308);
    EXPECT_EQ(frame().GetCurrentId(), 308);
}

// A back whose target is the screen already shown leaves no "restoring" behind: the next
// navigation records its history.
TEST_F(ShellTest, ARestoreLandingOnTheCurrentScreenIsUsedUp) {
    Start();
    Go(102);
    Go(161);
    frame().RestoreNavigation(&frame().GetHistory().back()); // 161 itself
    desk.pumpPending();
    Go(320);
    EXPECT_EQ(historyIds(frame()).back(), 320);
}

// A navigation posted from a message loop inside an activation runs after it, on the right screen.
TEST_F(ShellTest, ANavigationDuringAnActivationRunsAfterIt) {
    Start();
    Go(102);
    class Reentrant : public PlaceholderCanvas {
    public:
        Reentrant() : PlaceholderCanvas("Reentrant", 900) {}
        void OnCanvasSetActive() override {
            platform::ui::postMessage(GetFrameWindow()->GetSafeHwnd(), MSG_NAVIGATE, 0, 161);
            platform::ui::Desktop::current()->pumpPending(); // a loop inside the activation
        }
    };
    frame().RegisterCanvas("Reentrant", [] { return std::unique_ptr<TCanvas>(new Reentrant()); }, 900, 0, "BCK_HOME");
    Go(900);
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentId(), 161);
    EXPECT_EQ(frame().GetCurrentCanvas(), frame().FindCanvasEntry(161)->screen.get());
    EXPECT_EQ(historyIds(frame()), (std::vector<int>{102, 900, 161}));
}

TEST_F(ShellTest, BarsFollowTheScreenFlags) {
    Start();
    // 0x4000 (settings): the "Change" bar 7; 0x20 (lessons): the lesson bar with its offset; none: hidden.
    Go(102);
    EXPECT_FALSE(frame().GetLessonBar().IsVisible());
    EXPECT_EQ(frame().GetCurrentCanvas()->GetBarOffset(), 0);
    Go(160);
    EXPECT_TRUE(frame().GetLessonBar().IsVisible());
    EXPECT_EQ(frame().GetLessonBar().GetCurrentBarId(), 7);
    EXPECT_EQ(frame().GetLessonBar().FindBar(7)->FindItem(340)->m_strTitle, "Preferencias");
    // The back item, labelled before the bar was ever drawn, lies inside the bar.
    const TDataBarItem* back = frame().GetLessonBar().FindBar(7)->m_pTitleItem;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_strTitle, "Volver al inicio");
    EXPECT_GT(back->m_rect.top, 0);
    EXPECT_LT(back->m_rect.bottom, frame().GetLessonBar().GetHeight());
    EXPECT_EQ(frame().GetCurrentCanvas()->GetBarOffset(), frame().GetLessonBar().GetHeight());
    Go(313);
    EXPECT_TRUE(frame().GetLessonBar().IsVisible());
    EXPECT_TRUE(frame().GetGlobalBar().IsVisible());
    // 0x1000 hides both bars.
    frame().RegisterCanvas("NoBars", [] { return std::unique_ptr<TCanvas>(new PlaceholderCanvas("NoBars", 901)); }, 901,
                           0x1000, "BCK_HOME");
    Go(901);
    EXPECT_FALSE(frame().GetLessonBar().IsVisible());
    EXPECT_FALSE(frame().GetGlobalBar().IsVisible());
    EXPECT_EQ(frame().GetLessonBar().GetBarState(), 0);
    EXPECT_EQ(frame().GetCurrentCanvas()->GetBarOffset(), 0);
}

// The whole shell runs in this binary: fontconfig's one cache, which it never frees, is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

// A back asked for while a screen is being activated does nothing: no navigation, the history kept.
TEST_F(ShellTest, BackWhileBusyDoesNothing) {
    Start();
    Go(102);
    Go(161);
    class BacksDuringActivation : public PlaceholderCanvas {
    public:
        BacksDuringActivation() : PlaceholderCanvas("BacksDuringActivation", 901) {}
        void OnCanvasSetActive() override { GetMainFrame()->GoBack(); }
    };
    frame().RegisterCanvas("BacksDuringActivation", [] { return std::unique_ptr<TCanvas>(new BacksDuringActivation()); },
                           901, 0, "BCK_HOME");
    Go(901);
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentId(), 901);
    EXPECT_EQ(historyIds(frame()), (std::vector<int>{102, 161, 901}));
}

// A screen that asks the learner in a box from inside its own method, and goes on with its own
// members once the box is answered. It is deleted when left, so a leave while the box is up would
// free it under that method.
class AsksInABox : public PlaceholderCanvas {
public:
    explicit AsksInABox(std::vector<std::string>& events) : PlaceholderCanvas("AsksInABox", 902), m_events(events) {}
    ~AsksInABox() override { m_events.push_back("deleted"); }
    // The screen's own box, or the speech server's (a listening that failed) when `speech`.
    void Ask(bool speech) {
        if (speech)
            ShowSpeechBox("Speech Rec Not Started", "", platform::ui::MB_OK);
        else
            platform::ui::messageBox(m_hWnd, "Question", "", platform::ui::MB_OKCANCEL);
        m_events.push_back("answered on " + GetClassName());
    }
    void OnCanvasKillActive() override { m_events.push_back("left"); }

private:
    std::vector<std::string>& m_events;
};

class BoxInFront : public ShellTest {
protected:
    // The screen on show with its box up; `whileUp` runs in the box's loop, as a script or a timer would.
    void AskWhile(const std::function<void()>& whileUp, bool speechBox = false) {
        Start();
        Go(102);
        frame().RegisterCanvas("AsksInABox", [this] { return std::unique_ptr<TCanvas>(new AsksInABox(events)); }, 902,
                               0x20000, "BCK_HOME");
        Go(902);
        auto* screen = dynamic_cast<AsksInABox*>(frame().GetCurrentCanvas());
        ASSERT_NE(screen, nullptr);
        desk.setMessageBoxHook([&](const platform::ui::MessageBoxRequest&) {
            EXPECT_FALSE(platform::ui::isWindowEnabled(frame().GetSafeHwnd()));
            whileUp();
            desk.pumpPending();
            events.push_back(frame().GetCurrentId() == 902 ? "still on the screen" : "screen changed");
            return platform::ui::IDCANCEL;
        });
        screen->Ask(speechBox);
        desk.setMessageBoxHook({});
    }
    std::vector<std::string> events;
};

// A navigation that comes while the box is up waits until the box has been answered and the
// screen's method has gone on: then the screen is left and deleted.
TEST_F(BoxInFront, ANavigationWaitsForTheBoxToBeAnswered) {
    for (const bool speechBox : {false, true}) {
        SCOPED_TRACE(speechBox ? "the speech server's box" : "the screen's box");
        events.clear();
        AskWhile([&] { platform::ui::postMessage(frame().GetSafeHwnd(), MSG_NAVIGATE, 0, 161); }, speechBox);
        EXPECT_EQ(events, (std::vector<std::string>{"still on the screen", "answered on AsksInABox"}));
        desk.pumpPending();
        EXPECT_EQ(frame().GetCurrentId(), 161);
        EXPECT_EQ(events, (std::vector<std::string>{"still on the screen", "answered on AsksInABox", "left", "deleted"}));
        TearDown();
    }
}

// A close that comes while the box is up (a close signal) ends the box's loop with the quit message
// and closes the program once the application's loop has ended; the screen is left after its method.
TEST_F(BoxInFront, ACloseEndsTheBoxAndClosesAfterIt) {
    AskWhile([&] { platform::ui::postMessage(frame().GetSafeHwnd(), platform::ui::WM_CLOSE, 0, 0); });
    EXPECT_EQ(events, (std::vector<std::string>{"still on the screen", "answered on AsksInABox"}));
    EXPECT_TRUE(frame().HasWindow());
    // The quit message is waiting: any box opened meanwhile returns at once.
    platform::ui::MSG msg;
    EXPECT_TRUE(platform::ui::peekMessage(msg, {}, platform::ui::WM_QUIT, platform::ui::WM_QUIT, platform::ui::PM_NOREMOVE));
    app_->Run();
    EXPECT_EQ(events, (std::vector<std::string>{"still on the screen", "answered on AsksInABox", "left", "deleted"}));
    EXPECT_FALSE(app_->GetMainFrame() && app_->GetMainFrame()->HasWindow());
}

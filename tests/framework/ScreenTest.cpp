/*
 * Drives a frame window through screen registration, activation, caching and teardown on a
 * headless desktop, and checks the steps each screen is put through. Recording screens, the test
 * frame and the test application append to one shared log, so a single comparison covers the order
 * of calls across different objects. The fixture empties that log for each test, and tests clear
 * it again just before the activation they want to look at. Work that the frame posts or that a
 * timer delivers shows up only after the desktop's pending messages have been pumped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "framework/FrameWindow.h"
#include "framework/Timer.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/controls/ToolTip.h"

namespace {

namespace ui = platform::ui;

// Shared by the screens, the frame and the application, so the entries keep the true order between
// them. It outlives a single test and has to be cleared before each one.
std::vector<std::string> g_calls;

// A screen that writes down every step of the protocol it is put through.
class RecordingScreen : public TCanvas {
public:
    void LoadCtrlInfo() override { note("LoadCtrlInfo"); }
    void InitializeCanvas() override { note("InitializeCanvas"); }
    void ConstructObjects() override { note("ConstructObjects"); }
    void DestroyObjects() override { note("DestroyObjects"); }
    void LoadPalette() override { note("LoadPalette"); }
    void LoadData() override { note("LoadData"); }
    void OnCanvasSetActive() override { note("OnCanvasSetActive"); }
    void OnCanvasKillActive() override { note("OnCanvasKillActive"); }
    // Built from the screen's own name, so the recorded prompts tell which screen asked for them.
    std::string GetIntroPromptName() override { return "SND_INTRO_" + GetName(); }

private:
    // The name prefix keeps two screens apart in one log: leaving ScreenB for ScreenA gives
    // "ScreenB:OnCanvasKillActive" before "ScreenA:LoadPalette".
    void note(const char* step) { g_calls.push_back(GetName() + ":" + step); }
};

// Distinct types with the same behaviour, so that a dynamic_cast can tell which registration built
// a screen.
class ScreenA : public RecordingScreen {};
class ScreenB : public RecordingScreen {};
class ScreenC : public RecordingScreen {};

class TestFrame : public TFrameWindow {
public:
    // Keeps the name and plays nothing; the null result means no sound object exists.
    TSound* PlayPrompt(const std::string& name, int tag, bool noWait, bool reportMissing) override {
        prompts.push_back(name);
        return nullptr;
    }
    void OpenSpeechDatabase(const std::string& name) override { g_calls.push_back("frame:OpenSpeechDatabase"); }
    // Answering false declines the screen, which leaves its destruction to the frame: for a
    // registered screen the entry's pointer is null afterwards. The name is copied here because
    // the screen may be gone by the time a test looks.
    bool ReleaseCanvas(TCanvas* screen) override {
        offered.push_back(screen->GetName());
        return false;
    }
    std::vector<std::string> prompts;
    std::vector<std::string> offered;
};

class VariablesApp : public TFrameworkApp {
public:
    // Both the cache limit and the intro prompt switch are set through this table, so a test
    // changes them without touching the frame.
    NamedValueTable* GetAppVariables() override { return &table; }
    // Goes into the screens' log, so a test can prove that the wait comes before the first screen
    // step.
    void VerifyInitialized(int stage) override { g_calls.push_back("app:VerifyInitialized " + std::to_string(stage)); }
    NamedValueTable table;
};

class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // The log and the start chapter are both global state; left over from an earlier test,
        // they would change which steps the next one sees.
        g_calls.clear();
        TCanvas::ResetStartChapter();
        ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "frame"));
    }
    // Sets the limit on live screens. A test that leaves this out runs with no limit in the table,
    // which is a case of its own.
    void setCacheCount(int n) {
        AppVariable v;
        v.name = "CANVAS_CACHE_COUNT";
        v.integer = n;
        app.table.Add(v);
    }
    // Ids start at 100, so id 104 belongs to "Screen4". Registering builds nothing: a screen comes
    // to life at its first activation.
    void registerMany(int n, std::uint32_t flags = 0) {
        for (int i = 0; i < n; ++i)
            frame.RegisterCanvas("Screen" + std::to_string(i), [] { return std::unique_ptr<TCanvas>(new RecordingScreen()); },
                                 static_cast<std::uint16_t>(100 + i), flags, "");
    }
    // Names in the frame's own list order, newest creation first.
    std::vector<std::string> liveNames() const {
        std::vector<std::string> names;
        for (TCanvas* c : frame.GetCanvasList()) names.push_back(c->GetName());
        return names;
    }

    // Declared before the application and the frame, so it is constructed first and destroyed
    // last, and the frame's window has a desktop for its whole life.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    VariablesApp app;
    TestFrame frame;
};

TEST_F(Screens, ActivationRunsTheProtocolInOrder) {
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, 0, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    ASSERT_TRUE(frame.ActivateCanvasById(1));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ScreenA:LoadCtrlInfo", "ScreenA:InitializeCanvas",
                                                 "ScreenA:ConstructObjects", "ScreenA:LoadPalette",
                                                 "ScreenA:LoadData", "ScreenA:OnCanvasSetActive"}));
    g_calls.clear();
    frame.ActivateCanvasById(2);
    // Drops the steps of ScreenB's first showing, so that what follows holds only the return to
    // ScreenA.
    g_calls.clear();
    frame.ActivateCanvasById(1); // second visit, same chapter
    // ScreenA kept its controls and its data, so only the palette and the activation step run
    // again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ScreenB:OnCanvasKillActive", "ScreenA:LoadPalette",
                                                 "ScreenA:OnCanvasSetActive"}));
    g_calls.clear();
    frame.ActivateCanvasById(1); // the current screen again: nothing at all
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(frame.GetCurrentCanvas()->GetName(), "ScreenA");
}

TEST_F(Screens, FlagsAndTheChapterRuleDecideWhatRunsAgain) {
    // One flag asks for the data at each visit, the other drops the controls on leaving, so
    // returning to ScreenA repeats all six steps.
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, CANVAS_RELOAD_DATA | CANVAS_DESTROY_CONTROLS_ON_LEAVE, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    frame.ActivateCanvasById(1);
    frame.ActivateCanvasById(2);
    // ScreenA's DestroyObjects ran during the activation just before and is cleared away here; the
    // last comparison of this test shows it.
    g_calls.clear();
    frame.ActivateCanvasById(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ScreenB:OnCanvasKillActive", "ScreenA:LoadCtrlInfo",
                                                 "ScreenA:InitializeCanvas", "ScreenA:ConstructObjects",
                                                 "ScreenA:LoadPalette", "ScreenA:LoadData",
                                                 "ScreenA:OnCanvasSetActive"}));
    g_calls.clear();
    frame.SetCurrentChapterId("CH02"); // another chapter than at the first activation of the run
    frame.ActivateCanvasById(2);
    // ScreenB has no reload flag, yet LoadData runs because the chapter changed. Its controls were
    // kept, so nothing is constructed again.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"ScreenA:OnCanvasKillActive", "ScreenA:DestroyObjects",
                                                 "ScreenB:LoadPalette", "ScreenB:LoadData",
                                                 "ScreenB:OnCanvasSetActive"}));
}

TEST_F(Screens, SpeechScreensWaitForTheSpeechStartOnceAndOpenTheDatabase) {
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, CANVAS_USES_SPEECH, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, CANVAS_USES_SPEECH, "");
    frame.ActivateCanvasById(1);
    // Only the first three entries matter here: the wait and the database have to come before the
    // screen starts to build itself.
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 3),
              (std::vector<std::string>{"app:VerifyInitialized 2", "frame:OpenSpeechDatabase", "ScreenA:LoadCtrlInfo"}));
    g_calls.clear();
    frame.ActivateCanvasById(2); // the wait happens once per run
    // The old screen is deactivated before the new one's database is opened, and no second
    // VerifyInitialized stands between them.
    EXPECT_EQ(std::vector<std::string>(g_calls.begin(), g_calls.begin() + 2),
              (std::vector<std::string>{"ScreenA:OnCanvasKillActive", "frame:OpenSpeechDatabase"}));
    EXPECT_EQ(GetCanvasPalette(), frame.GetCurrentCanvas()->GetPalette());
}

// A second registration under a used id leaves name and class alone but replaces the backdrop and
// the flags.
TEST_F(Screens, RegisteringAnIdAgainKeepsTheFirstClass) {
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, 0, "BCK_ONE");
    frame.RegisterCanvas<ScreenB>("ScreenB", 1, 0x4, "BCK_TWO");
    CanvasEntry* entry = frame.ActivateCanvasById(1);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "ScreenA");
    EXPECT_EQ(entry->backdrop, "BCK_TWO");
    // The test passed only 0x4, so the cacheable bit was added by the registration.
    EXPECT_EQ(entry->flags, 0x4u | CANVAS_CACHEABLE);
    EXPECT_NE(dynamic_cast<ScreenA*>(entry->screen.get()), nullptr);
    EXPECT_EQ(frame.ActivateCanvasById(77), nullptr); // unregistered: nothing shown
    EXPECT_EQ(frame.GetCurrentCanvas(), entry->screen.get());
}

// With a limit of 5, reaching five live screens already costs one, so four remain after each trim.
// The shown screen and the one just left are passed over, and the newest of the others goes.
TEST_F(Screens, CacheTrimmingAtAndOverTheLimit) {
    setCacheCount(5);
    registerMany(6);
    for (int i = 0; i < 4; ++i) frame.ActivateCanvasById(static_cast<std::uint16_t>(100 + i));
    EXPECT_EQ(frame.GetCanvasList().size(), 4u); // under the limit: nothing goes
    frame.ActivateCanvasById(104);               // the fifth live screen reaches the limit
    // Newest first: Screen4 is shown and Screen3 was just left, so Screen2 goes.
    EXPECT_EQ(liveNames(), (std::vector<std::string>{"Screen4", "Screen3", "Screen1", "Screen0"}));
    frame.ActivateCanvasById(105);
    // Before the trim the list was 5, 4, 3, 1, 0. Screen5 is shown and Screen4 was just left, so
    // Screen3 goes.
    EXPECT_EQ(liveNames(), (std::vector<std::string>{"Screen5", "Screen4", "Screen1", "Screen0"}));
    // A destroyed screen is made afresh at its next visit.
    frame.ActivateCanvasById(102);
    EXPECT_EQ(liveNames().front(), "Screen2");
}

TEST_F(Screens, NeverEvictedScreensAndAMissingLimit) {
    registerMany(3, CANVAS_NEVER_EVICT);
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, 0, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    // Without "CANVAS_CACHE_COUNT" every activation destroys one screen that may go.
    for (int i = 0; i < 3; ++i) frame.ActivateCanvasById(static_cast<std::uint16_t>(100 + i));
    EXPECT_EQ(frame.GetCanvasList().size(), 3u); // all never evicted
    frame.ActivateCanvasById(1);
    frame.ActivateCanvasById(2);
    frame.ActivateCanvasById(100);
    // ScreenB was just left and is held as the previous screen; ScreenA goes once it no longer is.
    EXPECT_EQ(liveNames(), (std::vector<std::string>{"ScreenB", "Screen2", "Screen1", "Screen0"}));
    EXPECT_EQ(frame.GetPreviousCanvas()->GetName(), "ScreenB");
}

TEST_F(Screens, DeleteOnLeaveScreensGoWhenTheNextIsShown) {
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, CANVAS_DELETE_ON_LEAVE, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    frame.ActivateCanvasById(1);
    frame.ActivateCanvasById(2);
    // The program's frame is offered the screen first (it deletes the ones it keeps itself).
    EXPECT_EQ(frame.offered, std::vector<std::string>{"ScreenA"});
    EXPECT_EQ(frame.FindCanvasEntry(1)->screen, nullptr);
    // The destroyed screen must not linger as the previous one, or the pointer would dangle.
    EXPECT_EQ(frame.GetPreviousCanvas(), nullptr);
    g_calls.clear();
    frame.ActivateCanvasById(1);
    // Entry 0 is ScreenB being deactivated, so the rebuild of ScreenA starts at entry 1.
    EXPECT_EQ(g_calls.at(1), "ScreenA:LoadCtrlInfo"); // built afresh
}

TEST_F(Screens, IntroPromptPlaysOncePerRunForRegisteredScreens) {
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, CANVAS_DESTROY_CONTROLS_ON_LEAVE, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    frame.ActivateCanvasById(1);
    // The prompt is posted during construction, so it reaches PlayPrompt only when the messages
    // are pumped.
    desk.pumpPending();
    frame.ActivateCanvasById(2);
    desk.pumpPending();
    frame.ActivateCanvasById(1); // constructs again, posts again, but the entry says it was played
    desk.pumpPending();
    EXPECT_EQ(frame.prompts, (std::vector<std::string>{"SND_INTRO_ScreenA", "SND_INTRO_ScreenB"}));

    // ScreenC has never been shown and would be due a prompt, so the unchanged count of two comes
    // from the switch alone.
    app.table.SetIntroPromptSwitch(false);
    frame.RegisterCanvas<ScreenC>("ScreenC", 3, 0, "");
    frame.ActivateCanvasById(3);
    desk.pumpPending();
    EXPECT_EQ(frame.prompts.size(), 2u);
}

TEST_F(Screens, TimerMessagesReachTheirListenerThroughTheFrame) {
    struct Listener {
        int calls = 0;
        void OnTimer(void*) { ++calls; }
    } listener;
    TTimer timer(5, false);
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    timer.StartTimer();
    // The timer runs on real time, so the loop pumps and sleeps 1 ms until the first call arrives.
    // The cap of 2000 rounds turns a timer that never fires into a failed expectation instead of a
    // hang.
    for (int i = 0; i < 2000 && listener.calls == 0; ++i) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(listener.calls, 1);
}

} // namespace

namespace {

TEST_F(Screens, OnlyScreensMarkedToGoAreOfferedWhenLeftAlsoWhenTheFrameMadeThem) {
    // Built by hand and shown directly, without RegisterCanvas, so the offer on leaving has to
    // depend on the screen's own flags and not on an entry.
    RecordingScreen own, kept;
    own.SetFlags(CANVAS_DELETE_ON_LEAVE);
    ASSERT_TRUE(own.Create("Own", ""));
    ASSERT_TRUE(kept.Create("Kept", ""));
    frame.ShowCanvas(&kept);
    frame.ShowCanvas(&own);
    frame.ShowCanvas(&kept);
    // "Kept" was left once as well, but without the flag it is not offered.
    EXPECT_EQ(frame.offered, std::vector<std::string>{"Own"});
}

// A screen whose control has a tip, shown 1 ms after the mouse rests on it.
class TipScreen : public RecordingScreen {
public:
    // Replaces the recording version, so this step is absent from the log for a TipScreen.
    void ConstructObjects() override {
        ui::registerStandardControls();
        control = ui::createWindowEx(0, ui::WC_STATIC, "", ui::WS_CHILD | ui::WS_VISIBLE, {10, 10, 110, 40}, m_hWnd, 7);
        tip = ui::createWindowEx(0, ui::TOOLTIPS_CLASS, "", ui::WS_POPUP, {}, control);
        ui::TOOLINFO tool;
        tool.hwnd = control;
        // In the control's own coordinates: the control is 110 - 10 = 100 wide and 40 - 10 = 30
        // high, so the tool covers it completely.
        tool.rect = {0, 0, 100, 30};
        char text[] = "a tip";
        tool.lpszText = text;
        ui::sendMessage(tip, ui::TTM_ADDTOOL, 0, reinterpret_cast<ui::LPARAM>(&tool));
        ui::sendMessage(tip, ui::TTM_SETDELAYTIME, ui::TTDT_INITIAL, 1);
    }
    ui::HWND control, tip;
};

TEST_F(Screens, LeavingAScreenHidesTheTipsOfItsControls) {
    std::uint64_t now = 1000;
    // The desktop reads the local variable by reference, so adding to it moves time without
    // sleeping.
    desk.setClock([&] { return now; });
    frame.RegisterCanvas<TipScreen>("TipScreen", 1, 0, "");
    frame.RegisterCanvas<ScreenB>("ScreenB", 2, 0, "");
    ASSERT_TRUE(frame.ActivateCanvasById(1));
    auto& screen = static_cast<TipScreen&>(*frame.GetCurrentCanvas());
    // The message carries its point in screen coordinates; (5, 5) in the control lies inside the
    // tool's rectangle.
    ui::MSG move{screen.control, ui::WM_MOUSEMOVE, 0, 0, 0, ui::clientToScreen(screen.control, {5, 5})};
    ui::sendMessage(screen.tip, ui::TTM_RELAYEVENT, 0, reinterpret_cast<ui::LPARAM>(&move));
    // Five milliseconds exceed the initial delay of one, so the tip is due at the next pump.
    now += 5;
    desk.pumpPending();
    ASSERT_TRUE(ui::isWindowVisible(screen.tip));
    frame.ActivateCanvasById(2);
    EXPECT_FALSE(ui::isWindowVisible(screen.tip));
    // The installed function refers to a local variable, while the desktop lives on in the
    // fixture, so it is taken out before the test returns.
    desk.setClock({});
}

TEST_F(Screens, PaletteColourOfTheCurrentScreen) {
    EXPECT_EQ(GetPaletteColor(44), 0u); // no current screen yet
    frame.RegisterCanvas<ScreenA>("ScreenA", 1, 0, "");
    frame.ActivateCanvasById(1);
    // Red is the lowest byte: 1, 2, 3 gives 0x030201, and 200, 100, 50 gives 0x3264C8. The
    // expected values carry an additional 2 in the top byte.
    const ui::PALETTEENTRY e44{1, 2, 3, ui::PC_NOCOLLAPSE}, e255{200, 100, 50, 0};
    frame.GetCurrentCanvas()->GetPalette()->setEntries(44, std::span(&e44, 1));
    frame.GetCurrentCanvas()->GetPalette()->setEntries(255, std::span(&e255, 1));
    struct Case {
        int index;
        framework::COLORREF want;
    };
    // The index wraps at 256: 300 - 256 and 556 - 512 both give 44, and -1 gives 255.
    for (const Case c : {Case{44, 0x02030201}, Case{300, 0x02030201}, Case{44 + 512, 0x02030201},
                         Case{-1, 0x023264C8}, Case{255, 0x023264C8}})
        EXPECT_EQ(GetPaletteColor(c.index), c.want) << c.index;
}

} // namespace

// The application object: text styles by layout, row heights, the single instance, the init
// thread's waits with a slow speech server, the exit report; the frame's course item texts.
#include "tests/shell/ProgramFixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "data/GlobalRecords.h"
#include "framework/ButtonBase.h"
#include "framework/TextManager.h"
#include "framework/ScreenCheck.h"
#include "framework/TextStyle.h"
#include "platform/core/CourseFolders.h"
#include "shell/CanvasSignIn.h"
#include "shell/SingleInstance.h"

using namespace shelltest;

TEST(ShellApp, StylesScaleWithTheLayout) {
    CourseFolder folder;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    struct Case {
        int layout;
        int style10;
        int style15; // not scaled
        int rowHeight;
    };
    for (const Case& c : {Case{0, 16, 11, 26}, Case{1, 19, 11, 30}, Case{2, 20, 11, 38}}) {
        SCOPED_TRACE(c.layout);
        CMainApp app;
        ASSERT_TRUE(app.InitFramework());
        app.SetLayoutModeValue(c.layout);
        app.SetRowHeights();
        app.InitTextStyles();
        TTextManager* text = app.GetTextManager();
        ASSERT_NE(text->GetStyle(10), nullptr);
        EXPECT_EQ(text->GetStyle(10)->GetPointSize(), c.style10);
        EXPECT_EQ(text->GetStyle(15)->GetPointSize(), c.style15);
        EXPECT_FALSE(text->GetStyle(15)->IsTransparent());
        EXPECT_EQ(text->GetStyle(48)->GetWeight(), 800);
        EXPECT_FALSE(text->GetStyle(49)->IsDoubleSize());
        EXPECT_EQ(text->GetStyle(16)->GetBackColor(), GetAppColor("TEAL_TEXT"));
        EXPECT_EQ(text->GetStyle(57)->GetTextColor(), GetAppColor("CREDITS_TEXT"));
        EXPECT_EQ(g_nRowHeight, c.rowHeight);
        EXPECT_EQ(g_nFlexButtonHeight, c.rowHeight);
        app.ExitInstance();
    }
}

// The sample course's text colours against the grounds the screens draw them on. A ground that is
// artwork, not a variable, is given by its colour.
TEST(ShellApp, CourseTextColoursReadOnTheirGrounds) {
    CourseFolder folder;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    CMainApp app;
    ASSERT_TRUE(app.InitFramework());
    app.InitTextStyles();
    TTextManager* text = app.GetTextManager();
    const auto pixel = [](framework::COLORREF c) {
        return static_cast<platform::ui::Pixel>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
    };
    const auto style = [&](std::uint16_t id) { return pixel(text->GetStyle(id)->GetTextColor()); };
    const auto var = [&](const char* name) { return pixel(GetAppColor(name)); };
    const platform::ui::Pixel panelTeal = 0x00464B, answerCream = 0xF0E6CD, mediaGround = 0x8C98C8;
    struct Case {
        const char* what;
        platform::ui::Pixel ink, ground;
    };
    const Case cases[] = {
        {"simulation bar cell lit", style(37), panelTeal},
        {"simulation bar SPEAK heard", style(38), panelTeal},
        {"simulation answer feedback", style(47), answerCream},
        {"exercise score", var("RED"), var("YELLOW_FLYOVER_TEXT")},
        {"exercise message", var("RED"), var("EXERCISE_BACKGROUND")},
        {"wrong answer row", var("WHITE_TEXT"), var("RED")},
        {"right answer row", var("BLACK_TEXT"), var("GREEN_HIGHLIGHT")},
        {"wrong blank answer", var("RED_FLYOVER_TEXT"), var("EDIT_BACK")},
        {"text button on tan hovered", style(23), var("TAN")},
    };
    // The text buttons' hover colours (the menus', the radios', the pronunciation pages' and the chapter
    // lists' styles) on the darkest part of each ground they stand on: home's blues, the tans of the
    // course menus, the basic course's greens, the pronunciation pinks, the media backdrop.
    const platform::ui::Pixel hoverGrounds[] = {0x88AFCA, 0x99C0DB, 0xAAD2EB, 0xCCB894, 0xE0CCA7,
                                                0x99C2A9, 0xABD4B8, 0xC6A2BC, 0xD9B5CF, mediaGround};
    for (const platform::ui::Pixel hover : {style(26), style(29), style(34), style(45)})
        for (const platform::ui::Pixel ground : hoverGrounds)
            EXPECT_GE(framework::ContrastRatio(hover, ground), framework::kLeastContrast)
                << std::hex << "hover " << hover << " on " << ground;
    // The same red fills the record meter's and the gauges' bars on black: not text, but a bar the
    // learner watches, so it keeps the 3:1 a graphic needs.
    EXPECT_GE(framework::ContrastRatio(var("RED"), 0x000000), 3.0) << std::hex << var("RED");
    for (const Case& c : cases)
        EXPECT_GE(framework::ContrastRatio(c.ink, c.ground), framework::kLeastContrast)
            << c.what << std::hex << ": " << c.ink << " on " << c.ground;
    app.ExitInstance();
}

// A course that gives the credits no colour of their own draws them in the hover colour, as before.
TEST(ShellApp, CreditsTakeTheHoverColourWhenTheCourseGivesThemNone) {
    const fs::path course = fs::path(PARLAVO_TEST_TMP) / "course-without-credits-colour";
    fs::remove_all(course);
    fs::create_directories(course / "DATA");
    for (const auto& entry : fs::directory_iterator(kCourse))
        if (entry.path().filename() != "DATA") fs::create_directory_symlink(entry.path(), course / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(kCourse / "DATA"))
        if (entry.path().filename() != "App.plv") fs::create_symlink(entry.path(), course / "DATA" / entry.path().filename());
    std::ifstream in(kCourse / "DATA" / "App.plv", std::ios::binary);
    std::ofstream out(course / "DATA" / "App.plv", std::ios::binary);
    for (std::string line; std::getline(in, line);)
        if (!line.starts_with("CREDITS_TEXT")) out << line << "\n";
    out.close();
    CourseFolder folder(course);
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    CMainApp app;
    ASSERT_TRUE(app.InitFramework());
    app.InitTextStyles();
    ASSERT_EQ(GetAppColor("CREDITS_TEXT"), 0u);
    for (const std::uint16_t credits : {56, 57})
        EXPECT_EQ(app.GetTextManager()->GetStyle(credits)->GetTextColor(), GetAppColor("RED_FLYOVER_TEXT")) << credits;
    app.ExitInstance();
}

TEST(ShellApp, ASecondInstanceAsksTheFirstToMaximise) {
    CourseFolder folder;
    std::atomic<int> asked{0};
    SingleInstance first;
    ASSERT_EQ(first.Claim("Parlavo English", [&] { ++asked; }), SingleInstance::Outcome::First);
    {
        SingleInstance second;
        EXPECT_EQ(second.Claim("Parlavo English", [] {}), SingleInstance::Outcome::Second);
    }
    for (int i = 0; i < 500 && asked == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(asked, 1);
    // Another caption is another program.
    SingleInstance other;
    EXPECT_EQ(other.Claim("Parlavo French", [] {}), SingleInstance::Outcome::First);
    // A runtime folder open to others is not used.
    fs::permissions(folder.runtime() / "parlavo", fs::perms::group_write, fs::perm_options::add);
    SingleInstance unsafe;
    EXPECT_EQ(unsafe.Claim("Parlavo English", [] {}), SingleInstance::Outcome::NoFolder);
}

TEST(ShellApp, TheFrameIsFinalBeforeItsFirstScreenWhichIsLaidOutOnce) {
    namespace ui = platform::ui;
    struct Case {
        ui::Size screen;
        ui::Rect frame;
    };
    // Up to 1024 wide the frame covers the screen; on a wider one it keeps its centred place.
    for (const Case& c : {Case{{1024, 768}, {0, 0, 1024, 768}}, Case{{800, 600}, {0, 0, 800, 600}},
                          Case{{1280, 1024}, {128, 128, 1160, 904}}}) {
        SCOPED_TRACE(c.screen.cx);
        CourseFolder folder;
        LoadProgramResources();
        ResetFirstSignIn();
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, c.screen}};
        CMainApp app;
        ASSERT_TRUE(app.InitInstance());
        desk.pumpPending();
        const ui::HWND hwnd = app.GetMainFrame()->GetSafeHwnd();
        EXPECT_EQ(ui::getWindowRect(hwnd), c.frame);
        EXPECT_EQ(ui::getStyle(hwnd) & (ui::WS_CAPTION | ui::WS_MAXIMIZEBOX), 0u);
        auto* signIn = dynamic_cast<CCanvasSignIn*>(app.GetMainFrame()->GetCurrentCanvas());
        ASSERT_NE(signIn, nullptr);
        ASSERT_NE(signIn->GetUserList(), nullptr);
        // Made below the title strip and the global bar, where it is shown: its controls were placed
        // once, as they were made.
        EXPECT_EQ(signIn->GetWindowRectInParent(), (ui::Rect{0, 42, c.frame.width(), c.frame.height()}));
        EXPECT_EQ(signIn->GetLayoutCount(), 1);
        const ui::HWND list = signIn->GetUserList()->GetSafeHwnd();
        const ui::Rect listBefore = ui::getWindowRect(list);

        // The bars stacked again at the same size leave it be; a change of the frame's size lays it out again.
        app.GetMainFrame()->RecalcBars();
        EXPECT_EQ(signIn->GetLayoutCount(), 1);
        ui::setWindowPos(hwnd, {}, 0, 0, c.frame.width() - 100, c.frame.height() - 80, ui::SWP_NOZORDER | ui::SWP_NOMOVE);
        desk.pumpPending();
        EXPECT_EQ(signIn->GetWindowRectInParent(), (ui::Rect{0, 42, c.frame.width() - 100, c.frame.height() - 80}));
        EXPECT_EQ(signIn->GetLayoutCount(), 2);
        EXPECT_LT(ui::getWindowRect(list).width(), listBefore.width());

        ui::destroyWindow(hwnd);
        desk.pumpPending();
        app.ExitInstance();
    }
}

namespace {

// The speech start as a slow server answers it, with the waits recorded and ended at once.
class SlowSpeechApp : public CMainApp {
public:
    std::vector<int> firstPhase;  // results the server gives, one per call from the init thread
    std::vector<int> secondPhase; // results on the user-interface thread
    std::vector<std::pair<int, std::uint32_t>> waits;
    std::vector<unsigned> messages;
    bool threadEnds = true;
    bool eventTimesOut = false;
    std::mutex mutex; // guards the records: the init thread writes too

    bool ready = false;

protected:
    bool CreateInitSpeechServer() override { return true; }
    int StartSpeechPhase(const std::string&) override {
        std::lock_guard lock(mutex);
        const bool ui = platform::ui::Desktop::current() && platform::ui::Desktop::current()->onUiThread();
        auto& list = ui ? secondPhase : firstPhase;
        std::this_thread::sleep_for(std::chrono::milliseconds(ui ? 0 : 20));
        if (list.empty()) return 1;
        const int r = list.front();
        list.erase(list.begin());
        if (ui && r == 0) ready = true;
        return r;
    }
    bool IsSpeechReady() override { return ready; }
    bool WaitInitEvent(int index, std::uint32_t ms) override {
        {
            std::lock_guard lock(mutex);
            waits.emplace_back(index, ms);
        }
        if (index == 2 && eventTimesOut) return false;
        return InitEvent(index).wait(index == 2 ? 10000 : 0);
    }
    bool WaitInitThreadEnd(std::uint32_t ms) override {
        {
            std::lock_guard lock(mutex);
            waits.emplace_back(-1, ms);
        }
        return threadEnds && CMainApp::WaitInitThreadEnd(10000);
    }
    void ShowInitMessage(unsigned id) override {
        std::lock_guard lock(mutex);
        messages.push_back(id);
    }
};

} // namespace

TEST(ShellApp, InitThreadStartsSpeechInTwoPhases) {
    CourseFolder folder;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    struct Case {
        const char* name;
        std::vector<int> first;
        std::vector<int> second;
        bool eventTimesOut;
        bool threadEnds;
        int firstCalls;
        std::vector<std::pair<int, std::uint32_t>> waits;
        std::vector<unsigned> messages;
        int additional;
    };
    const Case cases[] = {
        {"ready after two tries", {3, 10}, {10, 0}, false, true, 2, {{2, 100000}, {1, 10000}, {-1, 20000}}, {}, 0},
        {"five failures", {3, 3, 3, 3, 3, 3}, {}, false, true, 5, {{2, 100000}, {1, 10000}, {-1, 20000}}, {61270}, 1},
        {"second phase fails", {10}, {7}, false, true, 1, {{2, 100000}, {1, 10000}, {-1, 20000}}, {61270}, 1},
        {"thread too slow", {10}, {}, true, true, 1, {{2, 100000}}, {61269}, 1},
        {"thread does not end", {10}, {0}, false, false, 1, {{2, 100000}, {1, 10000}, {-1, 20000}}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SlowSpeechApp app;
        app.firstPhase = c.first;
        app.secondPhase = c.second;
        app.eventTimesOut = c.eventTimesOut;
        app.threadEnds = c.threadEnds;
        app.StartInitThread();
        app.VerifyInitialized(2);
        // The program closes on a time-out; the thread goes on to its end meanwhile.
        if (c.eventTimesOut) app.InitEvent(2).wait(10000);
        std::lock_guard lock(app.mutex);
        EXPECT_EQ(static_cast<int>(c.first.size() - app.firstPhase.size()), c.firstCalls);
        EXPECT_EQ(app.waits, c.waits);
        EXPECT_EQ(app.messages, c.messages);
        EXPECT_EQ(app.HasInitThread(), c.eventTimesOut || !c.threadEnds);
        EXPECT_EQ(app.ready ? 0 : 1, c.additional);
    }
}

TEST(ShellApp, ADieRequestBeforeTheThreadRunsEndsItAtOnce) {
    CourseFolder folder;
    SlowSpeechApp app;
    app.firstPhase = {0};
    app.InitEvent(2).set();
    app.StartInitThread();
    app.DeleteInitThread();
    EXPECT_FALSE(app.HasInitThread());
    EXPECT_EQ(app.firstPhase.size(), 1u); // never asked
    EXPECT_TRUE(app.messages.empty());
}

namespace {

// Records whether the main window's first frame had been shown when the init thread began the
// speech server's set-up.
class FirstFrameSpeechApp : public SlowSpeechApp {
public:
    std::atomic<bool> frameShown{false};
    std::atomic<int> setUps{0};
    std::atomic<bool> setUpAfterFrame{true};

protected:
    bool CreateInitSpeechServer() override {
        ++setUps;
        if (!frameShown) setUpAfterFrame = false;
        return true;
    }
};

} // namespace

TEST(ShellApp, SpeechSetUpWaitsForTheFirstFrame) {
    CourseFolder folder;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    {
        // Closing before the first frame ends the waiting thread without a set-up.
        FirstFrameSpeechApp app;
        app.firstPhase = {10};
        app.StartInitThread();
        app.DeleteInitThread();
        EXPECT_FALSE(app.HasInitThread());
        EXPECT_EQ(app.setUps, 0);
        EXPECT_TRUE(app.messages.empty());
    }
    {
        // Started before the first frame, the set-up begins only once it has been presented.
        FirstFrameSpeechApp app;
        app.firstPhase = {10};
        app.secondPhase = {0};
        app.StartInitThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(30)); // room for a thread that would not wait
        EXPECT_EQ(app.setUps, 0);
        app.frameShown = true;
        desk.present();
        ASSERT_TRUE(app.InitEvent(1).wait(10000));
        EXPECT_TRUE(app.setUpAfterFrame);
        app.VerifyInitialized(2);
        EXPECT_TRUE(app.ready);
        EXPECT_FALSE(app.HasInitThread());
    }
    {
        // Once a frame is on the screen, a thread started later does not wait for another.
        FirstFrameSpeechApp app;
        app.frameShown = true;
        app.firstPhase = {10};
        app.StartInitThread();
        EXPECT_TRUE(app.InitEvent(1).wait(10000));
        app.DeleteInitThread();
        EXPECT_EQ(app.setUps, 1);
    }
}

TEST(ShellApp, TheProgramsEndWaitsForTheInitThread) {
    CourseFolder folder;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    // Still trying the speech server when the program ends: it is told to stop, and the end waits
    // for it before the frame and the framework's pieces go.
    SlowSpeechApp app;
    app.firstPhase = {3, 3, 3, 3, 3};
    app.StartInitThread();
    desk.present();
    app.ExitInstance();
    EXPECT_FALSE(app.HasInitThread());
    EXPECT_TRUE(app.InitEvent(2).isSet());
}

TEST_F(ShellTest, TheCourseItemTextIsTheFirstItemOfTheChapter) {
    Start();
    auto item = [](const char* chapter, const char* title) {
        auto record = std::make_unique<CDATAGCourseItems>();
        record->m_strChapter = chapter;
        record->m_strTitle = title;
        return record;
    };
    auto& items = frame().GetInfoManager()->m_GlobalDataManager.m_dlCourseItems;
    items.Add(item("Q7", "First"));
    items.Add(item("Q7", "Second"));
    EXPECT_EQ(frame().GetCourseItemText("Q7"), "First");
    EXPECT_EQ(frame().GetCourseItemText("q7"), "") << "the chapter is compared exactly";
    EXPECT_EQ(frame().GetCourseItemText("Q70"), "");
}

TEST_F(ShellTest, TheExitReportGivesTheButtonsCreationTimes) {
    class Lines final : public platform::LogSink {
    public:
        void write(std::string_view piece) override {
            std::lock_guard lock(mutex);
            text += piece;
        }
        std::mutex mutex; // guards text: every thread logs
        std::string text;
    } lines;
    Start();
    const ButtonTimings kept = GetButtonTimings();
    GetButtonTimings().flexCreate = 1234;
    GetButtonTimings().textCreate = 567;
    platform::LogSink* previous = platform::setLogSink(&lines);
    TearDown();
    platform::setLogSink(previous);
    GetButtonTimings() = kept;
    EXPECT_NE(lines.text.find("TButtonFlex::FlexCreateTime: 1234"), std::string::npos) << lines.text;
    EXPECT_NE(lines.text.find("TButtonText::TextCreateTime: 567"), std::string::npos);
}

// The course and its writable copy are set up by the application for as long as it lives: a later
// application in the same process starts from none (pages read their files only below them).
TEST_F(ShellTest, TheCourseFoldersGoWithTheApplication) {
    Start();
    const auto folders = platform::courseFolders();
    ASSERT_TRUE(folders);
    EXPECT_EQ(folders->course, fs::canonical(kCourse));
    TearDown();
    EXPECT_FALSE(platform::courseFolders());
}

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "framework/FrameWindow.h"
#include "framework/ProgramIcons.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"

namespace {

namespace ui = platform::ui;

class MediaApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
    std::vector<std::string> stopped;

protected:
    void StopSounds() override { stopped.push_back("sounds"); }
    void StopMovies() override { stopped.push_back("movies"); }
    void MicrophoneOff() override { stopped.push_back("speech"); }
};

class LeavingScreen : public TCanvas {
public:
    void OnCanvasKillActive() override { ++killed; }
    int killed = 0;
};

ui::LPARAM screenPoint(int x, int y) { return ui::MAKELPARAM(x, y); }

TEST(Frame, TheDisplayShowsTheProgramIconOfTheFrame) {
    for (const bool haveIcon : {false, true}) {
        auto icon = std::make_shared<const ui::Bitmap>(2, 2, ui::pixelFromRgb(1, 2, 3));
        framework::SetProgramIcon(167, haveIcon ? icon : nullptr);
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
        TFrameWindow frame;
        ASSERT_TRUE(frame.CreateFrame(128));
        EXPECT_EQ(desk.displayIcon(), haveIcon ? icon : nullptr);
    }
    framework::SetProgramIcon(167, nullptr);
}

TEST(Frame, PlacementByScreenWidth) {
    struct Case {
        int width, height;
        ui::Rect want;
    };
    for (const Case c : {Case{1280, 1024, {128, 128, 1160, 904}}, Case{1024, 768, {0, 0, 1032, 776}},
                         Case{800, 600, {0, 0, 800, 600}}, Case{640, 480, {0, 0, 640, 480}}}) {
        EXPECT_EQ(TFrameWindow::FramePlacement(c.width, c.height), c.want) << c.width;
    }
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1280, 1024}}};
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame(128));
    EXPECT_EQ(ui::getWindowRect(frame.GetSafeHwnd()), (ui::Rect{128, 128, 1160, 904}));
    // Dragging is limited to the screen capped at 1024x768, plus 8.
    ui::MINMAXINFO info;
    ui::sendMessage(frame.GetSafeHwnd(), ui::WM_GETMINMAXINFO, 0, reinterpret_cast<ui::LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 1024);
    EXPECT_EQ(info.ptMinTrackSize.y, 768);
    EXPECT_EQ(info.ptMaxTrackSize.x, 1032);
    EXPECT_EQ(info.ptMaxTrackSize.y, 776);
    // A display change lifts the cap: the new size plus 8.
    ui::sendMessage(frame.GetSafeHwnd(), ui::WM_DISPLAYCHANGE, 32, ui::MAKELPARAM(1600, 1200));
    EXPECT_EQ(frame.GetMaxTrackSize(), (ui::Size{1608, 1208}));
    EXPECT_NE(TCanvas::GetSharedSurface(), nullptr);
    TCanvas::FreeSharedSurfaces();
}

TEST(Frame, HitTestDragsByTheTopStripAndKeepsOnlyTheBottomEdge) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1280, 1024}}};
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame(128)); // (128, 128) - (1160, 904)
    const ui::HWND h = frame.GetSafeHwnd();
    const ui::Rect client = ui::mapWindowRect(h, {}, ui::getClientRect(h));
    const int cyEdge = ui::getSystemMetrics(ui::SM_CYEDGE);
    auto hit = [&](int x, int y) { return ui::sendMessage(h, ui::WM_NCHITTEST, 0, screenPoint(x, y)); };
    EXPECT_EQ(hit(600, 128 + cyEdge + 5), ui::HTCAPTION);
    frame.SetHotRect(0, {500 - client.left, 0, 540 - client.left, 40});
    EXPECT_EQ(hit(520, 128 + cyEdge + 5), ui::HTCLIENT); // the derived frame's own control
    EXPECT_EQ(hit(600, 600), ui::HTCLIENT);
    ui::desktop().setStyle(h, ui::getStyle(h) | ui::WS_MAXIMIZE);
    EXPECT_EQ(hit(600, 128 + cyEdge + 5), ui::HTCLIENT); // a maximised frame is not dragged

    // Of the window layer's sizing answers only the bottom edge (15) stays.
    for (ui::LRESULT code : {4, 10, 11, 12, 13, 14, 16, 17, 18})
        EXPECT_EQ(TFrameWindow::FilterSizingHit(code), ui::HTNOWHERE) << code;
    for (ui::LRESULT code : {0, 1, 2, 15})
        EXPECT_EQ(TFrameWindow::FilterSizingHit(code), code) << code;
}

TEST(Frame, BarsStackBelowTheTopStripAndTheScreenTakesTheRest) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    MediaApp app;
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 800, 600}, "frame"));
    TWnd first, hidden, second;
    for (auto [bar, height] : {std::pair{&first, 30}, std::pair{&hidden, 50}, std::pair{&second, 40}}) {
        ASSERT_TRUE(bar->CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 100, height}, &frame));
        frame.AddBar(bar);
    }
    ui::showWindow(hidden.GetSafeHwnd(), ui::SW_HIDE);
    LeavingScreen screen;
    ASSERT_TRUE(screen.Create("Screen", ""));
    frame.ShowCanvas(&screen);
    frame.RecalcBars();
    const ui::Rect client = ui::getClientRect(frame.GetSafeHwnd());
    auto inFrame = [&](const TWnd& w) { return ui::mapWindowRect({}, frame.GetSafeHwnd(), ui::getWindowRect(w.GetSafeHwnd())); };
    EXPECT_EQ(inFrame(first), (ui::Rect{0, 20, client.width(), 50}));
    EXPECT_EQ(inFrame(second), (ui::Rect{0, 50, client.width(), 90}));
    EXPECT_EQ(inFrame(screen), (ui::Rect{0, 90, client.width(), client.bottom}));
    frame.RemoveBar(&first);
    frame.RemoveBar(&hidden);
    frame.RemoveBar(&second);
}

TEST(Frame, MicrophoneStartStopsSoundsAndMoviesAndClosingLeavesTheScreen) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    MediaApp app;
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 800, 600}, "frame"));
    app.SetMainWindow(&frame);
    ui::sendMessage(frame.GetSafeHwnd(), MSG_SR_MIC_ON, 0, 0);
    EXPECT_EQ(app.stopped, (std::vector<std::string>{"sounds", "movies"}));

    LeavingScreen screen;
    ASSERT_TRUE(screen.Create("Screen", ""));
    frame.ShowCanvas(&screen);
    ui::postMessage(frame.GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
    EXPECT_EQ(app.Run(), 0); // the main window going ends the loop
    EXPECT_EQ(screen.killed, 1);
    EXPECT_EQ(frame.GetCurrentCanvas(), nullptr);
    EXPECT_EQ(app.GetMainWindow(), nullptr);
}

} // namespace

namespace {

class SwitchingFrame : public TFrameWindow {
public:
    void SetBusy(bool busy) { m_bBusy = busy; }
};

// While a switch is under way the frame paints below its bars: the plain colour without a screen,
// else the screen's surface; at other times it leaves the background alone.
TEST(Frame, EraseDuringASwitchOnly) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    MediaApp app;
    SwitchingFrame frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "frame"));
    auto erase = [&](ui::Bitmap& target) {
        ui::DeviceContext dc(target);
        return ui::sendMessage(frame.GetSafeHwnd(), ui::WM_ERASEBKGND, reinterpret_cast<ui::WPARAM>(&dc), 0);
    };
    const ui::Pixel untouched = 0x010203;
    const ui::Pixel plain = ui::pixelFromRgb(223, 207, 180);

    ui::Bitmap idle(320, 240, untouched);
    EXPECT_EQ(erase(idle), 0);
    EXPECT_EQ(idle.at(10, 100), untouched);

    frame.SetBusy(true);
    ui::Bitmap noScreen(320, 240, untouched);
    EXPECT_EQ(erase(noScreen), 1);
    EXPECT_EQ(noScreen.at(10, 41), untouched);
    EXPECT_EQ(noScreen.at(10, 42), plain);
    EXPECT_EQ(noScreen.at(319, 239), plain);

    TCanvas screen;
    ASSERT_TRUE(screen.Create("Screen", ""));
    screen.Show(true);
    std::array<PaletteEntry, 256> colours{};
    colours[5] = {9, 99, 199, 0};
    TCanvas::GetSharedSurface()->SetPalette(colours);
    TBackDrop five(320, 240, 5);
    TCanvas::GetSharedSurface()->Blit(0, 0, &five, {0, 0, 320, 240}, TBackDrop::DefaultSettings());
    frame.SetBusy(false);
    frame.ShowCanvas(&screen); // becomes the current screen
    frame.SetBusy(true);
    ui::Bitmap withScreen(320, 240, untouched);
    EXPECT_EQ(erase(withScreen), 1);
    EXPECT_EQ(withScreen.at(10, 41), untouched);
    EXPECT_EQ(withScreen.at(10, 42), ui::pixelFromRgb(9, 99, 199));
    frame.SetBusy(false);
    TCanvas::FreeSharedSurfaces();
}

} // namespace

namespace {

TEST(Frame, GetFrameWindowAnswersTheCallingThreadsMainWindowOnly) {
    EXPECT_EQ(GetFrameWindow(), nullptr);
    {
        TFrameWindow frame;
        TFrameWindow another; // a second frame is no thread's main window
        EXPECT_EQ(GetFrameWindow(), &frame);
        // Timer, init and download threads have none, and code that must run on the user-interface
        // thread tells by it.
        const TFrameWindow* seen = &frame;
        std::thread([&seen] { seen = GetFrameWindow(); }).join();
        EXPECT_EQ(seen, nullptr);
    }
    EXPECT_EQ(GetFrameWindow(), nullptr);
}

TEST(Frame, TheFramesOwnHooksAnswerAsTheProgramsFrameExpects) {
    struct BackFrame : TFrameWindow {
        void GoBack(const NavRecord* record) override { back = record ? record->screenId : -1; }
        int back = 0;
    } program;
    NavRecord record;
    record.screenId = 102;
    record.chapter = "03";
    static_cast<TFrameWindow&>(program).GoBack(&record);
    EXPECT_EQ(program.back, 102);
    TFrameWindow plain;
    plain.GoBack(&record); // nothing happens here
    EXPECT_FALSE(plain.ReleaseCanvas(nullptr));
    EXPECT_TRUE(plain.CanRemoveMedia());
}

// The frame realises the current screen's palette in the foreground for WM_QUERYNEWPALETTE, and in
// the background (taking no slot of the display's palette) when another window's palette changed.
TEST(Frame, PaletteMessagesRealiseTheScreensPaletteInTheForegroundOnly) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    MediaApp app;
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "frame"));
    const ui::HWND h = frame.GetSafeHwnd();
    ui::resetSystemPalette();
    EXPECT_EQ(ui::sendMessage(h, ui::WM_QUERYNEWPALETTE, 0, 0), 0); // no screen

    TCanvas screen;
    ASSERT_TRUE(screen.Create("Screen", ""));
    std::vector<ui::PALETTEENTRY> own(236);
    for (std::size_t i = 0; i < own.size(); ++i) own[i] = {static_cast<ui::BYTE>(i), 7, 9, ui::PC_NOCOLLAPSE};
    screen.GetPalette()->setEntries(10, own);
    frame.ShowCanvas(&screen);
    ui::resetSystemPalette(); // as if another program had realised its own since

    TWnd other;
    ASSERT_TRUE(other.CreateChildWindow(0, ui::WS_CHILD, {0, 0, 10, 10}, &frame));
    struct Case {
        const char* what;
        ui::UINT message;
        ui::HWND from;
        ui::LRESULT answer;
    };
    for (const Case c : {Case{"another window's change: background", ui::WM_PALETTECHANGED, other.GetSafeHwnd(), 0},
                         Case{"the frame's own change: nothing", ui::WM_PALETTECHANGED, h, 0},
                         Case{"asked for: foreground, entries change", ui::WM_QUERYNEWPALETTE, {}, 1},
                         Case{"asked again: nothing left to change", ui::WM_QUERYNEWPALETTE, {}, 0}}) {
        EXPECT_EQ(ui::sendMessage(h, c.message, static_cast<ui::WPARAM>(c.from.toParam()), 0), c.answer) << c.what;
    }
    ui::resetSystemPalette();
    TCanvas::FreeSharedSurfaces();
}

TEST(Frame, MediaComingAndGoingReachesTheFrameThroughTheDeviceChangeMessage) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    struct WatchingApp : MediaApp {
        using TFrameworkApp::CheckMountedMedia;
        framework::MountWatch& Watch() { return m_mountWatch; }
    } app;
    struct MediaFrame : TFrameWindow {
        void OnMediaArrived() override { events.push_back("arrived"); }
        void OnMediaRemoved() override { events.push_back("removed"); }
        bool CanRemoveMedia() override {
            events.push_back("may remove?");
            return false;
        }
        std::vector<std::string> events;
    } frame;
    ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "frame"));
    EXPECT_EQ(app.GetMediaEvents(), &frame);

    std::vector<framework::MountedVolume> mounted = {{"/", "", false}, {"/media/old", "OLD", true}};
    app.Watch().SetReader([&mounted] { return mounted; });
    app.CheckMountedMedia(); // what is mounted at the first look is not news
    EXPECT_TRUE(frame.events.empty());
    mounted.push_back({"/media/cdrom0", "PARLAVO1", true});
    mounted.push_back({"/media/stick", "STICK", false}); // a volume without media: no event for the frame
    app.CheckMountedMedia();
    EXPECT_EQ(frame.events, std::vector<std::string>{"arrived"});
    mounted.erase(mounted.begin() + 1, mounted.begin() + 3); // both discs leave
    app.CheckMountedMedia();
    EXPECT_EQ(frame.events, (std::vector<std::string>{"arrived", "removed", "removed"}));
    app.CheckMountedMedia(); // nothing changed
    EXPECT_EQ(frame.events.size(), 3u);

    // The system's question before a removal is asked of the frame as well.
    ui::sendMessage(frame.GetSafeHwnd(), 0x0219, framework::kDeviceArrival + 1, 0);
    EXPECT_EQ(frame.events.back(), "may remove?");
}

} // namespace

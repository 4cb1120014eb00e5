// The shell's costs against the window system's floor, in one run, on the sample course (headless):
//  - start to the first frame (application, libraries, styles, frame, sign-in place, bars) against an
//    empty top-level window made and presented;
//  - a switch to a cached screen, and one that evicts a screen from the cache (ten screens in turn
//    with a cache of eight) against one full repaint and present of the frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/ProgramResources.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"
#include "bench/shell/BenchCourse.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using benchshell::Course;

ui::DesktopOptions headless() { return ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}; }

void closeApp(ui::Desktop& desk, CMainApp& app) {
    if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
    desk.pumpPending();
    app.ExitInstance();
}

void BM_StartToFirstFrame(benchmark::State& state) {
    Course course;
    for (auto _ : state) {
        ui::Desktop desk{headless()};
        ResetFirstSignIn();
        CMainApp app;
        if (!app.InitInstance()) state.SkipWithError("start-up failed");
        desk.pumpPending();
        desk.present();
        state.PauseTiming();
        closeApp(desk, app);
        state.ResumeTiming();
    }
}

void BM_EmptyWindowFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        ui::Desktop desk{headless()};
        ui::WindowClass cls;
        cls.name = "BenchEmpty";
        ui::registerClass(cls);
        const ui::HWND w = ui::createWindowEx(0, "BenchEmpty", "", ui::WS_OVERLAPPEDWINDOW | ui::WS_VISIBLE,
                                              {0, 0, 1024, 768}, {});
        desk.pumpPending();
        desk.present();
        ui::destroyWindow(w);
    }
}

// Navigations through the frame's own message, `screens` in turn.
void switchBetween(benchmark::State& state, std::initializer_list<int> screens) {
    Course course;
    ui::Desktop desk{headless()};
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    const ui::HWND frame = app.GetMainFrame()->GetSafeHwnd();
    for (int id : screens) { // every screen made once before timing
        ui::postMessage(frame, MSG_NAVIGATE, 0, id);
        desk.pumpPending();
    }
    auto next = screens.begin();
    for (auto _ : state) {
        ui::postMessage(frame, MSG_NAVIGATE, 0, *next);
        desk.pumpPending();
        if (++next == screens.end()) next = screens.begin();
    }
    closeApp(desk, app);
}

void BM_CachedSwitch(benchmark::State& state) { switchBetween(state, {102, 161}); }
void BM_SwitchWithEviction(benchmark::State& state) {
    switchBetween(state, {102, 161, 320, 322, 201, 146, 135, 313, 164, 137});
}

void BM_FullPresent(benchmark::State& state) {
    Course course;
    ui::Desktop desk{headless()};
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    const ui::HWND frame = app.GetMainFrame()->GetSafeHwnd();
    desk.pumpPending();
    for (auto _ : state) {
        ui::invalidateRect(frame, nullptr, true);
        desk.pumpPending();
        desk.present();
    }
    closeApp(desk, app);
}

} // namespace

BENCHMARK(BM_EmptyWindowFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FullPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedSwitch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwitchWithEviction)->Unit(benchmark::kMicrosecond);

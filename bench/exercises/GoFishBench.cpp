// The card game on the sample course (headless, chapter 01) against the window system's floor, in
// one run: showing a page of the learner's cards (the slots cleared and filled, the pictures loaded,
// all drawn and presented) against one full repaint and present of the frame.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "exercises/Register.h"
#include "exercises/games/CanvasGoFish.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

void BM_ShowCardPage(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    frame.OpenChapter("01");
    ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, kIdGoFish);
    desk.pumpPending();
    auto* screen = dynamic_cast<CCanvasGoFish*>(frame.GetCurrentCanvas());
    if (!screen) {
        state.SkipWithError("the card game is not there");
        return;
    }
    // The opening cut short and the cards dealt.
    screen->StopMovie();
    screen->Game().SetBusy(false);
    screen->Game().GenerateDeck();
    desk.pumpPending();
    if (screen->Game().PlayerCount() == 0) {
        state.SkipWithError("no cards dealt");
        return;
    }
    bench::timePair(
        state,
        [&] {
            screen->Game().ShowPage(0);
            desk.pumpPending();
            desk.present();
        },
        [&] {
            ui::invalidateRect(frame.GetSafeHwnd(), nullptr, true);
            desk.pumpPending();
            desk.present();
        },
        "full_present");
    ui::destroyWindow(frame.GetSafeHwnd());
    desk.pumpPending();
    app.ExitInstance();
}

} // namespace

BENCHMARK(BM_ShowCardPage)->Unit(benchmark::kMicrosecond);

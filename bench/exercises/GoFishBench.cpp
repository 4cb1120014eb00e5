// The card game on the sample course (headless, chapter 01) against the window system's floor, in
// one run: showing a page of the learner's cards (the slots cleared and filled, the pictures loaded,
// all drawn and presented) against one full repaint and present of the frame.
#include <benchmark/benchmark.h>

#include "bench/exercises/ExerciseScreenBench.h"
#include "bench/shell/BenchCourse.h"
#include "exercises/Register.h"
#include "exercises/games/CanvasGoFish.h"
#include "shell/ScreenIds.h"

namespace {

namespace ui = platform::ui;

void BM_ShowCardPage(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    CMainApp app;
    auto* screen = dynamic_cast<CCanvasGoFish*>(benchexercises::OpenChapterOneCanvas(app, desk, kIdGoFish, state));
    if (!screen) {
        state.SkipWithError("the card game is not there");
        return;
    }
    CMainFrame& frame = *app.GetMainFrame();
    // The opening cut short and the cards dealt.
    screen->StopMovie();
    screen->Game().SetBusy(false);
    screen->Game().GenerateDeck();
    desk.pumpPending();
    if (screen->Game().PlayerCount() == 0) {
        state.SkipWithError("no cards dealt");
        return;
    }
    benchexercises::TimeAgainstFullPresent(state, frame, desk, [&] { screen->Game().ShowPage(0); });
    ui::destroyWindow(frame.GetSafeHwnd());
    desk.pumpPending();
    app.ExitInstance();
}

} // namespace

BENCHMARK(BM_ShowCardPage)->Unit(benchmark::kMicrosecond);

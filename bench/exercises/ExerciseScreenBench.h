#pragma once
// The exercise benchmarks' start: the program on the sample course, signed in, chapter 01 open and
// one of its exercise screens on show.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchSupport.h"
#include "exercises/CanvasExercise.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace benchexercises {

// The screen `id` of chapter 01 as whatever canvas it is, or none when start-up failed (the
// benchmark is then marked as failed).
inline TCanvas* OpenChapterOneCanvas(CMainApp& app, platform::ui::Desktop& desk, std::uint16_t id,
                                     benchmark::State& state) {
    ResetFirstSignIn();
    if (!app.InitInstance()) {
        state.SkipWithError("start-up failed");
        return nullptr;
    }
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    frame.OpenChapter("01");
    platform::ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, id);
    desk.pumpPending();
    return frame.GetCurrentCanvas();
}

// The screen `id` of chapter 01, or none (the benchmark is then marked as failed).
inline CCanvasExercise* OpenChapterOneScreen(CMainApp& app, platform::ui::Desktop& desk, std::uint16_t id,
                                             benchmark::State& state) {
    return dynamic_cast<CCanvasExercise*>(OpenChapterOneCanvas(app, desk, id, state));
}

// `ours` (drawn and presented) timed against one full repaint and present of the main window.
template <class Ours>
void TimeAgainstFullPresent(benchmark::State& state, CMainFrame& frame, platform::ui::Desktop& desk, Ours ours) {
    bench::timePair(
        state,
        [&] {
            ours();
            desk.pumpPending();
            desk.present();
        },
        [&] {
            platform::ui::invalidateRect(frame.GetSafeHwnd(), nullptr, true);
            desk.pumpPending();
            desk.present();
        },
        "full_present");
}

} // namespace benchexercises

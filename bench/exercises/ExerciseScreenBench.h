#pragma once
// The exercise benchmarks' start: the program on the sample course, signed in, a chapter open and
// one of its exercise screens on show; the screen's rows shown as a click shows them, and a step
// timed against one full repaint and present.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchProgram.h"
#include "exercises/ActivityListItem.h"
#include "exercises/CanvasExercise.h"
#include "exercises/Register.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace benchexercises {

// The screen `id` of chapter `chapter` as whatever canvas it is, or none when start-up failed (the
// benchmark is then marked as failed).
inline TCanvas* OpenChapterCanvas(CMainApp& app, platform::ui::Desktop& desk, const std::string& chapter,
                                  std::uint16_t id, benchmark::State& state) {
    ResetFirstSignIn();
    if (!app.InitInstance()) {
        state.SkipWithError("start-up failed");
        return nullptr;
    }
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    frame.OpenChapter(chapter);
    platform::ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, id);
    desk.pumpPending();
    return frame.GetCurrentCanvas();
}

inline TCanvas* OpenChapterOneCanvas(CMainApp& app, platform::ui::Desktop& desk, std::uint16_t id,
                                     benchmark::State& state) {
    return OpenChapterCanvas(app, desk, "01", id, state);
}

// The screen `id` of chapter 01, or none (the benchmark is then marked as failed).
inline CCanvasExercise* OpenChapterOneScreen(CMainApp& app, platform::ui::Desktop& desk, std::uint16_t id,
                                             benchmark::State& state) {
    return dynamic_cast<CCanvasExercise*>(OpenChapterOneCanvas(app, desk, id, state));
}

// The first row of activity type `type` shown, as a click on it shows it; its list item, or none.
inline const CActivityListItem* ShowFirstRowOfType(CCanvasExercise& screen, platform::ui::Desktop& desk, int type) {
    const auto& items = screen.GetItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->m_nType == type) {
            platform::ui::postMessage(screen.GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<unsigned>(i), 0);
            desk.pumpPending();
            return items[i].get();
        }
    return nullptr;
}

// `ours` (drawn and presented) timed against one full repaint and present of the main window.
template <class Ours>
void TimeAgainstFullPresent(benchmark::State& state, benchshell::BenchProgram<>& program, Ours ours) {
    bench::timePair(
        state,
        [&] {
            ours();
            program.desk.pumpPending();
            program.desk.present();
        },
        [&] { program.repaintAll(); }, "full_present");
}

// The program for one benchmark, with the exercise screens registered.
struct BenchProgram : benchshell::BenchProgram<> {
    BenchProgram() { RegisterExerciseScreens(); }
};

} // namespace benchexercises

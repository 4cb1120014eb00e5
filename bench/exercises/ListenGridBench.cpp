// The listen-and-click picture grid on the sample course (headless, chapter 01, the vocabulary
// drill, whose first row is listen and click): painting the grid's four stretched pictures and
// presenting against one full repaint and present of the frame, in one run.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/exercises/ExerciseScreenBench.h"
#include "bench/shell/BenchCourse.h"
#include "exercises/CanvasExercise.h"
#include "exercises/Register.h"
#include "exercises/activities/ListenClick.h"
#include "exercises/activities/PLVListenAndClick.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

void BM_PaintListenGrid(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    CMainApp app;
    auto* screen = benchexercises::OpenChapterOneScreen(app, desk, kIdVocabularyDrill, state);
    auto* activity = screen ? dynamic_cast<CPLVListenAndClick*>(screen->GetActivity()) : nullptr;
    CListenClick* grid = activity ? activity->GetGrid() : nullptr;
    if (!grid || grid->GetPictureCount() != 4) {
        state.SkipWithError("chapter 01's listen and click shows no four pictures");
        return;
    }
    CMainFrame& frame = *app.GetMainFrame();
    bench::timePair(
        state,
        [&] {
            ui::invalidateRect(grid->GetSafeHwnd(), nullptr, true);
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

BENCHMARK(BM_PaintListenGrid)->Unit(benchmark::kMicrosecond);

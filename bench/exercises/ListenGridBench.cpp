// The listen-and-click picture grid on the sample course (headless, chapter 01, the vocabulary
// drill, whose first row is listen and click): painting the grid's four stretched pictures and
// presenting against one full repaint and present of the frame, in one run.
#include <benchmark/benchmark.h>

#include "bench/exercises/ExerciseScreenBench.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ListenClick.h"
#include "exercises/activities/PLVListenAndClick.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"

namespace {

void BM_PaintListenGrid(benchmark::State& state) {
    benchexercises::BenchProgram p;
    auto* screen = benchexercises::OpenChapterOneScreen(p.app, p.desk, kIdVocabularyDrill, state);
    auto* activity = screen ? dynamic_cast<CPLVListenAndClick*>(screen->GetActivity()) : nullptr;
    CListenClick* grid = activity ? activity->GetGrid() : nullptr;
    if (!grid || grid->GetPictureCount() != 4) {
        state.SkipWithError("chapter 01's listen and click shows no four pictures");
        return;
    }
    benchexercises::TimeAgainstFullPresent(state, p,
                                           [&] { platform::ui::invalidateRect(grid->GetSafeHwnd(), nullptr, true); });
}

} // namespace

BENCHMARK(BM_PaintListenGrid)->Unit(benchmark::kMicrosecond);

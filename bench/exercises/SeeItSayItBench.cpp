// The see-it-say-it activity on the sample course (headless, basic lesson 50, its drill) against the
// window system's floor, in one run: showing the next item (the rows hidden and refilled, the picture
// switched, the counter written, all drawn and presented) against one full repaint and present.
#include <benchmark/benchmark.h>

#include "bench/exercises/ExerciseScreenBench.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "shell/ScreenIds.h"

namespace {

void BM_ShowNextSayItem(benchmark::State& state) {
    benchexercises::BenchProgram p;
    auto* screen =
        dynamic_cast<CCanvasExercise*>(benchexercises::OpenChapterCanvas(p.app, p.desk, "50", kIdBasicDrill, state));
    if (!screen) {
        state.SkipWithError("the basic drill of lesson 50 is not there");
        return;
    }
    benchexercises::ShowFirstRowOfType(*screen, p.desk, CExSeeItSayIt::kType);
    auto* activity = dynamic_cast<CExSeeItSayIt*>(screen->GetActivity());
    if (!activity || activity->GetItems().size() < 2) {
        state.SkipWithError("no see-it-say-it items");
        return;
    }
    benchexercises::TimeAgainstFullPresent(state, p, [&] {
        // NEXT, or RESTART from the last item: either shows an item.
        const bool last = activity->GetCurrentItem() + 1 >= static_cast<int>(activity->GetItems().size());
        activity->OnExerciseCommand(last ? 1 : 2, 0);
    });
}

} // namespace

BENCHMARK(BM_ShowNextSayItem)->Unit(benchmark::kMicrosecond);

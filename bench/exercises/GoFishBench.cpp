// The card game on the sample course (headless, chapter 01) against the window system's floor, in
// one run: showing a page of the learner's cards (the slots cleared and filled, the pictures loaded,
// all drawn and presented) against one full repaint and present of the frame.
#include <benchmark/benchmark.h>

#include "bench/exercises/ExerciseScreenBench.h"
#include "exercises/games/CanvasGoFish.h"
#include "shell/ScreenIds.h"

namespace {

void BM_ShowCardPage(benchmark::State& state) {
    benchexercises::BenchProgram p;
    auto* screen = dynamic_cast<CCanvasGoFish*>(benchexercises::OpenChapterOneCanvas(p.app, p.desk, kIdGoFish, state));
    if (!screen) {
        state.SkipWithError("the card game is not there");
        return;
    }
    // The opening cut short and the cards dealt.
    screen->StopMovie();
    screen->Game().SetBusy(false);
    screen->Game().GenerateDeck();
    p.desk.pumpPending();
    if (screen->Game().PlayerCount() == 0) {
        state.SkipWithError("no cards dealt");
        return;
    }
    benchexercises::TimeAgainstFullPresent(state, p, [&] { screen->Game().ShowPage(0); });
}

} // namespace

BENCHMARK(BM_ShowCardPage)->Unit(benchmark::kMicrosecond);

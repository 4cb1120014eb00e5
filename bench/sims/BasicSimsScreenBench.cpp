// The basic simulation screen's costs against one full repaint and present of the frame, in one run,
// on the sample course (headless, no speech library):
//  - one state's screen update: the responses and the help text given anew, the controls brought in
//    line with the state and the result presented;
//  - an activation of the cached screen 348 from the simulations menu 325 (the screen kept, the
//    simulation started anew), back and forth.
#include <benchmark/benchmark.h>

#include "bench/sims/SimsProgram.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"
#include "sims/CanvasBasicSims.h"
#include "sims/SimsGlobals.h"

namespace {

namespace ui = platform::ui;
using benchsims::Program;

void BM_FullPresent(benchmark::State& state) {
    Program p;
    if (!p.ok) state.SkipWithError("start-up failed");
    p.go(kIdBasicSimsMenu);
    for (auto _ : state) p.repaintAll();
}

void BM_OneStateScreenUpdate(benchmark::State& state) {
    Program p;
    if (!p.ok) state.SkipWithError("start-up failed");
    g_iSimNumber = 1;
    p.go(kIdBasicSimsMenu);
    p.go(kIdBasicSims);
    auto* sims = dynamic_cast<CCanvasBasicSims*>(p.app.GetMainFrame()->GetCurrentCanvas());
    if (!sims) {
        state.SkipWithError("no simulation screen");
        return;
    }
    const char* const lines[2][3] = {{"A coffee, please", "A tea, please", "Water, please"},
                                     {"Yes, please", "No, thank you", ""}};
    int turn = 0;
    for (auto _ : state) {
        const auto& r = lines[turn ^= 1];
        for (int i = 0; i < 3; ++i) sims->SetResponseText(i, r[i]);
        sims->SetTextButtonText(turn ? "Would you like milk in your coffee?" : "What would you like to drink?");
        sims->Data().m_nButtonStatus = turn ? 2 : 1;
        sims->SetStateButtons();
        p.desk.pumpPending();
        p.desk.present();
    }
}

void BM_CachedActivation(benchmark::State& state) {
    Program p;
    if (!p.ok) state.SkipWithError("start-up failed");
    g_iSimNumber = 1;
    p.go(kIdBasicSimsMenu);
    p.go(kIdBasicSims); // made once before timing
    for (auto _ : state) {
        p.go(kIdBasicSimsMenu);
        p.go(kIdBasicSims);
        p.desk.present();
    }
}

} // namespace

BENCHMARK(BM_FullPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneStateScreenUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedActivation)->Unit(benchmark::kMicrosecond);

// The conversation screen's costs in one run, on the sample course's chapter 01 (headless, no speech
// library):
//  - a live turn's indicator update (the lit panel moved from LISTEN to SPEAK to WAIT, the controls
//    brought in line and the result presented) against one full repaint and present of the frame;
//  - an activation of the conversation screen 170 (a new conversation started, its first state
//    prepared) against one of its intro screen 337 (the intro picture made from the chapter).
#include <benchmark/benchmark.h>

#include "bench/sims/SimsProgram.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"
#include "sims/CanvasConversation.h"

namespace {

namespace ui = platform::ui;
using benchsims::Program;

void BM_FullPresent(benchmark::State& state) {
    Program p("01");
    if (!p.ok) state.SkipWithError("start-up failed");
    p.go(kIdConversationIntro);
    p.go(kIdConversation);
    for (auto _ : state) p.repaintAll();
}

void BM_LiveIndicatorUpdate(benchmark::State& state) {
    Program p("01");
    if (!p.ok) state.SkipWithError("start-up failed");
    p.go(kIdConversationIntro);
    p.go(kIdConversation);
    auto* conv = dynamic_cast<CCanvasConversation*>(p.app.GetMainFrame()->GetCurrentCanvas());
    if (!conv) {
        state.SkipWithError("no conversation screen");
        return;
    }
    ui::postMessage(conv->GetSafeHwnd(), MSG_BUTTON_UP, CCanvasConversation::kIdPracticeMode, 0);
    p.desk.pumpPending();
    int status = 0;
    for (auto _ : state) {
        conv->Data().m_nButtonStatus = status % 3 + 1;
        ++status;
        conv->SetStateButtons();
        p.desk.pumpPending();
        p.desk.present();
    }
}

// Activations of `screen`, each after `from` was shown again (outside the timing).
void Activations(benchmark::State& state, int from, int screen) {
    Program p("01");
    if (!p.ok) state.SkipWithError("start-up failed");
    p.go(kIdConversationIntro);
    p.go(kIdConversation); // both made once before timing
    for (auto _ : state) {
        state.PauseTiming();
        p.go(from);
        state.ResumeTiming();
        p.go(screen);
        p.desk.present();
    }
}

void BM_IntroActivation(benchmark::State& state) { Activations(state, kIdConversation, kIdConversationIntro); }
void BM_ConversationActivation(benchmark::State& state) { Activations(state, kIdConversationIntro, kIdConversation); }

} // namespace

BENCHMARK(BM_FullPresent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiveIndicatorUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntroActivation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversationActivation)->Unit(benchmark::kMicrosecond);

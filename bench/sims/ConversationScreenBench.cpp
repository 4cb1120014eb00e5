// The conversation screen's costs in one run, on the sample course's chapter 01 (headless, no speech
// library):
//  - a live turn's indicator update (the lit panel moved from LISTEN to SPEAK to WAIT, the controls
//    brought in line and the result presented) against one full repaint and present of the frame;
//  - an activation of the conversation screen 170 (a new conversation started, its first state
//    prepared) against one of its intro screen 337 (the intro picture made from the chapter).
#include <benchmark/benchmark.h>

#include "bench/shell/BenchCourse.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"
#include "sims/CanvasConversation.h"
#include "sims/Register.h"

namespace {

namespace ui = platform::ui;
using benchshell::Course;

class BenchApp : public CMainApp {
protected:
    bool WaitInitEvent(int index, std::uint32_t ms) override { return CMainApp::WaitInitEvent(index, index == 1 ? 0 : ms); }
};

struct Program {
    Program() {
        RegisterSimsScreens();
        ResetFirstSignIn();
        ok = app.InitInstance() && app.GetMainFrame()->OpenChapter("01");
        desk.pumpPending();
    }
    ~Program() {
        if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
    }
    void go(int id) {
        ui::postMessage(app.GetMainFrame()->GetSafeHwnd(), MSG_NAVIGATE, 0, id);
        desk.pumpPending();
    }
    Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    BenchApp app;
    bool ok = false;
};

void BM_FullPresent(benchmark::State& state) {
    Program p;
    if (!p.ok) state.SkipWithError("start-up failed");
    p.go(kIdConversationIntro);
    p.go(kIdConversation);
    const ui::HWND frame = p.app.GetMainFrame()->GetSafeHwnd();
    for (auto _ : state) {
        ui::invalidateRect(frame, nullptr, true);
        p.desk.pumpPending();
        p.desk.present();
    }
}

void BM_LiveIndicatorUpdate(benchmark::State& state) {
    Program p;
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
    Program p;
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

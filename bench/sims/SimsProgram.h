#pragma once
// What the simulation screens' benchmarks share: the program started on the sample course (no speech
// library), a chapter open when one is named.
#include "bench/shell/BenchProgram.h"
#include "sims/Register.h"

namespace benchsims {

// The application without waiting for a speech server that never comes.
class BenchApp : public CMainApp {
protected:
    bool WaitInitEvent(int index, std::uint32_t ms) override { return CMainApp::WaitInitEvent(index, index == 1 ? 0 : ms); }
};

struct Program : benchshell::BenchProgram<BenchApp> {
    explicit Program(const char* chapter = nullptr) {
        RegisterSimsScreens();
        ResetFirstSignIn();
        ok = app.InitInstance() && (!chapter || app.GetMainFrame()->OpenChapter(chapter));
        desk.pumpPending();
    }
    bool ok = false;
};

} // namespace benchsims

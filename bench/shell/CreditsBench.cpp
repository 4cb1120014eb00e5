// One tick of the credits (every strip blurred and drawn over the backdrop) against a memcpy of the
// strips' bytes, in the program on the sample course (headless); the counter "share_of_80ms" is the
// tick's part of the time between two ticks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasCredits.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

// The credits stepped by the benchmark rather than by their timer.
class SteppedCredits : public CCanvasCredits {
protected:
    bool StartTimer() override { return false; }
};

void BM_CreditsTick(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    const ui::HWND frame = app.GetMainFrame()->GetSafeHwnd();
    ui::postMessage(frame, MSG_NAVIGATE, 0, kIdHome);
    desk.pumpPending();
    {
        SteppedCredits credits;
        credits.SetFlags(0x4060);
        credits.Create("CCanvasCredits", "BCK_MEDIA");
        app.GetMainFrame()->ShowCanvas(&credits);
        desk.pumpPending();
        // Every strip moving: past the last one's start.
        for (int i = 0; i < 130; ++i) credits.Tick();
        const std::size_t bytes = static_cast<std::size_t>(credits.GetStripCount()) * CCanvasCredits::kStripWidth *
                                  CCanvasCredits::kStripHeight;
        std::vector<unsigned char> from(bytes, 33), to(bytes);
        bench::timePair(
            state,
            [&] {
                if (credits.IsNoticeShown()) credits.Start();
                credits.Tick();
            },
            [&] {
                std::memcpy(to.data(), from.data(), bytes);
                benchmark::DoNotOptimize(to.data());
            },
            "memcpy");
        state.counters["share_of_80ms"] = state.counters["ours_us"] / 80000.0;
        // Another screen before the credits go.
        ui::postMessage(frame, MSG_NAVIGATE, 0, kIdProgress);
        desk.pumpPending();
    }
    if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(frame);
    desk.pumpPending();
    app.ExitInstance();
}

} // namespace

BENCHMARK(BM_CreditsTick)->Unit(benchmark::kMicrosecond);

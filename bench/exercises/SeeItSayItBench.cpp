// The see-it-say-it activity on the sample course (headless, basic lesson 50, its drill) against the
// window system's floor, in one run: showing the next item (the rows hidden and refilled, the picture
// switched, the counter written, all drawn and presented) against one full repaint and present.
#include <benchmark/benchmark.h>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "exercises/CanvasExercise.h"
#include "exercises/Register.h"
#include "exercises/activities/ExSeeItSayIt.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

void BM_ShowNextSayItem(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    frame.OpenChapter("50");
    ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, kIdBasicDrill);
    desk.pumpPending();
    auto* screen = dynamic_cast<CCanvasExercise*>(frame.GetCurrentCanvas());
    if (!screen) {
        state.SkipWithError("the basic drill of lesson 50 is not there");
        return;
    }
    for (std::size_t i = 0; i < screen->GetItems().size(); ++i)
        if (screen->GetItems()[i]->m_nType == CExSeeItSayIt::kType) {
            ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<unsigned>(i), 0);
            desk.pumpPending();
            break;
        }
    auto* activity = dynamic_cast<CExSeeItSayIt*>(screen->GetActivity());
    if (!activity || activity->GetItems().size() < 2) {
        state.SkipWithError("no see-it-say-it items");
        return;
    }
    bench::timePair(
        state,
        [&] {
            // NEXT, or RESTART from the last item: either shows an item.
            const bool last = activity->GetCurrentItem() + 1 >= static_cast<int>(activity->GetItems().size());
            activity->OnExerciseCommand(last ? 1 : 2, 0);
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

BENCHMARK(BM_ShowNextSayItem)->Unit(benchmark::kMicrosecond);

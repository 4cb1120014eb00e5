// The exercise screen on the sample course (headless, chapter 01, the practice screen) against the
// window system's floor, in one run: showing another row (the old activity dialog and the panel
// taken down, a new dialog, panel, buttons and heading made, the list's selection moved, all drawn
// and presented) against one full repaint and present of the frame.
#include <benchmark/benchmark.h>

#include "bench/exercises/ExerciseScreenBench.h"
#include "exercises/ActivityTable.h"
#include "exercises/CanvasExercise.h"
#include "exercises/ExerciseBase.h"
#include "framework/ButtonBase.h"
#include "framework/Dialog.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

constexpr unsigned kBenchTemplate = 59101;

// An activity with nothing of its own: what every row's dialog costs the screen, whatever it holds.
class BareActivity : public CExerciseBase {
public:
    explicit BareActivity(CCanvasExercise* screen) : CExerciseBase(kBenchTemplate, screen, "", "") {}
};

void BM_ShowAnotherRow(benchmark::State& state) {
    benchexercises::BenchProgram p;
    ui::DialogTemplate t;
    t.style = ui::WS_CHILD;
    t.cx = 200;
    t.cy = 150;
    framework::RegisterDialogTemplate(kBenchTemplate, t);
    // Every dialog type of chapter 01's practice rows shows the bare activity.
    for (int type : {5, 12, 13, 30})
        SetActivityDialogMaker(type, [](const ActivityRequest& r) { return std::make_unique<BareActivity>(r.screen); });

    auto* screen = benchexercises::OpenChapterOneScreen(p.app, p.desk, kIdPractice, state);
    if (!screen || screen->GetItems().size() < 4) {
        state.SkipWithError("the practice screen of chapter 01 is not there");
        return;
    }
    // Two activity rows with a dialog each, shown in turn.
    unsigned rows[2] = {0, 0};
    int found = 0;
    for (std::size_t i = 0; i < screen->GetItems().size() && found < 2; ++i)
        if (!screen->GetItems()[i]->IsHeader()) rows[found++] = static_cast<unsigned>(i);
    int next = 0;
    benchexercises::TimeAgainstFullPresent(state, p, [&] {
        ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, rows[next], 0);
        next ^= 1;
    });
    if (!screen->GetActivity()) state.SkipWithError("no dialog was shown");
    for (int type : {5, 12, 13, 30}) SetActivityDialogMaker(type, {});
}

} // namespace

BENCHMARK(BM_ShowAnotherRow)->Unit(benchmark::kMicrosecond);

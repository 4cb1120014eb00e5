// The fill-in-the-blank activity on the sample course (headless, chapter 01's vocabulary drill)
// against the window system's floor, in one run: laying out 30 questions with their labels, gap
// boxes and drop-down buttons (every question asked for, all shown, drawn and presented) against
// one full repaint and present.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/Register.h"
#include "exercises/activities/ActivitySupport.h"
#include "exercises/activities/ExFillInTheBlank.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

void BM_LayOutThirtyQuestions(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    ResetFirstSignIn();
    CMainApp app;
    if (!app.InitInstance()) state.SkipWithError("start-up failed");
    app.SetCommandLine("/FIBDebug");
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    frame.OpenChapter("01");
    ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, kIdVocabularyDrill);
    desk.pumpPending();
    auto* screen = dynamic_cast<CCanvasExercise*>(frame.GetCurrentCanvas());
    InfoManager* info = ActivityInfo();
    if (!screen || !info) {
        state.SkipWithError("the vocabulary drill of chapter 01 is not there");
        return;
    }
    int activityKey = 0;
    for (std::size_t i = 0; i < screen->GetItems().size(); ++i)
        if (screen->GetItems()[i]->m_nType == 8) {
            activityKey = screen->GetItems()[i]->m_nKey;
            ui::postMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<unsigned>(i), 0);
            desk.pumpPending();
            break;
        }
    auto* activity = dynamic_cast<CExFillInTheBlank*>(screen->GetActivity());
    if (!activity) {
        state.SkipWithError("no fill-in-the-blank row");
        return;
    }
    DataList& questions = info->m_ChapterDataManager.m_dlFillInTheBlankQuestions;
    for (int k = 0; k < 30; ++k) {
        auto record = std::make_unique<CDATACQuestions>();
        record->m_nID = static_cast<std::uint32_t>(100 + k);
        record->m_nGroup = static_cast<std::uint32_t>(activityKey);
        record->m_strText1 = "The man at the front desk gives the guest a [key;map;coffee], and the guest walks to "
                             "the [elevator;stairs] at the end of the hall.";
        questions.Add(std::move(record));
    }
    bench::timePair(
        state,
        [&] {
            activity->OnExerciseCommand(CExFillInTheBlank::kCommandStartNew, 0);
            desk.pumpPending();
            desk.present();
            benchmark::DoNotOptimize(activity->GetPieces().size());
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

BENCHMARK(BM_LayOutThirtyQuestions)->Unit(benchmark::kMicrosecond);

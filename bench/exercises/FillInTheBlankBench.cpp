// The fill-in-the-blank activity on the sample course (headless, chapter 01's vocabulary drill)
// against the window system's floor, in one run: laying out 30 questions with their labels, gap
// boxes and drop-down buttons (every question asked for, all shown, drawn and presented) against
// one full repaint and present.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/exercises/ExerciseScreenBench.h"
#include "data/ExerciseRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ActivitySupport.h"
#include "exercises/activities/ExFillInTheBlank.h"
#include "shell/ScreenIds.h"

namespace {

void BM_LayOutThirtyQuestions(benchmark::State& state) {
    benchexercises::BenchProgram p;
    p.app.SetCommandLine("/FIBDebug");
    auto* screen = benchexercises::OpenChapterOneScreen(p.app, p.desk, kIdVocabularyDrill, state);
    InfoManager* info = ActivityInfo();
    if (!screen || !info) {
        state.SkipWithError("the vocabulary drill of chapter 01 is not there");
        return;
    }
    const CActivityListItem* row = benchexercises::ShowFirstRowOfType(*screen, p.desk, 8);
    const int activityKey = row ? row->m_nKey : 0;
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
    benchexercises::TimeAgainstFullPresent(state, p, [&] {
        activity->OnExerciseCommand(CExFillInTheBlank::kCommandStartNew, 0);
        benchmark::DoNotOptimize(activity->GetPieces().size());
    });
}

} // namespace

BENCHMARK(BM_LayOutThirtyQuestions)->Unit(benchmark::kMicrosecond);

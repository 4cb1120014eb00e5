// The grammar reference's level filter on the sample course's program (headless) with 500 topics in
// 20 categories: one SetLevel (the topic list emptied and filled again, headings, topic lines and the
// list of all topics) against std::sort of the 500 titles, in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "data/DictionaryRecords.h"
#include "exercises/CanvasGrammar.h"
#include "exercises/Register.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

constexpr int kTopics = 500;
constexpr int kCategories = 20;

// Topics of levels 1 to 3 spread over the categories, their titles out of key order, beside the course's.
void FillGrammar(GlobalDataManager& data, std::vector<std::string>& titles) {
    DataList& categories = data.m_dlGrammarCategories;
    DataList& topics = data.m_dlGrammar;
    for (int c = 1; c <= kCategories; ++c) {
        auto record = std::make_unique<CDATAGGrammarCategories>();
        const auto key = static_cast<std::uint32_t>(1000 + c);
        record->m_nID = record->m_nKey = key;
        record->m_strName = "Category " + std::to_string((c * 7) % kCategories);
        categories.GetMap()->SetAt(key, std::move(record));
    }
    for (int t = 1; t <= kTopics; ++t) {
        auto record = std::make_unique<CDATAGGrammar>();
        const auto key = static_cast<std::uint32_t>(1000 + t);
        record->m_nID = record->m_nKey = key;
        record->m_nValue1 = static_cast<std::uint32_t>(1001 + t % kCategories);
        record->m_strChapter = "01";
        record->m_strText1 = "Topic " + std::to_string((t * 131) % 997);
        record->m_nValue2 = 1 + t % 3;
        titles.push_back(record->m_strText1);
        topics.GetMap()->SetAt(key, std::move(record));
    }
    categories.Sort();
    topics.Sort();
}

void BM_GrammarSetLevel(benchmark::State& state) {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    RegisterExerciseScreens();
    CMainApp app;
    ResetFirstSignIn();
    if (!app.InitInstance()) {
        state.SkipWithError("start-up failed");
        return;
    }
    CMainFrame& frame = *app.GetMainFrame();
    desk.pumpPending();
    std::vector<std::string> titles;
    GlobalDataManager& data = frame.GetInfoManager()->m_GlobalDataManager;
    if (!data.m_dlGrammar.GetMap() || !data.m_dlGrammarCategories.GetMap()) {
        state.SkipWithError("the course's grammar lists are not there");
        return;
    }
    FillGrammar(data, titles);
    ui::postMessage(frame.GetSafeHwnd(), MSG_NAVIGATE, 0, kIdGrammarScreen);
    desk.pumpPending();
    auto* screen = dynamic_cast<CCanvasGrammar*>(frame.GetCurrentCanvas());
    if (!screen || screen->GetTopics().size() < static_cast<std::size_t>(kTopics)) {
        state.SkipWithError("the grammar screen with the topics is not there");
        return;
    }
    int level = 0;
    std::vector<std::string> sorted;
    bench::timePair(
        state,
        [&] {
            screen->SetLevel(level);
            level = (level + 1) % 4;
            benchmark::DoNotOptimize(screen->GetCurSel());
        },
        [&] {
            sorted = titles;
            std::sort(sorted.begin(), sorted.end());
            benchmark::DoNotOptimize(sorted.data());
        },
        "std_sort");
    ui::destroyWindow(frame.GetSafeHwnd());
    desk.pumpPending();
    app.ExitInstance();
}

} // namespace

BENCHMARK(BM_GrammarSetLevel)->Unit(benchmark::kMicrosecond);

// The lesson screens' list building in the program on the sample course (headless), each against
// the plain work it rests on, in one run:
//  - the vocabulary screen's word list of 2,000 words (kinds, headings, rows) against
//    std::stable_sort of the same words' keys by heading;
//  - a pronunciation drill's pages of 500 items (pages, columns, lists and their rows, made anew
//    each time) against adding the same 500 rows to one list;
//  - the cultural theater's sort of 10,000 notes against std::stable_sort of their keys;
//  - the cultural theater opening movie 1 with 500 notes (the notes walked, the file opened, the
//    window made) against opening the same file alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "framework/QuickTimeWin.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "platform/core/CourseFolders.h"
#include "data/DataList.h"
#include "lessons/CCanvasVocabulary.h"
#include "lessons/PronCanvas.h"
#include "lessons/Register.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShellMessages.h"

namespace {

namespace ui = platform::ui;

class BenchVocabulary : public CCanvasVocabulary {
public:
    void Rebuild() { BuildWordList(); }
};

class BenchPron : public CPronCanvas {
public:
    void Rebuild() {
        DestroyObjects();
        BuildPages();
    }
};

// Without a speech engine: the speech screens' first showing does not wait for one.
class BenchApp : public CMainApp {
protected:
    static constexpr int kSpeechReadyEvent = 1;
    bool WaitInitEvent(int index, std::uint32_t timeoutMs) override {
        return CMainApp::WaitInitEvent(index, index == kSpeechReadyEvent ? 0 : timeoutMs);
    }
};

// The program shown on `screenId`, with the open chapter's vocabulary replaced by `words`.
struct Program {
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    BenchApp app;
    bool started = false;

    explicit Program(std::vector<std::unique_ptr<CDATACVocabulary>> words) {
        ResetFirstSignIn();
        shell::RegisterScreenFactory("CCanvasVocabulary", [](std::uint16_t) { return std::make_unique<BenchVocabulary>(); });
        shell::RegisterScreenFactory("CPronCanvas", [](std::uint16_t id) {
            auto s = std::make_unique<BenchPron>();
            s->SetCanvasId(id);
            return s;
        });
        started = app.InitInstance() && app.GetMainFrame()->OpenChapter("01");
        if (!started) return;
        DataList* list = app.GetMainFrame()->GetInfoManager()->m_ChapterDataManager.FindList("Vocabulary");
        list->RemoveAll();
        list->GetMap()->OrderMap().RemoveAll();
        for (auto& w : words) list->Add(std::move(w));
        app.GetMainFrame()->GetInfoManager()->m_ChapterDataManager.SortLists();
    }
    template <class Screen>
    Screen* Show(int id) {
        ui::postMessage(app.GetMainFrame()->GetSafeHwnd(), MSG_NAVIGATE, 0, id);
        for (int i = 0; i < 20 && !dynamic_cast<Screen*>(app.GetMainFrame()->GetCurrentCanvas()); ++i) desk.pumpPending();
        return dynamic_cast<Screen*>(app.GetMainFrame()->GetCurrentCanvas());
    }
    ~Program() {
        if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
        shell::UnregisterScreenFactory("CCanvasVocabulary");
        shell::UnregisterScreenFactory("CPronCanvas");
    }
};

std::unique_ptr<CDATACVocabulary> makeWord(std::uint32_t key, std::uint32_t kind, std::uint32_t heading, int column) {
    auto v = std::make_unique<CDATACVocabulary>();
    v->m_nID = key;
    v->m_nKind = kind;
    v->m_nHeadingID = heading;
    v->m_nOrder = column;
    v->m_strText2 = "word" + std::to_string(key);
    v->m_strText1 = key % 3 ? "" : "the";
    v->m_strText4 = "palabra" + std::to_string(key);
    v->m_strSound = "SND_VS_EN01VSS" + std::to_string(key);
    v->m_strText6 = "Column * Page";
    return v;
}

void BM_VocabularyWordList(benchmark::State& state) {
    std::mt19937 random(7);
    std::vector<std::unique_ptr<CDATACVocabulary>> words;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    for (std::uint32_t i = 0; i < 2000; ++i) {
        const std::uint32_t heading = 1 + random() % 20;
        words.push_back(makeWord(10000 + i, 1 + random() % 3, heading, static_cast<int>(i % 7)));
        keys.emplace_back(heading, 10000 + i);
    }
    Program program(std::move(words));
    BenchVocabulary* screen = program.started ? program.Show<BenchVocabulary>(kIdVocabulary) : nullptr;
    if (!screen) {
        state.SkipWithError("the vocabulary screen is not shown");
        return;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted;
    bench::timePair(
        state, [&] { screen->Rebuild(); },
        [&] {
            sorted = keys;
            std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(sorted.data());
        },
        "stable_sort");
    state.counters["rows"] = static_cast<double>(screen->GetWordList().GetRecordCount());
}
BENCHMARK(BM_VocabularyWordList)->Unit(benchmark::kMicrosecond)->Iterations(20);

void BM_PronunciationPages(benchmark::State& state) {
    std::vector<std::unique_ptr<CDATACVocabulary>> words;
    for (std::uint32_t i = 0; i < 500; ++i) words.push_back(makeWord(20000 + i, 0, 3, 1 + static_cast<int>(i / 50)));
    Program program(std::move(words));
    BenchPron* screen = program.started ? program.Show<BenchPron>(kIdPronunciationLesson2) : nullptr;
    if (!screen) {
        state.SkipWithError("the pronunciation screen is not shown");
        return;
    }
    TOWNERDRAWLB list;
    list.Create(ui::WS_CHILD, {0, 0, 100, 300}, screen, 4242, 1, 2, 3, 4);
    bench::timePair(
        state, [&] { screen->Rebuild(); },
        [&] {
            list.ResetContent();
            for (std::uint32_t i = 0; i < 500; ++i) list.AddItem(" word" + std::to_string(20000 + i), 0, 0);
        },
        "rows");
    state.counters["pages"] = static_cast<double>(screen->GetLastPage() + 1);
}
BENCHMARK(BM_PronunciationPages)->Unit(benchmark::kMicrosecond)->Iterations(20);

std::unique_ptr<CDATAGCulturalMovieNotes> makeNote(std::uint32_t movie, std::uint32_t start) {
    auto n = std::make_unique<CDATAGCulturalMovieNotes>();
    n->m_nMovie = movie;
    n->m_nTime1 = start;
    n->m_nTime2 = start + 600;
    n->m_strText1 = "Note " + std::to_string(start);
    n->m_strText2 = "Nota " + std::to_string(start);
    return n;
}

void BM_CulturalNotesSort(benchmark::State& state) {
    std::mt19937 random(11);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    for (int i = 0; i < 10000; ++i) keys.emplace_back(1 + random() % 40, random() % 100000);
    OwningObList notes;
    std::vector<std::pair<std::uint32_t, std::int32_t>> sorted;
    bench::timePair(
        state,
        [&] {
            notes.RemoveAll();
            for (const auto& [movie, start] : keys) notes.AddTail(makeNote(movie, start));
            SortCulturalNotes(notes);
        },
        [&] {
            notes.RemoveAll();
            for (const auto& [movie, start] : keys) notes.AddTail(makeNote(movie, start));
            sorted.assign(keys.begin(), keys.end());
            std::stable_sort(sorted.begin(), sorted.end());
            benchmark::DoNotOptimize(sorted.data());
        },
        "stable_sort");
}
BENCHMARK(BM_CulturalNotesSort)->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_CulturalMovieOpen(benchmark::State& state) {
    RegisterLessonScreens();
    Program program({});
    if (!program.started) {
        state.SkipWithError("the program did not start");
        return;
    }
    DataList& notes = program.app.GetMainFrame()->GetInfoManager()->m_GlobalDataManager.m_dlCulturalMovieNotes;
    notes.RemoveAll();
    for (std::uint32_t i = 0; i < 500; ++i) notes.Add(makeNote(1, i * 600));
    notes.Add(makeNote(2, 0));
    program.app.GetMainFrame()->SetCulturalMovie(1);
    auto* screen = program.Show<CCanvasCulturalTheater>(kIdCultural);
    if (!screen || screen->GetNoteCount() != 500) {
        state.SkipWithError(screen ? ("movie 1 opened with " + std::to_string(screen->GetNoteCount()) + " notes").c_str()
                                   : "the cultural theater is not shown");
        return;
    }
    const std::string path = screen->GetMoviePath();
    TQuickTimeWin alone;
    bench::timePair(
        state,
        [&] {
            screen->ActivateCanvas(false);
            screen->ActivateCanvas(true);
        },
        [&] { alone.OpenMovie(platform::readPath(path).string()); }, "OpenMovie");
    state.counters["notes"] = screen->GetNoteCount();
}
BENCHMARK(BM_CulturalMovieOpen)->Unit(benchmark::kMicrosecond)->Iterations(10);

} // namespace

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
#include "lessons/CBasicGram.h"
#include "lessons/CCanvasCulturalTheater.h"
#include "lessons/ComGroup.h"
#include "data/ExerciseRecords.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/SmackerWin.h"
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

// Times the lesson screens' own list building, sorting, opening and event handling, each beside a
// plain reference job handed to the same bench::timePair call. Program starts the application on a
// headless desktop, opens chapter 01 and puts prepared words in place of the chapter's vocabulary;
// Show then navigates to a screen and returns it, or null. The screen factories Program registers
// return the Bench subclasses, whose Rebuild lets a benchmark repeat the building step without
// navigating again. The note sort and the communication groups need no program and work on lists
// filled by hand.
class BenchVocabulary : public CCanvasVocabulary {
public:
    void Rebuild() { BuildWordList(); }
};

class BenchPron : public CPronCanvas {
public:
    // The objects of the previous call go first, so each timed call pays for a full build and the
    // screen does not pile up pages from one iteration to the next.
    void Rebuild() {
        DestroyObjects();
        BuildPages();
    }
};

// Without a speech engine: the speech screens' first showing does not wait for one.
class BenchApp : public CMainApp {
protected:
    static constexpr int kSpeechReadyEvent = 1;
    // Only the wait for event 1 is cut to a timeout of 0; for other indexes the caller's timeout
    // passes through unchanged, so the rest of the startup waits as it normally does.
    bool WaitInitEvent(int index, std::uint32_t timeoutMs) override {
        return CMainApp::WaitInitEvent(index, index == kSpeechReadyEvent ? 0 : timeoutMs);
    }
};

// The program shown on `screenId`, with the open chapter's vocabulary replaced by `words`.
struct Program {
    // Member order matters: the course and the desktop are constructed before the application and
    // destroyed after it.
    benchshell::Course course;
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    BenchApp app;
    // Stays false when the application does not initialize or the chapter does not open. Callers
    // check it before Show, which uses the main frame without testing it.
    bool started = false;

    // Takes ownership of the words. After a failed start they are simply dropped and the chapter's
    // list is left alone.
    explicit Program(std::vector<std::unique_ptr<CDATACVocabulary>> words) {
        ResetFirstSignIn();
        // Registered before InitInstance, so a screen made later under this name is the Bench
        // subclass. With a plain CCanvasVocabulary the dynamic_cast in Show would yield null and
        // the benchmark would be skipped.
        shell::RegisterScreenFactory("CCanvasVocabulary", [](std::uint16_t) { return std::make_unique<BenchVocabulary>(); });
        shell::RegisterScreenFactory("CPronCanvas", [](std::uint16_t id) {
            auto s = std::make_unique<BenchPron>();
            s->SetCanvasId(id);
            return s;
        });
        // The short circuit keeps OpenChapter from running, and GetMainFrame from being used, when
        // InitInstance has failed.
        started = app.InitInstance() && app.GetMainFrame()->OpenChapter("01");
        if (!started) return;
        DataList* list = app.GetMainFrame()->GetInfoManager()->m_ChapterDataManager.FindList("Vocabulary");
        list->RemoveAll();
        // The order map is emptied along with the rows, so the new words start from an empty list
        // and an empty map.
        list->GetMap()->OrderMap().RemoveAll();
        for (auto& w : words) list->Add(std::move(w));
        app.GetMainFrame()->GetInfoManager()->m_ChapterDataManager.SortLists();
    }
    // Returns the current canvas if it is a Screen, otherwise null; the pointer is borrowed. The
    // screen id travels as the message's last parameter.
    template <class Screen>
    Screen* Show(int id) {
        ui::postMessage(app.GetMainFrame()->GetSafeHwnd(), MSG_NAVIGATE, 0, id);
        // A posted message is handled only once the queue is pumped. The loop ends as soon as the
        // wanted screen is current, and the limit of 20 rounds turns a failed navigation into a
        // null result instead of an endless wait.
        for (int i = 0; i < 20 && !dynamic_cast<Screen*>(app.GetMainFrame()->GetCurrentCanvas()); ++i) desk.pumpPending();
        return dynamic_cast<Screen*>(app.GetMainFrame()->GetCurrentCanvas());
    }
    // The window is destroyed and its remaining messages pumped while the application is still
    // running; ExitInstance follows. The factories are unregistered last, so the Bench screens do
    // not outlast this Program in the registry. The checks cover a start that never produced a
    // frame or window.
    ~Program() {
        if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
        shell::UnregisterScreenFactory("CCanvasVocabulary");
        shell::UnregisterScreenFactory("CPronCanvas");
    }
};

// The key goes into the texts and the sound name, so different keys give different rows. Only keys
// divisible by 3 get a first text: 10002 gets "the", 10000 and 10001 an empty string.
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
    // The fixed seed gives the same words in every run, which keeps runs comparable: headings 1 to
    // 20, kinds 1 to 3, keys 10000 to 11999.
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
            // Copied afresh each time, since sorting the result of the previous call would measure
            // input already in order. The copy counts towards the reference time.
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
    // The order value runs from 1 to 10 with fifty words each: i = 49 still gives 1, i = 50 gives
    // 2, i = 499 gives 10.
    for (std::uint32_t i = 0; i < 500; ++i) words.push_back(makeWord(20000 + i, 0, 3, 1 + static_cast<int>(i / 50)));
    Program program(std::move(words));
    BenchPron* screen = program.started ? program.Show<BenchPron>(kIdPronunciationLesson2) : nullptr;
    if (!screen) {
        state.SkipWithError("the pronunciation screen is not shown");
        return;
    }
    TOWNERDRAWLB list;
    // The reference list is a child of the drill screen, so it can be created only after Show has
    // succeeded.
    list.Create(ui::WS_CHILD, {0, 0, 100, 300}, screen, 4242, 1, 2, 3, 4);
    bench::timePair(
        state, [&] { screen->Rebuild(); },
        [&] {
            // Emptied first, so every call adds to an empty list and not to one that grows by 500
            // rows an iteration.
            list.ResetContent();
            for (std::uint32_t i = 0; i < 500; ++i) list.AddItem(" word" + std::to_string(20000 + i), 0, 0);
        },
        "rows");
    state.counters["pages"] = static_cast<double>(screen->GetLastPage() + 1);
}
BENCHMARK(BM_PronunciationPages)->Unit(benchmark::kMicrosecond)->Iterations(20);

// Each note covers 600 time units from its start, so starts 600 apart give notes that meet end to
// end.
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
            // The list is sorted in place, so it has to be filled again in the unsorted order
            // before each call. The reference job builds the same notes too, which leaves the
            // sorting as the difference between the two times.
            notes.RemoveAll();
            for (const auto& [movie, start] : keys) notes.AddTail(makeNote(movie, start));
            SortCulturalNotes(notes);
        },
        [&] {
            notes.RemoveAll();
            for (const auto& [movie, start] : keys) notes.AddTail(makeNote(movie, start));
            sorted.assign(keys.begin(), keys.end());
            // Pairs compare by movie first and by start time second. The starts stay below 100000,
            // so turning them into signed values loses nothing.
            std::stable_sort(sorted.begin(), sorted.end());
            benchmark::DoNotOptimize(sorted.data());
        },
        "stable_sort");
}
BENCHMARK(BM_CulturalNotesSort)->Unit(benchmark::kMicrosecond)->Iterations(10);

void BM_CulturalMovieOpen(benchmark::State& state) {
    // The theater screen comes from these registrations; Program itself registers only the
    // vocabulary and pronunciation screens.
    RegisterLessonScreens();
    Program program({});
    if (!program.started) {
        state.SkipWithError("the program did not start");
        return;
    }
    DataList& notes = program.app.GetMainFrame()->GetInfoManager()->m_GlobalDataManager.m_dlCulturalMovieNotes;
    notes.RemoveAll();
    for (std::uint32_t i = 0; i < 500; ++i) notes.Add(makeNote(1, i * 600));
    // One note of another movie makes the count below a real check: a screen that took notes
    // regardless of movie would report 501, not 500.
    notes.Add(makeNote(2, 0));
    // Chosen before the screen is shown, because the note count is checked as soon as Show
    // returns.
    program.app.GetMainFrame()->SetCulturalMovie(1);
    auto* screen = program.Show<CCanvasCulturalTheater>(kIdCultural);
    if (!screen || screen->GetNoteCount() != 500) {
        state.SkipWithError(screen ? ("movie 1 opened with " + std::to_string(screen->GetNoteCount()) + " notes").c_str()
                                   : "the cultural theater is not shown");
        return;
    }
    // Taken from the screen, so both sides open the same file.
    const std::string path = screen->GetMoviePath();
    TQuickTimeWin alone;
    bench::timePair(
        state,
        [&] {
            // Leaving and entering again makes the screen repeat its opening work; the time
            // therefore includes the leaving.
            screen->ActivateCanvas(false);
            screen->ActivateCanvas(true);
        },
        [&] { alone.OpenMovie(platform::readPath(path).string()); }, "OpenMovie");
    state.counters["notes"] = screen->GetNoteCount();
}
BENCHMARK(BM_CulturalMovieOpen)->Unit(benchmark::kMicrosecond)->Iterations(10);


// ---- The basic course's communication and grammar lessons ----
//  - the communication lesson's groups built from 300 dialog rows against one walk of the rows;
//  - the grammar lesson's answer to one shown movie frame with 60 sentences against the movie
//    window's own work for one frame (decoding and drawing it), which it shares a 20 ms step with.
namespace basiclessons {

std::unique_ptr<CDATACDialogManager> makeRow(std::uint32_t key, std::uint32_t question, std::uint32_t answer) {
    auto d = std::make_unique<CDATACDialogManager>();
    d->m_nID = key;
    d->m_nActivityID = 27;
    d->m_nQuestionID = question;
    d->m_nAnswerID = answer;
    d->m_nAnswerID2 = answer + 1;
    d->m_nValue5 = 1;
    d->m_strPicture = "ANI_PIC";
    return d;
}

// Each row names a question from 1 to 100 and answers 101, 191 or 281 with the next key as second
// answer, so every reference falls within the 400 vocabulary keys.
void BM_CommunicationGroups(benchmark::State& state) {
    DataList activities, dialogs, vocabulary;
    activities.SetMode(DataList::Keyed);
    dialogs.SetMode(DataList::Ordered);
    vocabulary.SetMode(DataList::Keyed);
    auto activity = std::make_unique<CDATACActivitiesManager>();
    activity->m_nID = 27;
    activity->m_nActivityType = 27;
    activity->m_nCategory = 3;
    activities.Add(std::move(activity));
    activities.Sort();
    for (std::uint32_t k = 1; k <= 400; ++k) vocabulary.Add(makeWord(k, 2, 1, 0));
    // 100 groups of three answers, written in an order unlike their keys.
    for (std::uint32_t i = 0; i < 300; ++i) {
        // 37 and 100 share no factor, so 300 steps visit each group three times, in the order 0,
        // 37, 74, 11 and so on. Visits to one group lie 100 steps apart, which changes i % 3 each
        // time, so its three rows get different keys and answers. For i = 1: group 37, key 1112,
        // question 38, answer 191.
        const std::uint32_t group = (i * 37) % 100;
        dialogs.Add(makeRow(1000 + group * 3 + i % 3, 1 + group, 101 + (i % 3) * 90));
    }
    std::size_t groups = 0;
    bench::timePair(
        state, [&] { groups = BuildComGroups(&activities, &dialogs, &vocabulary, false, nullptr).size(); },
        [&] {
            std::uint32_t sum = 0;
            // The cast holds because makeRow is the only source of rows in this list.
            dialogs.ForEach([&](CDATABase* r) { sum += static_cast<const CDATACDialogManager*>(r)->m_nQuestionID; });
            benchmark::DoNotOptimize(sum);
        },
        "walk");
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_CommunicationGroups)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The number doubles as the sentence's second in the timecode: 7 becomes "00:00:07:00". Numbers up
// to 99 keep this eleven-character form, which fits the buffer; the caller uses 1 to 20.
std::unique_ptr<CDATACGrammarAction> makeSentence(std::uint32_t key, std::uint32_t point, std::uint32_t number) {
    auto r = std::make_unique<CDATACGrammarAction>();
    r->m_nID = key;
    r->m_nItem = point;
    r->m_nValue = number;
    r->m_strText1 = "Sentence " + std::to_string(number);
    r->m_bFlag1 = 1;
    r->m_strText2 = "The *sentence* " + std::to_string(number);
    r->m_bFlag3 = 1;
    r->m_bFlag5 = 1;
    char time[16];
    std::snprintf(time, sizeof time, "00:00:%02u:00", number);
    r->m_strText3 = time;
    return r;
}

void BM_GrammarMovieFrame(benchmark::State& state) {
    RegisterLessonScreens();
    Program program({});
    if (!program.started) {
        state.SkipWithError("the program did not start");
        return;
    }
    DataList* grammar = program.app.GetMainFrame()->GetInfoManager()->m_ChapterDataManager.FindList("GrammarAction");
    grammar->RemoveAll();
    std::uint32_t key = 1;
    // Each point is a header row followed by its 20 sentences, all under one running key. The
    // headers get keys 1, 22 and 43, and the list ends with 63 rows. It is filled before Show so
    // that the screen finds these rows when it opens.
    for (std::uint32_t point = 1; point <= 3; ++point) {
        auto header = std::make_unique<CDATACGrammarAction>();
        header->m_nID = key++;
        header->m_nItem = point;
        header->m_strSentence = "grammar50a.html;Point;Gram50a.smk;20";
        grammar->Add(std::move(header));
        for (std::uint32_t n = 1; n <= 20; ++n) grammar->Add(makeSentence(key++, point, n));
    }
    auto* screen = program.Show<CBasicGram>(kIdBasicGrammar);
    if (!screen || !screen->GetMovie() || !screen->GetMovie()->HasMovie()) {
        state.SkipWithError(screen ? "the grammar movie did not open" : "the grammar screen is not shown");
        return;
    }
    TSmackerWin* movie = screen->GetMovie();
    // The frame at one second, worked out from the opened movie's own rate. Multiplied by a
    // sentence number it lands at about that sentence's second, whatever rate the file has.
    const int rate = GrammarPoints::TimeToFrame("00:00:01:00", CBasicGram::kDefaultRate, movie->GetFrameRate());
    int step = 0;
    bench::timePair(
        state,
        [&] {
            // Every call brings a sentence in (the list fills, then each entry is replaced).
            screen->OnMovieStatus(SMACKER_FRAME_SHOWN, rate * (1 + step++ % 20));
        },
        [&] { movie->GotoFrame(1 + step++ % 20); }, "frame");
    state.counters["rows"] = static_cast<double>(screen->GetList()->GetRecordCount());
}
BENCHMARK(BM_GrammarMovieFrame)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace basiclessons

} // namespace

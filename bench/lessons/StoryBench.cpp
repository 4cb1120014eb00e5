// The story screen with 200 sentences, in one run:
//  - laying them out (pages, speaker buttons, hypertext statics, hot words, tool tips) against
//    measuring the same texts with DrawText alone, which the layout does once for each;
//  - following the movie in the whole-story state: one time report that marks the next sentence,
//    against measuring one sentence; the counter "share_of_15ms" is the report's part of the time
//    between two servicing passes of the movie.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/framework/ArtworkBenchApp.h"
#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/StoryRecords.h"
#include "framework/ButtonBase.h"
#include "framework/FrameWindow.h"
#include "framework/TextStyle.h"
#include "framework/Utility.h"
#include "lessons/CCanvasStory.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "tests/lessons/RecordingMovie.h"

namespace {

namespace ui = platform::ui;

// Times the story screen laying out its sentences and following its movie, each against plain
// DrawText measuring in a similar font setup. Scene puts together what the screen needs without a
// real course: solid-colour artwork, a settings store, text styles, a frame window and record
// lists, and only then creates and activates the screen. BenchStory opens the layout methods to
// the benchmark and hands the screen a recording movie, through which the benchmark reports
// playing times itself. Both benchmarks build a Scene of their own, outside the timed work.
constexpr int kSentences = 200;
// These two keys link the records: the activity points to the category named "Story", and every
// sentence points to the activity.
constexpr std::uint32_t kCategory = 5, kActivity = 6;
// 15 ms in microseconds, the unit of the counter it divides: a report of 150 us would be a share
// of 0.01.
constexpr double kServicingPassUs = 15000;

// The screen's records come from the frame's InfoManager; this override supplies one that Scene
// fills by hand.
class BenchFrame : public TFrameWindow {
public:
    InfoManager* GetInfoManager() override { return &info; }
    InfoManager info{""};
};

class BenchStory : public CCanvasStory {
public:
    lessontest::RecordingMovie* movie = nullptr;
    using CCanvasStory::DeleteSentences;
    using CCanvasStory::LayoutSentences;

protected:
    // The screen owns the movie window; the raw pointer is kept before ownership moves away and is
    // good only as long as the screen keeps that window. It stays null until the screen asks for
    // one.
    std::unique_ptr<TQuickTimeWin> MakeMovieWindow() override {
        auto m = std::make_unique<lessontest::RecordingMovie>();
        movie = m.get();
        return m;
    }
};

// Only the number differs, so the texts are almost equally long. Each contains "taxi", "next to"
// and "hotel", the words Fill lists for it.
std::string SentenceText(int i) {
    return "Sentence " + std::to_string(i) + ": the taxi is over there, next to the bus, and the hotel is near.";
}

struct Scene {
    benchsupport::Silent silent;
    // The initializer itself switches the sink, so logging is already silent while the desktop and
    // the application below are built. It has to come after `silent`, whose address it passes on.
    platform::LogSink* previousSink = platform::setLogSink(&silent);
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
    benchsupport::ArtworkBenchApp app{"story", [](const benchsupport::AddArtwork& add) {
                                          // Makes the given number of equal frames in one colour.
                                          // The sizes matter for the layout, the picture content
                                          // does not.
                                          const auto solid = [](int w, int h, std::uint8_t c, int frames) {
                                              return std::vector<resources::FrameSource>(
                                                  static_cast<std::size_t>(frames),
                                                  benchsupport::frame(w, h, [c](int, int) { return c; }));
                                          };
                                          int id = 100;
                                          for (const char* name : {"ANI_FLEX2", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT",
                                                                   "ANI_LIGHT", "ANI_TAB", "ANI_SRCONTROLS_RECORD",
                                                                   "ANI_SRCONTROLS_PLAYBACK"})
                                              add(name, id++, solid(30, 30, 40, 4), RES_ANIMATION);
                                          add("ANI_BUTTONS_SPEAKER", id++, solid(22, 18, 60, 4), RES_ANIMATION);
                                          add("ANI_STORY_NO_MOVIE_SOUND", id++, solid(22, 18, 70, 4), RES_ANIMATION);
                                          add("ANI_SRCONTROLS_BGNOMETER", id++, solid(120, 40, 80, 1), RES_ANIMATION);
                                          add("BCK_MEDIA", id++, solid(8, 8, 10, 1), RES_BACKDROP);
                                          add("BCK_EXTEND", id++, solid(8, 8, 10, 1), RES_BACKDROP);
                                      }};
    platform::RegistryStore store;
    BenchFrame frame;
    BenchStory story;

    Scene() {
        // The movie folder's course lies here: no disk to look for.
        app.SetAppName("Parlavo");
        app.SetProfileStore(&store);
        store.setString("Software\\Quillmark\\Parlavo\\PATH", "CD Path", std::filesystem::temp_directory_path().string());
        framework::ReadAppVariables(*app.GetAppVariables(), "WHITE_BACKGROUND = RGB(255, 255, 255)\n"
                                                            "BLACK = RGB(0, 0, 0)\nBLACK_TEXT = RGB(0, 0, 0)\n"
                                                            "WHITE_TEXT = RGB(255, 255, 255)\nFOREIGN_IS_NATIVE = 0\n");
        // AddStyle takes each style by unique_ptr, so every number needs an object of its own even
        // though all four look the same.
        for (std::uint16_t style : {1, 12, 13, 31})
            app.GetTextManager()->AddStyle(
                std::make_unique<TTextStyle>(9, "Arial", 400, false, true, false, false, false), style);
        frame.CreateFrame(ui::Rect{0, 0, 1024, 768}, "Parlavo");
        app.SetMainWindow(&frame);
        frame.SetCurrentChapterId("01");
        // The records must be in place before the screen is created and activated: BM_StoryLayout
        // expects all 200 sentences to be laid out as soon as Scene is ready.
        Fill();
        story.Create("Story", "BCK_EXTEND");
        story.ActivateCanvas(true);
        ui::showWindow(story.GetSafeHwnd(), ui::SW_SHOW);
        desk.pumpPending();
    }
    // The screen is deactivated and its window destroyed while the frame and the application still
    // exist. The main window pointer is cleared before the frame goes away as a member, and the
    // log sink is put back before `silent` is destroyed.
    ~Scene() {
        story.ActivateCanvas(false);
        story.DestroyWindow();
        app.SetMainWindow(nullptr);
        platform::setLogSink(previousSink);
    }

    void Fill() {
        GlobalDataManager& g = frame.info.m_GlobalDataManager;
        g.m_dlChapterActivitiesCategories.SetMode(DataList::Keyed);
        auto category = std::make_unique<CDATAGActivityCategory>();
        category->m_nKey = kCategory;
        category->m_strCategory = "Story";
        g.m_dlChapterActivitiesCategories.Add(std::move(category));
        ChapterDataManager& c = frame.info.m_ChapterDataManager;
        c.m_dlChapterActivitiesManager.SetMode(DataList::Keyed);
        auto activity = std::make_unique<CDATACActivitiesManager>();
        activity->m_nID = kActivity;
        activity->m_nCategory = kCategory;
        c.m_dlChapterActivitiesManager.Add(std::move(activity));
        c.m_dlCharacters.SetMode(DataList::Keyed);
        c.m_dlStoryAndAction.SetMode(DataList::Keyed);
        c.m_dlWordByWord.SetMode(DataList::Ordered);
        for (int i = 1; i <= kSentences; ++i) {
            auto s = std::make_unique<CDATACStoryAndAction>();
            s->m_nID = static_cast<std::uint32_t>(i);
            s->m_nActivityID = kActivity;
            s->m_strText = SentenceText(i);
            // Sentences follow each other without a gap, 600 time units each: the first runs from
            // 0 to 600, the second from 600 to 1200, the last ends at 120000.
            s->m_strStartTime = FormatTimecode((i - 1) * 600, kStoryTimeScale);
            s->m_strEndTime = FormatTimecode(i * 600, kStoryTimeScale);
            c.m_dlStoryAndAction.Add(std::move(s));
            for (const char* word : {"taxi", "next to", "hotel"}) {
                auto w = std::make_unique<CDATACWordByWord>();
                // The segment id is the sentence's id, which ties the word to its sentence; three
                // words each make 600 rows.
                w->m_nSegmentID = static_cast<std::uint32_t>(i);
                w->m_strWord = word;
                w->m_strGloss = "gloss";
                c.m_dlWordByWord.Add(std::move(w));
            }
        }
        c.m_dlStoryAndAction.Sort();
    }
};

void BM_StoryLayout(benchmark::State& state) {
    Scene scene;
    if (scene.story.GetSentences().size() != kSentences) state.SkipWithError("the story was not laid out");
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(CreatePointFont(nullptr, 16, "Times New Roman", 400, false, 0));
    // The width left for text: the pane without the speaker picture, 22 pixels wide in Scene's
    // artwork, and without the gap beside it.
    const int width = scene.story.GetPaneBox().width() - 22 - kStoryTextGap;
    std::vector<std::string> texts;
    for (int i = 1; i <= kSentences; ++i) texts.push_back(SentenceText(i));
    bench::timePair(
        state,
        [&] {
            // Activation in Scene has already laid the story out, and each call does so again.
            // Deleting first keeps the count at 200 sentences; the deletion is part of the
            // measured time.
            scene.story.DeleteSentences();
            scene.story.LayoutSentences(kActivity);
        },
        [&] {
            for (const std::string& t : texts) {
                // A fresh box for each text, since DT_CALCRECT writes the measured size back into
                // the rectangle.
                ui::Rect box{0, 0, width, 0};
                benchmark::DoNotOptimize(dc.drawText(t, box, ui::DT_CALCRECT | ui::DT_WORDBREAK));
            }
        },
        "drawtext");
}

void BM_StoryFollowsTheMovie(benchmark::State& state) {
    Scene scene;
    // Playback is started by the message a button press would send; play state 1 then confirms
    // that the story is running.
    ui::sendMessage(scene.story.GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasStory::CMD_PLAY, 0);
    if (scene.story.GetPlayState() != 1) state.SkipWithError("the story does not play");
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(CreatePointFont(nullptr, 16, "Times New Roman", 400, false, 0));
    const std::string one = SentenceText(1);
    // Each report lies in the sentence after the marked one, so each marks the next; at the story's
    // end playback starts again from the first sentence.
    long time = 0;
    bench::timePair(
        state,
        [&] {
            const CStorySentence* marked = scene.story.GetCurrentSentence();
            // Once the story has ended, or no sentence is marked, playback is started again and
            // the marked sentence read anew, because the earlier pointer no longer tells where the
            // story stands.
            if (scene.story.GetPlayState() != 1 || !marked) {
                ui::sendMessage(scene.story.GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasStory::CMD_PLAY, 0);
                marked = scene.story.GetCurrentSentence();
            }
            // One unit past the marked sentence's end lies within the next: with the first marked,
            // 600 + 1 = 601 falls between 600 and 1200. If still nothing is marked, time 0 is
            // reported.
            time = marked ? marked->m_nEnd + 1 : 0;
            scene.story.movie->Time(time);
        },
        [&] {
            ui::Rect box{0, 0, 300, 0};
            benchmark::DoNotOptimize(dc.drawText(one, box, ui::DT_CALCRECT | ui::DT_WORDBREAK));
        },
        "drawtext_one");
    // Has to follow timePair, since it reads the counter "ours_us" that the measurement leaves
    // behind.
    state.counters["share_of_15ms"] = state.counters["ours_us"] / kServicingPassUs;
}

} // namespace

BENCHMARK(BM_StoryLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoryFollowsTheMovie)->Unit(benchmark::kMicrosecond);

// The simulation queue: its limits and try-locks, and the ends of its operations as the screen
// receives them.
#include "SimsTestSupport.h"

#include "sims/SimsQueue.h"
#include "tests/support/Xvfb.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/audio/Microphone.h"
#include "platform/speech/ScriptedEngine.h"
#include "speech/KWSpeechServer.h"

using namespace simstest;
namespace fs = std::filesystem;

namespace {

// The base queue with items made by the test.
class TestQueue : public CPLVQueueBase {
public:
    TestQueue() { Arm(this, [this] { ++shutdowns; }, {}); }
    ~TestQueue() override { Shutdown(); } // its shutdown step is its own
    std::unique_ptr<SimsQueueItem> Item(const std::string& name, SimsQueueItem::Callback isReady = {}) {
        auto item = std::make_unique<SimsQueueItem>();
        item->m_pPayload = std::make_unique<SimsQueueRequest>();
        item->m_pPayload->m_strName = name;
        item->m_mfnStart = [this](SimsQueueRequest* r) {
            started.push_back(r->m_strName);
            return 1;
        };
        item->m_mfnIsReady = std::move(isReady);
        return item;
    }
    std::vector<std::string> started;
    int shutdowns = 0;
};

// A screen window that keeps the simulation events it is posted.
class EventWindow : public TWnd {
public:
    EventWindow() { CreateChildWindow(0, ui::WS_POPUP, {0, 0, 100, 100}, nullptr); }
    ~EventWindow() override { DestroyWindow(); }
    struct Event {
        int code;
        bool hasResult;
        std::string phrase;
    };
    std::vector<Event> events;
    CSimsQueue* queue = nullptr;
    std::function<void()> onApp; // what a posted WM_APP does

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == ui::WM_APP && onApp) {
            onApp();
            return 0;
        }
        if (queue != nullptr) queue->Service();
        if (message == MSG_SIM_EVENT) {
            Event e{static_cast<int>(wParam), false, {}};
            if (wParam == SIM_EVENT_SR) {
                const auto* sr = reinterpret_cast<const SimsSREvent*>(lParam);
                e.hasResult = sr->m_pResult != nullptr;
                if (sr->m_pResult) e.phrase = sr->m_pResult->phrase;
            }
            events.push_back(e);
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
};

class Queue : public SimsFixture {
protected:
    void SetUp() override {
        SimsFixture::SetUp();
        window.queue = &queue;
        queue.InitQueue(&window, {}, nullptr);
    }
    void TearDown() override {
        queue.Shutdown();
        SimsFixture::TearDown();
    }
    // A listening turn started (without a speech server its microphone never opens).
    void StartListening() {
        queue.ReadyEvent().set();
        ASSERT_EQ(queue.AddObject(queue.MakeListenItem("EN51", "sim  1.wav", false)), 1);
        queue.Service();
        ASSERT_NE(queue.GetCurrentItem(), nullptr);
    }

    EventWindow window;
    CSimsQueue queue{SimsVariant::Basic};
};

// The queue with a speech server (on the scripted engine) whose microphone never opens: each try
// of a listening turn is one "KWSS: ServerSetMicOnPass" line.
class QueueWithoutMicrophone : public SimsFixture {
protected:
    void SetUp() override {
        SimsFixture::SetUp();
        dir = std::filesystem::path(PARLAVO_TEST_TMP) / "QueueWithoutMicrophone";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = dir / "no-such-recording.wav";
        platform::audio::setMicrophoneOptions(microphone);
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) {
            auto scripted = std::make_unique<platform::speech::ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return std::unique_ptr<platform::speech::Engine>(std::move(scripted));
        });
        server = std::make_unique<CKWSpeechServer>(dir / "Parlavo.ini");
        engine->setFormats({platform::speech::pcm16Format(11025)});
        for (int i = 0; i < 3; ++i) server->Initialize("Speech", "Speech", 3);
        ASSERT_TRUE(server->IsReady());
        window.queue = &queue;
        queue.InitQueue(&window, {}, nullptr);
    }
    void TearDown() override {
        queue.Shutdown();
        server.reset();
        CKWSpeechServer::SetEngineFactory({});
        platform::audio::setMicrophoneOptions({});
        SimsFixture::TearDown();
    }

    std::filesystem::path dir;
    platform::speech::ScriptedEngine* engine = nullptr;
    std::unique_ptr<CKWSpeechServer> server;
    EventWindow window;
    CSimsQueue queue{SimsVariant::Basic};
};

} // namespace

TEST_F(Queue, ThirtyItemsWaitAtMostAndOneMoreFitsOnceOneStarted) {
    TestQueue q;
    for (int i = 0; i < 30; ++i) ASSERT_EQ(q.AddObject(q.Item("item" + std::to_string(i))), 1) << i;
    EXPECT_EQ(q.AddObject(q.Item("31st")), 0);
    EXPECT_EQ(q.GetWaitingCount(), 30u);
    q.Service();
    EXPECT_EQ(q.started, (std::vector<std::string>{"item0"}));
    EXPECT_EQ(q.AddObject(q.Item("after")), 1);
    EXPECT_EQ(q.AddObject(nullptr), 0);
}

TEST_F(Queue, ItemsAddedWhileTheListIsLockedFollowInTheirOrder) {
    TestQueue q;
    // The readiness question is asked with both locks held: what it adds is parked.
    q.AddObject(q.Item("first", [&](SimsQueueRequest*) {
        EXPECT_EQ(q.AddObject(q.Item("a")), 1);
        EXPECT_EQ(q.AddObject(q.Item("b")), 1);
        EXPECT_EQ(q.GetParkedCount(), 2u);
        return 1;
    }));
    q.Service();
    EXPECT_EQ(q.GetParkedCount(), 0u);
    ASSERT_EQ(q.GetWaitingCount(), 2u);
    q.Service();
    q.Service();
    EXPECT_EQ(q.started, (std::vector<std::string>{"first", "a", "b"}));

    // An empty asked for meanwhile is done when the lock is given back.
    q.AddObject(q.Item("x", [&](SimsQueueRequest*) {
        q.EmptyQueue();
        return 1;
    }));
    q.AddObject(q.Item("y"));
    q.Service();
    EXPECT_EQ(q.GetWaitingCount(), 0u);
}

// A start that handles messages between its tries: an empty or the time-out handled there finds the
// item locked; it is carried out when the start returns, so the item ends and the next one starts.
TEST_F(Queue, AnEndAskedForDuringAStartIsCarriedOutWhenTheStartReturns) {
    struct Case {
        const char* what;
        std::function<void(TestQueue&)> during;
        int status; // of the time-out callback
    };
    const Case cases[] = {
        {"emptied", [](TestQueue& q) { q.EmptyQueue(); }, 0},
        {"timed out", [this](TestQueue&) { advance(10100, 100); }, 1},
    };
    for (const auto& c : cases) {
        TestQueue q;
        bool done = true;
        std::vector<int> ends;
        auto item = q.Item("listen");
        item->m_mfnIsDone = [&](SimsQueueRequest*) { return done ? 1 : 0; };
        item->m_mfnTimedOut = [&](SimsQueueRequest* r) {
            ends.push_back(r->m_nStatus);
            done = true;
            return 1;
        };
        item->m_mfnStart = [&](SimsQueueRequest*) {
            done = false;
            c.during(q);
            return 0;
        };
        q.AddObject(std::move(item));
        q.Service();
        EXPECT_EQ(ends, std::vector<int>{c.status}) << c.what;
        q.AddObject(q.Item("answer"));
        q.Service();
        EXPECT_EQ(q.started, std::vector<std::string>{"answer"}) << c.what;
        advance(11000, 500);
        EXPECT_EQ(ends.size(), 1u) << c.what << ": ended once";
    }
}

// The learner switches to clicks while the microphone is tried: the turn stops trying and ends
// silently, and the clicked answer's sound starts.
TEST_F(Queue, AListeningTurnEmptiedBetweenItsTriesEndsAndTheAnswerPlays) {
    window.onApp = [this] { queue.EmptyQueue(); };
    ui::postMessage(window.GetSafeHwnd(), ui::WM_APP, 0, 0);
    StartListening();
    EXPECT_EQ(queue.InternalIsDone(nullptr), 1);
    EXPECT_EQ(log.count("Stopping Movie, timed out"), 1u);
    ASSERT_EQ(queue.AddObject(queue.MakeSoundItem("SND_X", "", SIMS_SOURCE_RESOURCE, SIMS_SOUND_ANSWER, nullptr)), 1);
    queue.ReadyEvent().set();
    advance(100, 10);
    ASSERT_NE(queue.GetCurrentItem(), nullptr);
    EXPECT_EQ(queue.GetCurrentItem()->m_pPayload->m_eType, 2);
    advance(11000, 500);
    for (const auto& e : window.events) EXPECT_NE(e.code, SIM_EVENT_SR) << "the emptied turn posts nothing";
}

// The learner switches to clicks after the first try of a microphone that does not open: no
// further try comes once the turn is emptied.
TEST_F(QueueWithoutMicrophone, AListeningTurnEmptiedAfterAFailedTryTriesNoMore) {
    window.onApp = [this] {
        LogInfo("test: emptied");
        queue.EmptyQueue();
    };
    ui::postMessage(window.GetSafeHwnd(), ui::WM_APP, 0, 0);
    queue.ReadyEvent().set();
    ASSERT_EQ(queue.AddObject(queue.MakeListenItem("EN51", "sim  1.wav", false)), 1);
    queue.Service();
    std::size_t before = 0, after = 0;
    bool emptied = false;
    for (const auto& line : log.lines()) {
        if (line.find("test: emptied") != std::string::npos) emptied = true;
        if (line.find("KWSS: ServerSetMicOnPass") != std::string::npos) ++(emptied ? after : before);
    }
    ASSERT_TRUE(emptied);
    EXPECT_EQ(before, 1u);
    EXPECT_EQ(after, 0u) << "tries after the turn was emptied";
    EXPECT_EQ(queue.InternalIsDone(nullptr), 1);
}

TEST_F(Queue, ARecognitionResultAndATimeOutRacingPostOneEvent) {
    StartListening();
    SRResultRecord result{"yes", "2", 6000};
    CSimsQueue::ConvNotifyCallback(&result, &queue);
    CSimsQueue::CommandNotifyCallback(&result, &queue);
    advance(11000, 100); // the time-out comes too
    ASSERT_EQ(window.events.size(), 1u);
    EXPECT_TRUE(window.events[0].hasResult);
    EXPECT_EQ(window.events[0].phrase, "yes");
}

TEST_F(Queue, ATimedOutTurnPostsAnEmptyResultAndALateResultIsDropped) {
    StartListening();
    advance(9900, 100);
    EXPECT_TRUE(window.events.empty());
    advance(200, 100);
    ASSERT_EQ(window.events.size(), 1u);
    EXPECT_FALSE(window.events[0].hasResult);
    SRResultRecord late{"yes", "2", 6000};
    CSimsQueue::ConvNotifyCallback(&late, &queue);
    desk.pumpPending();
    EXPECT_EQ(window.events.size(), 1u);
}

TEST_F(Queue, APausedQueueHoldsItsTimeOutUntilResumed) {
    StartListening();
    queue.PauseQueue(1);
    advance(25000, 500);
    EXPECT_TRUE(window.events.empty());
    queue.PauseQueue(0);
    advance(10100, 100);
    EXPECT_EQ(window.events.size(), 1u);
}

TEST_F(Queue, EmptyingStopsTheRunningTurnWithoutAnEvent) {
    StartListening();
    ASSERT_EQ(queue.AddObject(queue.MakeMovieItem("a.mov", 0, 600, 0, 0)), 1);
    EXPECT_EQ(queue.EmptyQueue(), 1);
    EXPECT_EQ(queue.GetWaitingCount(), 0u);
    advance(31000, 500);
    EXPECT_TRUE(window.events.empty());
    EXPECT_TRUE(log.has("Stopping Movie, timed out"));
    // On an idle queue the cancel only stops what is stopped already.
    EXPECT_EQ(queue.EmptyQueue(), 1);
    desk.pumpPending();
    EXPECT_TRUE(window.events.empty());
}

TEST_F(Queue, AWaitingItemIsStartedEvenWhenNothingElseReachesTheScreen) {
    StartListening();
    SRResultRecord result{"yes", "2", 6000};
    CSimsQueue::ConvNotifyCallback(&result, &queue);
    desk.pumpPending();
    ASSERT_EQ(window.events.size(), 1u);
    // The manager handled the result and queued the next turn; no other message comes.
    ASSERT_EQ(queue.AddObject(queue.MakeListenItem("EN51", "sim  2.wav", false)), 1);
    queue.ReadyEvent().set();
    advance(100, 10);
    ASSERT_NE(queue.GetCurrentItem(), nullptr);
    EXPECT_EQ(queue.GetCurrentItem()->m_pPayload->m_strFile, "sim  2.wav");
    EXPECT_EQ(queue.GetWaitingCount(), 0u);
}

TEST_F(Queue, ShuttingDownTwiceDoesNothingTheSecondTime) {
    StartListening();
    queue.Shutdown();
    queue.Shutdown();
    EXPECT_EQ(log.count("Closing Movie"), 1u);
    EXPECT_EQ(queue.GetConvClient(), nullptr);
    EXPECT_EQ(queue.AddObject(queue.MakeMovieItem("a.mov", 0, 600, 0, 0)), 1) << "parked: the locks are gone";
    advance(31000, 1000);
    EXPECT_TRUE(window.events.empty());
}

// A course folder of its own under the test's, made anew, holding the movie `file`: `seconds` of
// pictures alone, ten a second. Answers the folder.
static fs::path MakeCourseMovie(const std::string& folder, const std::string& file, int seconds) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / folder;
    fs::remove_all(dir);
    fs::create_directories(dir / "Movie");
    const std::string cmd = "ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=" +
                            std::to_string(seconds) + " -c:v qtrle '" + (dir / "Movie" / file).string() +
                            "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir;
}

// A movie item with nothing to play ends at once, as its time-out would end it, in both variants;
// the next item of the same movie tries it again. A segment inside the movie plays to its end.
TEST_F(Queue, AMovieItemWithNothingToPlayEndsAtOnce) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    // Two seconds (1200 units); the cut copy keeps its first fifth.
    const fs::path dir = MakeCourseMovie("queue_movies", "whole.mov", 2);
    ASSERT_FALSE(HasFailure());
    app.cdPath = dir.string();
    fs::copy_file(dir / "Movie" / "whole.mov", dir / "Movie" / "cut.mov");
    fs::resize_file(dir / "Movie" / "cut.mov", fs::file_size(dir / "Movie" / "cut.mov") / 5);
    struct Case {
        const char* name;
        int start;
        bool plays;
    };
    const Case cases[] = {{"missing.mov", 0, false}, {"cut.mov", 0, false}, {"whole.mov", 1200, false},
                          {"whole.mov", 600, true}};
    for (SimsVariant variant : {SimsVariant::Basic, SimsVariant::Conversation}) {
        EventWindow screen;
        CSimsQueue q{variant};
        screen.queue = &q;
        q.InitQueue(&screen, {}, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start) +
                         (variant == SimsVariant::Basic ? ", basic" : ", conversation"));
            screen.events.clear();
            log.clear();
            q.ReadyEvent().set();
            ASSERT_EQ(q.AddObject(q.MakeMovieItem(c.name, c.start, 300, 0, 0)), 1);
            advance(100, 10);
            EXPECT_EQ(screen.events.size(), c.plays ? 0u : 1u);
            EXPECT_EQ(log.has("has no segment from " + std::to_string(c.start) + " to play"), !c.plays);
            if (c.plays) {
                advance(600, 10); // the segment is half a second
                EXPECT_EQ(screen.events.size(), 1u);
            }
            for (const auto& e : screen.events) EXPECT_EQ(e.code, SIM_EVENT_MOVIE);
            EXPECT_EQ(q.InternalIsDone(nullptr), 1);
        }
        advance(31000, 1000);
        EXPECT_EQ(screen.events.size(), 1u) << "no time-out comes after the end";
        q.Shutdown();
        screen.queue = nullptr; // the queue goes before its window
    }
}

// A movie that opens but whose pictures stop decoding halfway ends its item there, with its log line,
// not at the segment's end nor at the item's time-out.
TEST_F(Queue, AMovieThatStopsDecodingEndsItsItemAtOnce) {
    if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
    // Four seconds (2400 units); the second half overwritten.
    const fs::path dir = MakeCourseMovie("queue_damaged_movie", "damaged.mov", 4);
    ASSERT_FALSE(HasFailure());
    app.cdPath = dir.string();
    const fs::path movie = dir / "Movie" / "damaged.mov";
    {
        std::fstream file(movie, std::ios::in | std::ios::out | std::ios::binary);
        const auto size = static_cast<std::streamoff>(fs::file_size(movie));
        // The samples lie between the 28 bytes of the file's head and its index at the end.
        const std::string ones(static_cast<std::size_t>((size - 28) / 4), '\xFF');
        file.seekp(28 + (size - 28) / 2);
        file.write(ones.data(), static_cast<std::streamsize>(ones.size()));
    }
    for (SimsVariant variant : {SimsVariant::Basic, SimsVariant::Conversation}) {
        SCOPED_TRACE(variant == SimsVariant::Basic ? "basic" : "conversation");
        EventWindow screen;
        CSimsQueue q{variant};
        screen.queue = &q;
        q.InitQueue(&screen, {}, nullptr);
        log.clear();
        q.ReadyEvent().set();
        ASSERT_EQ(q.AddObject(q.MakeMovieItem("damaged.mov", 0, 2400, 0, 0)), 1);
        advance(1000, 10);
        EXPECT_TRUE(screen.events.empty()) << "the intact first half plays";
        advance(1500, 10);
        ASSERT_EQ(screen.events.size(), 1u);
        EXPECT_EQ(screen.events[0].code, SIM_EVENT_MOVIE);
        EXPECT_TRUE(log.has("the movie damaged.mov does not decode at "));
        EXPECT_EQ(q.InternalIsDone(nullptr), 1);
        advance(31000, 1000);
        EXPECT_EQ(screen.events.size(), 1u) << "no time-out comes after the end";
        q.Shutdown();
        screen.queue = nullptr;
    }
}

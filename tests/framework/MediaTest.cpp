// The media queue over sounds on a fake clock: one entry per idle step, the wait for an item's
// end, entries that play alone, and items that leave.
#include <gtest/gtest.h>

#include "SoundTestSupport.h"

using namespace soundtest;

namespace {

// Runs the media queue with sounds on a clock that moves when a test moves it. Entries go in
// through AddItem and its named and segment variants, Start sets the queue running, and each
// DoIdleWork call starts at most one of them; Step first advances the clock and fills the sounds
// so that ends are noticed. OnQueueEvent collects the type of each event the queue reports. The
// sounds come from NewSound as raw pointers, and the tests let go of them with Kill, after which
// an idle step deletes them.
class Queue : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setClock(&clock);
        factory = std::make_unique<DeviceFactory>(&clock);
        app = std::make_unique<TestApp>();
        app->MakeSound(false);
        ASSERT_TRUE(app->GetDirectSound()->Initialize({}));
        ASSERT_TRUE(app->InitMediaManager());
        auto listener = MakeCallback(this, &Queue::OnQueueEvent);
        queue().SetListener(&listener);
    }
    void TearDown() override {
        // SetUp in reverse: the app goes before the device factory it was built over, and the
        // previous clock returns last, when both are gone.
        app.reset();
        factory.reset();
        platform::setClock(previous_);
    }
    SoundManager& sounds() { return *app->GetSoundManager(); }
    TMediaManager& queue() { return *app->GetMediaManager(); }
    TSound* NewSound(int ms) { return new TSound(&sounds(), ToneResource(ms), true, SOUND_STREAM | SOUND_KEEP); }
    // One idle step after `ms` of fill timer steps.
    void Step(int ms = 50) {
        // Time moves in slices of 50 ms with a fill after each, so Step(1100) makes 22 fills but
        // still one idle step, at the end. A value that is not a multiple of 50 is rounded up.
        for (int t = 0; t < ms; t += 50) {
            clock.advance(50);
            sounds().FillAll();
        }
        app->DoIdleWork();
    }
    void OnQueueEvent(void* e) { events.push_back(static_cast<MediaQueueEvent*>(e)->type); }

    platform::FakeClock clock{5000};
    std::unique_ptr<DeviceFactory> factory;
    std::unique_ptr<TestApp> app;
    std::vector<int> events;

private:
    platform::Clock* previous_ = nullptr;
};

TEST_F(Queue, EntriesWithoutWaitingStartOnThreeIdleStepsAndPlayTogether) {
    TSound* s[3] = {NewSound(1000), NewSound(1000), NewSound(1000)};
    for (TSound* sound : s) EXPECT_GT(queue().AddItem(sound, false, false), 0);
    EXPECT_TRUE(queue().Start());
    for (int step = 0; step < 3; ++step) {
        // DoIdleWork is called without moving the clock, so no sound can end while the starts are
        // counted: after step 0 one plays, after step 1 two, after step 2 all three.
        app->DoIdleWork();
        for (int i = 0; i < 3; ++i) EXPECT_EQ(s[i]->IsPlaying(), i <= step) << "step " << step << " sound " << i;
    }
    EXPECT_EQ(queue().GetPlayingCount(), 3u);
    // Their ends empty the queue, which reports each item leaving and then that it stopped.
    Step(1100);
    EXPECT_EQ(queue().GetPlayingCount(), 0u);
    // 2 comes from Start, then a 0 for each of the three starts, a 1 for each item leaving and the
    // 3 at the end when the queue has run empty.
    EXPECT_EQ(events, (std::vector<int>{2, 0, 0, 0, 1, 1, 1, 3}));
    for (TSound* sound : s) sound->Kill();
}

TEST_F(Queue, AWaitingEntryReleasesTheNextOnlyAtItsStopEvent) {
    TSound* first = NewSound(500);
    TSound* second = NewSound(500);
    const int waited = queue().AddItem(first, true, false);
    queue().AddItem(second, false, false);
    queue().Start();
    Step();
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_FALSE(queue().IsReady());
    EXPECT_EQ(queue().GetWaitedId(), waited);
    // The sound ends at 500 ms; its stop event comes with the next fill, and the next idle step
    // after it starts the second sound.
    int steps = 0;
    while (first->IsPlaying() && steps < 40) {
        Step();
        ++steps;
        // Both sides change in the same step: the idle step that removes the first sound also
        // starts the second, leaving one playing.
        EXPECT_EQ(second->IsPlaying(), !first->IsPlaying() && queue().GetPlayingCount() == 1);
    }
    EXPECT_EQ(steps, 10) << "started at 50 ms, ended at 550 ms";
    EXPECT_TRUE(second->IsPlaying()) << "started at the idle step that took in the stop";
    first->Kill();
    second->Kill();
}

TEST_F(Queue, AnEntryMarkedAloneWaitsUntilNothingPlays) {
    TSound* first = NewSound(300);
    TSound* alone = NewSound(300);
    queue().AddItem(first, false, false);
    queue().AddItem(alone, false, true);
    queue().Start();
    Step();
    Step();
    // The queue is ready because the first entry was not added as one to wait for; what holds the
    // second back is its own mark while the first still plays. The first started at 50 ms and
    // lasts 300, so the Step(400) below, from 100 to 500, passes its end.
    EXPECT_TRUE(queue().IsReady());
    EXPECT_FALSE(alone->IsPlaying());
    Step(400);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(alone->IsPlaying());
    first->Kill();
    alone->Kill();
}

TEST_F(Queue, RefusesWhatCannotPlayAndForgetsItemsThatGo) {
    TSound unplayable(&sounds(), nullptr, false, SOUND_STREAM);
    EXPECT_EQ(queue().AddItem(&unplayable, false, false), 0);
    EXPECT_FALSE(queue().Start()) << "nothing to start";
    EXPECT_EQ(queue().GetState(), TMediaManager::Stopped);

    queue().Pause();
    EXPECT_EQ(queue().GetState(), TMediaManager::Stopped) << "pausing a stopped queue does nothing";
    TSound* pending = NewSound(300);
    TSound* playing = NewSound(300);
    queue().AddItem(playing, false, false);
    queue().AddItem(pending, false, false);
    // Added twice on purpose: killing the sound must remove both entries, or the pending count
    // below would not be 0.
    queue().AddItem(pending, false, false);
    queue().Start();
    queue().Resume();
    EXPECT_EQ(queue().GetState(), TMediaManager::Running) << "resuming a running queue does nothing";
    Step();
    queue().Pause();
    EXPECT_EQ(playing->GetStatus(), SOUND_STATUS_PAUSED);
    queue().Resume();
    EXPECT_EQ(playing->GetStatus(), SOUND_STATUS_PLAYING);
    // A killed sound is deleted at the next idle step and leaves both lists.
    pending->Kill();
    playing->Kill();
    app->DoIdleWork();
    EXPECT_EQ(queue().GetPendingCount(), 0u);
    EXPECT_EQ(queue().GetPlayingCount(), 0u);
    EXPECT_EQ(sounds().GetSoundCount(), 0u);
}

TEST_F(Queue, StopCancelsWhatPlaysAndKeepsWhatWaits) {
    TSound* a = NewSound(1000);
    TSound* b = NewSound(1000);
    queue().AddItem(a, false, false);
    queue().AddItem(b, false, false);
    queue().Start();
    Step();
    queue().Stop(true);
    EXPECT_EQ(a->GetStatus(), SOUND_STATUS_STOPPED);
    // The stopped sound has also left its manager, while b, not yet started, stays in the queue.
    EXPECT_EQ(a->GetManager(), nullptr);
    EXPECT_EQ(queue().GetPendingCount(), 1u);
    Step();
    EXPECT_FALSE(b->IsPlaying()) << "a stopped queue starts nothing";
    EXPECT_EQ(events.back(), 3);
    a->Kill();
    b->Kill();
}

TEST_F(Queue, StoppingTheEntryItWaitsForLetsTheQueueGoOnWhenStartedAgain) {
    TSound* waited = NewSound(1000);
    TSound* next = NewSound(1000);
    queue().AddItem(waited, true, false);
    queue().AddItem(next, false, false);
    queue().Start();
    Step();
    EXPECT_FALSE(queue().IsReady());
    queue().Stop(false);
    queue().Start();
    Step();
    EXPECT_TRUE(next->IsPlaying()) << "the cancelled entry's end will never come";
    waited->Kill();
    next->Kill();
}

// An item that plays named segments (a movie would): it is handed the entry's names when it starts.
class SegmentItem : public TMediaItem {
public:
    // The queue refuses an item whose flag is false, which is how the test makes one that cannot
    // play.
    explicit SegmentItem(bool ready = true) { m_bInitialized = ready; }
    ~SegmentItem() override { Stop(1); }
    bool TakesSegments() const override { return true; }
    void SetSegment(std::string name1, std::string name2, int number) override {
        got.push_back(name1 + "|" + name2 + "|" + std::to_string(number));
    }
    bool Play(int) override { return playing = true; }
    bool Stop(int) override {
        playing = false;
        return true;
    }
    bool IsPlaying() override { return playing; }
    std::vector<std::string> got;
    bool playing = false;
};

TEST_F(Queue, NamedAndSegmentEntriesHandTheirNamesToItemsThatTakeSegments) {
    SegmentItem named, segment, notReady(false);
    TSound* sound = NewSound(1000);
    EXPECT_EQ(queue().AddNamedItem(&notReady, "INTRO", false, false), 0) << "an item that cannot play is refused";
    const int first = queue().AddNamedItem(&named, "INTRO", false, false);
    EXPECT_GT(first, 0);
    EXPECT_EQ(queue().AddSegmentItem(&segment, "FROM", "TO", 7, false, false), first + 1);
    EXPECT_EQ(queue().AddSegmentItem(sound, "X", "Y", 1, false, false), first + 2);
    ASSERT_TRUE(queue().Start());
    for (int step = 0; step < 3; ++step) app->DoIdleWork();
    // A named entry arrives as a segment with an empty second name and the number 0.
    EXPECT_EQ(named.got, std::vector<std::string>{"INTRO||0"});
    EXPECT_EQ(segment.got, std::vector<std::string>{"FROM|TO|7"});
    EXPECT_TRUE(named.IsPlaying());
    EXPECT_TRUE(sound->IsPlaying()) << "a sound takes no segments and plays whole";
    // The items named and segment are locals, so the queue is stopped before they are destroyed at
    // the end of the test.
    queue().Stop(false);
    sound->Kill();
}

} // namespace

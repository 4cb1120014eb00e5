/*
 * Plays both ends of a timer's path on the test's own thread. A call to OnTimerEvent stands for an
 * expiry, the installed poster queues the timer's id, and handing that id to OnTimerMessage is the
 * step that may call the listener. Timers built with kNever make the order of these steps exact,
 * while those with a few milliseconds of delay expire for real. PeriodicTimer skips the queue and
 * calls back on another thread, so its tests share their results through an atomic counter or
 * flags under a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "framework/MultimediaTimer.h"
#include "framework/Timer.h"

namespace {

// Stands in for the main window's queue: MSG_TIMER posts land here, and the test plays the
// user-interface thread by handing them to OnTimerMessage.
class TimerQueue {
public:
    TimerQueue() {
        // The poster captures this object and runs on whichever thread reports the expiry, which
        // is why the id list is kept under the mutex.
        framework::SetTimerMessagePoster([this](std::uint32_t id) {
            std::lock_guard lock(mutex);
            ids.push_back(id);
            // Measured after the push, so a single waiting id counts as 1.
            maxWaiting = std::max(maxWaiting, ids.size());
            cv.notify_all();
            return true;
        });
    }
    // Takes away the poster that points here, so an expiry reported later does not reach a
    // destroyed queue.
    ~TimerQueue() { framework::SetTimerMessagePoster(nullptr); }

    // Handles one message, waiting up to `ms` for it; false when none came.
    bool handleOne(int ms = 2000) {
        std::unique_lock lock(mutex);
        // The condition also covers an id posted before the wait began, when the notification has
        // already gone by.
        if (!cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !ids.empty(); })) return false;
        const std::uint32_t id = ids.front();
        ids.pop_front();
        // The listener may sleep or restart its timer. With the mutex held, new posts would block
        // until it returned and a backlog would never show in maxWaiting.
        lock.unlock();
        OnTimerMessage(id);
        // True means that an id was taken, not that a listener was called: the id of a stopped
        // timer gives true and no call.
        return true;
    }
    std::size_t waiting() {
        std::lock_guard lock(mutex);
        return ids.size();
    }

    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::uint32_t> ids;
    std::size_t maxWaiting = 0;
};

struct Listener {
    int calls = 0;
    std::uint32_t lastId = 0;
    std::function<void()> onCall;
    void OnTimer(void* argument) {
        // The count goes up before the hook runs, so the hook sees the number of the current call.
        // The event is also read first, because the hook may delete the timer.
        ++calls;
        lastId = static_cast<TimerEvent*>(argument)->timerId;
        if (onCall) onCall();
    }
};

constexpr std::uint32_t kNever = 1000000; // a delay that never expires during a test

TEST(TTimer, IdsCountUpAndAreNeverReused) {
    TTimer a(10, true), b(10, true);
    EXPECT_EQ(b.m_wTimerID, a.m_wTimerID + 1);
    EXPECT_GE(a.m_wTimerID, 1u);
}

TEST(TTimer, PeriodicExpiriesWaitingAreDropped) {
    TimerQueue queue;
    Listener listener;
    TTimer timer(kNever, true);
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    timer.StartTimer();
    // Three expiries come before any message is handled: the first posts, the other two find its
    // message still waiting, so one call results.
    OnTimerEvent(timer.m_wTimerID);
    OnTimerEvent(timer.m_wTimerID);
    OnTimerEvent(timer.m_wTimerID);
    EXPECT_EQ(queue.waiting(), 1u);
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.lastId, timer.m_wTimerID);
    OnTimerEvent(timer.m_wTimerID); // handled: the next expiry posts again
    EXPECT_EQ(queue.waiting(), 1u);
}

TEST(TTimer, StoppedOrDestroyedTimersAreNotCalledFromTheQueue) {
    TimerQueue queue;
    Listener listener;
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    TTimer stopped(kNever, true);
    stopped.SetListener(&callback);
    stopped.StartTimer();
    OnTimerEvent(stopped.m_wTimerID);
    // The message is already in the queue here, so the stop has to be noticed when the message is
    // handled.
    stopped.StopTimer();
    ASSERT_TRUE(queue.handleOne());

    auto destroyed = std::make_unique<TTimer>(kNever, true);
    destroyed->SetListener(&callback);
    destroyed->StartTimer();
    OnTimerEvent(destroyed->m_wTimerID);
    // What waits in the queue is an id and not a pointer, so it can still be looked up after the
    // timer is gone.
    destroyed.reset();
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(listener.calls, 0);
}

TEST(TTimer, NullListenerAndNoMainWindow) {
    Listener listener;
    TTimer timer(kNever, true);
    timer.StartTimer();
    OnTimerEvent(timer.m_wTimerID); // no main window: nothing is posted, nothing breaks
    // The queue arrives after the first expiry. The second one must still post, so the failed
    // attempt may not leave the timer marked as having a message waiting.
    TimerQueue queue;
    OnTimerEvent(timer.m_wTimerID);
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    timer.SetListener(nullptr);
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_TRUE(timer.IsRunning());
}

TEST(TTimer, OneShotRunsOutAndMayRestartItself) {
    TimerQueue queue;
    Listener listener;
    TTimer timer(5, false);
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    timer.StartTimer();
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_FALSE(queue.handleOne(50)); // fired once only

    listener.onCall = [&] {
        // Call 1 came from the first start. Call 2 restarts the timer from inside the listener and
        // call 3 does not, which ends the chain at three.
        if (listener.calls == 2) timer.StartTimer();
    };
    timer.StartTimer();
    ASSERT_TRUE(queue.handleOne());
    // The end of a one-shot has to be recorded before its listener is called, or it would undo
    // this restart.
    EXPECT_TRUE(timer.IsRunning());
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(listener.calls, 3);
    EXPECT_FALSE(timer.IsRunning());
}

TEST(TTimer, ASlowListenerGetsNoBacklog) {
    // A 5 ms timer whose listener takes 40 ms: never more than one message waits, and the calls come
    // at the listener's pace, not in bursts.
    TimerQueue queue;
    Listener listener;
    listener.onCall = [] { std::this_thread::sleep_for(std::chrono::milliseconds(40)); };
    TTimer timer(5, true);
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    timer.StartTimer();
    // Six calls of 40 ms take about 240 ms, time for some 48 expiries of 5 ms.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(queue.handleOne());
    timer.StopTimer();
    EXPECT_EQ(listener.calls, 6);
    EXPECT_EQ(queue.maxWaiting, 1u);
}

TEST(TTimer, ListenerMayDeleteItsTimer) {
    TimerQueue queue;
    Listener listener;
    auto timer = std::make_unique<TTimer>(5, true);
    // The timer is destroyed while its own callback is still on the stack, so nothing may touch it
    // once the listener returns.
    listener.onCall = [&] { timer.reset(); };
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer->SetListener(&callback);
    timer->StartTimer();
    ASSERT_TRUE(queue.handleOne());
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(listener.calls, 1);
}

TEST(TTimer, ARefusedEventIsReportedAndNeverFires) {
    TimerQueue queue;
    Listener listener;
    TTimer timer(0, false); // the timer thread takes no event of 0 ms
    const auto callback = MakeCallback(&listener, &Listener::OnTimer);
    timer.SetListener(&callback);
    EXPECT_FALSE(timer.StartTimer());
    EXPECT_FALSE(timer.IsRunning());
    OnTimerEvent(timer.m_wTimerID);
    EXPECT_EQ(queue.waiting(), 0u) << "not in the timer map";
}

std::atomic<int> g_ticks{0};
PeriodicTimer* g_selfStopping = nullptr;

int countTick(std::uintptr_t user) {
    // Adding the user value shows whose registration is ticking: one tick of the refused second
    // start would add 100 and break the upper bound.
    g_ticks += static_cast<int>(user);
    return 0;
}

int stopSelf(std::uintptr_t) {
    ++g_ticks;
    g_selfStopping->Stop();
    return 0;
}

TEST(PeriodicTimer, TicksOnTheTimerThreadAndStops) {
    g_ticks = 0;
    PeriodicTimer timer;
    ASSERT_TRUE(timer.Start(2, &countTick, 1));
    EXPECT_FALSE(timer.Start(2, &countTick, 100)); // already running: nothing changes
    // Polls for up to about two seconds but leaves at the third tick.
    for (int i = 0; i < 2000 && g_ticks < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(timer.Stop());
    const int after = g_ticks;
    EXPECT_GE(after, 3);
    EXPECT_LT(after, 100); // every tick added 1
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(g_ticks, after); // no tick after Stop returned
    EXPECT_TRUE(timer.Stop());
}

TEST(PeriodicTimer, ATickMayStopItsOwnTimer) {
    g_ticks = 0;
    PeriodicTimer timer;
    // Set before the start, because the first tick reads it on the other thread.
    g_selfStopping = &timer;
    ASSERT_TRUE(timer.Start(2, &stopSelf, 0));
    for (int i = 0; i < 2000 && timer.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(timer.IsRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Another 20 ms would have room for ten ticks of 2 ms. Stop called from inside a tick cannot
    // wait for that tick to end, as it does for other callers.
    EXPECT_EQ(g_ticks, 1);
}

// A tick runs outside the periodic timers' lock: while it runs (holding, as the sound fill does, locks
// the user-interface thread wants) that thread can still start and stop another periodic timer.
std::mutex g_gate;
// g_gate guards the three values below, and both sides signal their changes through this one
// condition.
std::condition_variable g_changed;
bool g_inTick = false, g_otherDone = false;
int g_outcome = 0; // 1: the other timer came and went while the tick waited; 2: it could not

int tickWaitingForAnotherTimer(std::uintptr_t) {
    std::unique_lock lock(g_gate);
    // The timer is periodic, so a later tick may arrive once the outcome is settled; it must not
    // overwrite it.
    if (g_outcome != 0) return 0;
    g_inTick = true;
    g_changed.notify_all();
    // The wait releases the gate, which lets the test thread set g_otherDone while the tick is
    // still running.
    g_outcome = g_changed.wait_for(lock, std::chrono::seconds(2), [] { return g_otherDone; }) ? 1 : 2;
    return 0;
}

TEST(PeriodicTimer, AnotherTimerStartsAndStopsWhileATickRuns) {
    PeriodicTimer ticking;
    ASSERT_TRUE(ticking.Start(2, &tickWaitingForAnotherTimer, 0));
    {
        std::unique_lock lock(g_gate);
        // Goes on only once the tick is under way, so that the other timer's start and stop really
        // overlap it.
        ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(5), [] { return g_inTick; }));
    }
    PeriodicTimer other;
    EXPECT_TRUE(other.Start(kNever, &countTick, 0));
    EXPECT_TRUE(other.Stop());
    {
        std::lock_guard lock(g_gate);
        g_otherDone = true;
        g_changed.notify_all();
    }
    // Called before the gate is locked: the tick needs the gate to finish, and holding it here
    // would leave both sides waiting.
    ticking.Stop(); // waits for the tick
    std::lock_guard lock(g_gate);
    EXPECT_EQ(g_outcome, 1);
}

TEST(MultimediaTimer, RefusesAZeroDelayAndKillsIdempotently) {
    // An id of 0 means that no event was made, and KillTimerEvent turns that same value down
    // below.
    EXPECT_EQ(framework::SetTimerEvent(0, true, [](std::uint32_t) {}), 0u);
    const auto id = framework::SetTimerEvent(kNever, false, [](std::uint32_t) {});
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(framework::KillTimerEvent(id));
    EXPECT_FALSE(framework::KillTimerEvent(id));
    EXPECT_FALSE(framework::KillTimerEvent(0));
}

} // namespace

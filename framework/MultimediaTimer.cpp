/*
 * Calls timer functions from one background thread, unless an installed source takes over. Adding
 * an event wakes the thread, which sleeps until the earliest due time and calls the function with
 * the mutex released. Killing an event removes it and waits for a call in progress, except when
 * the kill comes from the timer thread itself.
 */
#include "framework/MultimediaTimer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace framework {
namespace {

using Steady = std::chrono::steady_clock;

// All functions share this thread, so a slow one delays the others.
class TimerThread {
public:
    static TimerThread& instance() {
        static TimerThread t;
        return t;
    }

    std::uint32_t add(std::uint32_t delayMs, bool periodic, TimerEventFunction fn) {
        if (delayMs == 0 || !fn) return 0;
        std::lock_guard lock(mutex_);
        if (!started_) {
            try {
                thread_ = std::thread([this] { run(); });
            } catch (const std::system_error&) {
                // started_ is still false here, so the next add tries to start the thread again.
                return 0;
            }
            started_ = true;
        }
        std::uint32_t id = ++lastId_;
        // Skips 0 when the counter wraps, as 0 means failure to callers and no running call in
        // runningId_.
        if (id == 0) id = ++lastId_;
        const auto period = std::chrono::milliseconds(delayMs);
        events_[id] = Event{Steady::now() + period, period, periodic, std::make_shared<TimerEventFunction>(std::move(fn))};
        // The new event may be due before the one the thread is sleeping for.
        wake_.notify_all();
        return id;
    }

    // A one-shot event leaves the map before its call, so this can wait for that call and still
    // return false. The caller must not hold a lock that the timer function needs.
    bool kill(std::uint32_t id) {
        std::unique_lock lock(mutex_);
        const bool found = events_.erase(id) > 0;
        // Wait for a running call of this event, unless it is the caller.
        if (std::this_thread::get_id() != thread_.get_id())
            idle_.wait(lock, [&] { return runningId_ != id; });
        return found;
    }

    // Events not yet due are dropped; a call in progress is finished before the join returns.
    ~TimerThread() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_all();
        }
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Event {
        Steady::time_point due;
        Steady::duration period;
        bool periodic;
        std::shared_ptr<TimerEventFunction> function;
    };

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            auto next = events_.end();
            // On equal due times the lower id goes first, as only an earlier time replaces the
            // choice.
            for (auto it = events_.begin(); it != events_.end(); ++it)
                if (next == events_.end() || it->second.due < next->second.due) next = it;
            if (next == events_.end()) {
                wake_.wait(lock);
                continue;
            }
            const auto now = Steady::now();
            if (next->second.due > now) {
                // A copy: the event may be killed (and its entry freed) while this thread waits.
                const Steady::time_point due = next->second.due;
                wake_.wait_until(lock, due);
                continue;
            }
            const std::uint32_t id = next->first;
            // The shared pointer keeps the function alive if its entry is erased during the call.
            auto fn = next->second.function;
            if (next->second.periodic) {
                // Counting from the due time avoids drift, and missed calls are not made up. With
                // period 10 and due 100, running at 103 gives 110; running at 125 gives 110, which
                // has passed, so 135.
                next->second.due += next->second.period;
                if (next->second.due <= now) next->second.due = now + next->second.period;
            } else {
                events_.erase(next);
            }
            // Set before unlocking, so a kill from another thread sees the call and waits for it.
            runningId_ = id;
            lock.unlock();
            (*fn)(id);
            lock.lock();
            runningId_ = 0;
            idle_.notify_all();
        }
    }

    std::mutex mutex_; // guards events_, runningId_, lastId_ and the thread's start and stop
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<std::uint32_t, Event> events_;
    std::uint32_t lastId_ = 0;
    std::uint32_t runningId_ = 0;
    bool started_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace

std::atomic<TimerEventSource*> g_source{nullptr};

std::uint32_t SetTimerEvent(std::uint32_t delayMs, bool periodic, TimerEventFunction function) {
    if (TimerEventSource* source = g_source.load()) return source->Set(delayMs, periodic, std::move(function));
    return TimerThread::instance().add(delayMs, periodic, std::move(function));
}

// An id has meaning only for the side that issued it, so events should be killed before the source
// is exchanged.
bool KillTimerEvent(std::uint32_t eventId) {
    if (eventId == 0) return false;
    if (TimerEventSource* source = g_source.load()) return source->Kill(eventId);
    return TimerThread::instance().kill(eventId);
}

// Returns the previous source so that the caller can put it back; null selects the built-in
// thread.
TimerEventSource* SetTimerEventSource(TimerEventSource* source) { return g_source.exchange(source); }

} // namespace framework

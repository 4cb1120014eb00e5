/*
 * Keeps separate stores for posts, sends, timers and injected input, each guarded by one of three
 * mutexes, so threads adding timers or input do not contend with posts. A producer changes its
 * store under the lock and then wakes the back end, which may be waiting in collectInput. The
 * taking functions never wait: they report whether something matched, and the order in which the
 * stores are asked is left to their caller.
 */
#include "platform/ui/MessageQueue.h"

#include <algorithm>

namespace platform::ui {

// Without an injected clock, time counts in milliseconds from this construction.
MessageQueue::MessageQueue(Backend& backend) : backend_(backend), epoch_(std::chrono::steady_clock::now()) {}

void MessageQueue::setClock(Clock clock) { clock_ = std::move(clock); }

std::uint64_t MessageQueue::now() const {
    if (clock_) return clock_();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
}

// ---- posting and sending ----

void MessageQueue::post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(queueMutex_);
        posted_.push_back(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(now()), {}});
    }
    // Woken after the lock is released, so the other thread does not run straight into a held
    // mutex.
    backend_.wake();
}

// No wake-up is needed, since the user-interface thread itself calls this and so is not waiting.
void MessageQueue::postFirst(const MSG& msg) {
    std::lock_guard lock(queueMutex_);
    posted_.push_front(msg);
}

// Quit is a flag and not a queued message: repeated requests merge into one, and the last code
// wins.
void MessageQueue::postQuit(int code) {
    {
        std::lock_guard lock(queueMutex_);
        quit_ = true;
        quitCode_ = code;
    }
    backend_.wake();
}

// Must not be called on the user-interface thread: that thread runs answerSends, so it would wait
// for itself forever.
LRESULT MessageQueue::sendAndWait(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Shared, because the sender may wake and return between the unlock and notify_all in
    // answerSends; the record has to survive that.
    auto s = std::make_shared<CrossSend>();
    s->msg = MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(now()), {}};
    {
        std::lock_guard lock(queueMutex_);
        crossSends_.push_back(s);
    }
    backend_.wake();
    std::unique_lock lock(s->mutex);
    // The predicate covers an answer given before the wait began, as well as spurious wake-ups.
    s->cv.wait(lock, [&] { return s->done; });
    return s->result;
}

void MessageQueue::answerSends(const std::function<LRESULT(const MSG&)>& deliver) {
    while (true) {
        std::shared_ptr<CrossSend> s;
        {
            std::lock_guard lock(queueMutex_);
            if (crossSends_.empty()) return;
            s = crossSends_.front();
            crossSends_.pop_front();
        }
        // Runs with no lock held, so the handler may post, or other threads may queue further
        // sends; the loop picks those up too.
        const LRESULT r = deliver(s->msg);
        {
            std::lock_guard lock(s->mutex);
            s->result = r;
            s->done = true;
        }
        s->cv.notify_all();
    }
}

// ---- retrieval ----

bool takeFirst(std::deque<MSG>& queue, MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    // Skipped messages keep their place, so a filtered take does not reorder the rest. A null
    // filter accepts every window.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if ((filter && it->hwnd != filter) || !messageInRange(it->message, first, last)) continue;
        out = *it;
        if (remove) queue.erase(it);
        return true;
    }
    return false;
}

bool MessageQueue::takePosted(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    std::lock_guard lock(queueMutex_);
    return takeFirst(posted_, out, filter, first, last, remove);
}

bool MessageQueue::takeQuit(MSG& out, UINT first, UINT last, bool remove, Point cursor) {
    std::lock_guard lock(queueMutex_);
    if (!quit_ || !messageInRange(WM_QUIT, first, last)) return false;
    out = MSG{{}, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, static_cast<DWORD>(now()), cursor};
    // Peeking leaves the request pending; taking it clears it, so WM_QUIT is delivered once per
    // request.
    if (remove) quit_ = false;
    return true;
}

// ---- timers ----

UINT_PTR MessageQueue::setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    // A period of 0 would make takeTimer divide by zero.
    const UINT period = std::max<UINT>(1, elapseMs);
    UINT_PTR result;
    {
        std::lock_guard lock(timerMutex_);
        // Only a timer without a window gets a generated id, the first being 0x7F01. It is
        // assigned before the search, so that the search and the stored timer use it.
        if (!hwnd && id == 0) id = ++nextThreadTimerId_;
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        Timer t{hwnd, id, period, now() + period, std::move(proc)};
        if (it != timers_.end())
            *it = std::move(t);
        else
            timers_.push_back(std::move(t));
        result = hwnd ? (id ? id : 1) : id;
    }
    backend_.wake();
    return result;
}

bool MessageQueue::killTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(timerMutex_);
    const auto n = std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return n > 0;
}

void MessageQueue::killTimers(HWND hwnd) {
    std::lock_guard lock(timerMutex_);
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
}

// Hands out a copy, so the caller can run the procedure without the timer lock, and the procedure
// may kill or reset its own timer.
std::optional<TIMERPROC> MessageQueue::liveTimer(HWND hwnd, UINT_PTR id) const {
    std::lock_guard lock(timerMutex_);
    std::optional<TIMERPROC> proc;
    for (const Timer& t : timers_)
        if (t.hwnd == hwnd && t.id == id) proc = t.proc;
    return proc;
}

bool MessageQueue::takeTimer(MSG& out, HWND filter, bool remove, Point cursor) {
    std::lock_guard lock(timerMutex_);
    const std::uint64_t t = now();
    Timer* best = nullptr;
    for (Timer& tm : timers_) {
        if (tm.due > t) continue;
        if (filter && tm.hwnd != filter) continue;
        // The longest overdue timer goes first, which keeps a fast timer from starving slower
        // ones.
        if (!best || tm.due < best->due) best = &tm;
    }
    if (!best) return false;
    out = MSG{best->hwnd, WM_TIMER, best->id, 0, static_cast<DWORD>(t), cursor};
    if (remove) {
        // Stay on the period's grid; expiries missed while busy collapse into this one.
        const std::uint64_t periods = (t - best->due) / best->period + 1;
        best->due += periods * best->period;
    }
    return true;
}

int MessageQueue::msUntilNextTimer() const {
    std::lock_guard lock(timerMutex_);
    if (timers_.empty()) return -1;
    const std::uint64_t t = now();
    std::uint64_t next = UINT64_MAX;
    for (const Timer& tm : timers_) next = std::min(next, tm.due);
    if (next <= t) return 0;
    if (clock_) return 1; // an injected clock may jump: look again soon
    // The cap keeps the value within an int; a caller that wakes early just asks again.
    return static_cast<int>(std::min<std::uint64_t>(next - t, 1000000));
}

// ---- input ----

void MessageQueue::inject(InputEvent e) {
    {
        std::lock_guard lock(injectMutex_);
        injected_.push_back(std::move(e));
    }
    backend_.wake();
}

void MessageQueue::collectInput(int timeoutMs) {
    std::vector<InputEvent> arrived;
    {
        std::lock_guard lock(injectMutex_);
        arrived.swap(injected_);
    }
    // Timers are not considered here, so the timeout passed in has to account for them.
    const bool anyQueued = [&] {
        std::lock_guard lock(queueMutex_);
        return !posted_.empty() || !crossSends_.empty() || quit_;
    }();
    // With something already waiting the timeout is 0, so the display is still polled but the
    // thread does not sleep.
    backend_.wait(arrived.empty() && !anyQueued ? timeoutMs : 0, arrived);
    {
        std::lock_guard lock(injectMutex_);
        // Picks up input injected during the wait, possibly the very event that ended it.
        arrived.insert(arrived.end(), injected_.begin(), injected_.end());
        injected_.clear();
    }
    rawInput_.insert(rawInput_.end(), arrived.begin(), arrived.end());
}

// Takes no lock, as rawInput_ belongs to the user-interface thread; events leave in the order
// collectInput stored them.
std::optional<InputEvent> MessageQueue::takeInput() {
    if (rawInput_.empty()) return std::nullopt;
    InputEvent e = std::move(rawInput_.front());
    rawInput_.pop_front();
    return e;
}

} // namespace platform::ui

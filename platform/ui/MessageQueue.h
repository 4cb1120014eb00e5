#pragma once
// The message queue: posted messages, sends from other threads waiting for their answer, the quit
// request, window and thread timers on a monotonic clock, and the raw input from the display until
// the input router takes it. Posts, cross-thread sends, timers and injected input come from any
// thread; the rest is the user-interface thread's. Handles are only values here: whether a window
// still exists is the caller's question.

#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

// Whether a message passes a retrieval filter's range; 0, 0 passes every message.
inline bool messageInRange(UINT msg, UINT first, UINT last) {
    return (first == 0 && last == 0) || (msg >= first && msg <= last);
}

// Takes the first message of a queue that passes a retrieval filter (`remove` false: copies it).
bool takeFirst(std::deque<MSG>& queue, MSG& out, HWND filter, UINT first, UINT last, bool remove);

class MessageQueue {
public:
    // Waits and wake-ups go through the display's back end.
    explicit MessageQueue(Backend& backend);

    // The clock of timers and message times, in ms; injectable for tests.
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock clock);
    std::uint64_t now() const;

    // ---- any thread ----
    void post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void postQuit(int code);
    // Queues a send for the user-interface thread and waits for its answer.
    LRESULT sendAndWait(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Answers the timer's id (1 for a window timer with id 0); setting a timer again restarts it.
    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool killTimer(HWND hwnd, UINT_PTR id);
    void inject(InputEvent event);

    // ---- user-interface thread ----
    // Runs every send waiting from another thread through `deliver` and hands back its answer.
    void answerSends(const std::function<LRESULT(const MSG&)>& deliver);
    // A message that goes before every posted one (a translated character).
    void postFirst(const MSG& msg);
    bool takePosted(MSG& out, HWND filter, UINT first, UINT last, bool remove);
    bool takeQuit(MSG& out, UINT first, UINT last, bool remove, Point cursor);
    bool takeTimer(MSG& out, HWND filter, bool remove, Point cursor);
    // The procedure of a timer still set (empty: WM_TIMER goes to the window); nullopt once killed.
    std::optional<TIMERPROC> liveTimer(HWND hwnd, UINT_PTR id) const;
    void killTimers(HWND hwnd);
    // How long until the next timer is due: -1 for none.
    int msUntilNextTimer() const;
    // Moves the input that has arrived to the raw input, waiting up to `timeoutMs` (-1: until input or
    // a wake-up) when nothing at all is waiting.
    void collectInput(int timeoutMs);
    std::optional<InputEvent> takeInput();

private:
    struct Timer {
        HWND hwnd;
        UINT_PTR id = 0;
        UINT period = 1;
        std::uint64_t due = 0;
        TIMERPROC proc;
    };
    struct CrossSend {
        MSG msg;
        LRESULT result = 0;
        bool done = false;
        std::mutex mutex; // guards result and done between the sender and the user-interface thread
        std::condition_variable cv;
    };

    Backend& backend_;
    Clock clock_;
    std::chrono::steady_clock::time_point epoch_;

    // Guards posted_, crossSends_, quit_ and quitCode_: posts come from any thread.
    mutable std::mutex queueMutex_;
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<CrossSend>> crossSends_;
    bool quit_ = false;
    int quitCode_ = 0;

    // Guards timers_ and nextThreadTimerId_: timers may be set and killed from any thread.
    mutable std::mutex timerMutex_;
    std::vector<Timer> timers_;
    UINT_PTR nextThreadTimerId_ = 0x7F00;

    // Guards injected_: tests may inject from another thread.
    std::mutex injectMutex_;
    std::vector<InputEvent> injected_;
    std::deque<InputEvent> rawInput_; // user-interface thread only
};

} // namespace platform::ui

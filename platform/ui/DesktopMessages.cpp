// The desktop's message calls: sending runs a window procedure, the loops take from the message
// queue, the routed input, the windows owing a paint and the timers, in that order.

#include "platform/ui/Desktop.h"

namespace platform::ui {

// ---- posting and sending ----

bool Desktop::postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload) {
    // The tree belongs to the user-interface thread, so a post from another thread is queued
    // unchecked; dispatchMessage drops it if the window is gone by then.
    if (onUiThread() && hwnd && !isWindow(hwnd)) return false;
    queue_.post(hwnd, msg, wParam, lParam, std::move(payload));
    return true;
}

LRESULT Desktop::sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // From another thread the call waits for the user-interface thread to handle it.
    if (!onUiThread()) return queue_.sendAndWait(hwnd, msg, wParam, lParam);
    const WindowRecord* w = tree_.find(hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc; // a copy: the window may change its procedure or die during the call
    // While the depth is above 0, fetch does not sweep, so a message loop nested inside this
    // procedure leaves destroyed windows' records in place for the callers still on the stack.
    ++callDepth_;
    const LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : defWindowProc(hwnd, msg, wParam, lParam);
    --callDepth_;
    return r;
}

UINT_PTR Desktop::setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    // Answers 0 for a dead window. A null window is accepted, since its timer can run through proc
    // alone.
    if (hwnd && onUiThread() && !isWindow(hwnd)) return 0;
    return queue_.setTimer(hwnd, id, elapseMs, std::move(proc));
}

// ---- retrieval ----

bool Desktop::fetch(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    int timeout = 0;
    while (true) {
        if (callDepth_ == 0) tree_.sweep();
        // Sends from other threads are answered on each pass, whatever the filter, and even when
        // the caller only peeks.
        queue_.answerSends([&](const MSG& m) { return sendMessage(m.hwnd, m.message, m.wParam, m.lParam); });
        // The first pass uses a timeout of 0, so everything already waiting is looked at before
        // the loop sleeps.
        queue_.collectInput(timeout);
        if (queue_.takePosted(out, filter, first, last, remove)) return true;
        if (input_.take(out, filter, first, last, remove)) return true;
        // Quit comes after posted messages and input, and a call that filters by window does not
        // see it.
        if (!filter && queue_.takeQuit(out, first, last, remove, input_.cursorPos())) return true;
        // Taking a paint message does not settle the debt, even with remove set: the window is
        // offered again until it has painted or dispatchMessage clears it.
        if (messageInRange(WM_PAINT, first, last)) {
            if (const HWND h = compositor_.nextToPaint(filter)) {
                out = paintMessage(h);
                return true;
            }
        }
        if (messageInRange(WM_TIMER, first, last) && queue_.takeTimer(out, filter, remove, input_.cursorPos())) return true;
        if (!wait) return false;
        // Shows finished drawing before the thread goes to sleep.
        compositor_.presentIfDirty();
        timeout = queue_.msUntilNextTimer();
        // A timer may be due yet excluded by the filter or range; a wait of 0 would then spin this
        // loop, so it sleeps 1 ms between looks.
        if (timeout == 0) timeout = 1;
    }
}

bool Desktop::getMessage(MSG& msg, HWND filter, UINT first, UINT last) {
    fetch(msg, filter, first, last, true, true);
    return msg.message != WM_QUIT;
}

bool Desktop::peekMessage(MSG& msg, HWND filter, UINT first, UINT last, UINT flags) {
    return fetch(msg, filter, first, last, (flags & PM_REMOVE) != 0, false);
}

void Desktop::waitMessage() {
    MSG m;
    fetch(m, {}, 0, 0, false, true);
}

bool Desktop::translateMessage(const MSG& msg) {
    if (msg.message != WM_KEYDOWN) return false;
    // Keys that type a control character; printable characters come from the text input.
    int ch = 0;
    switch (static_cast<int>(msg.wParam)) {
    case VK_RETURN: ch = '\r'; break;
    case VK_ESCAPE: ch = 0x1B; break;
    case VK_BACK: ch = '\b'; break;
    case VK_TAB: ch = '\t'; break;
    default: return false;
    }
    // Goes ahead of messages already posted, so the character follows its key directly: VK_RETURN
    // gives WM_KEYDOWN, then WM_CHAR 13.
    queue_.postFirst(MSG{msg.hwnd, WM_CHAR, static_cast<WPARAM>(ch), 1, msg.time, msg.pt});
    return true;
}

LRESULT Desktop::dispatchMessage(const MSG& msg) {
    if (msg.message == WM_TIMER && msg.lParam == 0) {
        // A timer killed after its message was taken never fires.
        const std::optional<TIMERPROC> proc = queue_.liveTimer(msg.hwnd, msg.wParam);
        if (!proc) return 0;
        // A timer with its own procedure bypasses the window; an empty one falls through to the
        // window's procedure.
        if (*proc) {
            ++callDepth_;
            (*proc)(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
            --callDepth_;
            return 0;
        }
    }
    if (!msg.hwnd) return 0;
    // Stricter than sendMessage, which still reaches a window while it is being destroyed.
    if (const WindowRecord* w = tree_.find(msg.hwnd); !w || w->destroying) return 0;
    const LRESULT r = sendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_PAINT) {
        // A handler that did not paint must not make WM_PAINT come back forever.
        if (WindowRecord* w = tree_.find(msg.hwnd)) w->paint.clear();
    }
    return r;
}

// ---- loops ----

int Desktop::run(const std::function<bool(long)>& onIdle) {
    MSG msg;
    long idleCount = 0;
    bool idle = true;
    while (true) {
        // Peeks without removing, so getMessage below still gets the message. If onIdle answers
        // true for 0 and 1 and false for 2, it runs three times and then the loop blocks.
        while (idle && onIdle && !peekMessage(msg, {}, 0, 0, PM_NOREMOVE)) {
            if (!onIdle(idleCount++)) idle = false;
        }
        if (!getMessage(msg, {}, 0, 0)) return static_cast<int>(msg.wParam);
        if (!preTranslate(msg)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
        // Paints and timers do not restart the idle work; otherwise each timer tick would run it
        // again.
        if (msg.message != WM_PAINT && msg.message != WM_TIMER) {
            idle = true;
            idleCount = 0;
        }
    }
}

bool Desktop::runModalLoop(const std::function<bool()>& done) {
    MSG msg;
    // Checked only between messages: a condition that changes while getMessage waits goes
    // unnoticed until another message arrives.
    while (!done()) {
        if (!getMessage(msg, {}, 0, 0)) {
            postQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (preTranslate(msg)) continue;
        translateMessage(msg);
        dispatchMessage(msg);
    }
    return true;
}

void Desktop::pumpPending() {
    MSG msg;
    // The limit ends the pump even when handlers keep posting new messages.
    for (int guard = 0; guard < 100000 && peekMessage(msg, {}, 0, 0, PM_REMOVE); ++guard) {
        if (msg.message == WM_QUIT) {
            postQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (preTranslate(msg)) continue;
        translateMessage(msg);
        dispatchMessage(msg);
    }
    compositor_.presentIfDirty();
}

void Desktop::showPendingDrawing() {
    // dispatchMessage clears each window's debt, so the loop advances; the limit covers windows
    // that keep invalidating one another.
    for (int guard = 0; guard < 100000; ++guard) {
        const HWND h = compositor_.nextToPaint({});
        if (!h) break;
        dispatchMessage(paintMessage(h));
    }
    compositor_.presentIfDirty();
}

// ---- injected input ----

namespace {
InputEvent mouseEvent(InputKind kind, Point p, MouseButton b) {
    InputEvent e;
    e.kind = kind;
    e.point = p;
    e.button = b;
    return e;
}
} // namespace

void Desktop::injectMouseMove(Point p) { inject(mouseEvent(InputKind::MouseMove, p, MouseButton::Left)); }
void Desktop::injectMouseDown(Point p, MouseButton b) { inject(mouseEvent(InputKind::MouseDown, p, b)); }
void Desktop::injectMouseUp(Point p, MouseButton b) { inject(mouseEvent(InputKind::MouseUp, p, b)); }
void Desktop::injectClick(Point p, MouseButton b) {
    injectMouseMove(p);
    injectMouseDown(p, b);
    injectMouseUp(p, b);
}
// Letters type nothing this way, as translateMessage makes characters for only four control keys;
// use injectText for them.
void Desktop::injectKey(int vk) {
    InputEvent down;
    down.kind = InputKind::KeyDown;
    down.vk = vk;
    InputEvent up = down;
    up.kind = InputKind::KeyUp;
    inject(down);
    inject(up);
}
void Desktop::injectText(const std::string& cp1252) {
    InputEvent e;
    e.kind = InputKind::Text;
    e.text = cp1252;
    inject(e);
}

} // namespace platform::ui

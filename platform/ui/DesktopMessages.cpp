// The message side of the window system: queue, send, loops, timers and input routing.

#include <algorithm>
#include <cstdio>

#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopWindow.h"

namespace platform::ui {

struct Desktop::CrossSend {
    MSG msg;
    LRESULT result = 0;
    bool done = false;
    std::mutex mutex; // guards result and done between the sender and the user-interface thread
    std::condition_variable cv;
};

namespace {

bool inRange(UINT msg, UINT first, UINT last) { return (first == 0 && last == 0) || (msg >= first && msg <= last); }

int mouseMessage(MouseButton b, int base) {
    // base: 0 down, 1 up, 2 double click
    switch (b) {
    case MouseButton::Left: return static_cast<int>(WM_LBUTTONDOWN) + base;
    case MouseButton::Right: return static_cast<int>(WM_RBUTTONDOWN) + base;
    case MouseButton::Middle: return static_cast<int>(WM_MBUTTONDOWN) + base;
    }
    return 0;
}

int buttonKey(MouseButton b) {
    switch (b) {
    case MouseButton::Left: return VK_LBUTTON;
    case MouseButton::Right: return VK_RBUTTON;
    case MouseButton::Middle: return VK_MBUTTON;
    }
    return 0;
}

} // namespace

// ---- posting and sending ----

bool Desktop::postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (onUiThread() && hwnd && !isWindow(hwnd)) return false;
    {
        std::lock_guard lock(queueMutex_);
        posted_.push_back(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(now()), {}});
    }
    backend_->wake();
    return true;
}

LRESULT Desktop::sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!onUiThread()) {
        // From another thread the call waits for the user-interface thread to handle it.
        auto s = std::make_shared<CrossSend>();
        s->msg = MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(now()), {}};
        {
            std::lock_guard lock(queueMutex_);
            crossSends_.push_back(s);
        }
        backend_->wake();
        std::unique_lock lock(s->mutex);
        s->cv.wait(lock, [&] { return s->done; });
        return s->result;
    }
    Win* w = find(hwnd);
    if (!w) return 0;
    WNDPROC proc = w->proc; // a copy: the window may change its procedure or die during the call
    ++callDepth_;
    const LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : defWindowProc(hwnd, msg, wParam, lParam);
    --callDepth_;
    return r;
}

void Desktop::deliverCrossSends() {
    while (true) {
        std::shared_ptr<CrossSend> s;
        {
            std::lock_guard lock(queueMutex_);
            if (crossSends_.empty()) return;
            s = crossSends_.front();
            crossSends_.pop_front();
        }
        const LRESULT r = sendMessage(s->msg.hwnd, s->msg.message, s->msg.wParam, s->msg.lParam);
        {
            std::lock_guard lock(s->mutex);
            s->result = r;
            s->done = true;
        }
        s->cv.notify_all();
    }
}

void Desktop::postQuitMessage(int code) {
    {
        std::lock_guard lock(queueMutex_);
        quit_ = true;
        quitCode_ = code;
    }
    backend_->wake();
}

// ---- retrieval ----

void Desktop::collectInput(int timeoutMs) {
    pendingEvents_.clear();
    {
        std::lock_guard lock(injectMutex_);
        pendingEvents_.swap(injected_);
    }
    const bool anyQueued = [&] {
        std::lock_guard lock(queueMutex_);
        return !posted_.empty() || !crossSends_.empty() || quit_;
    }();
    backend_->wait(pendingEvents_.empty() && !anyQueued ? timeoutMs : 0, pendingEvents_);
    {
        std::lock_guard lock(injectMutex_);
        pendingEvents_.insert(pendingEvents_.end(), injected_.begin(), injected_.end());
        injected_.clear();
    }
    rawInput_.insert(rawInput_.end(), pendingEvents_.begin(), pendingEvents_.end());
    pendingEvents_.clear();
}

bool Desktop::takeTimer(MSG& out, HWND filter, bool remove) {
    std::lock_guard lock(timerMutex_);
    const std::uint64_t t = now();
    Timer* best = nullptr;
    for (Timer& tm : timers_) {
        if (tm.due > t) continue;
        if (filter && tm.hwnd != filter) continue;
        if (!best || tm.due < best->due) best = &tm;
    }
    if (!best) return false;
    out = MSG{best->hwnd, WM_TIMER, best->id, 0, static_cast<DWORD>(t), cursorPos_};
    if (remove) {
        // Stay on the period's grid; expiries missed while busy collapse into this one.
        const std::uint64_t periods = (t - best->due) / best->period + 1;
        best->due += periods * best->period;
    }
    return true;
}

int Desktop::msUntilNextTimer() {
    std::lock_guard lock(timerMutex_);
    if (timers_.empty()) return -1;
    const std::uint64_t t = now();
    std::uint64_t next = UINT64_MAX;
    for (const Timer& tm : timers_) next = std::min(next, tm.due);
    if (next <= t) return 0;
    if (clock_) return 1; // an injected clock may jump: look again soon
    return static_cast<int>(std::min<std::uint64_t>(next - t, 1000000));
}

bool Desktop::fetch(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool wait) {
    int timeout = 0;
    while (true) {
        if (callDepth_ == 0) graveyard_.clear();
        deliverCrossSends();
        collectInput(timeout);
        {
            std::lock_guard lock(queueMutex_);
            for (auto it = posted_.begin(); it != posted_.end(); ++it) {
                if ((filter && it->hwnd != filter) || !inRange(it->message, first, last)) continue;
                out = *it;
                if (remove) posted_.erase(it);
                return true;
            }
        }
        // Input is routed when it is taken, so capture and focus set by earlier input apply to it.
        while (input_.empty() && !rawInput_.empty()) {
            const InputEvent e = std::move(rawInput_.front());
            rawInput_.pop_front();
            convertInput(e);
        }
        for (auto it = input_.begin(); it != input_.end(); ++it) {
            if ((filter && it->hwnd != filter) || !inRange(it->message, first, last)) continue;
            out = *it;
            if (remove) input_.erase(it);
            return true;
        }
        if (!filter) {
            std::lock_guard lock(queueMutex_);
            if (quit_ && inRange(WM_QUIT, first, last)) {
                out = MSG{{}, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, static_cast<DWORD>(now()), cursorPos_};
                if (remove) quit_ = false;
                return true;
            }
        }
        if (inRange(WM_PAINT, first, last)) {
            for (Win* w : paintOrder()) {
                if (filter && w->handle != filter) continue;
                if (w->update.empty() && !w->internalPaint && !w->ncPaint) continue;
                out = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(now()), cursorPos_};
                return true;
            }
        }
        if (inRange(WM_TIMER, first, last) && takeTimer(out, filter, remove)) return true;
        if (!wait) return false;
        if (frameDirty_) present();
        timeout = msUntilNextTimer();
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
    std::lock_guard lock(queueMutex_);
    posted_.push_front(MSG{msg.hwnd, WM_CHAR, static_cast<WPARAM>(ch), 1, msg.time, msg.pt});
    return true;
}

LRESULT Desktop::dispatchMessage(const MSG& msg) {
    if (msg.message == WM_TIMER && msg.lParam == 0) {
        // A timer killed after its message was taken never fires.
        TIMERPROC proc;
        bool alive = false;
        {
            std::lock_guard lock(timerMutex_);
            for (const Timer& t : timers_)
                if (t.hwnd == msg.hwnd && t.id == msg.wParam) {
                    alive = true;
                    proc = t.proc;
                }
        }
        if (!alive) return 0;
        if (proc) {
            ++callDepth_;
            proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
            --callDepth_;
            return 0;
        }
    }
    if (!msg.hwnd) return 0;
    if (const Win* w = find(msg.hwnd); !w || w->destroying) return 0;
    const LRESULT r = sendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_PAINT) {
        // A handler that did not paint must not make WM_PAINT come back forever.
        if (Win* w = find(msg.hwnd)) {
            w->update = {};
            w->erase = false;
            w->internalPaint = false;
            w->ncPaint = false;
        }
    }
    return r;
}

int Desktop::run(const std::function<bool(long)>& onIdle) {
    MSG msg;
    long idleCount = 0;
    bool idle = true;
    while (true) {
        while (idle && onIdle && !peekMessage(msg, {}, 0, 0, PM_NOREMOVE)) {
            if (!onIdle(idleCount++)) idle = false;
        }
        if (!getMessage(msg, {}, 0, 0)) return static_cast<int>(msg.wParam);
        translateMessage(msg);
        dispatchMessage(msg);
        if (msg.message != WM_PAINT && msg.message != WM_TIMER) {
            idle = true;
            idleCount = 0;
        }
    }
}

bool Desktop::runModalLoop(const std::function<bool()>& done) {
    MSG msg;
    while (!done()) {
        if (!getMessage(msg, {}, 0, 0)) {
            postQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        translateMessage(msg);
        dispatchMessage(msg);
    }
    return true;
}

void Desktop::pumpPending() {
    MSG msg;
    for (int guard = 0; guard < 100000 && peekMessage(msg, {}, 0, 0, PM_REMOVE); ++guard) {
        if (msg.message == WM_QUIT) {
            postQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        translateMessage(msg);
        dispatchMessage(msg);
    }
    if (frameDirty_) present();
}

// ---- timers ----

UINT_PTR Desktop::setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    if (hwnd && onUiThread() && !isWindow(hwnd)) return 0;
    const UINT period = std::max<UINT>(1, elapseMs);
    UINT_PTR result;
    {
        std::lock_guard lock(timerMutex_);
        if (!hwnd && id == 0) id = ++nextThreadTimerId_;
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
        Timer t{hwnd, id, period, now() + period, std::move(proc)};
        if (it != timers_.end())
            *it = std::move(t); // setting an existing timer restarts it
        else
            timers_.push_back(std::move(t));
        result = hwnd ? (id ? id : 1) : id;
    }
    backend_->wake();
    return result;
}

bool Desktop::killTimer(HWND hwnd, UINT_PTR id) {
    std::lock_guard lock(timerMutex_);
    const auto n = std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return n > 0;
}

// ---- input ----

void Desktop::inject(InputEvent e) {
    {
        std::lock_guard lock(injectMutex_);
        injected_.push_back(std::move(e));
    }
    backend_->wake();
}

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

short Desktop::getKeyState(int vk) const {
    return (vk >= 0 && vk < 256 && keyDown_[vk]) ? static_cast<short>(0x8000) : 0;
}

void Desktop::convertInput(const InputEvent& e) {
    const DWORD time = static_cast<DWORD>(now());
    switch (e.kind) {
    case InputKind::MouseMove:
    case InputKind::MouseDown:
    case InputKind::MouseUp:
    case InputKind::MouseWheel: {
        const bool moved = e.point != cursorPos_;
        cursorPos_ = e.point;
        if (e.kind == InputKind::MouseDown) keyDown_[buttonKey(e.button)] = true;
        if (e.kind == InputKind::MouseUp) keyDown_[buttonKey(e.button)] = false;
        if (e.kind == InputKind::MouseMove && !moved) return;
        if (moving_) {
            if (!isWindow(moving_->hwnd)) {
                moving_.reset();
            } else if (e.kind == InputKind::MouseMove) {
                const Point to = e.point - moving_->grab;
                setWindowPos(moving_->hwnd, {}, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                return;
            } else if (e.kind == InputKind::MouseUp && e.button == MouseButton::Left) {
                const HWND moved = moving_->hwnd;
                moving_.reset();
                input_.push_back(MSG{moved, WM_NCLBUTTONUP, static_cast<WPARAM>(HTCAPTION), pointToLParam(e.point), time, e.point});
                return;
            }
        }
        LRESULT hit = HTCLIENT;
        HWND target = capture_ && isWindow(capture_) ? capture_ : hitTest(e.point, &hit);
        if (!target) return;
        const HWND top = topLevelOf(target);
        const bool blocked = !capture_ && !isWindowEnabled(top);
        if (!capture_) {
            const int mouseMsg = e.kind == InputKind::MouseMove ? WM_MOUSEMOVE
                                 : e.kind == InputKind::MouseDown ? mouseMessage(e.button, 0)
                                                                  : WM_MOUSEMOVE;
            if (blocked)
                setCursor(loadCursor(SystemCursor::Arrow));
            else
                sendMessage(target, WM_SETCURSOR, static_cast<WPARAM>(target.value),
                            MAKELPARAM(static_cast<int>(hit), mouseMsg));
        }
        if (blocked || !isWindow(target)) return;
        lastMouseWindow_ = target;
        WPARAM keys = 0;
        if (keyDown_[VK_LBUTTON]) keys |= MK_LBUTTON;
        if (keyDown_[VK_RBUTTON]) keys |= MK_RBUTTON;
        if (keyDown_[VK_MBUTTON]) keys |= MK_MBUTTON;
        if (keyDown_[VK_SHIFT]) keys |= MK_SHIFT;
        if (keyDown_[VK_CONTROL]) keys |= MK_CONTROL;
        const Point client = screenToClient(target, e.point);
        UINT message = WM_MOUSEMOVE;
        LPARAM lParam = pointToLParam(client);
        WPARAM wParam = keys;
        if (e.kind == InputKind::MouseDown && e.button == MouseButton::Left && !capture_ && hit == HTCAPTION) {
            input_.push_back(MSG{target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), pointToLParam(e.point), time, e.point});
            return;
        }
        if (e.kind == InputKind::MouseDown) {
            const bool dbl = lastClick_.valid && lastClick_.hwnd == target && lastClick_.button == e.button &&
                             time - lastClick_.time <= 500 && std::abs(lastClick_.point.x - e.point.x) <= 2 &&
                             std::abs(lastClick_.point.y - e.point.y) <= 2 && (getClassStyle(target) & CS_DBLCLKS);
            message = static_cast<UINT>(mouseMessage(e.button, dbl ? 2 : 0));
            lastClick_ = {time, e.point, target, e.button, !dbl};
        } else if (e.kind == InputKind::MouseUp) {
            message = static_cast<UINT>(mouseMessage(e.button, 1));
        } else if (e.kind == InputKind::MouseWheel) {
            message = WM_MOUSEWHEEL;
            wParam = MAKEWPARAM(static_cast<int>(keys), e.wheelDelta);
            lParam = pointToLParam(e.point);
        }
        input_.push_back(MSG{target, message, wParam, lParam, time, e.point});
        return;
    }
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
        if (e.vk > 0 && e.vk < 256) keyDown_[e.vk] = e.kind == InputKind::KeyDown;
        HWND target = isWindow(focus_) ? focus_ : active_;
        if (!isWindow(target) || !isWindowEnabled(topLevelOf(target))) return;
        const LPARAM l = e.kind == InputKind::KeyDown ? 1 : static_cast<LPARAM>(0xC0000001u);
        input_.push_back(MSG{target, e.kind == InputKind::KeyDown ? WM_KEYDOWN : WM_KEYUP,
                             static_cast<WPARAM>(e.vk), l, time, cursorPos_});
        return;
    }
    case InputKind::Text: {
        HWND target = isWindow(focus_) ? focus_ : active_;
        if (!isWindow(target) || !isWindowEnabled(topLevelOf(target))) return;
        for (unsigned char c : e.text) input_.push_back(MSG{target, WM_CHAR, c, 1, time, cursorPos_});
        return;
    }
    case InputKind::Close: {
        // The display's close button: the main window is asked to close, or the loop ends.
        HWND main;
        if (const Win* root = find(rootHandle_))
            for (HWND t : root->children)
                if (const Win* w = find(t); w && !(w->style & WS_POPUP)) {
                    main = t;
                    break;
                }
        if (main)
            postMessage(main, WM_CLOSE, 0, 0);
        else
            postQuitMessage(0);
        return;
    }
    }
}

// ---- capture, focus, cursor ----

HWND Desktop::setCapture(HWND h) {
    const HWND old = capture_;
    if (!isWindow(h)) return old;
    capture_ = h;
    if (old && old != h) sendMessage(old, WM_CAPTURECHANGED, 0, h.toParam());
    return old;
}

bool Desktop::releaseCapture() {
    const HWND old = capture_;
    capture_ = {};
    if (old) sendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND Desktop::getCapture() const { return isWindow(capture_) ? capture_ : HWND{}; }

HWND Desktop::setFocus(HWND h) {
    const HWND old = isWindow(focus_) ? focus_ : HWND{};
    if (h && (!isWindow(h) || !isWindowEnabled(h))) return {};
    if (old == h) return old;
    focus_ = h;
    if (h) active_ = topLevelOf(h);
    if (old) sendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(h.value), 0);
    if (h && focus_ == h) sendMessage(h, WM_SETFOCUS, static_cast<WPARAM>(old.value), 0);
    return old;
}

HWND Desktop::getFocus() const { return isWindow(focus_) ? focus_ : HWND{}; }

HWND Desktop::setActiveWindow(HWND h) {
    const HWND old = getActiveWindow();
    const HWND top = topLevelOf(h);
    if (!top || old == top) return old;
    active_ = top;
    if (old) sendMessage(old, WM_ACTIVATE, 0, top.toParam());
    sendMessage(top, WM_ACTIVATE, 1, old.toParam());
    return old;
}

HWND Desktop::getActiveWindow() const { return isWindow(active_) ? active_ : HWND{}; }

Cursor Desktop::setCursor(Cursor c) {
    const Cursor old = cursor_;
    if (c.id == 0 || c == cursor_) return old;
    cursor_ = c;
    if (c.id >= 100) {
        auto it = customCursors_.find(c.id);
        if (it != customCursors_.end()) backend_->setCustomCursor(it->second);
    } else {
        backend_->setSystemCursor(static_cast<SystemCursor>(c.id - 1));
    }
    return old;
}

Cursor Desktop::createCursor(CursorImage image) {
    // The same image gives the same cursor, so controls may load theirs at every creation.
    for (const auto& [known, existing] : customCursors_)
        if (existing.hotSpot == image.hotSpot && existing.transparent == image.transparent && existing.image == image.image)
            return Cursor{known};
    const int id = nextCursorId_++;
    customCursors_.emplace(id, std::move(image));
    return Cursor{id};
}

} // namespace platform::ui

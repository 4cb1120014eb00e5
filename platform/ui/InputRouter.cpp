#include "platform/ui/InputRouter.h"

#include <cstdlib>

#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"

namespace platform::ui {
namespace {

// The button's message: base 0 down, 1 up, 2 double click.
UINT buttonMessage(MouseButton b, int base) {
    switch (b) {
    case MouseButton::Left: return WM_LBUTTONDOWN + base;
    case MouseButton::Right: return WM_RBUTTONDOWN + base;
    case MouseButton::Middle: return WM_MBUTTONDOWN + base;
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

constexpr std::uint64_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;

} // namespace

InputRouter::InputRouter(Desktop& desktop, const WindowTree& tree, MessageQueue& queue, Backend& backend)
    : desktop_(desktop), tree_(tree), queue_(queue), backend_(backend), cursor_(loadCursor(SystemCursor::Arrow)) {
    keyDown_[VK_SHIFT] = backend.shiftHeldAtStart();
}

bool InputRouter::take(MSG& out, HWND filter, UINT first, UINT last, bool remove) {
    while (routed_.empty()) {
        if (moveOwed_) {
            moveOwed_ = false;
            routeOwedMove();
            continue;
        }
        const std::optional<InputEvent> e = queue_.takeInput();
        if (!e) break;
        route(*e);
    }
    return takeFirst(routed_, out, filter, first, last, remove);
}

void InputRouter::route(const InputEvent& e) {
    const DWORD time = static_cast<DWORD>(queue_.now());
    switch (e.kind) {
    case InputKind::MouseMove:
    case InputKind::MouseDown:
    case InputKind::MouseUp:
    case InputKind::MouseWheel: routeMouse(e, time); return;
    case InputKind::KeyDown:
    case InputKind::KeyUp:
    case InputKind::Text: routeKeyboard(e, time); return;
    case InputKind::Close: routeClose(); return;
    case InputKind::Restored: routeRestored(); return;
    case InputKind::DisplayChanged: routeDisplayChanged(); return;
    }
}

bool InputRouter::dragCaption(const InputEvent& e, DWORD time) {
    if (!drag_) return false;
    if (!tree_.isWindow(drag_->hwnd)) {
        drag_.reset();
        return false;
    }
    if (e.kind == InputKind::MouseMove) {
        const Point to = e.point - drag_->grab;
        desktop_.setWindowPos(drag_->hwnd, {}, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return true;
    }
    if (e.kind == InputKind::MouseUp && e.button == MouseButton::Left) {
        const HWND dragged = drag_->hwnd;
        drag_.reset();
        routed_.push_back(MSG{dragged, WM_NCLBUTTONUP, static_cast<WPARAM>(HTCAPTION), pointToLParam(e.point), time, e.point});
        return true;
    }
    return false;
}

WPARAM InputRouter::mouseKeys() const {
    WPARAM keys = 0;
    if (keyDown_[VK_LBUTTON]) keys |= MK_LBUTTON;
    if (keyDown_[VK_RBUTTON]) keys |= MK_RBUTTON;
    if (keyDown_[VK_MBUTTON]) keys |= MK_MBUTTON;
    if (keyDown_[VK_SHIFT]) keys |= MK_SHIFT;
    if (keyDown_[VK_CONTROL]) keys |= MK_CONTROL;
    return keys;
}

void InputRouter::routeOwedMove() {
    if (capture_ || drag_ || cursorPos_ == Point{-1, -1}) return;
    InputEvent move;
    move.kind = InputKind::MouseMove;
    move.point = cursorPos_;
    routeMouse(move, static_cast<DWORD>(queue_.now()), true);
}

void InputRouter::routeMouse(const InputEvent& e, DWORD time, bool owed) {
    const bool moved = owed || e.point != cursorPos_;
    cursorPos_ = e.point;
    if (e.kind == InputKind::MouseDown) keyDown_[buttonKey(e.button)] = true;
    if (e.kind == InputKind::MouseUp) keyDown_[buttonKey(e.button)] = false;
    if (e.kind == InputKind::MouseMove && !moved) return;
    if (dragCaption(e, time)) return;

    LRESULT hit = HTCLIENT;
    const auto askHit = [&](HWND h, Point p) { return desktop_.sendMessage(h, WM_NCHITTEST, 0, pointToLParam(p)); };
    const HWND target = capture_ && tree_.isWindow(capture_) ? capture_ : tree_.hitTest(e.point, askHit, &hit);
    lastMoveHolder_ = e.kind == InputKind::MouseMove && capture_ ? target : HWND{};
    if (!target) return;
    // A window disabled under a modal one takes no mouse input and shows the arrow.
    const bool blocked = !capture_ && !tree_.isEnabled(tree_.topLevelOf(target));
    if (!capture_) {
        const UINT mouseMsg = e.kind == InputKind::MouseDown ? buttonMessage(e.button, 0) : WM_MOUSEMOVE;
        if (blocked)
            setCursor(loadCursor(SystemCursor::Arrow));
        else
            desktop_.sendMessage(target, WM_SETCURSOR, static_cast<WPARAM>(target.value),
                                 MAKELPARAM(static_cast<int>(hit), static_cast<int>(mouseMsg)));
    }
    if (blocked || !tree_.isWindow(target)) return;

    const WPARAM keys = mouseKeys();
    const WindowRecord* w = tree_.find(target);
    const LPARAM client = pointToLParam(e.point - tree_.clientScreenOrigin(*w));
    const auto push = [&](UINT msg, WPARAM wParam, LPARAM lParam) {
        routed_.push_back(MSG{target, msg, wParam, lParam, time, e.point});
    };
    switch (e.kind) {
    case InputKind::MouseDown: {
        if (e.button == MouseButton::Left && !capture_ && hit == HTCAPTION) {
            push(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), pointToLParam(e.point));
            return;
        }
        const Press& p = lastPress_;
        const bool dbl = p.valid && p.hwnd == target && p.button == e.button && time - p.time <= kDoubleClickMs &&
                         std::abs(p.point.x - e.point.x) <= kDoubleClickSlop &&
                         std::abs(p.point.y - e.point.y) <= kDoubleClickSlop && (w->cls->style & CS_DBLCLKS);
        lastPress_ = {time, e.point, target, e.button, !dbl};
        push(buttonMessage(e.button, dbl ? 2 : 0), keys, client);
        return;
    }
    case InputKind::MouseUp: push(buttonMessage(e.button, 1), keys, client); return;
    case InputKind::MouseWheel: push(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(keys), e.wheelDelta), pointToLParam(e.point)); return;
    default: push(WM_MOUSEMOVE, keys, client); return;
    }
}

HWND InputRouter::keyboardTarget() const {
    const HWND target = tree_.isWindow(focus_) ? focus_ : active_;
    if (!tree_.isWindow(target) || !tree_.isEnabled(tree_.topLevelOf(target))) return {};
    return target;
}

void InputRouter::routeKeyboard(const InputEvent& e, DWORD time) {
    if (e.kind != InputKind::Text && e.vk > 0 && e.vk < 256) keyDown_[e.vk] = e.kind == InputKind::KeyDown;
    const HWND target = keyboardTarget();
    if (!target) return;
    if (e.kind == InputKind::Text) {
        for (unsigned char c : e.text) routed_.push_back(MSG{target, WM_CHAR, c, 1, time, cursorPos_});
        return;
    }
    const bool down = e.kind == InputKind::KeyDown;
    const LPARAM l = down ? 1 : static_cast<LPARAM>(0xC0000001u);
    routed_.push_back(MSG{target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(e.vk), l, time, cursorPos_});
}

void InputRouter::routeClose() {
    // The display's close button: the main window is asked to close, or the loop ends.
    if (const HWND main = tree_.mainWindow())
        desktop_.postMessage(main, WM_CLOSE, 0, 0);
    else
        desktop_.postQuitMessage(0);
}

void InputRouter::routeDisplayChanged() {
    // The screen the windows stand on keeps its size (the display's window was fitted to the new
    // display); every top-level window hears of the change and reads the display again.
    const Size screen = desktop_.screenSize();
    for (const HWND h : tree_.children({}))
        desktop_.sendMessage(h, WM_DISPLAYCHANGE, 32, static_cast<LPARAM>(MAKELPARAM(screen.cx, screen.cy)));
}

void InputRouter::routeRestored() {
    // The window manager brought the display's window back: so come the windows minimised with it.
    for (const HWND h : tree_.children({})) {
        const WindowRecord* w = tree_.find(h);
        if (!w || !(w->style & WS_MINIMIZE)) continue;
        LogInfo("The display's window is back from its icon: its minimised window shows again");
        desktop_.showWindow(h, SW_RESTORE);
    }
}

// ---- capture, focus, activation ----

HWND InputRouter::setCapture(HWND h) {
    const HWND old = capture_;
    if (!tree_.isWindow(h)) return old;
    capture_ = h;
    if (old && old != h) desktop_.sendMessage(old, WM_CAPTURECHANGED, 0, h.toParam());
    return old;
}

bool InputRouter::releaseCapture() {
    const HWND old = capture_;
    capture_ = {};
    if (old && old == lastMoveHolder_) moveOwed_ = true;
    if (old) desktop_.sendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND InputRouter::capture() const { return tree_.isWindow(capture_) ? capture_ : HWND{}; }

HWND InputRouter::setFocus(HWND h) {
    const HWND old = focus();
    if (h && (!tree_.isWindow(h) || !tree_.isEnabled(h))) return {};
    if (old == h) return old;
    if (h) {
        const HWND top = tree_.topLevelOf(h);
        if (const HWND left = activeWindow(); left && left != top) keepFocusOf(left);
        active_ = top;
    }
    focus_ = h;
    if (old) desktop_.sendMessage(old, WM_KILLFOCUS, static_cast<WPARAM>(h.value), 0);
    if (h && focus_ == h) desktop_.sendMessage(h, WM_SETFOCUS, static_cast<WPARAM>(old.value), 0);
    return old;
}

HWND InputRouter::focus() const { return tree_.isWindow(focus_) ? focus_ : HWND{}; }

HWND InputRouter::setActiveWindow(HWND h) {
    const HWND old = activeWindow();
    const HWND top = tree_.topLevelOf(h);
    if (!top || old == top) return old;
    if (old) keepFocusOf(old);
    active_ = top;
    if (old) desktop_.sendMessage(old, WM_ACTIVATE, 0, top.toParam());
    desktop_.sendMessage(top, WM_ACTIVATE, 1, old.toParam());
    return old;
}

HWND InputRouter::activeWindow() const { return tree_.isWindow(active_) ? active_ : HWND{}; }

void InputRouter::loseFocusIn(HWND subtree) {
    if (!focus_ || !tree_.inSubtree(focus_, subtree)) return;
    const HWND old = focus_;
    focus_ = {};
    desktop_.sendMessage(old, WM_KILLFOCUS, 0, 0);
}

void InputRouter::loseCaptureIn(HWND subtree) {
    if (capture_ && tree_.inSubtree(capture_, subtree)) releaseCapture();
}

void InputRouter::loseActivationIn(HWND subtree) {
    if (!active_ || !tree_.inSubtree(active_, subtree)) return;
    // The keys are not left to nobody: as the window system does, the activation passes to the
    // going window's owner, else to the program's main window, whichever is shown and takes input.
    // Without it, every key typed after a dialog closes would reach no window and no pre-translation
    // (not even a key reader such as an open pop-up list's).
    const auto takesInput = [&](HWND h) {
        const WindowRecord* w = tree_.find(h);
        return w && h != tree_.root() && !w->destroying && !(w->style & WS_CHILD) && !tree_.inSubtree(h, subtree) &&
               tree_.visibleChain(*w) && tree_.isEnabled(h);
    };
    const WindowRecord* going = tree_.find(active_);
    HWND next = going ? tree_.topLevelOf(going->owner) : HWND{};
    if (!takesInput(next)) next = tree_.mainWindow();
    active_ = {};
    if (!takesInput(next)) return;
    active_ = next;
    desktop_.sendMessage(next, WM_ACTIVATE, 1, 0);
    // The focus goes back where it was in that window, when nothing else took it meanwhile.
    const auto kept = lastFocus_.find(next);
    if (kept == lastFocus_.end() || focus() || active_ != next) return;
    const HWND h = kept->second;
    if (const WindowRecord* w = tree_.find(h); w && tree_.inSubtree(h, next) && tree_.visibleChain(*w)) setFocus(h);
}

void InputRouter::keepFocusOf(HWND top) {
    if (focus_ && tree_.inSubtree(focus_, top))
        lastFocus_[top] = focus_;
    else
        lastFocus_.erase(top);
}

void InputRouter::forget(HWND destroyed) {
    if (capture_ == destroyed) capture_ = {};
    if (focus_ == destroyed) focus_ = {};
    lastFocus_.erase(destroyed);
}

void InputRouter::startCaptionDrag(HWND top, Point grab) { drag_ = CaptionDrag{top, grab}; }

// ---- keys and cursor ----

short InputRouter::keyState(int vk) const {
    return (vk >= 0 && vk < 256 && keyDown_[vk]) ? static_cast<short>(0x8000) : 0;
}

Cursor InputRouter::setCursor(Cursor c) {
    const Cursor old = cursor_;
    if (c.id == 0 || c == cursor_) return old;
    cursor_ = c;
    if (c.id >= 100) {
        auto it = customCursors_.find(c.id);
        if (it != customCursors_.end()) backend_.setCustomCursor(it->second);
    } else {
        backend_.setSystemCursor(static_cast<SystemCursor>(c.id - 1));
    }
    return old;
}

Cursor InputRouter::createCursor(CursorImage image) {
    // The same image gives the same cursor, so controls may load theirs at every creation.
    for (const auto& [known, existing] : customCursors_)
        if (existing.hotSpot == image.hotSpot && existing.transparent == image.transparent && existing.image == image.image)
            return Cursor{known};
    const int id = nextCursorId_++;
    customCursors_.emplace(id, std::move(image));
    return Cursor{id};
}

} // namespace platform::ui

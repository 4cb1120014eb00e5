// The desktop's window calls: creation, destruction, attributes and moves. Each change to a window
// tells the compositor what to repaint and the input router what its subtree gives up.

#include "platform/ui/Desktop.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <cstdio>


namespace platform::ui {
namespace {

// Set by the constructor and cleared by the destructor; atomic because `current` may be read from
// other threads.
std::atomic<Desktop*> gCurrent{nullptr};

std::string lower(const std::string& s) {
    std::string out = s;
    // The cast matters: `tolower` is undefined for negative values, which a plain char can hold
    // for bytes above 127.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::unique_ptr<Backend> chooseBackend(const DesktopOptions& o) {
    BackendKind kind = o.backend;
    // Only this kind looks at the environment; a backend named in the options is taken as given.
    if (kind == BackendKind::FromEnvironment) {
        // The value is compared without regard to case. If it is unset or not one of the two
        // names, the choice depends on whether an X11 or Wayland display is announced.
        const char* env = std::getenv("PARLAVO_UI");
        const std::string v = env ? lower(env) : "";
        if (v == "headless")
            kind = BackendKind::Headless;
        else if (v == "sdl")
            kind = BackendKind::Sdl;
        else
            kind = (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) ? BackendKind::Sdl
                                                                                : BackendKind::Headless;
    }
    if (kind == BackendKind::Sdl) {
        // A null result isn't fatal: it falls through to the headless backend, so this function
        // always returns one.
        if (auto b = makeSdlBackend({o.screen, o.window, o.maximised, o.title, o.borderless, o.fitDisplay, o.heapAheadOfRenderer})) return b;
        std::fprintf(stderr, "parlavo: SDL video is not available, drawing headless\n");
    }
    return makeHeadlessBackend(o.screen);
}

} // namespace

// A fixed palette that doesn't follow the host's theme, so windows look the same everywhere. An
// index not listed gives black.
COLORREF getSysColor(int index) {
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(0, 128, 128);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
    case COLOR_MENU: return RGB(192, 192, 192);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
    case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
    case COLOR_3DLIGHT: return RGB(223, 223, 223);
    case COLOR_INFOTEXT: return RGB(0, 0, 0);
    case COLOR_INFOBK: return RGB(255, 255, 225);
    default: return RGB(0, 0, 0);
    }
}

// Each member is built from earlier ones: the backend from the options, the tree from the
// backend's screen size, the compositor from both. C++ initialises members in the order of their
// declaration, so the class must declare them in this order too.
Desktop::Desktop(DesktopOptions options)
    : options_(std::move(options)), backend_(chooseBackend(options_)), uiThread_(std::this_thread::get_id()),
      queue_(*backend_), tree_(backend_->screenSize()), compositor_(tree_, *backend_),
      input_(*this, tree_, queue_, *backend_) {
    if (gCurrent.exchange(this) != nullptr) std::fprintf(stderr, "parlavo: a second desktop replaces the first\n");
    // The callback holds `this`, which is why the destructor takes it away before anything else.
    if (options_.borderless) backend_->setDragTest([this](Point screen) { return movesDisplay(screen); });
}

// Tells the backend whether a press at this point should drag the display's own window. The
// windows are asked through WM_NCHITTEST, so their own procedures decide what counts as a caption.
bool Desktop::movesDisplay(Point screen) {
    LRESULT code = HTNOWHERE;
    const HWND hit =
        tree_.hitTest(screen, [&](HWND h, Point p) { return sendMessage(h, WM_NCHITTEST, 0, pointToLParam(p)); }, &code);
    if (code != HTCAPTION) return false;
    // Only a window that fills the screen stands for the display's window; a smaller one (a dialog
    // dragged by its face) moves inside the screen.
    const WindowRecord* top = tree_.find(tree_.topLevelOf(hit));
    const Size size = compositor_.screenSize();
    if (!top) return false;
    const Rect r = tree_.screenRect(*top);
    // On an 800 by 600 screen, a window from 0,0 to 800,600 or beyond passes, while one that
    // starts at 1,0 doesn't.
    return r.left <= 0 && r.top <= 0 && r.right >= size.cx && r.bottom >= size.cy;
}

Desktop::~Desktop() {
    // Done first, so the backend can't call into a desktop whose windows are being destroyed.
    backend_->setDragTest({});
    // Destroy what is left so every window sees WM_DESTROY.
    const std::vector<HWND> tops = tree_.children({});
    // Walks a copy, because destroying a window changes the list. Pop-ups that went with their
    // owner may still be in it; `destroyWindow` just returns false for those.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) destroyWindow(*it);
    // Senders still waiting on another thread get their answer (0 for windows that are gone).
    queue_.answerSends([&](const MSG& m) { return sendMessage(m.hwnd, m.message, m.wParam, m.lParam); });
    Desktop* self = this;
    // Cleared only if this desktop is still the current one; a second desktop that replaced it
    // stays in place.
    gCurrent.compare_exchange_strong(self, nullptr);
}

Desktop* Desktop::current() { return gCurrent.load(); }

// ---- creation and destruction ----

bool Desktop::unregisterClass(const std::string& name) {
    // Freed windows still hold their class until no call is on the stack.
    if (callDepth_ == 0) tree_.sweep();
    return tree_.unregisterClass(name);
}

// Runs the creation messages in a fixed order: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, the parent's
// notice, WM_SIZE, WM_MOVE and last the showing. Any handler may destroy the window, so it is
// looked up again by handle between the steps, and a null handle is returned if it didn't survive.
HWND Desktop::createWindow(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                           const Rect& rect, HWND parent, UINT id, void* createParams) {
    if (!onUiThread()) return {};
    const WindowClass* cls = tree_.findClass(className);
    if (!cls) return {};
    // For a window that isn't a child, `parent` names its owner; in the tree it is placed under
    // the root.
    const WindowRecord* parentWin = (style & WS_CHILD) ? tree_.find(parent) : tree_.find(tree_.root());
    if (!parentWin || parentWin->destroying) return {};
    auto w = std::make_unique<WindowRecord>();
    w->cls = cls;
    w->proc = cls->proc;
    w->text = name;
    // Visibility is held back until the end. With the bit already set, `showWindow` would find
    // nothing to change and would neither send WM_SHOWWINDOW nor invalidate anything.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->id = (style & WS_CHILD) ? id : 0;
    w->rect = rect;
    // Stands in until `applyNcCalc` has asked the window: for now the client area is the whole
    // window.
    w->client = {0, 0, rect.width(), rect.height()};
    w->parent = parentWin->handle;
    if (!(style & WS_CHILD) && isWindow(parent)) w->owner = parent;
    // Only an overlapped window gives the display its icon, as only such a window is framed by the
    // display.
    if (!(style & (WS_CHILD | WS_POPUP)) && cls->icon && cls->icon->width() > 0) {
        displayIcon_ = cls->icon;
        backend_->setIcon(*displayIcon_);
    }
    const HWND h = tree_.insert(std::move(w));

    CREATESTRUCT cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = parent;
    cs.id = id;
    cs.rect = rect;
    // The style as asked for, with WS_VISIBLE still in it, unlike the one in the record.
    cs.style = style;
    cs.exStyle = exStyle;
    // The structure lies on the stack and its strings belong to the caller and the class, so a
    // handler must copy what it wants to keep.
    cs.lpszName = name.c_str();
    cs.lpszClass = cls->name.c_str();
    // Zero refuses the window. It is already in the tree by now, so it has to be destroyed in the
    // normal way.
    if (!sendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        destroyWindow(h);
        return {};
    }
    applyNcCalc(h);
    // Here only -1 refuses; any other result, zero included, goes on.
    if (sendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyWindow(h);
        return {};
    }
    if (!isWindow(h)) return {};
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        sendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(id)), h.toParam());
    if (const WindowRecord* win = tree_.find(h)) {
        const Rect c = win->client;
        sendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    if (const WindowRecord* win = tree_.find(h)) {
        const Point o = win->rect.topLeft() + win->client.topLeft();
        sendMessage(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if ((style & WS_VISIBLE) && isWindow(h)) showWindow(h, SW_SHOW);
    return isWindow(h) ? h : HWND{};
}

// Lets the window turn its own rectangle into its client area. The message works in the
// coordinates of `rect`, while the record keeps the client area relative to the window's corner. A
// captioned pop-up from 10,20 to 210,120 answers 13,41 to 207,117, which is stored as 3,21 to
// 197,97.
void Desktop::applyNcCalc(HWND h) {
    const WindowRecord* w = tree_.find(h);
    if (!w) return;
    Rect r = w->rect;
    sendMessage(h, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    if (WindowRecord* win = tree_.find(h)) {
        win->client = r.offset(-win->rect.left, -win->rect.top).intersect({0, 0, win->rect.width(), win->rect.height()});
        // Gives every empty result the same form, so no stray offset remains in it.
        if (win->client.empty()) win->client = {0, 0, 0, 0};
    }
}

Region Desktop::covered(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? tree_.visibleRegion(*w) : Region{};
}

bool Desktop::destroyWindow(HWND h) {
    if (!onUiThread() || h == tree_.root()) return false;
    const WindowRecord* w = tree_.find(h);
    // The `destroying` mark makes a second call from inside a WM_DESTROY handler harmless: it
    // returns false and the first call goes on.
    if (!w || w->destroying) return false;
    // Owned pop-ups go first.
    for (HWND t : tree_.children({}))
        if (const WindowRecord* tw = tree_.find(t); tw && tw->owner == h) destroyWindow(t);
    w = tree_.find(h);
    if (!w) return false;
    // Taken while the window still shows, since `destroyTree` clears its visible bit and the
    // region would then be empty.
    const Region area = covered(h);
    input_.loseCaptureIn(h);
    input_.loseFocusIn(h);
    input_.loseActivationIn(h);
    // Giving up capture, focus and activation may run window procedures, so the record is fetched
    // again.
    w = tree_.find(h);
    if (!w) return false;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        sendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id)), h.toParam());
    destroyTree(h);
    // Comes after the removal, so the debt falls on the windows that were underneath.
    compositor_.invalidateScreen(area, true);
    return true;
}

// The window gets WM_DESTROY before its children and WM_NCDESTROY after them, so a parent can
// still reach its children in the first and finds them gone in the second.
void Desktop::destroyTree(HWND h) {
    WindowRecord* w = tree_.find(h);
    if (!w || w->destroying) return;
    // Set before any message goes out, so paint order, hit areas for carets and nested destroy
    // calls already leave this window out.
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
    sendMessage(h, WM_DESTROY, 0, 0);
    if (const WindowRecord* win = tree_.find(h)) {
        // A copy, because each child takes itself out of the parent's list as it goes.
        const std::vector<HWND> kids = win->children;
        for (HWND c : kids) destroyTree(c);
    }
    sendMessage(h, WM_NCDESTROY, 0, 0);
    // Timers, input state and the caret are all keyed by the handle, so they are dropped before
    // the record itself.
    queue_.killTimers(h);
    input_.forget(h);
    compositor_.destroyCaret(h);
    tree_.remove(h);
}

// ---- relations and attributes ----

HWND Desktop::getOwner(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->owner : HWND{};
}

HWND Desktop::setParent(HWND h, HWND parent) {
    WindowRecord* w = tree_.find(h);
    WindowRecord* p = tree_.findOrRoot(parent);
    // A window can't move under itself or one of its own descendants; that would cut the branch
    // off into a loop.
    if (!w || !p || tree_.inSubtree(parent, h)) return {};
    const HWND old = getParent(h);
    // Taken before the move. Both the place it leaves and the place it enters are repainted, and
    // they may lie under different parents.
    const Region before = tree_.visibleRegion(*w);
    tree_.reparent(*w, *p);
    compositor_.invalidateScreen(before, true);
    compositor_.invalidateScreen(tree_.visibleRegion(*w), true);
    return old;
}

UINT Desktop::getDlgCtrlID(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->id : 0;
}

UINT Desktop::setDlgCtrlID(HWND h, UINT id) {
    WindowRecord* w = tree_.find(h);
    return w ? std::exchange(w->id, id) : 0;
}

std::string Desktop::getWindowText(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->text : std::string{};
}

bool Desktop::setWindowText(HWND h, const std::string& text) {
    if (!tree_.find(h)) return false;
    // Goes through the message, so a window that keeps its own text can handle it; `getWindowText`
    // reads the record directly.
    return sendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

std::string Desktop::getClassName(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->cls->name : std::string{};
}

UINT Desktop::getClassStyle(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->cls->style : 0;
}

DWORD Desktop::getStyle(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->style : 0;
}

DWORD Desktop::getExStyle(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->exStyle : 0;
}

// Changes the record only. The client area is not worked out again and nothing is repainted; for
// that a caller follows with `setWindowPos` and SWP_FRAMECHANGED.
DWORD Desktop::setStyle(HWND h, DWORD style) {
    WindowRecord* w = tree_.find(h);
    if (!w) return 0;
    const DWORD old = w->style;
    // Visibility and enabling change only through showWindow and enableWindow.
    w->style = (style & ~(WS_VISIBLE | WS_DISABLED)) | (old & (WS_VISIBLE | WS_DISABLED));
    return old;
}

DWORD Desktop::setExStyle(HWND h, DWORD exStyle) {
    WindowRecord* w = tree_.find(h);
    return w ? std::exchange(w->exStyle, exStyle) : 0;
}

WNDPROC Desktop::setWindowProc(HWND h, WNDPROC proc) {
    WindowRecord* w = tree_.find(h);
    // The old procedure is returned so that a replacement can pass on the messages it doesn't
    // handle.
    return w ? std::exchange(w->proc, std::move(proc)) : WNDPROC{};
}

WNDPROC Desktop::getWindowProc(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->proc : WNDPROC{};
}

void* Desktop::setUserData(HWND h, void* data) {
    WindowRecord* w = tree_.find(h);
    return w ? std::exchange(w->userData, data) : nullptr;
}

void* Desktop::getUserData(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->userData : nullptr;
}

void Desktop::setExtra(HWND h, std::unique_ptr<WindowExtra> extra) {
    // The window takes ownership and the object it held before is destroyed. With an unknown
    // handle, the new object is destroyed on return.
    if (WindowRecord* w = tree_.find(h)) w->extra = std::move(extra);
}

// The pointer still belongs to the window: it is valid only until the window goes or `setExtra`
// replaces the object.
WindowExtra* Desktop::getExtra(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->extra.get() : nullptr;
}

// ---- geometry ----

Rect Desktop::getWindowRect(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? tree_.screenRect(*w) : Rect{};
}

Rect Desktop::getClientRect(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? Rect{0, 0, w->client.width(), w->client.height()} : Rect{};
}

Point Desktop::clientToScreen(HWND h, Point p) const {
    const WindowRecord* w = tree_.find(h);
    // With an unknown handle the point comes back unchanged, so a caller can't tell that case from
    // a window at 0,0.
    return w ? p + tree_.clientScreenOrigin(*w) : p;
}

Point Desktop::screenToClient(HWND h, Point p) const {
    const WindowRecord* w = tree_.find(h);
    return w ? p - tree_.clientScreenOrigin(*w) : p;
}

bool Desktop::setWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    WindowRecord* w = tree_.find(h);
    if (!w || h == tree_.root() || w->destroying) return false;
    // The handler of WM_WINDOWPOSCHANGING gets this structure by pointer and may change the
    // position and size, which are read back from it below.
    WINDOWPOS pos{h, after, x, y, cx, cy, flags};
    // Filled with the current values, so the handler sees a complete position and the assignment
    // below needs no special case.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.width();
        pos.cy = w->rect.height();
    }
    sendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = tree_.find(h);
    if (!w) return false;
    // Must be taken after the message, which may have changed things, and before the new rectangle
    // is stored.
    const Region before = tree_.visibleRegion(*w);
    const Rect oldRect = w->rect;
    const Rect oldClient = w->client;
    // A negative size becomes zero.
    w->rect = Rect::fromSize(pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
    if (!(flags & SWP_NOZORDER)) tree_.restack(*w, after);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    // A plain move skips this, because the client area is stored relative to the window.
    // SWP_FRAMECHANGED forces it after a change of frame style.
    if (oldRect.width() != w->rect.width() || oldRect.height() != w->rect.height() || (flags & SWP_FRAMECHANGED))
        applyNcCalc(h);
    w = tree_.find(h);
    if (!w) return false;
    // The old and new places go in one call, so a window that lies over both is worked out only
    // once.
    if (!(flags & SWP_NOREDRAW)) compositor_.invalidateScreen(before.unite(tree_.visibleRegion(*w)), true);
    // A change in the client area's offset counts as a move too, even when the window's corner
    // stays put.
    const bool moved = w->rect.topLeft() != oldRect.topLeft() || w->client.topLeft() != oldClient.topLeft();
    const bool sized = w->client.width() != oldClient.width() || w->client.height() != oldClient.height();
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->rect.width();
    pos.cy = w->rect.height();
    // Tells the WM_WINDOWPOSCHANGED handler what really changed; the default one sends WM_MOVE and
    // WM_SIZE according to these flags.
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    sendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return true;
}

bool Desktop::moveWindow(HWND h, const Rect& r, bool repaint) {
    return setWindowPos(h, {}, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Returns whether the window was visible before, not whether the call worked, so false also stands
// for an unknown window.
bool Desktop::showWindow(HWND h, int cmd) {
    WindowRecord* w = tree_.find(h);
    if (!w || w->destroying) return false;
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    // A top-level window stands for the display's window: minimised, that goes to its icon.
    if (w->parent == tree_.root()) {
        // Handled before the early return below, since the display must be told even when the
        // window's own visible bit doesn't change.
        if (cmd == SW_MINIMIZE && !(w->style & WS_MINIMIZE)) {
            w->style |= WS_MINIMIZE;
            backend_->minimise();
        } else if (show && (w->style & WS_MINIMIZE)) {
            w->style &= ~WS_MINIMIZE;
            backend_->restore();
        }
    }
    if (was == show) return was;
    // Sent before the bit changes, so the handler still sees the old state, and it may destroy the
    // window.
    sendMessage(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
    w = tree_.find(h);
    if (!w) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        // The bit must be set first; a hidden window has no visible region to invalidate.
        compositor_.invalidateScreen(tree_.visibleRegion(*w), true);
    } else {
        // The other way round when hiding: the region is taken while the window shows and
        // invalidated once it no longer does.
        const Region area = tree_.visibleRegion(*w);
        w->style &= ~WS_VISIBLE;
        input_.loseFocusIn(h);
        input_.loseCaptureIn(h);
        compositor_.invalidateScreen(area, true);
    }
    return was;
}

bool Desktop::isWindowVisible(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w && tree_.visibleChain(*w);
}

bool Desktop::enableWindow(HWND h, bool enable) {
    WindowRecord* w = tree_.find(h);
    if (!w) return false;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // True when nothing would change: for an enabled window asked to be enabled, both sides are
    // false. No message is sent then.
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable) {
        // The disabled bit is already set here, so the window gives up focus and capture as a
        // disabled one.
        input_.loseFocusIn(h);
        input_.loseCaptureIn(h);
    }
    sendMessage(h, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool Desktop::setWindowRgn(HWND h, std::optional<Region> region, bool redraw) {
    WindowRecord* w = tree_.find(h);
    if (!w) return false;
    const Region before = tree_.visibleRegion(*w);
    // No region at all gives the window back its full rectangle, whereas an empty region is a
    // shape with nothing in it.
    w->shape = std::move(region);
    // The old and new outlines are joined, so pixels the window gives up are repainted by what
    // lies beneath.
    if (redraw) compositor_.invalidateScreen(before.unite(tree_.visibleRegion(*w)), true);
    return true;
}

std::optional<Region> Desktop::getWindowRgn(HWND h) const {
    const WindowRecord* w = tree_.find(h);
    return w ? w->shape : std::nullopt;
}

HWND Desktop::windowFromPoint(Point screen) {
    // Each window is asked through its own procedure, so window code runs during the search and
    // can decline the point.
    const auto askHit = [&](HWND h, Point p) { return sendMessage(h, WM_NCHITTEST, 0, pointToLParam(p)); };
    return tree_.hitTest(screen, askHit, nullptr);
}

} // namespace platform::ui

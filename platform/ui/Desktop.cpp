#include "platform/ui/Desktop.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <cstdio>

#include "platform/ui/DesktopWindow.h"

namespace platform::ui {
namespace {

std::atomic<Desktop*> gCurrent{nullptr};

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::unique_ptr<Backend> chooseBackend(const DesktopOptions& o) {
    BackendKind kind = o.backend;
    if (kind == BackendKind::FromEnvironment) {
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
        if (auto b = makeSdlBackend({o.screen, o.window, o.maximised, o.title})) return b;
        std::fprintf(stderr, "parlavo: SDL video is not available, drawing headless\n");
    }
    return makeHeadlessBackend(o.screen);
}

} // namespace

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

Cursor loadCursor(SystemCursor cursor) { return Cursor{1 + static_cast<int>(cursor)}; }

Desktop::Desktop(DesktopOptions options)
    : options_(std::move(options)), backend_(chooseBackend(options_)), uiThread_(std::this_thread::get_id()),
      epoch_(std::chrono::steady_clock::now()) {
    const Size s = backend_->screenSize();
    frame_.resize(s.cx, s.cy, 0);
    if (gCurrent.exchange(this) != nullptr) std::fprintf(stderr, "parlavo: a second desktop replaces the first\n");

    registerClass({"#32769", 0, nullptr, loadCursor(SystemCursor::Arrow), RGB(0, 0, 0)});
    auto root = std::make_unique<Win>();
    root->cls = &classes_.at("#32769");
    root->style = WS_VISIBLE | WS_CLIPCHILDREN;
    root->rect = {0, 0, s.cx, s.cy};
    root->client = root->rect;
    root->update = Region(root->rect);
    root->erase = true;
    rootHandle_ = allocate(std::move(root));
    find(rootHandle_)->parent = HWND{};
    cursor_ = loadCursor(SystemCursor::Arrow);
}

Desktop::~Desktop() {
    // Destroy what is left so every window sees WM_DESTROY.
    if (Win* root = find(rootHandle_)) {
        const std::vector<HWND> tops = root->children;
        for (auto it = tops.rbegin(); it != tops.rend(); ++it) destroyWindow(*it);
    }
    // Senders still waiting on another thread get their answer (0 for windows that are gone).
    deliverCrossSends();
    Desktop* self = this;
    gCurrent.compare_exchange_strong(self, nullptr);
}

Desktop* Desktop::current() { return gCurrent.load(); }

void Desktop::setClock(Clock clock) { clock_ = std::move(clock); }

std::uint64_t Desktop::now() const {
    if (clock_) return clock_();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
}

// ---- handles ----

HWND Desktop::allocate(std::unique_ptr<Win> w) {
    std::uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        generations_.push_back(0);
    }
    // Slot and generation make the handle; the low values stay free for HWND_TOP and HWND_BOTTOM.
    const HWND h{(static_cast<std::uint64_t>(generations_[slot] + 1) << 32) | (slot + 2)};
    w->handle = h;
    slots_[slot] = std::move(w);
    return h;
}

Desktop::Win* Desktop::find(HWND h) const {
    if (!h || h.value == HWND_TOPMOST.value || h.value == HWND_NOTOPMOST.value) return nullptr;
    const std::uint64_t slot = (h.value & 0xFFFFFFFFu) - 2;
    const std::uint32_t gen = static_cast<std::uint32_t>(h.value >> 32);
    if ((h.value & 0xFFFFFFFFu) < 2 || slot >= slots_.size() || !slots_[slot] || generations_[slot] + 1 != gen)
        return nullptr;
    return slots_[slot].get();
}

void Desktop::release(HWND h) {
    const std::uint64_t slot = (h.value & 0xFFFFFFFFu) - 2;
    graveyard_.push_back(std::move(slots_[slot]));
    ++generations_[slot];
    freeSlots_.push_back(static_cast<std::uint32_t>(slot));
}

bool Desktop::isWindow(HWND h) const {
    const Win* w = find(h);
    return w && !w->destroying && h != rootHandle_;
}

// ---- classes and creation ----

bool Desktop::registerClass(const WindowClass& cls) {
    const std::string key = lower(cls.name);
    if (key.empty() || classes_.count(key)) return false;
    classes_.emplace(key, cls);
    return true;
}

bool Desktop::unregisterClass(const std::string& name) {
    const auto it = classes_.find(lower(name));
    if (it == classes_.end() || it->first == "#32769") return false;
    // Windows keep a pointer to their class, freed ones too until their calls have unwound.
    if (callDepth_ == 0) graveyard_.clear();
    const WindowClass* cls = &it->second;
    for (const auto& w : slots_)
        if (w && w->cls == cls) return false;
    for (const auto& w : graveyard_)
        if (w && w->cls == cls) return false;
    classes_.erase(it);
    return true;
}

HWND Desktop::createWindow(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                           const Rect& rect, HWND parent, UINT id, void* createParams) {
    if (!onUiThread()) return {};
    auto cit = classes_.find(lower(className));
    if (cit == classes_.end()) return {};
    Win* parentWin = nullptr;
    if (style & WS_CHILD) {
        parentWin = find(parent);
        if (!parentWin || parentWin->destroying) return {};
    } else {
        parentWin = find(rootHandle_);
    }
    auto w = std::make_unique<Win>();
    w->cls = &cit->second;
    w->proc = cit->second.proc;
    w->text = name;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->id = (style & WS_CHILD) ? id : 0;
    w->rect = rect;
    w->client = {0, 0, rect.width(), rect.height()};
    w->parent = parentWin->handle;
    if (!(style & WS_CHILD) && isWindow(parent)) w->owner = parent;
    if (!(style & (WS_CHILD | WS_POPUP)) && cit->second.icon && cit->second.icon->width() > 0) {
        displayIcon_ = cit->second.icon;
        backend_->setIcon(*displayIcon_);
    }
    const HWND h = allocate(std::move(w));
    {
        Win* p = find(find(h)->parent);
        // New windows go on top of their siblings; topmost top-level windows stay above the rest.
        auto pos = p->children.end();
        if (p->handle == rootHandle_ && !(exStyle & WS_EX_TOPMOST))
            pos = std::find_if(p->children.begin(), p->children.end(),
                               [&](HWND c) { return find(c)->exStyle & WS_EX_TOPMOST; });
        p->children.insert(pos, h);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = createParams;
    cs.hwndParent = parent;
    cs.id = id;
    cs.rect = rect;
    cs.style = style;
    cs.exStyle = exStyle;
    cs.lpszName = name.c_str();
    cs.lpszClass = cit->second.name.c_str();
    if (!sendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        destroyWindow(h);
        return {};
    }
    if (Win* win = find(h)) applyNcCalc(*win);
    if (sendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        destroyWindow(h);
        return {};
    }
    if (!isWindow(h)) return {};
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        sendMessage(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<int>(id)), h.toParam());
    if (Win* win = find(h)) {
        const Rect c = win->client;
        sendMessage(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.width(), c.height()));
    }
    if (Win* win = find(h)) {
        const Point o = win->rect.topLeft() + win->client.topLeft();
        sendMessage(h, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
    }
    if ((style & WS_VISIBLE) && isWindow(h)) showWindow(h, SW_SHOW);
    return isWindow(h) ? h : HWND{};
}

void Desktop::applyNcCalc(Win& w) {
    const HWND h = w.handle;
    Rect r = w.rect;
    sendMessage(h, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
    if (Win* win = find(h)) {
        win->client = r.offset(-win->rect.left, -win->rect.top).intersect({0, 0, win->rect.width(), win->rect.height()});
        if (win->client.empty()) win->client = {0, 0, 0, 0};
    }
}

bool Desktop::inSubtree(HWND h, HWND root) const {
    for (const Win* w = find(h); w; w = find(w->parent))
        if (w->handle == root) return true;
    return false;
}

bool Desktop::destroyWindow(HWND h) {
    if (!onUiThread() || h == rootHandle_) return false;
    Win* w = find(h);
    if (!w || w->destroying) return false;
    // Owned pop-ups go first.
    if (Win* root = find(rootHandle_)) {
        const std::vector<HWND> tops = root->children;
        for (HWND t : tops)
            if (Win* tw = find(t); tw && tw->owner == h) destroyWindow(t);
    }
    w = find(h);
    if (!w) return false;
    const Region area = visibleChain(*w) ? visibleRegion(*w) : Region{};
    if (capture_ && inSubtree(capture_, h)) releaseCapture();
    if (focus_ && inSubtree(focus_, h)) {
        const HWND old = focus_;
        focus_ = {};
        sendMessage(old, WM_KILLFOCUS, 0, 0);
    }
    if (active_ && inSubtree(active_, h)) active_ = {};
    w = find(h);
    if (!w) return false;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        sendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<int>(w->id)), h.toParam());
    destroyTree(h);
    invalidateScreen(area, true);
    return true;
}

void Desktop::destroyTree(HWND h) {
    Win* w = find(h);
    if (!w || w->destroying) return;
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
    sendMessage(h, WM_DESTROY, 0, 0);
    if (Win* win = find(h)) {
        const std::vector<HWND> kids = win->children;
        for (HWND c : kids) destroyTree(c);
    }
    sendMessage(h, WM_NCDESTROY, 0, 0);
    {
        std::lock_guard lock(timerMutex_);
        std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == h; });
    }
    if (capture_ == h) capture_ = {};
    if (focus_ == h) focus_ = {};
    if (lastMouseWindow_ == h) lastMouseWindow_ = {};
    Win* win = find(h);
    if (!win) return;
    if (Win* p = find(win->parent)) std::erase(p->children, h);
    release(h);
}

HWND Desktop::getParent(HWND h) const {
    const Win* w = find(h);
    if (!w || !(w->style & WS_CHILD)) return w ? w->owner : HWND{};
    return w->parent;
}

HWND Desktop::getOwner(HWND h) const {
    const Win* w = find(h);
    return w ? w->owner : HWND{};
}

HWND Desktop::setParent(HWND h, HWND parent) {
    Win* w = find(h);
    Win* p = parent ? find(parent) : find(rootHandle_);
    if (!w || !p || inSubtree(parent, h)) return {};
    const HWND old = getParent(h);
    const Region before = visibleChain(*w) ? visibleRegion(*w) : Region{};
    if (Win* op = find(w->parent)) std::erase(op->children, h);
    w->parent = p->handle;
    p->children.push_back(h);
    invalidateScreen(before, true);
    if (visibleChain(*w)) invalidateScreen(visibleRegion(*w), true);
    return old;
}

std::vector<HWND> Desktop::children(HWND h) const {
    const Win* w = h ? find(h) : find(rootHandle_);
    return w ? w->children : std::vector<HWND>{};
}

HWND Desktop::getWindow(HWND h, UINT rel) const {
    const Win* w = find(h);
    if (!w) return {};
    if (rel == GW_CHILD) return w->children.empty() ? HWND{} : w->children.back();
    if (rel == GW_OWNER) return w->owner;
    const Win* p = find(w->parent);
    if (!p) return {};
    const auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), h);
    switch (rel) {
    case GW_HWNDFIRST: return sib.back();
    case GW_HWNDLAST: return sib.front();
    case GW_HWNDNEXT: return it == sib.begin() ? HWND{} : *(it - 1);
    case GW_HWNDPREV: return (it + 1 == sib.end()) ? HWND{} : *(it + 1);
    default: return {};
    }
}

HWND Desktop::getDlgItem(HWND parent, UINT id) const {
    const Win* p = find(parent);
    if (!p) return {};
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if (const Win* c = find(*it); c && c->id == id && !c->destroying) return *it;
    return {};
}

UINT Desktop::getDlgCtrlID(HWND h) const {
    const Win* w = find(h);
    return w ? w->id : 0;
}

UINT Desktop::setDlgCtrlID(HWND h, UINT id) {
    Win* w = find(h);
    if (!w) return 0;
    return std::exchange(w->id, id);
}

std::string Desktop::getWindowText(HWND h) const {
    const Win* w = find(h);
    return w ? w->text : std::string{};
}

bool Desktop::setWindowText(HWND h, const std::string& text) {
    if (!find(h)) return false;
    return sendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) != 0;
}

std::string Desktop::getClassName(HWND h) const {
    const Win* w = find(h);
    return w ? w->cls->name : std::string{};
}

UINT Desktop::getClassStyle(HWND h) const {
    const Win* w = find(h);
    return w ? w->cls->style : 0;
}

DWORD Desktop::getStyle(HWND h) const {
    const Win* w = find(h);
    return w ? w->style : 0;
}

DWORD Desktop::getExStyle(HWND h) const {
    const Win* w = find(h);
    return w ? w->exStyle : 0;
}

DWORD Desktop::setStyle(HWND h, DWORD style) {
    Win* w = find(h);
    if (!w) return 0;
    const DWORD old = w->style;
    // Visibility and enabling change only through showWindow and enableWindow.
    w->style = (style & ~(WS_VISIBLE | WS_DISABLED)) | (old & (WS_VISIBLE | WS_DISABLED));
    return old;
}

DWORD Desktop::setExStyle(HWND h, DWORD exStyle) {
    Win* w = find(h);
    return w ? std::exchange(w->exStyle, exStyle) : 0;
}

WNDPROC Desktop::setWindowProc(HWND h, WNDPROC proc) {
    Win* w = find(h);
    return w ? std::exchange(w->proc, std::move(proc)) : WNDPROC{};
}

WNDPROC Desktop::getWindowProc(HWND h) const {
    const Win* w = find(h);
    return w ? w->proc : WNDPROC{};
}

void* Desktop::setUserData(HWND h, void* data) {
    Win* w = find(h);
    return w ? std::exchange(w->userData, data) : nullptr;
}

void* Desktop::getUserData(HWND h) const {
    const Win* w = find(h);
    return w ? w->userData : nullptr;
}

void Desktop::setExtra(HWND h, std::unique_ptr<WindowExtra> extra) {
    if (Win* w = find(h)) w->extra = std::move(extra);
}

WindowExtra* Desktop::getExtra(HWND h) const {
    const Win* w = find(h);
    return w ? w->extra.get() : nullptr;
}

// ---- geometry ----

Point Desktop::screenOrigin(const Win& w) const {
    const Win* p = find(w.parent);
    if (!p) return w.rect.topLeft();
    return clientScreenOrigin(*p) + w.rect.topLeft();
}

Point Desktop::clientScreenOrigin(const Win& w) const { return screenOrigin(w) + w.client.topLeft(); }

Rect Desktop::screenRect(const Win& w) const {
    const Point o = screenOrigin(w);
    return Rect::fromSize(o.x, o.y, w.rect.width(), w.rect.height());
}

Rect Desktop::clientScreenRect(const Win& w) const { return w.client.offset(screenOrigin(w)); }

Region Desktop::shapeScreen(const Win& w) const {
    const Rect r = screenRect(w);
    Region shape(r);
    if (w.shape) shape = shape.intersect(w.shape->offset(r.left, r.top));
    return shape;
}

bool Desktop::visibleChain(const Win& w) const {
    for (const Win* c = &w; c; c = find(c->parent))
        if (!(c->style & WS_VISIBLE) || c->destroying) return false;
    return true;
}

Region Desktop::visibleRegion(const Win& w) const {
    if (!visibleChain(w)) return {};
    const Win* p = find(w.parent);
    if (!p) return Region(screenRect(w));
    Region r = shapeScreen(w).intersect(visibleRegion(*p).intersect(Region(clientScreenRect(*p))));
    // Siblings above clip this window, except see-through ones.
    auto it = std::find(p->children.begin(), p->children.end(), w.handle);
    if (it != p->children.end())
        for (++it; it != p->children.end() && !r.empty(); ++it) {
            const Win* s = find(*it);
            if (!s || !(s->style & WS_VISIBLE) || (s->exStyle & WS_EX_TRANSPARENT) || s->destroying) continue;
            r = r.subtract(shapeScreen(*s));
        }
    return r;
}

Region Desktop::windowPaintRegion(const Win& w) const {
    Region r = visibleRegion(w);
    if ((w.style & WS_CLIPCHILDREN) && !r.empty()) {
        const Rect cs = clientScreenRect(w);
        for (HWND c : w.children) {
            const Win* cw = find(c);
            if (cw && (cw->style & WS_VISIBLE) && !(cw->exStyle & WS_EX_TRANSPARENT) && !cw->destroying)
                r = r.subtract(shapeScreen(*cw).intersect(Region(cs)));
        }
    }
    return r;
}

Region Desktop::clientPaintRegion(const Win& w) const {
    return windowPaintRegion(w).intersect(Region(clientScreenRect(w)));
}

std::vector<Desktop::Win*> Desktop::paintOrder() const {
    std::vector<Win*> out;
    std::vector<HWND> stack{rootHandle_};
    while (!stack.empty()) {
        Win* w = find(stack.back());
        stack.pop_back();
        if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
        out.push_back(w);
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

Rect Desktop::getWindowRect(HWND h) const {
    const Win* w = find(h);
    return w ? screenRect(*w) : Rect{};
}

Rect Desktop::getClientRect(HWND h) const {
    const Win* w = find(h);
    return w ? Rect{0, 0, w->client.width(), w->client.height()} : Rect{};
}

Point Desktop::clientToScreen(HWND h, Point p) const {
    const Win* w = find(h);
    return w ? p + clientScreenOrigin(*w) : p;
}

Point Desktop::screenToClient(HWND h, Point p) const {
    const Win* w = find(h);
    return w ? p - clientScreenOrigin(*w) : p;
}

bool Desktop::setWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    Win* w = find(h);
    if (!w || h == rootHandle_ || w->destroying) return false;
    WINDOWPOS pos{h, after, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.width();
        pos.cy = w->rect.height();
    }
    sendMessage(h, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    w = find(h);
    if (!w) return false;
    const bool wasVisible = visibleChain(*w);
    const Region before = wasVisible ? visibleRegion(*w) : Region{};
    const Rect oldRect = w->rect;
    const Rect oldClient = w->client;
    w->rect = Rect::fromSize(pos.x, pos.y, std::max(0, pos.cx), std::max(0, pos.cy));
    if (!(flags & SWP_NOZORDER)) {
        Win* p = find(w->parent);
        auto& sib = p->children;
        std::erase(sib, h);
        if (after == HWND_TOPMOST && p->handle == rootHandle_) w->exStyle |= WS_EX_TOPMOST;
        if (after == HWND_NOTOPMOST && p->handle == rootHandle_) w->exStyle &= ~WS_EX_TOPMOST;
        if (after == HWND_BOTTOM) {
            sib.insert(sib.begin(), h);
        } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !find(after)) {
            auto at = sib.end();
            if (p->handle == rootHandle_ && !(w->exStyle & WS_EX_TOPMOST))
                at = std::find_if(sib.begin(), sib.end(), [&](HWND c) { return find(c)->exStyle & WS_EX_TOPMOST; });
            sib.insert(at, h);
        } else {
            auto it = std::find(sib.begin(), sib.end(), after);
            sib.insert(it, h); // just below `after`
        }
    }
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    if (oldRect.width() != w->rect.width() || oldRect.height() != w->rect.height() || (flags & SWP_FRAMECHANGED))
        applyNcCalc(*w);
    w = find(h);
    if (!w) return false;
    if (!(flags & SWP_NOREDRAW)) {
        const Region after2 = visibleChain(*w) ? visibleRegion(*w) : Region{};
        invalidateScreen(before.unite(after2), true);
    }
    const bool moved = w->rect.topLeft() != oldRect.topLeft() || w->client.topLeft() != oldClient.topLeft();
    const bool sized = w->client.width() != oldClient.width() || w->client.height() != oldClient.height();
    pos.x = w->rect.left;
    pos.y = w->rect.top;
    pos.cx = w->rect.width();
    pos.cy = w->rect.height();
    if (!moved) pos.flags |= SWP_NOMOVE;
    if (!sized) pos.flags |= SWP_NOSIZE;
    sendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return true;
}

bool Desktop::moveWindow(HWND h, const Rect& r, bool repaint) {
    return setWindowPos(h, {}, r.left, r.top, r.width(), r.height(), SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

bool Desktop::showWindow(HWND h, int cmd) {
    Win* w = find(h);
    if (!w || w->destroying) return false;
    const bool was = (w->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE && cmd != SW_MINIMIZE;
    if (was == show) return was;
    sendMessage(h, WM_SHOWWINDOW, show ? 1 : 0, 0);
    w = find(h);
    if (!w) return was;
    if (show) {
        w->style |= WS_VISIBLE;
        if (visibleChain(*w)) invalidateScreen(visibleRegion(*w), true);
    } else {
        const Region area = visibleChain(*w) ? visibleRegion(*w) : Region{};
        w->style &= ~WS_VISIBLE;
        if (focus_ && inSubtree(focus_, h)) {
            const HWND old = focus_;
            focus_ = {};
            sendMessage(old, WM_KILLFOCUS, 0, 0);
        }
        if (capture_ && inSubtree(capture_, h)) releaseCapture();
        invalidateScreen(area, true);
    }
    return was;
}

bool Desktop::isWindowVisible(HWND h) const {
    const Win* w = find(h);
    return w && visibleChain(*w);
}

bool Desktop::enableWindow(HWND h, bool enable) {
    Win* w = find(h);
    if (!w) return false;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (wasDisabled == !enable) return wasDisabled;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    if (!enable) {
        if (focus_ && inSubtree(focus_, h)) {
            const HWND old = focus_;
            focus_ = {};
            sendMessage(old, WM_KILLFOCUS, 0, 0);
        }
        if (capture_ && inSubtree(capture_, h)) releaseCapture();
    }
    sendMessage(h, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool Desktop::isWindowEnabled(HWND h) const {
    const Win* w = find(h);
    return w && !(w->style & WS_DISABLED);
}

bool Desktop::setWindowRgn(HWND h, std::optional<Region> region, bool redraw) {
    Win* w = find(h);
    if (!w) return false;
    const Region before = visibleChain(*w) ? visibleRegion(*w) : Region{};
    w->shape = std::move(region);
    if (redraw) {
        const Region after = visibleChain(*w) ? visibleRegion(*w) : Region{};
        invalidateScreen(before.unite(after), true);
    }
    return true;
}

std::optional<Region> Desktop::getWindowRgn(HWND h) const {
    const Win* w = find(h);
    return w ? w->shape : std::nullopt;
}

HWND Desktop::hitChildren(const Win& parent, Point pt, LRESULT* code) {
    const std::vector<HWND> kids = parent.children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const Win* c = find(*it);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying) continue;
        if (!shapeScreen(*c).contains(pt)) continue;
        // A disabled child takes no mouse input; the point falls through to what lies below.
        if ((c->style & WS_CHILD) && (c->style & WS_DISABLED)) continue;
        if (clientScreenRect(*c).contains(pt)) {
            if (HWND inner = hitChildren(*c, pt, code)) return inner;
        }
        const HWND ch = c->handle;
        const LRESULT hit = sendMessage(ch, WM_NCHITTEST, 0, pointToLParam(pt));
        if (hit == HTTRANSPARENT) continue;
        if (code) *code = hit;
        return ch;
    }
    return {};
}

HWND Desktop::hitTest(Point pt, LRESULT* code) {
    if (code) *code = HTNOWHERE;
    const Win* root = find(rootHandle_);
    return root ? hitChildren(*root, pt, code) : HWND{};
}

HWND Desktop::windowFromPoint(Point screen) { return hitTest(screen, nullptr); }

HWND Desktop::childWindowFromPoint(HWND parent, Point client) const {
    const Win* p = find(parent);
    if (!p) return {};
    const Point pt = client + clientScreenOrigin(*p);
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
        const Win* c = find(*it);
        if (c && !c->destroying && shapeScreen(*c).contains(pt)) return *it;
    }
    return Region(clientScreenRect(*p)).contains(pt) ? parent : HWND{};
}

HWND Desktop::topLevelOf(HWND h) const {
    const Win* w = find(h);
    while (w && (w->style & WS_CHILD)) w = find(w->parent);
    return w ? w->handle : HWND{};
}

// ---- invalidation and painting ----

void Desktop::invalidateScreen(const Region& area, bool erase) {
    if (area.empty()) return;
    for (Win* w : paintOrder()) {
        const Region part = area.intersect(windowPaintRegion(*w));
        if (part.empty()) continue;
        const Rect cs = clientScreenRect(*w);
        const Region inClient = part.intersect(Region(cs));
        if (!inClient.empty()) {
            w->update = w->update.unite(inClient.offset(-cs.left, -cs.top));
            w->erase = w->erase || erase;
        }
        if (!part.subtract(Region(cs)).empty()) w->ncPaint = true;
    }
}

void Desktop::invalidateFrom(Win& target, const Region& area, bool erase) {
    // The target itself, then whatever is painted after it over the same pixels (its children when
    // it does not clip them, see-through siblings above).
    if (area.empty()) return;
    bool after = false;
    for (Win* w : paintOrder()) {
        if (w == &target) {
            after = true;
        } else if (!after) {
            continue;
        }
        const Region part = area.intersect(w == &target ? clientPaintRegion(*w) : windowPaintRegion(*w));
        if (part.empty()) continue;
        const Rect cs = clientScreenRect(*w);
        const Region inClient = part.intersect(Region(cs));
        if (!inClient.empty()) {
            w->update = w->update.unite(inClient.offset(-cs.left, -cs.top));
            w->erase = w->erase || erase;
        }
        if (w != &target && !part.subtract(Region(cs)).empty()) w->ncPaint = true;
    }
}

bool Desktop::invalidateRect(HWND h, const Rect* rect, bool erase) {
    Win* w = h ? find(h) : find(rootHandle_);
    if (!w) return false;
    if (!visibleChain(*w)) {
        // A hidden window remembers what to paint when it is shown.
        const Rect r = rect ? *rect : Rect{0, 0, w->client.width(), w->client.height()};
        w->update = w->update.unite(Region(r.intersect({0, 0, w->client.width(), w->client.height()})));
        w->erase = w->erase || erase;
        return true;
    }
    const Rect cs = clientScreenRect(*w);
    const Region area = rect ? Region(rect->offset(cs.left, cs.top)) : Region(cs);
    invalidateFrom(*w, area, erase);
    return true;
}

bool Desktop::invalidateRgn(HWND h, const Region* region, bool erase) {
    Win* w = find(h);
    if (!w) return false;
    if (!region) return invalidateRect(h, nullptr, erase);
    const Rect cs = clientScreenRect(*w);
    invalidateFrom(*w, region->offset(cs.left, cs.top), erase);
    return true;
}

bool Desktop::validateRect(HWND h, const Rect* rect) {
    Win* w = find(h);
    if (!w) return false;
    if (rect)
        w->update = w->update.subtract(Region(*rect));
    else
        w->update = {};
    if (w->update.empty()) w->erase = false;
    return true;
}

bool Desktop::redrawWindow(HWND h, const Rect* rect, const Region* region, UINT flags) {
    Win* w = h ? find(h) : find(rootHandle_);
    if (!w) return false;
    const HWND target = w->handle;
    if (flags & RDW_INVALIDATE) {
        const Rect cs = clientScreenRect(*w);
        Region area = region ? region->offset(cs.left, cs.top) : rect ? Region(rect->offset(cs.left, cs.top)) : Region(cs);
        if (flags & RDW_FRAME) area = area.unite(Region(screenRect(*w)));
        const bool erase = (flags & RDW_ERASE) != 0;
        if (flags & RDW_ALLCHILDREN) {
            invalidateScreen(area.intersect(visibleRegion(*w)), erase);
        } else {
            invalidateFrom(*w, area, erase);
        }
        if (flags & RDW_FRAME) w->ncPaint = true;
    }
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    if (flags & RDW_VALIDATE) validateRect(target, rect);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateWindow(target);
    return true;
}

bool Desktop::updateWindow(HWND h) {
    // Paints the window and its descendants that need it, now.
    std::vector<HWND> todo;
    for (Win* w : paintOrder())
        if (inSubtree(w->handle, h) && (!w->update.empty() || w->internalPaint || w->ncPaint)) todo.push_back(w->handle);
    for (HWND t : todo)
        if (Win* w = find(t)) paintFrame(*w);
    return true;
}

void Desktop::paintFrame(Win& w) {
    const HWND h = w.handle;
    MSG m{h, WM_PAINT, 0, 0, static_cast<DWORD>(now()), cursorPos_};
    dispatchMessage(m);
}

bool Desktop::getUpdateRect(HWND h, Rect* rect) const {
    const Win* w = find(h);
    if (!w) return false;
    if (rect) *rect = w->update.bounds();
    return !w->update.empty();
}

Desktop::PaintStart Desktop::beginPaint(HWND h) {
    PaintStart ps;
    Win* w = find(h);
    if (!w) return ps;
    if (w->ncPaint) {
        w->ncPaint = false;
        sendMessage(h, WM_NCPAINT, 1, 0);
        w = find(h);
        if (!w) return ps;
    }
    const Rect cs = clientScreenRect(*w);
    ps.clip = w->update.offset(cs.left, cs.top).intersect(clientPaintRegion(*w));
    ps.origin = cs.topLeft();
    ps.paintRect = w->update.bounds();
    ps.erase = w->erase;
    ps.valid = true;
    w->update = {};
    w->erase = false;
    w->internalPaint = false;
    frameDirty_ = true;
    return ps;
}

DeviceContext Desktop::clientDC(HWND h) {
    Win* w = h ? find(h) : find(rootHandle_);
    if (!w || !onUiThread()) return DeviceContext(frame_, {0, 0}, Region{});
    frameDirty_ = true;
    return DeviceContext(frame_, clientScreenOrigin(*w), clientPaintRegion(*w));
}

DeviceContext Desktop::windowDC(HWND h) {
    Win* w = h ? find(h) : find(rootHandle_);
    if (!w || !onUiThread()) return DeviceContext(frame_, {0, 0}, Region{});
    frameDirty_ = true;
    return DeviceContext(frame_, screenOrigin(*w), windowPaintRegion(*w));
}

void Desktop::present() {
    backend_->present(frame_);
    frameDirty_ = false;
    ++presented_;
}

} // namespace platform::ui

#include "platform/ui/WindowTree.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::ui {
namespace {

std::string lowerClass(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

constexpr const char* kDesktopClass = "#32769";

} // namespace

Cursor loadCursor(SystemCursor cursor) { return Cursor{1 + static_cast<int>(cursor)}; }

WindowTree::WindowTree(Size screen) {
    registerClass({kDesktopClass, 0, nullptr, loadCursor(SystemCursor::Arrow), RGB(0, 0, 0)});
    auto root = std::make_unique<WindowRecord>();
    root->cls = findClass(kDesktopClass);
    root->style = WS_VISIBLE | WS_CLIPCHILDREN;
    root->rect = {0, 0, screen.cx, screen.cy};
    root->client = root->rect;
    root->paint.update = Region(root->rect);
    root->paint.erase = true;
    root_ = insert(std::move(root));
}

bool WindowTree::registerClass(const WindowClass& cls) {
    const std::string key = lowerClass(cls.name);
    if (key.empty() || classes_.count(key)) return false;
    classes_.emplace(key, cls);
    return true;
}

bool WindowTree::unregisterClass(const std::string& name) {
    const auto it = classes_.find(lowerClass(name));
    if (it == classes_.end() || it->first == lowerClass(kDesktopClass)) return false;
    const WindowClass* cls = &it->second;
    for (const auto& w : slots_)
        if (w && w->cls == cls) return false;
    for (const auto& w : graveyard_)
        if (w && w->cls == cls) return false;
    classes_.erase(it);
    return true;
}

const WindowClass* WindowTree::findClass(const std::string& name) const {
    auto it = classes_.find(lowerClass(name));
    return it == classes_.end() ? nullptr : &it->second;
}

// ---- handles ----

HWND WindowTree::insert(std::unique_ptr<WindowRecord> w) {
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
    const WindowRecord& record = *slots_[slot];
    if (WindowRecord* parent = find(record.parent)) parent->children.insert(belowTopmost(*parent, record), h);
    return h;
}

WindowRecord* WindowTree::find(HWND h) const {
    if (!h || h.value == HWND_TOPMOST.value || h.value == HWND_NOTOPMOST.value) return nullptr;
    const std::uint64_t slot = (h.value & 0xFFFFFFFFu) - 2;
    const std::uint32_t gen = static_cast<std::uint32_t>(h.value >> 32);
    if ((h.value & 0xFFFFFFFFu) < 2 || slot >= slots_.size() || !slots_[slot] || generations_[slot] + 1 != gen)
        return nullptr;
    return slots_[slot].get();
}

void WindowTree::remove(HWND h) {
    WindowRecord* w = find(h);
    if (!w) return;
    if (WindowRecord* p = find(w->parent)) std::erase(p->children, h);
    const std::uint64_t slot = (h.value & 0xFFFFFFFFu) - 2;
    graveyard_.push_back(std::move(slots_[slot]));
    ++generations_[slot];
    freeSlots_.push_back(static_cast<std::uint32_t>(slot));
}

bool WindowTree::isWindow(HWND h) const {
    const WindowRecord* w = find(h);
    return w && !w->destroying && h != root_;
}

bool WindowTree::isEnabled(HWND h) const {
    const WindowRecord* w = find(h);
    return w && !(w->style & WS_DISABLED);
}

// ---- relations ----

bool WindowTree::inSubtree(HWND h, HWND root) const {
    for (const WindowRecord* w = find(h); w; w = find(w->parent))
        if (w->handle == root) return true;
    return false;
}

HWND WindowTree::topLevelOf(HWND h) const {
    const WindowRecord* w = find(h);
    while (w && (w->style & WS_CHILD)) w = find(w->parent);
    return w ? w->handle : HWND{};
}

HWND WindowTree::parentOf(HWND h) const {
    const WindowRecord* w = find(h);
    if (!w || !(w->style & WS_CHILD)) return w ? w->owner : HWND{};
    return w->parent;
}

HWND WindowTree::relative(HWND h, UINT rel) const {
    const WindowRecord* w = find(h);
    if (!w) return {};
    if (rel == GW_CHILD) return w->children.empty() ? HWND{} : w->children.back();
    if (rel == GW_OWNER) return w->owner;
    const WindowRecord* p = find(w->parent);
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

std::vector<HWND> WindowTree::children(HWND h) const {
    const WindowRecord* w = findOrRoot(h);
    return w ? w->children : std::vector<HWND>{};
}

HWND WindowTree::childWithId(HWND parent, UINT id) const {
    const WindowRecord* p = find(parent);
    if (!p) return {};
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it)
        if (const WindowRecord* c = find(*it); c && c->id == id && !c->destroying) return *it;
    return {};
}

HWND WindowTree::mainWindow() const {
    if (const WindowRecord* root = find(root_))
        for (HWND t : root->children)
            if (const WindowRecord* w = find(t); w && !(w->style & WS_POPUP)) return t;
    return {};
}

void WindowTree::reparent(WindowRecord& w, WindowRecord& parent) {
    if (WindowRecord* old = find(w.parent)) std::erase(old->children, w.handle);
    w.parent = parent.handle;
    parent.children.push_back(w.handle);
}

std::vector<HWND>::iterator WindowTree::belowTopmost(WindowRecord& parent, const WindowRecord& w) {
    auto& sib = parent.children;
    if (parent.handle != root_ || (w.exStyle & WS_EX_TOPMOST)) return sib.end();
    return std::find_if(sib.begin(), sib.end(), [&](HWND c) { return find(c)->exStyle & WS_EX_TOPMOST; });
}

void WindowTree::restack(WindowRecord& w, HWND after) {
    WindowRecord* p = find(w.parent);
    auto& sib = p->children;
    if (p->handle != root_ && (after == HWND_TOPMOST || (after == HWND_NOTOPMOST && w.raised))) {
        restackChild(*p, w, after == HWND_TOPMOST);
        return;
    }
    w.raised = false;
    std::erase(sib, w.handle);
    if (after == HWND_TOPMOST && p->handle == root_) w.exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST && p->handle == root_) w.exStyle &= ~WS_EX_TOPMOST;
    if (after == HWND_BOTTOM) {
        sib.insert(sib.begin(), w.handle);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !find(after)) {
        sib.insert(belowTopmost(*p, w), w.handle);
    } else {
        sib.insert(std::find(sib.begin(), sib.end(), after), w.handle); // just below `after`
    }
}

// A child raised goes on top of its siblings, remembering the one it lay below; put back, it goes
// below that one again when it is still there, else stays where it is. Another restack forgets it.
void WindowTree::restackChild(WindowRecord& parent, WindowRecord& w, bool raise) {
    auto& sib = parent.children;
    const auto at = std::find(sib.begin(), sib.end(), w.handle);
    if (at == sib.end()) return;
    if (raise) {
        if (!w.raised) {
            w.raised = true;
            w.raisedBelow = std::next(at) == sib.end() ? HWND{} : *std::next(at);
        }
        sib.erase(at);
        sib.push_back(w.handle);
        return;
    }
    w.raised = false;
    const HWND below = std::exchange(w.raisedBelow, HWND{});
    const auto target = below ? std::find(sib.begin(), sib.end(), below) : sib.end();
    if (below && target == sib.end()) return;
    sib.erase(at);
    sib.insert(below ? std::find(sib.begin(), sib.end(), below) : sib.end(), w.handle);
}

// ---- geometry ----

Point WindowTree::screenOrigin(const WindowRecord& w) const {
    const WindowRecord* p = find(w.parent);
    if (!p) return w.rect.topLeft();
    return clientScreenOrigin(*p) + w.rect.topLeft();
}

Point WindowTree::clientScreenOrigin(const WindowRecord& w) const { return screenOrigin(w) + w.client.topLeft(); }

Rect WindowTree::screenRect(const WindowRecord& w) const {
    const Point o = screenOrigin(w);
    return Rect::fromSize(o.x, o.y, w.rect.width(), w.rect.height());
}

Rect WindowTree::clientScreenRect(const WindowRecord& w) const { return w.client.offset(screenOrigin(w)); }

Region WindowTree::shapeScreen(const WindowRecord& w) const {
    const Rect r = screenRect(w);
    Region shape(r);
    if (w.shape) shape = shape.intersect(w.shape->offset(r.left, r.top));
    return shape;
}

bool WindowTree::visibleChain(const WindowRecord& w) const {
    for (const WindowRecord* c = &w; c; c = find(c->parent))
        if (!(c->style & WS_VISIBLE) || c->destroying) return false;
    return true;
}

Region WindowTree::visibleRegion(const WindowRecord& w, const Region* within) const {
    if (!visibleChain(w)) return {};
    const WindowRecord* p = find(w.parent);
    if (!p) return within ? Region(screenRect(w)).intersect(*within) : Region(screenRect(w));
    // Worked out only where asked: the parent's part and the siblings' cuts outside it are skipped.
    Region r = within ? shapeScreen(w).intersect(*within) : shapeScreen(w);
    r = r.intersect(Region(clientScreenRect(*p)));
    if (r.empty()) return r;
    r = visibleRegion(*p, &r);
    // Siblings above clip this window, except see-through ones.
    auto it = std::find(p->children.begin(), p->children.end(), w.handle);
    if (it != p->children.end())
        for (++it; it != p->children.end() && !r.empty(); ++it) {
            const WindowRecord* s = find(*it);
            if (!s || !(s->style & WS_VISIBLE) || (s->exStyle & WS_EX_TRANSPARENT) || s->destroying) continue;
            if (!r.bounds().intersects(screenRect(*s))) continue;
            r = r.subtract(shapeScreen(*s));
        }
    return r;
}

// ---- hit-testing ----

HWND WindowTree::hitChildren(const WindowRecord& parent, Point pt, const HitQuery& ask, LRESULT* code) const {
    // A copy: the query runs window procedures, which may change the tree.
    const std::vector<HWND> kids = parent.children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const WindowRecord* c = find(*it);
        if (!c || !(c->style & WS_VISIBLE) || c->destroying) continue;
        if (!shapeScreen(*c).contains(pt)) continue;
        // A disabled child takes no mouse input; the point falls through to what lies below.
        if ((c->style & WS_CHILD) && (c->style & WS_DISABLED)) continue;
        if (clientScreenRect(*c).contains(pt)) {
            if (HWND inner = hitChildren(*c, pt, ask, code)) return inner;
        }
        const HWND ch = c->handle;
        const LRESULT hit = ask(ch, pt);
        if (hit == HTTRANSPARENT) continue;
        if (code) *code = hit;
        return ch;
    }
    return {};
}

HWND WindowTree::hitTest(Point pt, const HitQuery& ask, LRESULT* code) const {
    if (code) *code = HTNOWHERE;
    const WindowRecord* root = find(root_);
    return root ? hitChildren(*root, pt, ask, code) : HWND{};
}

HWND WindowTree::childAt(HWND parent, Point client, UINT skip) const {
    const WindowRecord* p = find(parent);
    if (!p) return {};
    const Point pt = client + clientScreenOrigin(*p);
    for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
        const WindowRecord* c = find(*it);
        if (!c || c->destroying) continue;
        if ((skip & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((skip & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if (shapeScreen(*c).contains(pt)) return *it;
    }
    return Region(clientScreenRect(*p)).contains(pt) ? parent : HWND{};
}

} // namespace platform::ui

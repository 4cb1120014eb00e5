/*
 * Keeps one frame that windows draw into and sends the display only the rectangle of pixels that
 * changed. Invalidation walks the windows in paint order and records in each one's `paint` what it
 * owes; `nextToPaint` finds the first that owes and `beginPaint` takes the debt and returns the
 * clip. Handing out a clip goes through `drawingIn`, which widens `changed_` and must run before
 * any pixel changes, because `keepShown` copies the frame as the display has it. `present` then
 * compares the changed area with that copy. Carets touch the frame only while it is being
 * presented.
 */
#include "platform/ui/Compositor.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform::ui {

// The whole frame counts as changed from the start, so the first `presentIfDirty` shows it even if
// no window has drawn.
Compositor::Compositor(const WindowTree& tree, Backend& backend) : tree_(tree), backend_(backend) {
    const Size s = backend_.screenSize();
    frame_.resize(s.cx, s.cy, 0);
    changed_ = fullFrame();
}

void Compositor::present() {
    Rect area = changed_.empty() ? fullFrame() : changed_;
    // Cleared before the callbacks at the end run, so whatever they draw is counted for the next
    // present.
    changed_ = {};
    Rect shownChange;
    if (carets_.empty()) {
        shownChange = takeShownChange(area);
        if (!shownChange.empty()) backend_.present(frame_, shownChange);
    } else {
        // The carets go on a copy of what they cover, so the windows' pixels stay their own.
        Rect under;
        // A hidden or fully covered caret adds an empty rectangle; if no caret shows, `under`
        // stays empty and the save and restore loops do nothing.
        for (const auto& [w, c] : carets_) under = under.unite(caretArea(w, c).bounds());
        // Indexed from the corner of `under`: with `under.left` at 100, the frame's column 103 is
        // kept in column 3.
        Bitmap saved(under.width(), under.height());
        for (int y = under.top; y < under.bottom; ++y)
            for (int x = under.left; x < under.right; ++x) saved.set(x - under.left, y - under.top, frame_.at(x, y));
        // Laid before the comparison, so the caret pixels take part in it like any others.
        layCarets(frame_);
        // A caret follows its window's current place, so the area where the carets now lie is
        // compared as well as the area drawn on.
        shownChange = takeShownChange(area.unite(under));
        if (!shownChange.empty()) backend_.present(frame_, shownChange);
        // What shows has the carets on it: it is kept before they come off the frame.
        keepShown();
        for (int y = under.top; y < under.bottom; ++y)
            for (int x = under.left; x < under.right; ++x) frame_.set(x, y, saved.at(x - under.left, y - under.top));
    }
    // With nothing sent, no frame is counted and the callbacks go on waiting for a real first one.
    if (shownChange.empty()) return;
    ++presented_;
    // Taken first: a callback may ask for another, which then runs at once.
    std::vector<std::function<void()>> waiting;
    // The swap leaves the member empty, so each callback runs once and the list being walked can't
    // grow under the loop.
    waiting.swap(afterFirstPresent_);
    for (auto& then : waiting) then();
}

// Works in one of three states. With nothing known to be shown, the wanted area is returned whole;
// with the frame itself being what shows, nothing differs; otherwise the rows are compared with
// `shown_`, which is brought up to date on the way. The caller must send the returned rectangle,
// since it is already recorded here as shown.
Rect Compositor::takeShownChange(const Rect& wanted) {
    const Rect area = wanted.intersect(fullFrame());
    if (area.empty()) return {};
    // This state comes only from the constructor and `markDirty`, and both set `changed_` to the
    // full frame, so the area here is the whole frame and it is right to say that the frame is
    // what shows.
    if (!shownKnown_) {
        shownKnown_ = true;
        shownIsFrame_ = true;
        return area;
    }
    // Nothing drawn since the frame was shown whole.
    if (shownIsFrame_) return {};
    // Row by row: an unchanged row costs one comparison; a changed one is searched from both ends
    // for its first and last differing pixel, then copied.
    Rect diff;
    const auto width = static_cast<std::size_t>(area.width());
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* now = frame_.row(y) + area.left;
        Pixel* was = shown_.row(y) + area.left;
        if (std::memcmp(now, was, width * sizeof(Pixel)) == 0) continue;
        // The row is known to differ, so both searches stop at a differing pixel and need no
        // bounds check. `last` is one past the final difference: with `area.left` 10, `first` 3
        // and `last` 6, the changed span is columns 13 up to but not including 16.
        std::size_t first = 0, last = width;
        while (now[first] == was[first]) ++first;
        while (now[last - 1] == was[last - 1]) --last;
        std::copy(now + first, now + last, was + first);
        diff = diff.unite(Rect{area.left + static_cast<int>(first), y, area.left + static_cast<int>(last), y + 1});
    }
    return diff;
}

// Delays the copy until the frame is about to change. Every path that writes to the frame must
// come through here first, or the new pixels would be taken for what the display already has and
// never be sent.
void Compositor::keepShown() {
    if (!shownIsFrame_) return;
    shownIsFrame_ = false;
    // The size is changed only when it differs; each row is overwritten below, so no old content
    // is left.
    if (shown_.width() != frame_.width() || shown_.height() != frame_.height()) shown_.resize(frame_.width(), frame_.height());
    for (int y = 0; y < frame_.height(); ++y) std::copy_n(frame_.row(y), frame_.width(), shown_.row(y));
}

// ---- carets ----

Region Compositor::caretArea(HWND w, const Caret& c) const {
    const WindowRecord* rec = tree_.find(w);
    // A hide count above zero, a hidden window and a window being destroyed all give an empty
    // region, which callers take as no caret.
    if (!rec || c.hidden > 0 || !(rec->style & WS_VISIBLE) || rec->destroying) return {};
    const Rect client = tree_.clientScreenRect(*rec);
    // A client area at 100,50 with the caret at 5,7 and a 2 by 16 image gives the rectangle from
    // 105,57 to 107,73.
    const Rect at{client.left + c.pos.x, client.top + c.pos.y, client.left + c.pos.x + c.image.width(),
                  client.top + c.pos.y + c.image.height()};
    // Clipping to the full frame keeps the pixel loops in `present` and `layCarets` inside the
    // bitmap.
    return tree_.visibleRegion(*rec, nullptr).intersect(Region(at.intersect(client).intersect(fullFrame())));
}

// Laying the same carets twice would cancel them out, so this must run once on a given bitmap. The
// mask limits the change to the low 24 bits and leaves the top byte of each frame pixel alone.
void Compositor::layCarets(Bitmap& onto) const {
    for (const auto& [w, c] : carets_) {
        const Region area = caretArea(w, c);
        if (area.empty()) continue;
        // The lookup can't fail here: `caretArea` returns a non-empty region only for a window it
        // has found.
        const Rect client = tree_.clientScreenRect(*tree_.find(w));
        for (const Rect& r : area.rects())
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    onto.set(x, y,
                             onto.at(x, y) ^ (c.image.at(x - client.left - c.pos.x, y - client.top - c.pos.y) & 0xFFFFFF));
    }
}

// Marks the place the caret takes up at this moment. Callers therefore choose the order: before a
// change for the place it leaves, after it for the place it enters.
void Compositor::caretChanged(HWND w) {
    const auto it = carets_.find(w);
    if (it != carets_.end()) drawingIn(Region(caretArea(w, it->second).bounds()));
}

void Compositor::createCaret(HWND w, Bitmap image) {
    // A caret the window already has is removed first, so the pixels it covered are marked as
    // changed.
    destroyCaret(w);
    // Made with a hide count of 1, it shows nowhere yet, so nothing is marked until `showCaret`.
    carets_[w] = Caret{std::move(image), {}, 1};
}

bool Compositor::destroyCaret(HWND w) {
    const auto it = carets_.find(w);
    if (it == carets_.end()) return false;
    // Must come before the erase, because the area is worked out from the entry.
    caretChanged(w);
    carets_.erase(it);
    return true;
}

bool Compositor::setCaretPos(HWND w, Point client) {
    const auto it = carets_.find(w);
    if (it == carets_.end()) return false;
    // Called on both sides of the move, so the old place is restored and the new one is shown in
    // the same present.
    caretChanged(w);
    it->second.pos = client;
    caretChanged(w);
    return true;
}

std::optional<Point> Compositor::caretPos(HWND w) const {
    const auto it = carets_.find(w);
    if (it == carets_.end()) return std::nullopt;
    return it->second.pos;
}

bool Compositor::showCaret(HWND w) {
    const auto it = carets_.find(w);
    if (it == carets_.end()) return false;
    // The count stops at zero, so extra shows aren't saved up: after two shows in a row, one hide
    // is enough to hide the caret.
    if (it->second.hidden > 0) --it->second.hidden;
    caretChanged(w);
    return true;
}

bool Compositor::hideCaret(HWND w) {
    const auto it = carets_.find(w);
    if (it == carets_.end()) return false;
    // Marked while the caret still counts as shown; after the increment its area would be empty
    // and the old pixels would stay on the display.
    caretChanged(w);
    ++it->second.hidden;
    return true;
}

bool Compositor::caretShown(HWND w) const {
    const auto it = carets_.find(w);
    // Looks at the hide count alone; the caret of a hidden or covered window still counts as
    // shown.
    return it != carets_.end() && it->second.hidden == 0;
}

Bitmap Compositor::composedFrame() const {
    // Works on a copy, so the carets never enter the windows' pixels.
    Bitmap out = frame_;
    layCarets(out);
    return out;
}

void Compositor::afterFirstPresent(std::function<void()> then) {
    if (presented_ > 0) {
        then();
        return;
    }
    afterFirstPresent_.push_back(std::move(then));
}

// ---- where windows draw ----

Region Compositor::windowPaintRegion(const WindowRecord& w) const { return paintRegionWithin(w, nullptr); }

Region Compositor::paintRegionWithin(const WindowRecord& w, const Region* area) const {
    Region r = tree_.visibleRegion(w, area);
    // Without this style the region includes the children's pixels, which is why those children
    // must paint again afterwards.
    if ((w.style & WS_CLIPCHILDREN) && !r.empty()) {
        const Rect cs = tree_.clientScreenRect(w);
        Rect reach = r.bounds();
        for (HWND c : w.children) {
            const WindowRecord* cw = tree_.find(c);
            if (!cw || !(cw->style & WS_VISIBLE) || (cw->exStyle & WS_EX_TRANSPARENT) || cw->destroying) continue;
            // A child away from what is left takes nothing from it (its shape may be costly).
            if (!reach.intersects(tree_.screenRect(*cw))) continue;
            r = r.subtract(tree_.shapeScreen(*cw).intersect(Region(cs)));
            if (r.empty()) break;
            // The bounds shrink as children are taken out, so later children can be skipped by the
            // cheap rectangle test.
            reach = r.bounds();
        }
    }
    return r;
}

Region Compositor::clientPaintRegion(const WindowRecord& w) const {
    return windowPaintRegion(w).intersect(Region(tree_.clientScreenRect(w)));
}

// A depth-first walk with an explicit stack. For a root with children A and B, where A has a child
// C, the result is root, A, C, B.
std::vector<WindowRecord*> Compositor::paintOrder() const {
    std::vector<WindowRecord*> out;
    std::vector<HWND> stack{tree_.root()};
    while (!stack.empty()) {
        WindowRecord* w = tree_.find(stack.back());
        stack.pop_back();
        // Skipped before its children are pushed, so a hidden window takes its whole subtree out
        // of the order.
        if (!w || !(w->style & WS_VISIBLE) || w->destroying) continue;
        out.push_back(w);
        // Pushed last to first, so the first child, the bottom one, is popped first.
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// ---- invalidation ----

void Compositor::owe(WindowRecord& w, const Region& part, bool erase, bool frameToo) {
    // The area comes in screen coordinates but is stored in client coordinates, so the debt stays
    // right when the window moves. With the client area at 100,50, a part starting at 110,60 is
    // stored as starting at 10,10.
    const Rect cs = tree_.clientScreenRect(w);
    const Region inClient = part.intersect(Region(cs));
    if (!inClient.empty()) {
        w.paint.update = w.paint.update.unite(inClient.offset(-cs.left, -cs.top));
        w.paint.erase = w.paint.erase || erase;
    }
    // Any pixel outside the client area makes the whole frame owed; there is no finer record of
    // it.
    if (frameToo && !part.subtract(Region(cs)).empty()) w.paint.nonClient = true;
}

void Compositor::invalidateScreen(const Region& area, bool erase) {
    if (area.empty()) return;
    const Rect reach = area.bounds();
    for (WindowRecord* w : paintOrder()) {
        // A window paints only inside its own rectangle: one the area misses owes nothing, and
        // its clipped region (the costly part) is not worked out.
        if (!reach.intersects(tree_.screenRect(*w))) continue;
        const Region part = paintRegionWithin(*w, &area);
        if (!part.empty()) owe(*w, part, erase, true);
    }
}

void Compositor::invalidateFrom(WindowRecord& target, const Region& area, bool erase) {
    if (area.empty()) return;
    const Region client(tree_.clientScreenRect(target));
    // When the target clips its children, this can be empty just because they cover the area. The
    // test below therefore also looks at the plain visible region, so that the children still get
    // their share.
    const Region own = paintRegionWithin(target, &area).intersect(client);
    // A target that shows nowhere in the area (covered there by the windows above it, or cut off by
    // its parents) paints nothing there, and neither do its children: nothing over it changes.
    if (own.empty() && (!(target.style & WS_CLIPCHILDREN) || tree_.visibleRegion(target, &area).intersect(client).empty()))
        return;
    owe(target, own, erase, false);
    const Rect reach = area.bounds();
    bool after = false;
    for (WindowRecord* w : paintOrder()) {
        if (!after) {
            // Everything up to and including the target is passed over; windows earlier in the
            // order are painted beneath it and aren't disturbed.
            after = w == &target;
            continue;
        }
        if (!reach.intersects(tree_.screenRect(*w))) continue;
        const Region part = paintRegionWithin(*w, &area);
        if (!part.empty()) owe(*w, part, erase, true);
    }
}

void Compositor::invalidateRect(WindowRecord& w, const Rect* rect, bool erase) {
    const Rect all{0, 0, w.client.width(), w.client.height()};
    if (!tree_.visibleChain(w)) {
        // A hidden window remembers what to paint when it is shown.
        const Rect r = rect ? *rect : all;
        w.paint.update = w.paint.update.unite(Region(r.intersect(all)));
        w.paint.erase = w.paint.erase || erase;
        return;
    }
    const Rect cs = tree_.clientScreenRect(w);
    invalidateFrom(w, rect ? Region(rect->offset(cs.left, cs.top)) : Region(cs), erase);
}

void Compositor::invalidateRgn(WindowRecord& w, const Region& region, bool erase) {
    const Rect cs = tree_.clientScreenRect(w);
    invalidateFrom(w, region.offset(cs.left, cs.top), erase);
}

void Compositor::validateRect(WindowRecord& w, const Rect* rect) {
    if (rect)
        w.paint.update = w.paint.update.subtract(Region(*rect));
    else
        w.paint.update = {};
    // The erase request lasts while any part is still owed. The frame and internal paint marks are
    // not touched here.
    if (w.paint.update.empty()) w.paint.erase = false;
}

void Compositor::redraw(WindowRecord& w, const Rect* rect, const Region* region, UINT flags) {
    if (flags & RDW_INVALIDATE) {
        const Rect cs = tree_.clientScreenRect(w);
        // A region wins over a rectangle, and with neither the whole client area is taken.
        Region area = region ? region->offset(cs.left, cs.top) : rect ? Region(rect->offset(cs.left, cs.top)) : Region(cs);
        if (flags & RDW_FRAME) area = area.unite(Region(tree_.screenRect(w)));
        const bool erase = (flags & RDW_ERASE) != 0;
        if (flags & RDW_ALLCHILDREN) {
            invalidateScreen(area.intersect(tree_.visibleRegion(w)), erase);
        } else {
            invalidateFrom(w, area, erase);
        }
        // Set directly, because `invalidateFrom` records only the client part for its target.
        if (flags & RDW_FRAME) w.paint.nonClient = true;
    }
    if (flags & RDW_INTERNALPAINT) w.paint.internal = true;
    if (flags & RDW_VALIDATE) validateRect(w, rect);
}

// ---- painting ----

std::vector<HWND> Compositor::owingPaint(HWND subtree) const {
    // Returns handles rather than records, so a caller can look each one up again after painting
    // has destroyed some of them.
    std::vector<HWND> out;
    for (const WindowRecord* w : paintOrder())
        if (tree_.inSubtree(w->handle, subtree) && w->paint.owed() && !(locked_ && tree_.inSubtree(w->handle, locked_)))
            out.push_back(w->handle);
    return out;
}

HWND Compositor::nextToPaint(HWND filter) const {
    for (const WindowRecord* w : paintOrder()) {
        if (filter && w->handle != filter) continue;
        // A window under the lock is passed over but keeps its debt, so it is found again once the
        // lock is lifted.
        if (locked_ && tree_.inSubtree(w->handle, locked_)) continue;
        if (w->paint.owed()) return w->handle;
    }
    return {};
}

PaintStart Compositor::beginPaint(WindowRecord& w) {
    PaintStart ps;
    const Rect cs = tree_.clientScreenRect(w);
    // Moved to screen coordinates and copied out before the debt is cleared below; the clip
    // depends on it.
    const Region owed = w.paint.update.offset(cs.left, cs.top);
    ps.clip = paintRegionWithin(w, &owed).intersect(Region(cs));
    ps.origin = cs.topLeft();
    // In client coordinates and taken from the whole update region, so it can be larger than the
    // clip when part of the window is covered.
    ps.paintRect = w.paint.update.bounds();
    ps.erase = w.paint.erase;
    ps.valid = true;
    // Cleared before the window paints, so anything invalidated while it paints is owed afresh and
    // not lost.
    w.paint.update = {};
    w.paint.erase = false;
    w.paint.internal = false;
    drawingIn(ps.clip);
    return ps;
}

DeviceContext Compositor::clientDC(const WindowRecord& w) {
    Region clip = clientPaintRegion(w);
    // Called while `clip` still holds the region; the next statement moves it away.
    drawingIn(clip);
    return DeviceContext(frame_, tree_.clientScreenOrigin(w), std::move(clip));
}

DeviceContext Compositor::windowDC(const WindowRecord& w) {
    Region clip = windowPaintRegion(w);
    drawingIn(clip);
    // The origin is the window's own corner, not its client area's, so a frame can be drawn from
    // 0,0.
    return DeviceContext(frame_, tree_.screenOrigin(w), std::move(clip));
}

} // namespace platform::ui

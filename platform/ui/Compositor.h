#pragma once
// The compositor: every window draws straight into one 32-bit frame through a device context clipped
// to what of it shows. It keeps what each window owes the screen (update regions, erasing, frames),
// answers which window paints next, and presents the frame to the display. It sends no messages
// itself. User-interface thread only.

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowTree.h"

namespace platform::ui {

// What a window paints in WM_PAINT, taken from what it owed.
struct PaintStart {
    Region clip; // screen coordinates
    Point origin;
    Rect paintRect;
    bool erase = false;
    bool valid = false;
};

class Compositor {
public:
    Compositor(const WindowTree& tree, Backend& backend);

    const Bitmap& frame() const { return frame_; }
    // The frame, to be drawn on outside a device context.
    Bitmap& frameForDrawing() {
        keepShown();
        return frame_;
    }
    Size screenSize() const { return frame_.width() ? Size{frame_.width(), frame_.height()} : Size{}; }
    // The whole frame is shown again at the next present, changed or not.
    void markDirty() {
        changed_ = fullFrame();
        shownKnown_ = false;
        shownIsFrame_ = false;
    }
    // Shows what of the frame (with its carets) differs from what the display shows: nothing, and no
    // frame counted, when drawing left every pixel as it was. An explicit present with nothing drawn
    // since the last looks at the whole frame.
    void present();
    void presentIfDirty() {
        // A lock dies with its window.
        if (locked_ && !tree_.find(locked_)) locked_ = {};
        if (!changed_.empty() && !locked_) present();
    }
    // One window's painting held (LockWindowUpdate): it and its descendants get no WM_PAINT and no
    // frame is presented until the lock is lifted; then what they owe is painted and shown at once.
    // False when another window holds the lock; null lifts it.
    bool lockUpdates(HWND h) {
        if (h && locked_ && locked_ != h) return false;
        locked_ = h;
        return true;
    }
    HWND lockedWindow() const { return locked_; }
    int presented() const { return presented_; }
    bool drawingShown() const { return changed_.empty(); }
    // Runs `then` right after the first frame has been shown, or now when one has been.
    void afterFirstPresent(std::function<void()> then);

    // ---- invalidation ----
    // Every shown window over a screen area owes it.
    void invalidateScreen(const Region& area, bool erase);
    // A window's client area over a screen area owes it, and so does whatever is painted after it
    // over the same pixels (its children when it does not clip them, see-through siblings above).
    void invalidateFrom(WindowRecord& target, const Region& area, bool erase);
    // Client coordinates; null: the whole client area. A hidden window keeps it for when it shows.
    void invalidateRect(WindowRecord& w, const Rect* rect, bool erase);
    void invalidateRgn(WindowRecord& w, const Region& region, bool erase);
    void validateRect(WindowRecord& w, const Rect* rect);
    // What redrawWindow marks (RDW_INVALIDATE, RDW_FRAME, RDW_ERASE, RDW_ALLCHILDREN,
    // RDW_INTERNALPAINT, RDW_VALIDATE); painting now is the caller's.
    void redraw(WindowRecord& w, const Rect* rect, const Region* region, UINT flags);

    // ---- painting ----
    // The windows of a subtree that owe a paint, in paint order.
    std::vector<HWND> owingPaint(HWND subtree) const;
    // The first window in paint order that owes a paint, or null (filter: that window only).
    HWND nextToPaint(HWND filter) const;
    // Takes what a window owes for WM_PAINT; its non-client part is painted first by the caller.
    PaintStart beginPaint(WindowRecord& w);
    DeviceContext clientDC(const WindowRecord& w);
    DeviceContext windowDC(const WindowRecord& w);
    DeviceContext nowhere() { return DeviceContext(frame_, {0, 0}, Region{}); }

    // ---- carets ----
    // A window's caret: a bitmap shown over the window at a client position, exclusive-ored with
    // what lies under it as the platform's carets are (black leaves the window's pixels as they
    // are), laid on the frame
    // only while it is presented (and in `composedFrame`), never drawn into the window's pixels.
    // Made hidden; hides nest and each show undoes one, as the platform's carets do.
    void createCaret(HWND w, Bitmap image);
    bool destroyCaret(HWND w);
    bool setCaretPos(HWND w, Point client);
    std::optional<Point> caretPos(HWND w) const;
    bool showCaret(HWND w);
    bool hideCaret(HWND w);
    bool caretShown(HWND w) const;
    // The frame with every shown caret laid over it, as the display gets it.
    Bitmap composedFrame() const;
    // Whether a caret exists (only then does the composed frame differ from the frame).
    bool hasCarets() const { return !carets_.empty(); }

private:
    // Where a window may draw: what of it shows, less its opaque children when it clips them.
    Region windowPaintRegion(const WindowRecord& w) const;
    // windowPaintRegion(w) within `area` (all of it when null), worked out only there.
    Region paintRegionWithin(const WindowRecord& w, const Region* area) const;
    Region clientPaintRegion(const WindowRecord& w) const;
    // Shown windows, parents before children, bottom to top.
    std::vector<WindowRecord*> paintOrder() const;
    // A window owes the part of a screen area that lies in its client area; `frameToo`: and its
    // frame when the area reaches past the client area.
    void owe(WindowRecord& w, const Region& area, bool erase, bool frameToo);
    Rect fullFrame() const { return {0, 0, frame_.width(), frame_.height()}; }
    // Brings `shown_` up to the frame within `area` and returns the bounds of the pixels that
    // differed (all of `area` while nothing is known to be shown).
    Rect takeShownChange(const Rect& area);
    // Drawing may follow anywhere in `clip` (screen coordinates).
    void drawingIn(const Region& clip) {
        if (clip.empty()) return;
        keepShown();
        changed_ = changed_.unite(clip.bounds().intersect(fullFrame()));
    }
    // Before the frame changes: what shows is copied out of it, if it was the frame itself.
    void keepShown();

    struct Caret {
        Bitmap image;
        Point pos;
        int hidden = 1;
    };
    // Where a shown caret lies on the screen, clipped to what of its window shows; empty otherwise.
    Region caretArea(HWND w, const Caret& c) const;
    void layCarets(Bitmap& onto) const;
    void caretChanged(HWND w);

    const WindowTree& tree_;
    Backend& backend_;
    std::map<HWND, Caret> carets_;
    Bitmap frame_;
    // What of the frame changed since it was last shown: the bounds of every device context handed
    // out since (contexts live within one message, so none draws after the frame is shown).
    Rect changed_;
    // What the display shows: the frame as last presented, carets laid on it. Only the changed part
    // is compared with it, and only what differs goes to the display.
    Bitmap shown_;
    bool shownKnown_ = false;
    // What shows is the frame as it stands, not yet copied to `shown_`: a frame shown whole (the
    // first, above all) is copied only when drawing next changes it, not before it reaches the
    // display.
    bool shownIsFrame_ = false;
    int presented_ = 0;
    HWND locked_{};
    std::vector<std::function<void()>> afterFirstPresent_;
};

} // namespace platform::ui

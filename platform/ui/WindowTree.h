#pragma once
// The window tree: every window's record behind its handle, the registered classes, parents, owners
// and z-order, where each window lies on the screen and what of it shows, and which window a point
// hits. It sends no messages itself: hit-testing asks through the caller's query. User-interface
// thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Region.h"

namespace platform::ui {

// Per-window state that a window class keeps; owned by the window, destroyed after WM_NCDESTROY.
class WindowExtra {
public:
    virtual ~WindowExtra() = default;
};

struct Cursor {
    int id = 0; // 0: none (keep the current one)
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
Cursor loadCursor(SystemCursor cursor);

struct WindowClass {
    std::string name; // compared without regard to case
    UINT style = 0;   // CS_*
    WNDPROC proc;     // null: the default procedure
    Cursor cursor;    // set by the default WM_SETCURSOR handling
    std::optional<COLORREF> background; // filled by the default WM_ERASEBKGND handling
    std::shared_ptr<const Bitmap> icon = nullptr; // shown by the display for top-level windows of the class
};

// What a window owes the screen: the part of its client area to paint and what else to do then.
struct PendingPaint {
    Region update;         // client coordinates
    bool erase = false;    // WM_ERASEBKGND before painting
    bool nonClient = false; // WM_NCPAINT before painting
    bool internal = false; // a WM_PAINT even with nothing to update
    bool owed() const { return !update.empty() || internal || nonClient; }
    void clear() { *this = {}; }
};

// The record behind a handle.
struct WindowRecord {
    HWND handle;
    HWND parent; // the desktop window for top-level windows
    HWND owner;
    const WindowClass* cls = nullptr;
    WNDPROC proc;
    std::string text;
    DWORD style = 0;
    DWORD exStyle = 0;
    UINT id = 0;
    Rect rect;   // in the parent's client coordinates
    Rect client; // the client area in window coordinates
    std::optional<Region> shape; // window coordinates
    std::vector<HWND> children;  // bottom to top
    PendingPaint paint;          // kept by the compositor
    bool destroying = false;
    // A child raised above its siblings for a while (HWND_TOPMOST) and the sibling it lay below then
    // (null: it was the top one); HWND_NOTOPMOST puts it back there.
    bool raised = false;
    HWND raisedBelow;
    void* userData = nullptr;
    std::unique_ptr<WindowExtra> extra;
};

class WindowTree {
public:
    // Makes the desktop window, the root of every top-level window, covering the screen.
    explicit WindowTree(Size screen);

    bool registerClass(const WindowClass& cls);
    // False while a window of the class, freed ones not yet swept included, still exists.
    bool unregisterClass(const std::string& name);
    const WindowClass* findClass(const std::string& name) const;

    // ---- handles ----
    HWND root() const { return root_; }
    WindowRecord* find(HWND h) const;
    WindowRecord* findOrRoot(HWND h) const { return h ? find(h) : find(root_); }
    // A live window: not the desktop window, not being destroyed.
    bool isWindow(HWND h) const;
    bool isEnabled(HWND h) const;
    // Gives a new record its handle and puts it on top of its siblings (top-level windows stay below
    // the topmost ones unless topmost themselves).
    HWND insert(std::unique_ptr<WindowRecord> w);
    // Takes a destroyed window out of its parent and frees its handle. The record lives on until
    // sweep(), so calls still on the stack may read it.
    void remove(HWND h);
    void sweep() { graveyard_.clear(); }

    // ---- relations ----
    bool inSubtree(HWND h, HWND root) const;
    HWND topLevelOf(HWND h) const;
    HWND parentOf(HWND h) const; // the parent of a child, the owner of a top-level window
    HWND relative(HWND h, UINT relation) const; // GW_*
    std::vector<HWND> children(HWND h) const;  // bottom to top; null: the top-level windows
    HWND childWithId(HWND parent, UINT id) const;
    // The first top-level window that is not a pop-up: the one the display's close button asks.
    HWND mainWindow() const;
    // Moves a window to the top of another parent's children.
    void reparent(WindowRecord& w, WindowRecord& parent);
    // Moves a window in its siblings' order: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST or
    // just below a sibling.
    void restack(WindowRecord& w, HWND insertAfter);

    // ---- geometry, in screen coordinates ----
    Point screenOrigin(const WindowRecord& w) const;
    Point clientScreenOrigin(const WindowRecord& w) const;
    Rect screenRect(const WindowRecord& w) const;
    Rect clientScreenRect(const WindowRecord& w) const;
    Region shapeScreen(const WindowRecord& w) const; // the window's rectangle cut by its region
    bool visibleChain(const WindowRecord& w) const;  // it and every ancestor shown
    // What of the window shows: cut by its ancestors' client areas and the opaque siblings above.
    // `within`: only the part inside it (the same as intersecting after, for less work).
    Region visibleRegion(const WindowRecord& w, const Region* within = nullptr) const;

    // ---- hit-testing ----
    // Asks a window what part of it lies at a screen point (WM_NCHITTEST).
    using HitQuery = std::function<LRESULT(HWND, Point)>;
    // The deepest enabled window at a screen point that does not answer HTTRANSPARENT.
    HWND hitTest(Point screen, const HitQuery& ask, LRESULT* code) const;
    // The topmost child whose shape holds the client point (else the parent when the point lies in
    // its client area, else null); `skip` leaves out hidden (CWP_SKIPINVISIBLE) or disabled
    // (CWP_SKIPDISABLED) children.
    HWND childAt(HWND parent, Point client, UINT skip = 0) const;

private:
    HWND hitChildren(const WindowRecord& parent, Point screen, const HitQuery& ask, LRESULT* code) const;
    // Where a top-level window goes among its siblings so the topmost ones stay above it.
    void restackChild(WindowRecord& parent, WindowRecord& w, bool raise);
    std::vector<HWND>::iterator belowTopmost(WindowRecord& parent, const WindowRecord& w);

    std::map<std::string, WindowClass> classes_; // keyed by lower-case name
    std::vector<std::unique_ptr<WindowRecord>> slots_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::unique_ptr<WindowRecord>> graveyard_; // freed windows outlive the calls on their stack
    HWND root_;
};

} // namespace platform::ui

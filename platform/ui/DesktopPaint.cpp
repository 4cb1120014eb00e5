// The desktop's painting calls: the compositor marks what windows owe, the desktop has them paint.

#include "platform/ui/Desktop.h"

namespace platform::ui {

bool Desktop::invalidateRect(HWND h, const Rect* rect, bool erase) {
    WindowRecord* w = tree_.findOrRoot(h);
    if (!w) return false;
    compositor_.invalidateRect(*w, rect, erase);
    return true;
}

bool Desktop::invalidateRgn(HWND h, const Region* region, bool erase) {
    WindowRecord* w = tree_.find(h);
    if (!w) return false;
    if (!region) return invalidateRect(h, nullptr, erase);
    compositor_.invalidateRgn(*w, *region, erase);
    return true;
}

bool Desktop::validateRect(HWND h, const Rect* rect) {
    WindowRecord* w = tree_.find(h);
    if (!w) return false;
    compositor_.validateRect(*w, rect);
    return true;
}

bool Desktop::redrawWindow(HWND h, const Rect* rect, const Region* region, UINT flags) {
    WindowRecord* w = tree_.findOrRoot(h);
    if (!w) return false;
    const HWND target = w->handle;
    compositor_.redraw(*w, rect, region, flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) updateWindow(target);
    return true;
}

bool Desktop::lockWindowUpdate(HWND h) {
    if (h && !tree_.find(h)) return false;
    const HWND held = compositor_.lockedWindow();
    if (!compositor_.lockUpdates(h)) return false;
    if (!h && held && tree_.find(held)) {
        updateWindow(held);
        compositor_.presentIfDirty();
    }
    return true;
}

MSG Desktop::paintMessage(HWND h) const {
    return MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(now()), input_.cursorPos()};
}

bool Desktop::updateWindow(HWND h) {
    // Paints the window and its descendants that need it, now.
    for (HWND t : compositor_.owingPaint(h))
        if (tree_.find(t)) dispatchMessage(paintMessage(t));
    return true;
}

bool Desktop::getUpdateRect(HWND h, Rect* rect) const {
    const WindowRecord* w = tree_.find(h);
    if (!w) return false;
    if (rect) *rect = w->paint.update.bounds();
    return !w->paint.update.empty();
}

Desktop::PaintStart Desktop::beginPaint(HWND h) {
    WindowRecord* w = tree_.find(h);
    if (!w) return {};
    if (w->paint.nonClient) {
        w->paint.nonClient = false;
        sendMessage(h, WM_NCPAINT, 1, 0);
        w = tree_.find(h);
        if (!w) return {};
    }
    return compositor_.beginPaint(*w);
}

DeviceContext Desktop::clientDC(HWND h) {
    const WindowRecord* w = tree_.findOrRoot(h);
    if (!w || !onUiThread()) return compositor_.nowhere();
    return compositor_.clientDC(*w);
}

DeviceContext Desktop::windowDC(HWND h) {
    const WindowRecord* w = tree_.findOrRoot(h);
    if (!w || !onUiThread()) return compositor_.nowhere();
    return compositor_.windowDC(*w);
}

} // namespace platform::ui

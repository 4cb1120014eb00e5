#include "platform/ui/WindowSystem.h"

#include <cstdio>
#include <cstdlib>

namespace platform::ui {

Desktop& desktop() {
    Desktop* d = Desktop::current();
    if (!d) {
        std::fprintf(stderr, "parlavo: the window system is used before a desktop exists\n");
        std::abort();
    }
    return *d;
}

Rect mapWindowRect(HWND from, HWND to, const Rect& r) {
    const Point a = from ? clientToScreen(from, r.topLeft()) : r.topLeft();
    const Point b = to ? screenToClient(to, a) : a;
    return Rect::fromSize(b.x, b.y, r.width(), r.height());
}

Rect shownWindowRect(HWND h) {
    Rect r = getWindowRect(h);
    for (HWND p = getParent(h); p && isWindow(p); p = getParent(p)) {
        const Point o = clientToScreen(p, {0, 0});
        r = r.intersect(getClientRect(p).offset(o.x, o.y));
    }
    return r;
}

bool isSelfOrDescendant(HWND h, HWND top) {
    for (; h && isWindow(h); h = getParent(h))
        if (h == top) return true;
    return false;
}

bool postMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload) {
    Desktop* d = Desktop::current();
    return d && d->postMessage(h, msg, wParam, lParam, std::move(payload));
}

void postQuitMessage(int code) {
    if (Desktop* d = Desktop::current()) d->postQuitMessage(code);
}

UINT_PTR setTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    Desktop* d = Desktop::current();
    return d ? d->setTimer(h, id, elapseMs, std::move(proc)) : 0;
}

bool killTimer(HWND h, UINT_PTR id) {
    Desktop* d = Desktop::current();
    return d && d->killTimer(h, id);
}

int getSystemMetrics(int index) {
    const Size s = desktop().screenSize();
    switch (index) {
    case SM_CXSCREEN: return s.cx;
    case SM_CYSCREEN: return s.cy;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXVSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB: return kStandardScrollBarSize;
    default: return 0;
    }
}

namespace {
DeviceContext paintContext(HWND hwnd, Rect& paintRect, bool& erase) {
    Desktop& d = desktop();
    Desktop::PaintStart ps = d.beginPaint(hwnd);
    paintRect = ps.paintRect;
    erase = ps.erase;
    return DeviceContext(d.frameForDrawing(), ps.origin, ps.clip);
}
} // namespace

PaintDC::PaintDC(HWND hwnd) : dc_(paintContext(hwnd, paintRect_, erased_)) {
    if (erased_) erased_ = sendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc_), 0) != 0;
}

} // namespace platform::ui

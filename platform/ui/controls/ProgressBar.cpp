// The progress bar: the filled part is in proportion to the position within the range.

#include "platform/ui/controls/ProgressBar.h"

#include <algorithm>
#include <utility>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

struct ProgressState final : WindowExtra {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

// Answers the previous position.
LRESULT setPos(HWND h, ProgressState& s, long long pos) {
    const int old = s.pos;
    s.pos = static_cast<int>(std::clamp<long long>(pos, s.low, s.high));
    if (s.pos != old) invalidateRect(h, nullptr, false);
    return old;
}

void paint(HWND h, ProgressState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    dc.fillSolidRect(client, s.back == CLR_DEFAULT ? getSysColor(COLOR_BTNFACE) : s.back);
    const Rect inner = client.inflate(-1, -1);
    const bool vertical = (getStyle(h) & PBS_VERTICAL) != 0;
    const long long span = std::max(1LL, static_cast<long long>(s.high) - s.low);
    const long long done = static_cast<long long>(s.pos) - s.low;
    const int length = vertical ? inner.height() : inner.width();
    const int filled = static_cast<int>(length * done / span);
    const COLORREF colour = s.bar == CLR_DEFAULT ? getSysColor(COLOR_HIGHLIGHT) : s.bar;
    if (getStyle(h) & PBS_SMOOTH) {
        const Rect r = vertical ? Rect{inner.left, inner.bottom - filled, inner.right, inner.bottom}
                                : Rect{inner.left, inner.top, inner.left + filled, inner.bottom};
        dc.fillSolidRect(r, colour);
    } else {
        // Blocks two thirds of the bar's thickness wide with a pixel between them.
        const int block = std::max(2, (vertical ? inner.width() : inner.height()) * 2 / 3);
        for (int at = 0; at < filled; at += block + 1) {
            const int end = std::min(filled, at + block);
            const Rect r = vertical ? Rect{inner.left, inner.bottom - end, inner.right, inner.bottom - at}
                                    : Rect{inner.left + at, inner.top, inner.left + end, inner.bottom};
            dc.fillSolidRect(r, colour);
        }
    }
    dc.draw3dRect(client, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
}

// Answers the old range, low in the low word.
LRESULT setRange(HWND h, ProgressState& s, int low, int high) {
    const LRESULT old = MAKELPARAM(s.low, s.high);
    s.low = low;
    s.high = high;
    if (s.high < s.low) std::swap(s.low, s.high);
    setPos(h, s, s.pos);
    invalidateRect(h, nullptr, false);
    return old;
}

LRESULT setStep(ProgressState& s, int step) { return std::exchange(s.step, step); }

// Stepping past the end starts again from the low end.
LRESULT stepIt(HWND h, ProgressState& s) {
    long long next = static_cast<long long>(s.pos) + s.step;
    if (next > s.high) next = s.low + (next - s.high) - 1;
    if (next < s.low) next = s.high;
    return setPos(h, s, next);
}

LRESULT setColour(HWND h, COLORREF& c, LPARAM colour) {
    const COLORREF old = std::exchange(c, static_cast<COLORREF>(colour));
    invalidateRect(h, nullptr, false);
    return old;
}

LRESULT handleProgress(HWND h, ProgressState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case PBM_SETRANGE:
        return setRange(h, s, LOWORD(static_cast<std::uintptr_t>(lParam)), HIWORD(static_cast<std::uintptr_t>(lParam)));
    case PBM_SETRANGE32: return setRange(h, s, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE: return wParam ? s.low : s.high;
    case PBM_SETPOS: return setPos(h, s, static_cast<int>(wParam));
    case PBM_GETPOS: return s.pos;
    case PBM_DELTAPOS: return setPos(h, s, static_cast<long long>(s.pos) + static_cast<int>(wParam));
    case PBM_SETSTEP: return setStep(s, static_cast<int>(wParam));
    case PBM_STEPIT: return stepIt(h, s);
    case PBM_SETBARCOLOR: return setColour(h, s.bar, lParam);
    case PBM_SETBKCOLOR: return setColour(h, s.back, lParam);
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerProgressBar() {
    return registerControl<ProgressState, handleProgress>({PROGRESS_CLASS, 0});
}

} // namespace platform::ui::controls

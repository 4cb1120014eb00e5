// Shared pieces of the standard controls.

#include "platform/ui/controls/ControlSupport.h"

#include <algorithm>

#include "platform/core/TextCase.h"

namespace platform::ui {

FontPtr fontFromParam(WPARAM wParam) {
    const auto* font = reinterpret_cast<const Font*>(wParam);
    return font ? Font::create(font->logFont()) : Font::defaultGui();
}

} // namespace platform::ui

namespace platform::ui::controls {

LRESULT releaseOwnCapture(HWND ctl) {
    if (getCapture() == ctl) releaseCapture();
    return 0;
}

void notifyParent(HWND ctl, WORD code) {
    const HWND parent = getParent(ctl);
    if (!parent) return;
    sendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<int>(getDlgCtrlID(ctl)), code), ctl.toParam());
}

LRESULT notifyParent(HWND ctl, NMHDR& header, UINT code) {
    header.hwndFrom = ctl;
    header.idFrom = getDlgCtrlID(ctl);
    header.code = code;
    const HWND parent = getParent(ctl);
    if (!parent) return 0;
    return sendMessage(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

COLORREF requestColours(HWND ctl, UINT ctlColorMessage, DeviceContext& dc) {
    const HWND parent = getParent(ctl);
    const LRESULT r = parent ? sendMessage(parent, ctlColorMessage, reinterpret_cast<WPARAM>(&dc), ctl.toParam())
                             : defWindowProc(ctl, ctlColorMessage, reinterpret_cast<WPARAM>(&dc), ctl.toParam());
    if (isBrushResult(r)) return brushColour(r);
    const bool white = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
    return getSysColor(white ? COLOR_WINDOW : COLOR_BTNFACE);
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return cp1252::equalNoCase(a, b);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

namespace {

struct BarGeometry {
    Rect bar;   // client coordinates
    Rect up;
    Rect down;
    Rect track;
    Rect thumb; // empty when nothing scrolls
};

int maxPos(const ScrollRange& r) { return std::max(0, r.total - r.page); }

BarGeometry geometry(HWND ctl, const ScrollRange& range) {
    const Rect c = getClientRect(ctl);
    BarGeometry g;
    g.bar = {c.right, 0, c.right + kScrollBarWidth, c.bottom};
    const int arrow = std::min(kScrollBarWidth, c.bottom / 2);
    g.up = {g.bar.left, 0, g.bar.right, arrow};
    g.down = {g.bar.left, c.bottom - arrow, g.bar.right, c.bottom};
    g.track = {g.bar.left, arrow, g.bar.right, c.bottom - arrow};
    if (range.total > range.page && range.total > 0 && g.track.height() > 8) {
        const int len = std::max(8, g.track.height() * range.page / range.total);
        const int top = g.track.top + (g.track.height() - len) * std::clamp(range.pos, 0, maxPos(range)) / maxPos(range);
        g.thumb = {g.bar.left, top, g.bar.right, top + len};
    }
    return g;
}

Point clientOffset(HWND ctl) { return clientToScreen(ctl, {0, 0}) - getWindowRect(ctl).topLeft(); }

void drawRaised(DeviceContext& dc, const Rect& r) {
    dc.fillSolidRect(r, getSysColor(COLOR_BTNFACE));
    dc.draw3dRect(r, getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_3DDKSHADOW));
    dc.draw3dRect(r.inflate(-1, -1), getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
}

void drawArrow(DeviceContext& dc, const Rect& r, bool up, bool enabled) {
    drawRaised(dc, r);
    const COLORREF c = enabled ? getSysColor(COLOR_BTNTEXT) : getSysColor(COLOR_GRAYTEXT);
    const int cx = (r.left + r.right) / 2;
    const int cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        const int y = up ? cy - 2 + i : cy + 1 - i;
        dc.fillSolidRect({cx - i, y, cx + i + 1, y + 1}, c);
    }
}

} // namespace

LRESULT scrollBarNcCalcSize(HWND ctl, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = defWindowProc(ctl, WM_NCCALCSIZE, wParam, lParam);
    auto* proposed = reinterpret_cast<Rect*>(lParam);
    if (proposed && (getStyle(ctl) & WS_VSCROLL)) proposed->right = std::max(proposed->left, proposed->right - kScrollBarWidth);
    return r;
}

LRESULT scrollBarNcPaint(HWND ctl, WPARAM wParam, LPARAM lParam, const ScrollRange& range) {
    defWindowProc(ctl, WM_NCPAINT, wParam, lParam);
    if (!(getStyle(ctl) & WS_VSCROLL)) return 0;
    const BarGeometry g = geometry(ctl, range);
    DeviceContext dc = desktop().windowDC(ctl);
    const Point o = clientOffset(ctl);
    const bool enabled = !g.thumb.empty();
    dc.fillSolidRect(g.track.offset(o), RGB(224, 224, 224));
    drawArrow(dc, g.up.offset(o), true, enabled);
    drawArrow(dc, g.down.offset(o), false, enabled);
    if (enabled) drawRaised(dc, g.thumb.offset(o));
    return 0;
}

LRESULT answerScrollInfo(HWND ctl, WPARAM bar, LPARAM info, const ScrollRange& range) {
    auto* si = reinterpret_cast<SCROLLINFO*>(info);
    if (!si || static_cast<int>(bar) != SB_VERT || !(getStyle(ctl) & WS_VSCROLL)) return 0;
    if (si->fMask & SIF_RANGE) {
        si->nMin = 0;
        si->nMax = std::max(0, range.total - 1);
    }
    if (si->fMask & SIF_PAGE) si->nPage = static_cast<UINT>(std::max(0, range.page));
    if (si->fMask & SIF_POS) si->nPos = range.pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = range.pos;
    return 1;
}

void invalidateWithBar(HWND ctl, bool erase) {
    invalidateRect(ctl, nullptr, erase);
    if (getStyle(ctl) & WS_VSCROLL) redrawWindow(ctl, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

bool pressScrollBar(HWND ctl, Point p, const ScrollRange& range, ThumbDrag* drag, const ScrollTo& scrollTo) {
    if (p.x < getClientRect(ctl).right) return false;
    if (!(getStyle(ctl) & WS_VSCROLL)) return true;
    const BarGeometry g = geometry(ctl, range);
    if (!g.bar.contains(p)) return true;
    int pos = range.pos;
    const bool onThumb = !g.thumb.empty() && g.thumb.contains(p);
    if (g.up.contains(p)) --pos;
    else if (g.down.contains(p)) ++pos;
    else if (!g.thumb.empty() && p.y < g.thumb.top) pos -= std::max(1, range.page);
    else if (!g.thumb.empty() && p.y >= g.thumb.bottom) pos += std::max(1, range.page);
    scrollTo(std::clamp(pos, 0, maxPos(range)));
    if (onThumb && drag) {
        drag->active = true;
        drag->grabOffset = p.y - g.thumb.top;
        setCapture(ctl);
    }
    return true;
}

bool dragThumb(HWND ctl, const ThumbDrag& drag, LPARAM lParam, const ScrollRange& range, const ScrollTo& scrollTo) {
    if (!drag.active || getCapture() != ctl) return false;
    const BarGeometry g = geometry(ctl, range);
    const int travel = g.track.height() - g.thumb.height();
    if (g.thumb.empty() || travel <= 0) {
        scrollTo(0);
        return true;
    }
    const int top = std::clamp(GET_Y_LPARAM(lParam) - drag.grabOffset, g.track.top, g.track.top + travel);
    scrollTo(((top - g.track.top) * maxPos(range) + travel / 2) / travel);
    return true;
}

int wheelUnits(WPARAM wParam) { return static_cast<std::int16_t>(HIWORD(wParam)) / 40; }

} // namespace platform::ui::controls

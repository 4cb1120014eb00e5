// Static text and shapes, drawn with the colours the parent answers to WM_CTLCOLORSTATIC.

#include "platform/ui/controls/Static.h"

#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

struct StaticState final : WindowExtra {
    FontPtr font;
};

bool showsText(DWORD type) {
    switch (type) {
    case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT: case SS_BLACKFRAME: case SS_ETCHEDHORZ: case SS_OWNERDRAW:
        return false;
    default: return true;
    }
}

// The text's font, colours and format in `dc`: what painting draws with and the check measures with.
UINT prepareText(HWND h, StaticState& s, DeviceContext& dc, COLORREF* back) {
    const DWORD style = getStyle(h);
    const DWORD type = style & SS_TYPEMASK;
    const COLORREF fill = requestColours(h, WM_CTLCOLORSTATIC, dc);
    if (back) *back = fill;
    dc.selectFont(s.font ? s.font : Font::defaultGui());
    dc.setBkMode(TRANSPARENT);
    if (!isWindowEnabled(h)) dc.setTextColor(getSysColor(COLOR_GRAYTEXT));
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_CENTER) format |= DT_CENTER;
    else if (type == SS_RIGHT) format |= DT_RIGHT;
    if (type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
    else if (style & SS_CENTERIMAGE) format |= DT_SINGLELINE | DT_VCENTER;
    else format |= DT_WORDBREAK;
    return format;
}

void reportText(HWND h, StaticState& s, std::vector<ShownText>& out) {
    const std::string text = getWindowText(h);
    if (text.empty() || !showsText(getStyle(h) & SS_TYPEMASK)) return;
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    const UINT format = prepareText(h, s, dc, nullptr);
    out.push_back(drawnText(dc, text, getClientRect(h), format));
}

void paint(HWND h, StaticState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    const DWORD style = getStyle(h);
    const DWORD type = style & SS_TYPEMASK;
    switch (type) {
    case SS_BLACKRECT: dc.fillSolidRect(client, getSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: dc.fillSolidRect(client, getSysColor(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: dc.fillSolidRect(client, getSysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: dc.frameRect(client, getSysColor(COLOR_WINDOWFRAME)); return;
    case SS_ETCHEDHORZ:
        dc.fillSolidRect({0, 0, client.right, 1}, getSysColor(COLOR_BTNSHADOW));
        dc.fillSolidRect({0, 1, client.right, 2}, getSysColor(COLOR_BTNHIGHLIGHT));
        return;
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT di;
        di.CtlType = ODT_STATIC;
        di.CtlID = getDlgCtrlID(h);
        di.itemAction = ODA_DRAWENTIRE;
        di.hwndItem = h;
        di.hDC = &dc;
        di.rcItem = client;
        sendMessage(getParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    default: break;
    }
    COLORREF back = 0;
    const UINT format = prepareText(h, s, dc, &back);
    if (!(getExStyle(h) & WS_EX_TRANSPARENT)) dc.fillSolidRect(client, back);
    Rect r = client;
    dc.drawText(getWindowText(h), r, format);
    if (style & SS_SUNKEN) dc.draw3dRect(client, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
}

LRESULT handleStatic(HWND h, StaticState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the mouse goes to what lies below.
        if (!(getStyle(h) & SS_NOTIFY)) return HTTRANSPARENT;
        return defWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_SETTEXT: {
        const LRESULT r = defWindowProc(h, msg, wParam, lParam);
        invalidateRect(h, nullptr, true);
        return r;
    }
    case WM_ENABLE: invalidateRect(h, nullptr, true); return 0;
    case WM_SETFONT:
        s.font = fontFromParam(wParam);
        if (lParam) invalidateRect(h, nullptr, true);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_GETSHOWNTEXTS: reportText(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_LBUTTONDOWN:
        if (getStyle(h) & SS_NOTIFY) notifyParent(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (getStyle(h) & SS_NOTIFY) notifyParent(h, STN_DBLCLK);
        return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerStatic() { return registerControl<StaticState, handleStatic>({WC_STATIC}); }

} // namespace platform::ui::controls

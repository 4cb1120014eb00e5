// Buttons: the press is tracked with the capture; the click fires on release inside the button.

#include "platform/ui/controls/Button.h"

#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

struct ButtonState final : WindowExtra {
    int check = 0; // BST_*
    bool pushed = false;
    bool focused = false;
    bool tracking = false;
    FontPtr font;
};

DWORD kind(HWND h) { return getStyle(h) & BS_TYPEMASK; }
bool isPush(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON; }
bool isRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool isCheck(DWORD k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }

void focusMark(DeviceContext& dc, const Rect& f) {
    for (int x = f.left; x < f.right; x += 2) {
        dc.setPixel({x, f.top}, RGB(0, 0, 0));
        dc.setPixel({x, f.bottom - 1}, RGB(0, 0, 0));
    }
    for (int y = f.top; y < f.bottom; y += 2) {
        dc.setPixel({f.left, y}, RGB(0, 0, 0));
        dc.setPixel({f.right - 1, y}, RGB(0, 0, 0));
    }
}

constexpr int kMarkSize = 13;

// Where a push button, check box or radio button draws its label, and how; painting and the check
// both take it from here.
struct LabelPlace {
    Rect room;
    UINT format;
};
LabelPlace labelPlace(HWND h, const ButtonState& s) {
    const Rect client = getClientRect(h);
    const DWORD k = kind(h);
    if (isPush(k)) {
        const Rect r = k == BS_DEFPUSHBUTTON ? client.inflate(-1, -1) : client;
        return {s.pushed ? r.offset(1, 1) : r, DT_CENTER | DT_VCENTER | DT_SINGLELINE};
    }
    const bool leftText = (getStyle(h) & BS_LEFTTEXT) != 0;
    const int boxX = leftText ? client.right - kMarkSize : 0;
    return {leftText ? Rect{0, 0, boxX - 4, client.bottom} : Rect{kMarkSize + 4, 0, client.right, client.bottom},
            DT_SINGLELINE | DT_VCENTER};
}

// The label's colours and font in `dc`; answers the fill colour.
COLORREF prepareLabel(HWND h, const ButtonState& s, DeviceContext& dc) {
    const DWORD k = kind(h);
    const COLORREF back = requestColours(h, isPush(k) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC, dc);
    const COLORREF text = isWindowEnabled(h) ? dc.getTextColor() : getSysColor(COLOR_GRAYTEXT);
    dc.selectFont(s.font ? s.font : Font::defaultGui());
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(text);
    return back;
}

void reportLabel(HWND h, const ButtonState& s, std::vector<ShownText>& out) {
    const DWORD k = kind(h);
    const std::string label = getWindowText(h);
    if (label.empty() || k == BS_OWNERDRAW || k == BS_GROUPBOX) return;
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    prepareLabel(h, s, dc);
    const LabelPlace place = labelPlace(h, s);
    out.push_back(drawnText(dc, label, place.room, place.format));
}

void paint(HWND h, ButtonState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    const DWORD k = kind(h);
    const bool enabled = isWindowEnabled(h);
    if (k == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di;
        di.CtlType = ODT_BUTTON;
        di.CtlID = getDlgCtrlID(h);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = h;
        di.hDC = &dc;
        di.rcItem = client;
        sendMessage(getParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    const COLORREF back = prepareLabel(h, s, dc);
    const std::string label = getWindowText(h);
    const LabelPlace place = labelPlace(h, s);
    if (isPush(k)) {
        Rect r = client;
        dc.fillSolidRect(r, getSysColor(COLOR_BTNFACE));
        if (k == BS_DEFPUSHBUTTON) {
            dc.frameRect(r, RGB(0, 0, 0));
            r = r.inflate(-1, -1);
        }
        if (s.pushed) {
            dc.frameRect(r, getSysColor(COLOR_BTNSHADOW));
        } else {
            dc.draw3dRect(r, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_3DDKSHADOW));
            dc.draw3dRect(r.inflate(-1, -1), getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_BTNSHADOW));
        }
        Rect tr = place.room;
        dc.drawText(label, tr, place.format);
        if (s.focused) focusMark(dc, r.inflate(-3, -3));
        return;
    }
    if (k == BS_GROUPBOX) {
        if (!(getExStyle(h) & WS_EX_TRANSPARENT)) dc.fillSolidRect(client, back);
        const int half = dc.getTextMetrics().tmHeight / 2;
        const Rect frame{client.left, client.top + half, client.right, client.bottom};
        dc.draw3dRect(frame, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
        dc.draw3dRect(frame.inflate(-1, -1), getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
        if (!label.empty()) {
            const Size ext = dc.getTextExtent(label);
            const Rect tr = Rect::fromSize(8, 0, ext.cx + 4, ext.cy);
            dc.fillSolidRect(tr, back);
            dc.textOut(tr.left + 2, 0, label);
        }
        return;
    }
    dc.fillSolidRect(client, back);
    constexpr int box = kMarkSize;
    const bool leftText = (getStyle(h) & BS_LEFTTEXT) != 0;
    const int boxX = leftText ? client.right - box : 0;
    const Rect mark = Rect::fromSize(boxX, (client.height() - box) / 2, box, box);
    const COLORREF ink = enabled ? getSysColor(COLOR_WINDOWTEXT) : getSysColor(COLOR_GRAYTEXT);
    const COLORREF well = s.pushed || !enabled ? getSysColor(COLOR_BTNFACE) : getSysColor(COLOR_WINDOW);
    if (isRadio(k)) {
        dc.setPen(getSysColor(COLOR_BTNSHADOW));
        dc.setBrush(well);
        dc.ellipse(mark);
        if (s.check == BST_CHECKED) {
            dc.setPen(ink);
            dc.setBrush(ink);
            dc.ellipse(mark.inflate(-4, -4));
        }
    } else {
        dc.fillSolidRect(mark, s.check == BST_INDETERMINATE ? getSysColor(COLOR_3DLIGHT) : well);
        dc.draw3dRect(mark, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
        dc.draw3dRect(mark.inflate(-1, -1), getSysColor(COLOR_3DDKSHADOW), getSysColor(COLOR_3DLIGHT));
        if (s.check != BST_UNCHECKED) {
            const COLORREF c = s.check == BST_INDETERMINATE ? getSysColor(COLOR_BTNSHADOW) : ink;
            // A tick: down-right then up-right.
            for (int i = 0; i < 7; ++i) {
                const int x = mark.left + 3 + i;
                const int y = i < 3 ? mark.top + 5 + i : mark.top + 7 - (i - 2);
                dc.fillSolidRect({x, y, x + 1, y + 3}, c);
            }
        }
    }
    Rect tr = place.room;
    dc.drawText(label, tr, place.format);
    if (s.focused && !label.empty()) {
        Rect measure = tr;
        dc.drawText(label, measure, DT_SINGLELINE | DT_CALCRECT);
        const int top = (client.height() - measure.height()) / 2;
        focusMark(dc, Rect{tr.left - 1, top - 1, measure.right + 1, top + measure.height() + 1});
    }
}

// Unchecks the other automatic radio buttons of the group: the siblings between the WS_GROUP marks.
void uncheckGroup(HWND h) {
    const HWND parent = getParent(h);
    if (!parent) return;
    // Siblings in creation order (new windows go on top, children() lists bottom to top).
    const std::vector<HWND> order = desktop().children(parent);
    std::size_t at = 0;
    while (at < order.size() && order[at] != h) ++at;
    if (at == order.size()) return;
    std::size_t first = at;
    while (first > 0 && !(getStyle(order[first]) & WS_GROUP)) --first;
    for (std::size_t i = first; i < order.size(); ++i) {
        if (i > first && (getStyle(order[i]) & WS_GROUP)) break;
        if (order[i] == h || desktop().getClassName(order[i]) != WC_BUTTON) continue;
        if ((getStyle(order[i]) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) sendMessage(order[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

void click(HWND h, ButtonState& s) {
    const DWORD k = kind(h);
    if (k == BS_AUTOCHECKBOX) s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (k == BS_AUTO3STATE) s.check = (s.check + 1) % 3;
    else if (k == BS_AUTORADIOBUTTON) {
        s.check = BST_CHECKED;
        uncheckGroup(h);
    }
    invalidateRect(h, nullptr, false);
    notifyParent(h, BN_CLICKED);
}

void setPushed(HWND h, ButtonState& s, bool pushed) {
    if (s.pushed == pushed) return;
    s.pushed = pushed;
    invalidateRect(h, nullptr, false);
}

LRESULT dialogCode(DWORD k) {
    if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (k == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (isRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (k == BS_GROUPBOX) return DLGC_STATIC;
    return DLGC_BUTTON;
}

LRESULT setText(HWND h, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = defWindowProc(h, WM_SETTEXT, wParam, lParam);
    invalidateRect(h, nullptr, false);
    return r;
}

LRESULT setFont(HWND h, ButtonState& s, WPARAM font, LPARAM redrawNow) {
    s.font = fontFromParam(font);
    if (redrawNow) invalidateRect(h, nullptr, false);
    return 0;
}

LRESULT onFocus(HWND h, ButtonState& s, bool gained) {
    s.focused = gained;
    if (!gained) setPushed(h, s, false);
    invalidateRect(h, nullptr, false);
    if (getStyle(h) & BS_NOTIFY) notifyParent(h, gained ? BN_SETFOCUS : BN_KILLFOCUS);
    return 0;
}

LRESULT pressButton(HWND h) {
    if (kind(h) == BS_GROUPBOX) return 0;
    ButtonState* s = focusOnPress<ButtonState>(h);
    if (!s) return 0;
    s->tracking = true;
    setCapture(h);
    setPushed(h, *s, true);
    return 0;
}

LRESULT mouseMove(HWND h, ButtonState& s, Point p) {
    if (s.tracking && getCapture() == h) setPushed(h, s, getClientRect(h).contains(p));
    return 0;
}

// The click fires on a release inside the button.
LRESULT release(HWND h, ButtonState& s, Point p) {
    if (!s.tracking) return 0;
    const bool inside = getClientRect(h).contains(p);
    s.tracking = false;
    setPushed(h, s, false);
    releaseOwnCapture(h);
    if (inside && isWindow(h)) click(h, *controlState<ButtonState>(h));
    return 0;
}

LRESULT captureLost(HWND h, ButtonState& s) {
    s.tracking = false;
    setPushed(h, s, false);
    return 0;
}

LRESULT keyDown(HWND h, ButtonState& s, WPARAM vk) {
    if (vk == VK_SPACE) setPushed(h, s, true);
    else if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || (vk >= VK_LEFT && vk <= VK_DOWN))
        passDialogKey(h, static_cast<int>(vk));
    return 0;
}

LRESULT keyUp(HWND h, ButtonState& s, WPARAM vk) {
    if (vk == VK_SPACE && s.pushed) {
        setPushed(h, s, false);
        click(h, s);
    }
    return 0;
}

// Only check boxes and radio buttons have a check; two-state ones take "indeterminate" as checked.
LRESULT setCheck(HWND h, ButtonState& s, WPARAM check) {
    const DWORD k = kind(h);
    if (!isCheck(k) && !isRadio(k)) return 0;
    s.check = static_cast<int>(check) % 3;
    if (s.check == BST_INDETERMINATE && k != BS_3STATE && k != BS_AUTO3STATE) s.check = BST_CHECKED;
    invalidateRect(h, nullptr, false);
    return 0;
}

LRESULT setKind(HWND h, WPARAM style, LPARAM redrawNow) {
    desktop().setStyle(h, (getStyle(h) & ~BS_TYPEMASK) | (static_cast<DWORD>(style) & BS_TYPEMASK));
    if (redrawNow) invalidateRect(h, nullptr, false);
    return 0;
}

LRESULT handleButton(HWND h, ButtonState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    // A group box lets the mouse through to the buttons it frames.
    case WM_NCHITTEST: return kind(h) == BS_GROUPBOX ? HTTRANSPARENT : defWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE: return dialogCode(kind(h));
    case WM_SETTEXT: return setText(h, wParam, lParam);
    case WM_ENABLE: invalidateRect(h, nullptr, false); return 0;
    case WM_SETFONT: return setFont(h, s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_GETSHOWNTEXTS: reportLabel(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_SETFOCUS: return onFocus(h, s, true);
    case WM_KILLFOCUS: return onFocus(h, s, false);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return pressButton(h);
    case WM_MOUSEMOVE: return mouseMove(h, s, lParamToPoint(lParam));
    case WM_LBUTTONUP: return release(h, s, lParamToPoint(lParam));
    case WM_CAPTURECHANGED: return captureLost(h, s);
    case WM_KEYDOWN: return keyDown(h, s, wParam);
    case WM_KEYUP: return keyUp(h, s, wParam);
    case BM_CLICK: click(h, s); return 0;
    case BM_GETCHECK: return s.check;
    case BM_SETCHECK: return setCheck(h, s, wParam);
    case BM_GETSTATE: return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    case BM_SETSTATE: setPushed(h, s, wParam != 0); return 0;
    case BM_SETSTYLE: return setKind(h, wParam, lParam);
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerButton() { return registerControl<ButtonState, handleButton>({WC_BUTTON}); }

} // namespace platform::ui::controls

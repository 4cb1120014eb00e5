// The combo box keeps its lines in a pop-up list box that it owns; the list's notifications come to
// the combo box, which passes them on as its own.

#include "platform/ui/controls/ComboBox.h"

#include <algorithm>
#include <optional>

#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

constexpr int kButtonWidth = 16;

struct ComboState final : WindowExtra {
    HWND list;
    int dropHeight = 100;
    int selectionOnDrop = -1;
    bool dropped = false;
    bool focused = false;
    FontPtr font;
};

ComboState* comboOf(HWND h) { return controlState<ComboState>(h); }
LRESULT toList(ComboState& s, UINT msg, WPARAM w, LPARAM l) { return s.list ? sendMessage(s.list, msg, w, l) : CB_ERR; }
int selection(ComboState& s) { return static_cast<int>(toList(s, LB_GETCURSEL, 0, 0)); }

std::string selectedText(ComboState& s) {
    const int i = selection(s);
    if (i < 0) return {};
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(0, toList(s, LB_GETTEXTLEN, i, 0))) + 1, '\0');
    toList(s, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(text.find('\0'));
    return text;
}

// The window text follows the selection, so getWindowText reads the chosen line.
void syncText(HWND h, ComboState& s) {
    const std::string text = selectedText(s);
    defWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    invalidateRect(h, nullptr, false);
}

void closeUp(HWND h, bool accept) {
    ComboState* s = comboOf(h);
    if (!s || !s->dropped) return;
    s->dropped = false;
    showWindow(s->list, SW_HIDE);
    if (!accept && selection(*s) != s->selectionOnDrop) {
        toList(*s, LB_SETCURSEL, static_cast<WPARAM>(s->selectionOnDrop), 0);
        syncText(h, *s);
        notifyParent(h, CBN_SELCHANGE);
    }
    if (!(s = comboOf(h))) return;
    notifyParent(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    notifyParent(h, CBN_CLOSEUP);
    invalidateRect(h, nullptr, false);
}

void dropDown(HWND h) {
    ComboState* s = comboOf(h);
    if (!s || s->dropped || !s->list) return;
    notifyParent(h, CBN_DROPDOWN);
    if (!(s = comboOf(h))) return;
    s->dropped = true;
    s->selectionOnDrop = selection(*s);
    const Rect r = getWindowRect(h);
    const int count = static_cast<int>(toList(*s, LB_GETCOUNT, 0, 0));
    const int itemHeight = static_cast<int>(toList(*s, LB_GETITEMHEIGHT, 0, 0));
    const int height = std::clamp(count * itemHeight + 2, itemHeight + 2, std::max(itemHeight + 2, s->dropHeight));
    moveWindow(s->list, Rect{r.left, r.bottom, r.right, r.bottom + height}, true);
    setWindowPos(s->list, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    invalidateRect(h, nullptr, false);
}

constexpr UINT kFieldFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// The field's look: its ground, the chosen line's ground when it shows the focus, and `dc` set up
// for the line's text.
struct Field {
    Rect area;
    COLORREF back = 0;
    std::optional<Rect> highlight;
    Rect text;
};

Field prepareField(HWND h, ComboState& s, DeviceContext& dc, const std::string& text) {
    Field f;
    f.area = {0, 0, getClientRect(h).right - kButtonWidth, getClientRect(h).bottom};
    const COLORREF back = requestColours(h, WM_CTLCOLOREDIT, dc);
    const bool enabled = isWindowEnabled(h);
    f.back = enabled ? back : getSysColor(COLOR_BTNFACE);
    dc.selectFont(fontOf(s));
    dc.setBkMode(TRANSPARENT);
    const Rect tr = f.area.inflate(-2, -2);
    if (s.focused && !s.dropped && !text.empty()) {
        f.highlight = tr;
        dc.setTextColor(getSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        dc.setTextColor(enabled ? dc.getTextColor() : getSysColor(COLOR_GRAYTEXT));
    }
    f.text = tr.inflate(-1, 0);
    return f;
}

void reportText(HWND h, ComboState& s, std::vector<ShownText>& out) {
    const std::string text = selectedText(s);
    if (text.empty()) return;
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    const Field f = prepareField(h, s, dc, text);
    out.push_back(drawnText(dc, text, f.text, kFieldFormat));
}

void paint(HWND h, ComboState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    const bool enabled = isWindowEnabled(h);
    const std::string text = selectedText(s);
    const Field f = prepareField(h, s, dc, text);
    const Rect& field = f.area;
    dc.fillSolidRect(field, f.back);
    if (f.highlight) dc.fillSolidRect(*f.highlight, getSysColor(COLOR_HIGHLIGHT));
    Rect inner = f.text;
    dc.drawText(text, inner, kFieldFormat);
    const Rect button{field.right, 0, client.right, client.bottom};
    dc.fillSolidRect(button, getSysColor(COLOR_BTNFACE));
    if (s.dropped) {
        dc.frameRect(button, getSysColor(COLOR_BTNSHADOW));
    } else {
        dc.draw3dRect(button, getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_3DDKSHADOW));
        dc.draw3dRect(button.inflate(-1, -1), getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
    }
    const int cx = (button.left + button.right) / 2 + (s.dropped ? 1 : 0);
    const int cy = (button.top + button.bottom) / 2 - 1 + (s.dropped ? 1 : 0);
    const COLORREF ink = enabled ? getSysColor(COLOR_BTNTEXT) : getSysColor(COLOR_GRAYTEXT);
    for (int i = 0; i < 4; ++i) dc.fillSolidRect({cx - 3 + i, cy + i, cx + 4 - i, cy + i + 1}, ink);
}

void moveSelection(HWND h, ComboState& s, int to) {
    const int count = static_cast<int>(toList(s, LB_GETCOUNT, 0, 0));
    if (count == 0) return;
    to = std::clamp(to, 0, count - 1);
    if (to == selection(s)) return;
    toList(s, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
    syncText(h, s);
    notifyParent(h, CBN_SELCHANGE);
}

// The list's own procedure runs first; then a press gives the keyboard back to the combo box and a
// release inside the list chooses the line.
LRESULT listMouse(HWND combo, const WNDPROC& base, HWND list, UINT m, WPARAM w, LPARAM lp) {
    const LRESULT r = callWindowProc(base, list, m, w, lp);
    if ((m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) && isWindow(combo)) setFocus(combo);
    if (m == WM_LBUTTONUP && isWindow(combo) && getClientRect(list).contains(lParamToPoint(lp))) closeUp(combo, true);
    return r;
}

// Makes the drop-down list, a pop-up the combo box owns, and sizes the box to its field.
LRESULT onCreate(HWND h, ComboState& s, const CREATESTRUCT& cs) {
    const int field = fontOf(s)->height() + 8;
    s.dropHeight = std::max(field, cs.rect.height() - field);
    const DWORD listStyle = WS_POPUP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                            ((cs.style & CBS_SORT) ? LBS_SORT : 0);
    s.list = createWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, WC_LISTBOX, "", listStyle,
                            Rect::fromSize(0, 0, cs.rect.width(), s.dropHeight), h, 0);
    if (!s.list) return -1;
    // The list shows and takes the mouse but never the keyboard: keys stay with the combo box.
    const HWND list = s.list;
    const WNDPROC base = setWindowProc(list, nullptr);
    setWindowProc(list, [h, base](HWND l, UINT m, WPARAM w, LPARAM lp) { return listMouse(h, base, l, m, w, lp); });
    setWindowPos(h, HWND_TOP, 0, 0, cs.rect.width(), field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

LRESULT onDestroy(ComboState& s) {
    if (isWindow(s.list)) destroyWindow(s.list);
    s.list = {};
    return 0;
}

LRESULT setFont(HWND h, ComboState& s, WPARAM font, LPARAM redrawNow) {
    s.font = fontFromParam(font);
    toList(s, WM_SETFONT, font, redrawNow);
    if (redrawNow) invalidateRect(h, nullptr, false);
    return 0;
}

LRESULT onFocus(HWND h, ComboState& s) {
    s.focused = true;
    invalidateRect(h, nullptr, false);
    notifyParent(h, CBN_SETFOCUS);
    return 0;
}

LRESULT onKillFocus(HWND h, ComboState& s) {
    s.focused = false;
    closeUp(h, true);
    if (isWindow(h)) {
        invalidateRect(h, nullptr, false);
        notifyParent(h, CBN_KILLFOCUS);
    }
    return 0;
}

LRESULT toggleDrop(HWND h) {
    if (comboOf(h)->dropped) closeUp(h, true);
    else dropDown(h);
    return 0;
}

LRESULT pressCombo(HWND h) { return focusOnPress<ComboState>(h) ? toggleDrop(h) : 0; }

// From the owned list.
LRESULT listCommand(HWND h, ComboState& s, WPARAM wParam, LPARAM lParam) {
    if (HWND::fromParam(static_cast<std::uintptr_t>(lParam)) == s.list && HIWORD(wParam) == LBN_SELCHANGE) {
        syncText(h, s);
        notifyParent(h, CBN_SELCHANGE);
    }
    return 0;
}

LRESULT keyDown(HWND h, ComboState& s, int vk) {
    if (vk == VK_F1 + 3 || (vk == VK_DOWN && getKeyState(VK_MENU) < 0)) { // F4, Alt+Down
        toggleDrop(h);
    } else if (vk == VK_RETURN && s.dropped) {
        closeUp(h, true);
    } else if (vk == VK_ESCAPE && s.dropped) {
        closeUp(h, false);
    } else if (vk == VK_UP || vk == VK_LEFT) {
        moveSelection(h, s, selection(s) - 1);
    } else if (vk == VK_DOWN || vk == VK_RIGHT) {
        moveSelection(h, s, selection(s) + 1);
    } else if (vk == VK_HOME) {
        moveSelection(h, s, 0);
    } else if (vk == VK_END) {
        moveSelection(h, s, static_cast<int>(toList(s, LB_GETCOUNT, 0, 0)) - 1);
    } else if (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) {
        passDialogKey(h, vk);
    }
    return 0;
}

// Typing a letter selects the next line that starts with it.
LRESULT typeToFind(HWND h, ComboState& s, unsigned char c) {
    if (c < 0x20) return 0;
    const char key[2] = {static_cast<char>(c), 0};
    const LRESULT at = toList(s, LB_FINDSTRING, static_cast<WPARAM>(selection(s)), reinterpret_cast<LPARAM>(key));
    if (at >= 0) moveSelection(h, s, static_cast<int>(at));
    return 0;
}

// A list message whose answer may change the chosen line, which the window text follows.
LRESULT toListAndSync(HWND h, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = toList(s, msg, wParam, lParam);
    syncText(h, s);
    return r;
}

LRESULT showDropDown(HWND h, bool show) {
    if (show) dropDown(h);
    else closeUp(h, true);
    return 1;
}

LRESULT handleCombo(HWND h, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return onCreate(h, s, *reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY: return onDestroy(s);
    case WM_PAINT: paint(h, s); return 0;
    case WM_GETSHOWNTEXTS: reportText(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: return setFont(h, s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_SETFOCUS: return onFocus(h, s);
    case WM_KILLFOCUS: return onKillFocus(h, s);
    case WM_ENABLE: invalidateRect(h, nullptr, false); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return pressCombo(h);
    case WM_COMMAND: return listCommand(h, s, wParam, lParam);
    case WM_KEYDOWN: return keyDown(h, s, static_cast<int>(wParam));
    case WM_CHAR: return typeToFind(h, s, static_cast<unsigned char>(wParam));
    case CB_ADDSTRING: return toList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return toList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return toListAndSync(h, s, LB_DELETESTRING, wParam, lParam);
    case CB_RESETCONTENT: toListAndSync(h, s, LB_RESETCONTENT, 0, 0); return 0;
    case CB_GETCOUNT: return toList(s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return selection(s);
    case CB_SETCURSEL: return toListAndSync(h, s, LB_SETCURSEL, wParam, 0);
    case CB_GETLBTEXT: return toList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return toList(s, LB_GETTEXTLEN, wParam, 0);
    case CB_FINDSTRING: return toList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return toList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: return toListAndSync(h, s, LB_SELECTSTRING, wParam, lParam);
    case CB_GETITEMDATA: return toList(s, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return toList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_SHOWDROPDOWN: return showDropDown(h, wParam != 0);
    case CB_GETDROPPEDSTATE: return s.dropped ? 1 : 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerComboBox() { return registerControl<ComboState, handleCombo>({WC_COMBOBOX}); }

} // namespace platform::ui::controls

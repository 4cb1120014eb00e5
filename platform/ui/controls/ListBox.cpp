// The list box: items with text, data and height; the first visible item is the top index.

#include "platform/ui/controls/ListBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TextCase.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

struct Item {
    std::string text;
    std::uintptr_t data = 0;
    int height = 0;
};

struct ListState final : WindowExtra {
    std::vector<Item> items;
    int selection = -1;
    int top = 0;
    int fixedHeight = 0; // 0: not measured yet
    bool focused = false;
    bool tracking = false;
    ThumbDrag thumb;
    FontPtr font;
};

DWORD style(HWND h) { return getStyle(h); }
bool ownerDrawn(HWND h) { return (style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool variable(HWND h) { return (style(h) & LBS_OWNERDRAWVARIABLE) != 0; }
bool hasStrings(HWND h) { return !ownerDrawn(h) || (style(h) & LBS_HASSTRINGS); }
int count(const ListState& s) { return static_cast<int>(s.items.size()); }

int measure(HWND h, ListState& s, int index) {
    const int natural = fontOf(s)->height();
    if (!ownerDrawn(h)) return natural;
    if (!variable(h) && s.fixedHeight > 0) return s.fixedHeight;
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_LISTBOX;
    mi.CtlID = getDlgCtrlID(h);
    mi.itemID = static_cast<UINT>(variable(h) ? index : 0);
    mi.itemWidth = static_cast<UINT>(getClientRect(h).width());
    mi.itemHeight = static_cast<UINT>(natural);
    mi.itemData = index >= 0 && index < count(s) ? s.items[index].data : 0;
    sendMessage(getParent(h), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    const int height = std::clamp(static_cast<int>(mi.itemHeight), 1, 255);
    if (!variable(h)) s.fixedHeight = height;
    return height;
}

int heightOf(HWND h, const ListState& s, int index) {
    if (!variable(h) && ownerDrawn(h) && s.fixedHeight > 0) return s.fixedHeight;
    return s.items[index].height;
}

// Items that fit in the client area from `top`, at least one.
int pageFrom(HWND h, const ListState& s, int top) {
    const int height = getClientRect(h).height();
    int used = 0, n = 0;
    for (int i = top; i < count(s); ++i) {
        used += heightOf(h, s, i);
        if (used > height) break;
        ++n;
    }
    return std::max(1, n);
}

int maxTop(HWND h, const ListState& s) {
    // The last top index that still fills the box.
    const int height = getClientRect(h).height();
    int used = 0;
    for (int i = count(s) - 1; i >= 0; --i) {
        used += heightOf(h, s, i);
        if (used > height) return std::min(count(s) - 1, i + 1);
    }
    return 0;
}

ScrollRange scrollRange(HWND h, const ListState& s) { return {s.top, pageFrom(h, s, s.top), count(s)}; }

Rect itemRect(HWND h, const ListState& s, int index) {
    const int width = getClientRect(h).width();
    int y = 0;
    if (index >= s.top)
        for (int i = s.top; i < index; ++i) y += heightOf(h, s, i);
    else
        for (int i = index; i < s.top; ++i) y -= heightOf(h, s, i);
    return {0, y, width, y + heightOf(h, s, index)};
}

int itemAt(HWND h, const ListState& s, Point p) {
    int y = 0;
    for (int i = s.top; i < count(s); ++i) {
        const int next = y + heightOf(h, s, i);
        if (p.y >= y && p.y < next) return i;
        y = next;
    }
    return -1;
}

void redrawListBox(HWND h) { invalidateWithBar(h, true); }

void setTop(HWND h, ListState& s, int top) {
    const int t = std::clamp(top, 0, std::max(0, maxTop(h, s)));
    if (t == s.top) return;
    s.top = t;
    redrawListBox(h);
}

void ensureVisible(HWND h, ListState& s, int index) {
    if (index < 0 || index >= count(s)) return;
    if (index < s.top) {
        setTop(h, s, index);
        return;
    }
    while (s.top < index && index >= s.top + pageFrom(h, s, s.top)) ++s.top;
    redrawListBox(h);
}

// Selects `index` (-1: none); notifies the parent when asked and the selection changed.
void select(HWND h, ListState& s, int index, bool notify) {
    if (index < -1 || index >= count(s)) index = -1;
    const bool changed = index != s.selection;
    s.selection = index;
    ensureVisible(h, s, index);
    redrawListBox(h);
    if (changed && notify && (style(h) & LBS_NOTIFY)) notifyParent(h, LBN_SELCHANGE);
}

int find(HWND h, const ListState& s, int start, LPARAM key, bool exact) {
    const int n = count(s);
    if (n == 0) return static_cast<int>(LB_ERR);
    const int from = start < 0 || start >= n ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        if (!hasStrings(h)) {
            if (s.items[i].data == static_cast<std::uintptr_t>(key)) return i;
            continue;
        }
        const char* text = reinterpret_cast<const char*>(key);
        if (!text) return static_cast<int>(LB_ERR);
        if (exact ? equalNoCase(s.items[i].text, text) : startsWithNoCase(s.items[i].text, text)) return i;
    }
    return static_cast<int>(LB_ERR);
}

int insert(HWND h, ListState& s, int index, LPARAM lParam) {
    Item item;
    if (hasStrings(h)) {
        const char* text = reinterpret_cast<const char*>(lParam);
        item.text = text ? text : "";
    } else {
        item.data = static_cast<std::uintptr_t>(lParam);
    }
    if (index < 0 || index > count(s)) index = count(s);
    if ((style(h) & LBS_SORT) && hasStrings(h)) {
        index = 0;
        while (index < count(s) && cp1252::compareNoCase(s.items[index].text, item.text) <= 0) ++index;
    }
    s.items.insert(s.items.begin() + index, item);
    if (s.selection >= index) ++s.selection;
    s.items[index].height = measure(h, s, index);
    redrawListBox(h);
    return index;
}

// The rows shown whole, as painting draws them; an owner-drawn list's owner answers for its rows.
void reportRows(HWND h, ListState& s, std::vector<ShownText>& out) {
    if (ownerDrawn(h)) return;
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    requestColours(h, WM_CTLCOLORLISTBOX, dc);
    const COLORREF text = isWindowEnabled(h) ? dc.getTextColor() : getSysColor(COLOR_GRAYTEXT);
    dc.selectFont(fontOf(s));
    const Rect client = getClientRect(h);
    for (int i = s.top; i < count(s); ++i) {
        const Rect r = itemRect(h, s, i);
        if (r.bottom > client.bottom) break;
        dc.setTextColor(i == s.selection ? getSysColor(COLOR_HIGHLIGHTTEXT) : text);
        out.push_back(drawnText(dc, s.items[i].text, r.inflate(-2, 0), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX));
    }
}

void paint(HWND h, ListState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    const COLORREF back = requestColours(h, WM_CTLCOLORLISTBOX, dc);
    const COLORREF text = isWindowEnabled(h) ? dc.getTextColor() : getSysColor(COLOR_GRAYTEXT);
    dc.fillSolidRect(client, back);
    dc.selectFont(fontOf(s));
    dc.setBkMode(TRANSPARENT);
    for (int i = s.top; i < count(s); ++i) {
        const Rect r = itemRect(h, s, i);
        if (r.top >= client.bottom) break;
        const bool selected = i == s.selection;
        if (ownerDrawn(h)) {
            DcStateSaver keep(dc);
            dc.intersectClipRect(r);
            DRAWITEMSTRUCT di;
            di.CtlType = ODT_LISTBOX;
            di.CtlID = getDlgCtrlID(h);
            di.itemID = static_cast<UINT>(i);
            di.itemAction = ODA_DRAWENTIRE;
            di.itemState = (selected ? ODS_SELECTED : 0) | (selected && s.focused ? ODS_FOCUS : 0) |
                           (isWindowEnabled(h) ? 0 : ODS_DISABLED);
            di.hwndItem = h;
            di.hDC = &dc;
            di.rcItem = r;
            di.itemData = s.items[i].data;
            sendMessage(getParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            if (!isWindow(h)) return;
            continue;
        }
        if (selected) dc.fillSolidRect(r, getSysColor(COLOR_HIGHLIGHT));
        dc.setTextColor(selected ? getSysColor(COLOR_HIGHLIGHTTEXT) : text);
        Rect tr = r.inflate(-2, 0);
        dc.drawText(s.items[i].text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (selected && s.focused) {
            for (int x = r.left; x < r.right; x += 2) {
                dc.setPixel({x, r.top}, RGB(255, 255, 255));
                dc.setPixel({x, r.bottom - 1}, RGB(255, 255, 255));
            }
        }
    }
}

void keyDown(HWND h, ListState& s, int vk) {
    const int n = count(s);
    int to = s.selection;
    switch (vk) {
    case VK_UP: to = s.selection < 0 ? 0 : s.selection - 1; break;
    case VK_DOWN: to = s.selection + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = std::max(0, s.selection - pageFrom(h, s, s.top) + 1); break;
    case VK_NEXT: to = std::min(n - 1, std::max(0, s.selection) + pageFrom(h, s, s.top) - 1); break;
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: passDialogKey(h, vk); return;
    default: return;
    }
    if (n == 0) return;
    select(h, s, std::clamp(to, 0, n - 1), true);
}

bool validIndex(const ListState& s, int i) { return i >= 0 && i < count(s); }

LRESULT onFocus(HWND h, ListState& s, bool gained) {
    s.focused = gained;
    redrawListBox(h);
    if (style(h) & LBS_NOTIFY) notifyParent(h, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

LRESULT setFont(HWND h, ListState& s, WPARAM font, LPARAM redrawNow) {
    s.font = fontFromParam(font);
    if (redrawNow) redrawListBox(h);
    return 0;
}

// Typing a letter selects the next line that starts with it.
LRESULT typeToFind(HWND h, ListState& s, unsigned char c) {
    if (c < 0x20 || !hasStrings(h)) return 0;
    const char key[2] = {static_cast<char>(c), 0};
    const int at = find(h, s, s.selection, reinterpret_cast<LPARAM>(key), false);
    if (at >= 0) select(h, s, at, true);
    return 0;
}

LRESULT press(HWND h, UINT msg, Point p) {
    ListState* s = focusOnPress<ListState>(h);
    if (!s) return 0;
    if (pressScrollBar(h, p, scrollRange(h, *s), &s->thumb, [&](int top) { setTop(h, *s, top); })) return 0;
    const int at = itemAt(h, *s, p);
    if (at >= 0) select(h, *s, at, true);
    if (!isWindow(h)) return 0;
    if (msg == WM_LBUTTONDBLCLK && at >= 0) {
        if (style(h) & LBS_NOTIFY) notifyParent(h, LBN_DBLCLK);
        return 0;
    }
    controlState<ListState>(h)->tracking = true;
    setCapture(h);
    return 0;
}

LRESULT mouseMove(HWND h, ListState& s, LPARAM lParam) {
    if (getCapture() != h) return 0;
    if (dragThumb(h, s.thumb, lParam, scrollRange(h, s), [&](int top) { setTop(h, s, top); })) return 0;
    if (s.tracking) {
        const int at = itemAt(h, s, lParamToPoint(lParam));
        if (at >= 0) select(h, s, at, true);
    }
    return 0;
}

LRESULT captureLost(ListState& s) {
    s.tracking = false;
    s.thumb = {};
    return 0;
}

LRESULT deleteItem(HWND h, ListState& s, int i) {
    if (!validIndex(s, i)) return LB_ERR;
    s.items.erase(s.items.begin() + i);
    if (s.selection == i) s.selection = -1;
    else if (s.selection > i) --s.selection;
    setTop(h, s, s.top);
    redrawListBox(h);
    return count(s);
}

LRESULT resetContent(HWND h, ListState& s) {
    s.items.clear();
    s.selection = -1;
    s.top = 0;
    redrawListBox(h);
    return 0;
}

LRESULT setSelection(HWND h, ListState& s, int i) {
    select(h, s, i, false);
    return validIndex(s, i) ? i : LB_ERR;
}

// Owner-drawn items without strings hand out their data instead.
LRESULT copyText(HWND h, const ListState& s, int i, char* out) {
    if (!validIndex(s, i) || !out) return LB_ERR;
    if (!hasStrings(h)) {
        std::memcpy(out, &s.items[i].data, sizeof(std::uintptr_t));
        return sizeof(std::uintptr_t);
    }
    std::memcpy(out, s.items[i].text.c_str(), s.items[i].text.size() + 1);
    return static_cast<LRESULT>(s.items[i].text.size());
}

LRESULT textLength(HWND h, const ListState& s, int i) {
    if (!validIndex(s, i)) return LB_ERR;
    return hasStrings(h) ? static_cast<LRESULT>(s.items[i].text.size()) : sizeof(std::uintptr_t);
}

LRESULT itemData(const ListState& s, int i) { return validIndex(s, i) ? static_cast<LRESULT>(s.items[i].data) : LB_ERR; }

LRESULT setItemData(ListState& s, int i, LPARAM data) {
    if (!validIndex(s, i)) return LB_ERR;
    s.items[i].data = static_cast<std::uintptr_t>(data);
    return LB_OKAY;
}

LRESULT selectString(HWND h, ListState& s, int start, LPARAM key) {
    const int at = find(h, s, start, key, false);
    if (at >= 0) select(h, s, at, false);
    return at;
}

LRESULT setTopIndex(HWND h, ListState& s, int i) {
    if (i < 0 || (i >= count(s) && count(s) > 0)) return LB_ERR;
    setTop(h, s, i);
    return LB_OKAY;
}

LRESULT getItemRect(HWND h, const ListState& s, int i, Rect* out) {
    if (!validIndex(s, i) || !out) return LB_ERR;
    *out = itemRect(h, s, i);
    return LB_OKAY;
}

LRESULT itemHeight(HWND h, ListState& s, int i) {
    if (variable(h)) return validIndex(s, i) ? heightOf(h, s, i) : LB_ERR;
    return s.fixedHeight > 0 ? s.fixedHeight : fontOf(s)->height();
}

LRESULT setItemHeight(HWND h, ListState& s, int i, LPARAM lParam) {
    const int height = std::clamp(static_cast<int>(LOWORD(static_cast<std::uintptr_t>(lParam))), 1, 255);
    if (variable(h)) {
        if (!validIndex(s, i)) return LB_ERR;
        s.items[i].height = height;
    } else {
        s.fixedHeight = height;
        for (Item& item : s.items) item.height = height;
    }
    redrawListBox(h);
    return LB_OKAY;
}

// The item at a client point; the high word says the point lies outside the client area.
LRESULT itemFromPoint(HWND h, const ListState& s, Point p) {
    const int at = itemAt(h, s, p);
    if (at >= 0) return MAKELPARAM(at, getClientRect(h).contains(p) ? 0 : 1);
    return MAKELPARAM(std::max(0, count(s) - 1), 1);
}

LRESULT handleList(HWND h, ListState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(wParam);
    switch (msg) {
    case WM_NCCALCSIZE: return scrollBarNcCalcSize(h, wParam, lParam);
    case WM_NCPAINT: return scrollBarNcPaint(h, wParam, lParam, scrollRange(h, s));
    case WM_PAINT: paint(h, s); return 0;
    case WM_GETSHOWNTEXTS: reportRows(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: setTop(h, s, s.top); redrawListBox(h); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return onFocus(h, s, true);
    case WM_KILLFOCUS: return onFocus(h, s, false);
    case WM_ENABLE: redrawListBox(h); return 0;
    case WM_SETFONT: return setFont(h, s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_KEYDOWN: keyDown(h, s, static_cast<int>(wParam)); return 0;
    case WM_CHAR: return typeToFind(h, s, static_cast<unsigned char>(wParam));
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return press(h, msg, lParamToPoint(lParam));
    case WM_MOUSEMOVE: return mouseMove(h, s, lParam);
    case WM_LBUTTONUP: return releaseOwnCapture(h);
    case WM_CAPTURECHANGED: return captureLost(s);
    case WM_MOUSEWHEEL: setTop(h, s, s.top - wheelUnits(wParam)); return 0;
    case LB_ADDSTRING: return insert(h, s, -1, lParam);
    case LB_INSERTSTRING: return insert(h, s, index, lParam);
    case LB_DELETESTRING: return deleteItem(h, s, index);
    case LB_RESETCONTENT: return resetContent(h, s);
    case LB_GETCOUNT: return count(s);
    case LB_SETCURSEL: return setSelection(h, s, index);
    case LB_GETCURSEL: return s.selection;
    case LB_GETTEXT: return copyText(h, s, index, reinterpret_cast<char*>(lParam));
    case LB_GETTEXTLEN: return textLength(h, s, index);
    case LB_GETITEMDATA: return itemData(s, index);
    case LB_SETITEMDATA: return setItemData(s, index, lParam);
    case LB_FINDSTRING: return find(h, s, index, lParam, false);
    case LB_FINDSTRINGEXACT: return find(h, s, index, lParam, true);
    case LB_SELECTSTRING: return selectString(h, s, index, lParam);
    case LB_GETTOPINDEX: return s.top;
    case LB_SETTOPINDEX: return setTopIndex(h, s, index);
    case LB_GETITEMRECT: return getItemRect(h, s, index, reinterpret_cast<Rect*>(lParam));
    case LB_GETITEMHEIGHT: return itemHeight(h, s, index);
    case LB_SETITEMHEIGHT: return setItemHeight(h, s, index, lParam);
    case LB_ITEMFROMPOINT: return itemFromPoint(h, s, lParamToPoint(lParam));
    case SBM_GETSCROLLINFO: return answerScrollInfo(h, wParam, lParam, scrollRange(h, s));
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerListBox() { return registerControl<ListState, handleList>({WC_LISTBOX}); }

} // namespace platform::ui::controls

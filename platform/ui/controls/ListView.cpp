// The list view in report mode. Rows keep one text per column, a value and their state; the label
// editor is an ordinary edit box whose Enter, Escape and focus loss end the edit.

#include "platform/ui/controls/ListView.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/TextCase.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

struct Column {
    std::string text;
    int width = 60;
    int fmt = LVCFMT_LEFT;
};

struct Row {
    std::vector<std::string> texts; // by column; missing ones are empty
    LPARAM param = 0;
    UINT state = 0;
};

struct ListViewState final : WindowExtra {
    std::vector<Column> columns;
    std::vector<Row> rows;
    int top = 0;
    DWORD exStyle = 0;
    bool focused = false;
    HWND editor;
    int editRow = -1;
    bool ending = false;
    FontPtr font;
};

ListViewState* listViewOf(HWND h) { return controlState<ListViewState>(h); }
int rowHeight(ListViewState& s) { return fontOf(s)->height() + 3; }
int headerHeight(HWND h, ListViewState& s) {
    return (getStyle(h) & LVS_NOCOLUMNHEADER) ? 0 : fontOf(s)->height() + 6;
}
int count(const ListViewState& s) { return static_cast<int>(s.rows.size()); }
bool valid(const ListViewState& s, int i) { return i >= 0 && i < count(s); }
int perPage(HWND h, ListViewState& s) {
    return std::max(1, (getClientRect(h).height() - headerHeight(h, s)) / rowHeight(s));
}

const std::string& textOf(const Row& r, int column) {
    static const std::string empty;
    return column >= 0 && column < static_cast<int>(r.texts.size()) ? r.texts[column] : empty;
}

void setText(Row& r, int column, const char* text) {
    if (column < 0) return;
    if (static_cast<int>(r.texts.size()) <= column) r.texts.resize(column + 1);
    r.texts[column] = text ? text : "";
}

int copyOut(const std::string& text, char* out, int capacity) {
    if (!out || capacity <= 0) return 0;
    const int n = std::min(static_cast<int>(text.size()), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

ScrollRange scrollRange(HWND h, ListViewState& s) { return {s.top, perPage(h, s), count(s)}; }

void redrawList(HWND h) { invalidateWithBar(h, true); }

Rect rowRect(HWND h, ListViewState& s, int i) {
    const int y = headerHeight(h, s) + (i - s.top) * rowHeight(s);
    return {0, y, getClientRect(h).width(), y + rowHeight(s)};
}

Rect labelRect(HWND h, ListViewState& s, int i) {
    Rect r = rowRect(h, s, i);
    if (!s.columns.empty()) r.right = std::min(r.right, s.columns[0].width);
    return r;
}

void setTop(HWND h, ListViewState& s, int top) {
    const int t = std::clamp(top, 0, std::max(0, count(s) - perPage(h, s)));
    if (t == s.top) return;
    s.top = t;
    redrawList(h);
}

void ensureVisible(HWND h, ListViewState& s, int i) {
    if (!valid(s, i)) return;
    if (i < s.top) setTop(h, s, i);
    else if (i >= s.top + perPage(h, s)) setTop(h, s, i - perPage(h, s) + 1);
}

// Sets a row's state bits under a mask and reports the change.
void changeState(HWND h, ListViewState& s, int i, UINT state, UINT mask) {
    if (!valid(s, i)) return;
    const UINT old = s.rows[i].state;
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old) return;
    s.rows[i].state = now;
    redrawList(h);
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s.rows[i].param;
    notifyParent(h, nm.hdr, LVN_ITEMCHANGED);
}

void setState(HWND h, int i, UINT state, UINT mask) {
    ListViewState* s = listViewOf(h);
    if (!s) return;
    if (i < 0) {
        for (int k = 0; s && k < count(*s); ++k) {
            changeState(h, *s, k, state, mask);
            s = listViewOf(h);
        }
        return;
    }
    // One focused row; in single selection one selected row.
    if ((mask & state & LVIS_FOCUSED))
        for (int k = 0; s && k < count(*s); ++k)
            if (k != i) {
                changeState(h, *s, k, 0, LVIS_FOCUSED);
                s = listViewOf(h);
            }
    if (s && (mask & state & LVIS_SELECTED) && (getStyle(h) & LVS_SINGLESEL))
        for (int k = 0; s && k < count(*s); ++k)
            if (k != i) {
                changeState(h, *s, k, 0, LVIS_SELECTED);
                s = listViewOf(h);
            }
    if (s) changeState(h, *s, i, state, mask);
}

// A click or a key moves the focus and the selection to one row.
void selectOnly(HWND h, int i) {
    ListViewState* s = listViewOf(h);
    if (!s || !valid(*s, i)) return;
    for (int k = 0; s && k < count(*s); ++k) {
        if (k != i) changeState(h, *s, k, 0, LVIS_SELECTED | LVIS_FOCUSED);
        s = listViewOf(h);
    }
    if (s && valid(*s, i)) {
        changeState(h, *s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        if ((s = listViewOf(h))) ensureVisible(h, *s, i);
    }
}

int insertRow(HWND h, ListViewState& s, const LVITEM& item) {
    Row row;
    if (item.mask & LVIF_TEXT) setText(row, 0, item.pszText);
    if (item.mask & LVIF_PARAM) row.param = item.lParam;
    int at = std::clamp(item.iItem, 0, count(s));
    const DWORD style = getStyle(h);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        const bool down = (style & LVS_SORTDESCENDING) != 0;
        at = 0;
        while (at < count(s)) {
            const int c = cp1252::compareNoCase(textOf(s.rows[at], 0), textOf(row, 0));
            if (down ? c < 0 : c > 0) break;
            ++at;
        }
    }
    s.rows.insert(s.rows.begin() + at, row);
    redrawList(h);
    if (item.mask & LVIF_STATE) setState(h, at, item.state, item.stateMask);
    return at;
}

void endEdit(HWND h, bool commit);

LRESULT editorProc(HWND list, const WNDPROC& base, HWND e, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_KEYDOWN && (w == VK_RETURN || w == VK_ESCAPE)) {
        endEdit(list, w == VK_RETURN);
        return 0;
    }
    if (msg == WM_CHAR && (w == '\r' || w == 0x1B)) return 0;
    if (msg == WM_GETDLGCODE) return callWindowProc(base, e, msg, w, l) | DLGC_WANTALLKEYS;
    const LRESULT r = callWindowProc(base, e, msg, w, l);
    if (msg == WM_KILLFOCUS) endEdit(list, true);
    return r;
}

HWND beginEdit(HWND h, int i) {
    ListViewState* s = listViewOf(h);
    if (!s || !valid(*s, i)) return {};
    if (s->editor) endEdit(h, true);
    s = listViewOf(h);
    if (!s || !valid(*s, i)) return {};
    if (getFocus() != h) setFocus(h);
    s = listViewOf(h);
    if (!s || !valid(*s, i)) return {};
    ensureVisible(h, *s, i);
    // The editor exists while the parent is asked, so the parent may move or limit it.
    const Rect r = labelRect(h, *s, i).inflate(0, 1);
    const HWND e = createWindowEx(0, WC_EDIT, textOf(s->rows[i], 0), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r, h, 1);
    if (!e) return {};
    s->editor = e;
    s->editRow = i;
    sendMessage(e, WM_SETFONT, fontParam(fontOf(*s)), 0);
    const WNDPROC base = setWindowProc(e, nullptr);
    setWindowProc(e, [h, base, e](HWND, UINT m, WPARAM w, LPARAM l) { return editorProc(h, base, e, m, w, l); });
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = i;
    std::string text = textOf(s->rows[i], 0);
    info.item.pszText = text.data();
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    info.item.lParam = s->rows[i].param;
    const LRESULT refused = notifyParent(h, info.hdr, LVN_BEGINLABELEDIT);
    s = listViewOf(h);
    if (!s || !isWindow(e) || s->editor != e) return {};
    if (refused) {
        s->editor = {};
        s->editRow = -1;
        destroyWindow(e);
        return {};
    }
    showWindow(e, SW_SHOW);
    setFocus(e);
    sendMessage(e, EM_SETSEL, 0, -1);
    return e;
}

void endEdit(HWND h, bool commit) {
    ListViewState* s = listViewOf(h);
    if (!s || !s->editor || s->ending) return;
    s->ending = true;
    const HWND e = s->editor;
    const int row = s->editRow;
    std::string text = getWindowText(e);
    NMLVDISPINFO info;
    info.item.mask = LVIF_TEXT;
    info.item.iItem = row;
    info.item.pszText = commit ? text.data() : nullptr;
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    if (valid(*s, row)) info.item.lParam = s->rows[row].param;
    const LRESULT accepted = notifyParent(h, info.hdr, LVN_ENDLABELEDIT);
    s = listViewOf(h);
    if (s) {
        // The parent may have rebuilt the rows meanwhile; the text goes to the row only if it is there.
        if (commit && accepted && valid(*s, row)) {
            setText(s->rows[row], 0, text.c_str());
            redrawList(h);
        }
        s->editor = {};
        s->editRow = -1;
    }
    const bool hadFocus = getFocus() == e;
    if (isWindow(e)) destroyWindow(e);
    if ((s = listViewOf(h))) {
        s->ending = false;
        if (hadFocus) setFocus(h);
    }
}

// A cell's text: inside its cell by 4 pixels each side, in one line, aligned by its column.
Rect cellTextRoom(const Rect& cell) { return cell.inflate(-4, 0); }
UINT cellFormat(const Column& c) {
    const UINT align = c.fmt == LVCFMT_RIGHT ? DT_RIGHT : c.fmt == LVCFMT_CENTER ? DT_CENTER : 0;
    return DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align;
}

// The headers and the cells of the rows shown whole, as painting draws them.
void reportCells(HWND h, ListViewState& s, std::vector<ShownText>& out) {
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    requestColours(h, WM_CTLCOLORLISTBOX, dc);
    const COLORREF ink = dc.getTextColor();
    dc.selectFont(fontOf(s));
    const Rect client = getClientRect(h);
    const auto add = [&](const std::string& text, const Rect& cell, UINT format) {
        if (text.empty()) return;
        ShownText shown = drawnText(dc, text, cellTextRoom(cell), format);
        shown.room = shown.room.intersect(client);
        out.push_back(std::move(shown));
    };
    const int hh = headerHeight(h, s);
    int x = 0;
    if (hh > 0) {
        dc.setTextColor(getSysColor(COLOR_BTNTEXT));
        for (const Column& c : s.columns) {
            add(c.text, {x, 0, x + c.width, hh}, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            x += c.width;
        }
    }
    const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    for (int i = s.top; i < count(s); ++i) {
        const Rect r = rowRect(h, s, i);
        if (r.bottom > client.bottom) break;
        const Row& row = s.rows[i];
        const bool selected = (row.state & LVIS_SELECTED) && s.focused;
        x = 0;
        for (int c = 0; c < static_cast<int>(s.columns.size()); ++c) {
            const Rect cell{x, r.top, x + s.columns[c].width, r.bottom};
            x = cell.right;
            dc.setTextColor(selected && (fullRow || c == 0) ? getSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            add(textOf(row, c), cell, cellFormat(s.columns[c]));
        }
    }
}

void paint(HWND h, ListViewState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    const COLORREF back = requestColours(h, WM_CTLCOLORLISTBOX, dc);
    const COLORREF ink = dc.getTextColor();
    dc.fillSolidRect(client, back);
    dc.selectFont(fontOf(s));
    dc.setBkMode(TRANSPARENT);
    const int hh = headerHeight(h, s);
    if (hh > 0) {
        int x = 0;
        for (const Column& c : s.columns) {
            const Rect cell{x, 0, x + c.width, hh};
            dc.fillSolidRect(cell, getSysColor(COLOR_BTNFACE));
            dc.draw3dRect(cell, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
            dc.setTextColor(getSysColor(COLOR_BTNTEXT));
            Rect tr = cellTextRoom(cell);
            dc.drawText(c.text, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            x += c.width;
        }
        if (x < client.right) dc.fillSolidRect({x, 0, client.right, hh}, getSysColor(COLOR_BTNFACE));
    }
    const bool fullRow = (s.exStyle & LVS_EX_FULLROWSELECT) != 0;
    const bool showSel = s.focused || s.editor || (getStyle(h) & LVS_SHOWSELALWAYS);
    for (int i = s.top; i < count(s); ++i) {
        const Rect r = rowRect(h, s, i);
        if (r.top >= client.bottom) break;
        const Row& row = s.rows[i];
        const bool selected = (row.state & LVIS_SELECTED) && showSel;
        int x = 0;
        for (int c = 0; c < static_cast<int>(s.columns.size()); ++c) {
            const Rect cell{x, r.top, x + s.columns[c].width, r.bottom};
            x = cell.right;
            const bool lit = selected && (fullRow || c == 0);
            if (lit) dc.fillSolidRect(cell, s.focused ? getSysColor(COLOR_HIGHLIGHT) : getSysColor(COLOR_BTNFACE));
            dc.setTextColor(lit && s.focused ? getSysColor(COLOR_HIGHLIGHTTEXT) : ink);
            Rect tr = cellTextRoom(cell);
            DcStateSaver keep(dc);
            dc.intersectClipRect(cell);
            dc.drawText(textOf(row, c), tr, cellFormat(s.columns[c]));
        }
        if (s.focused && (row.state & LVIS_FOCUSED)) {
            const Rect f = fullRow ? Rect{0, r.top, std::max(x, 1), r.bottom} : labelRect(h, s, i);
            for (int px = f.left; px < f.right; px += 2) {
                dc.setPixel({px, f.top}, RGB(128, 128, 128));
                dc.setPixel({px, f.bottom - 1}, RGB(128, 128, 128));
            }
        }
    }
}

int columnAt(const ListViewState& s, int x) {
    int left = 0;
    for (int c = 0; c < static_cast<int>(s.columns.size()); ++c) {
        if (x >= left && x < left + s.columns[c].width) return c;
        left += s.columns[c].width;
    }
    return -1;
}

int hitRow(HWND h, ListViewState& s, Point p, int* column = nullptr) {
    const int hh = headerHeight(h, s);
    if (column) *column = columnAt(s, p.x);
    if (p.y < hh || p.x < 0 || p.x >= getClientRect(h).width()) return -1;
    const int i = s.top + (p.y - hh) / rowHeight(s);
    if (!valid(s, i)) return -1;
    const int c = columnAt(s, p.x);
    if (!(s.exStyle & LVS_EX_FULLROWSELECT) && c != 0) return -1;
    return i;
}

void mouse(HWND h, UINT msg, Point p) {
    if (getFocus() != h) setFocus(h);
    ListViewState* s = listViewOf(h);
    if (!s) return;
    if (s->editor) endEdit(h, true);
    if (!(s = listViewOf(h))) return;
    if (pressScrollBar(h, p, scrollRange(h, *s), nullptr, [&](int top) { setTop(h, *s, top); })) return;
    if (p.y < headerHeight(h, *s)) {
        const int c = columnAt(*s, p.x);
        if (c < 0) return;
        if (msg == WM_LBUTTONDBLCLK) {
            // The header's own notification goes to the list view, as from its header child.
            NMHEADER nm;
            nm.hdr.hwndFrom = h;
            nm.hdr.code = HDN_ITEMDBLCLICK;
            nm.iItem = c;
            sendMessage(h, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
        } else if (msg == WM_LBUTTONDOWN) {
            NMLISTVIEW nm;
            nm.iSubItem = c;
            notifyParent(h, nm.hdr, LVN_COLUMNCLICK);
        }
        return;
    }
    int column = 0;
    const int i = hitRow(h, *s, p, &column);
    if (i >= 0) selectOnly(h, i);
    else if (msg != WM_RBUTTONDOWN) setState(h, -1, 0, LVIS_SELECTED);
    if (!isWindow(h)) return;
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.iSubItem = column;
    nm.ptAction = p;
    notifyParent(h, nm.hdr, msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : msg == WM_RBUTTONDOWN ? NM_RCLICK : NM_CLICK);
}

int focusedRow(const ListViewState& s) {
    for (int i = 0; i < count(s); ++i)
        if (s.rows[i].state & LVIS_FOCUSED) return i;
    return -1;
}

void keyDown(HWND h, ListViewState& s, int vk) {
    NMHDR key;
    struct {
        NMHDR hdr;
        WORD wVKey;
        UINT flags;
    } nm{key, static_cast<WORD>(vk), 0};
    notifyParent(h, nm.hdr, LVN_KEYDOWN);
    ListViewState* now = listViewOf(h);
    if (!now) return;
    const int n = count(*now);
    const int at = focusedRow(*now);
    int to = at;
    switch (vk) {
    case VK_UP: to = at < 0 ? 0 : at - 1; break;
    case VK_DOWN: to = at + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    case VK_PRIOR: to = std::max(0, at - perPage(h, *now) + 1); break;
    case VK_NEXT: to = at + perPage(h, *now) - 1; break;
    case VK_F1 + 1: // F2 edits the focused label
        if ((getStyle(h) & LVS_EDITLABELS) && at >= 0) beginEdit(h, at);
        return;
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE: passDialogKey(h, vk); return;
    default: return;
    }
    if (n == 0) return;
    selectOnly(h, std::clamp(to, 0, n - 1));
}

LRESULT onFocus(HWND h, ListViewState& s, bool gained) {
    s.focused = gained;
    redrawList(h);
    return 0;
}

LRESULT setFont(HWND h, ListViewState& s, WPARAM font, LPARAM redrawNow) {
    s.font = fontFromParam(font);
    if (redrawNow) redrawList(h);
    return 0;
}

bool validColumn(const ListViewState& s, int c) { return c >= 0 && c < static_cast<int>(s.columns.size()); }

void readColumn(Column& col, const LVCOLUMN& c) {
    if (c.mask & LVCF_TEXT) col.text = c.pszText ? c.pszText : "";
    if (c.mask & LVCF_WIDTH) col.width = std::max(0, c.cx);
    if (c.mask & LVCF_FMT) col.fmt = c.fmt;
}

LRESULT insertColumn(HWND h, ListViewState& s, int at, const LVCOLUMN* c) {
    if (!c) return -1;
    Column col;
    readColumn(col, *c);
    at = std::clamp(at, 0, static_cast<int>(s.columns.size()));
    s.columns.insert(s.columns.begin() + at, col);
    for (Row& r : s.rows)
        if (static_cast<int>(r.texts.size()) > at && at > 0) r.texts.insert(r.texts.begin() + at, std::string{});
    redrawList(h);
    return at;
}

LRESULT deleteColumn(HWND h, ListViewState& s, int c) {
    if (!validColumn(s, c)) return 0;
    s.columns.erase(s.columns.begin() + c);
    for (Row& r : s.rows)
        if (c < static_cast<int>(r.texts.size())) r.texts.erase(r.texts.begin() + c);
    redrawList(h);
    return 1;
}

LRESULT columnWidth(const ListViewState& s, int c) { return validColumn(s, c) ? s.columns[c].width : 0; }

LRESULT setColumnWidth(HWND h, ListViewState& s, int c, LPARAM lParam) {
    if (!validColumn(s, c)) return 0;
    s.columns[c].width = std::max(0, static_cast<int>(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)))));
    redrawList(h);
    return 1;
}

LRESULT getColumn(const ListViewState& s, int i, LVCOLUMN* c) {
    if (!c || !validColumn(s, i)) return 0;
    const Column& col = s.columns[i];
    if (c->mask & LVCF_TEXT) copyOut(col.text, c->pszText, c->cchTextMax);
    if (c->mask & LVCF_WIDTH) c->cx = col.width;
    if (c->mask & LVCF_FMT) c->fmt = col.fmt;
    return 1;
}

LRESULT setColumn(HWND h, ListViewState& s, int i, const LVCOLUMN* c) {
    if (!c || !validColumn(s, i)) return 0;
    readColumn(s.columns[i], *c);
    redrawList(h);
    return 1;
}

LRESULT insertItem(HWND h, ListViewState& s, const LVITEM* item) {
    if (!item || item->iSubItem != 0) return -1;
    return insertRow(h, s, *item);
}

LRESULT setItem(HWND h, ListViewState& s, const LVITEM* item) {
    if (!item || !valid(s, item->iItem)) return 0;
    if (item->mask & LVIF_TEXT) setText(s.rows[item->iItem], item->iSubItem, item->pszText);
    if (item->mask & LVIF_PARAM) s.rows[item->iItem].param = item->lParam;
    redrawList(h);
    if (item->mask & LVIF_STATE) setState(h, item->iItem, item->state, item->stateMask);
    return 1;
}

LRESULT setItemText(HWND h, ListViewState& s, int i, const LVITEM* item) {
    if (!item || !valid(s, i)) return 0;
    setText(s.rows[i], item->iSubItem, item->pszText);
    redrawList(h);
    return 1;
}

LRESULT getItemText(const ListViewState& s, int i, LVITEM* item) {
    if (!item) return 0;
    if (!valid(s, i)) return copyOut("", item->pszText, item->cchTextMax);
    return copyOut(textOf(s.rows[i], item->iSubItem), item->pszText, item->cchTextMax);
}

LRESULT getItem(const ListViewState& s, LVITEM* item) {
    if (!item || !valid(s, item->iItem)) return 0;
    const Row& r = s.rows[item->iItem];
    if (item->mask & LVIF_TEXT) copyOut(textOf(r, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM) item->lParam = r.param;
    if (item->mask & LVIF_STATE) item->state = r.state & item->stateMask;
    return 1;
}

// The parent hears of the deletion while the row is still there; an edit of it ends unsaved first.
LRESULT deleteItem(HWND h, int i) {
    ListViewState* s = listViewOf(h);
    if (!valid(*s, i)) return 0;
    if (s->editor && s->editRow == i) endEdit(h, false);
    if (!(s = listViewOf(h)) || !valid(*s, i)) return 0;
    NMLISTVIEW nm;
    nm.iItem = i;
    nm.lParam = s->rows[i].param;
    notifyParent(h, nm.hdr, LVN_DELETEITEM);
    if (!(s = listViewOf(h)) || !valid(*s, i)) return 0;
    s->rows.erase(s->rows.begin() + i);
    if (s->editRow > i) --s->editRow;
    setTop(h, *s, s->top);
    redrawList(h);
    return 1;
}

LRESULT deleteAllItems(HWND h, ListViewState& s) {
    s.rows.clear();
    s.top = 0;
    s.editRow = -1;
    redrawList(h);
    return 1;
}

LRESULT setItemState(HWND h, int i, const LVITEM* item) {
    if (!item) return 0;
    setState(h, i, item->state, item->stateMask);
    return 1;
}

LRESULT itemState(const ListViewState& s, int i, LPARAM mask) {
    return valid(s, i) ? static_cast<LRESULT>(s.rows[i].state & static_cast<UINT>(mask)) : 0;
}

// The next row after `after` (-1: from the start) with every state the flags ask for.
LRESULT nextItem(const ListViewState& s, int after, LPARAM lParam) {
    const UINT flags = LOWORD(static_cast<std::uintptr_t>(lParam));
    for (int i = std::max(0, after + 1); i < count(s); ++i) {
        const UINT state = s.rows[i].state;
        if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}

LRESULT selectedCount(const ListViewState& s) {
    return std::count_if(s.rows.begin(), s.rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
}

LRESULT makeVisible(HWND h, ListViewState& s, int i) {
    ensureVisible(h, s, i);
    return valid(s, i);
}

LRESULT getItemRect(HWND h, ListViewState& s, int i, Rect* r) {
    if (!r || !valid(s, i)) return 0;
    *r = rowRect(h, s, i);
    return 1;
}

LRESULT hitTest(HWND h, ListViewState& s, LVHITTESTINFO* info) {
    if (!info) return -1;
    info->iItem = hitRow(h, s, info->pt, &info->iSubItem);
    info->flags = info->iItem >= 0 ? LVHT_ONITEMLABEL : LVHT_NOWHERE;
    return info->iItem;
}

// A negative row ends the edit unsaved; answers the editor.
LRESULT editLabel(HWND h, int i) {
    if (i < 0) {
        endEdit(h, false);
        return 0;
    }
    if (!(getStyle(h) & LVS_EDITLABELS)) return 0;
    return beginEdit(h, i).toParam();
}

LRESULT setExtendedStyle(HWND h, ListViewState& s, WPARAM mask, LPARAM style) {
    const DWORD old = s.exStyle;
    const DWORD bits = mask ? static_cast<DWORD>(mask) : ~DWORD{0};
    s.exStyle = (old & ~bits) | (static_cast<DWORD>(style) & bits);
    redrawList(h);
    return old;
}

LRESULT handleListView(HWND h, ListViewState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int index = static_cast<int>(wParam);
    switch (msg) {
    case WM_NCCALCSIZE: return scrollBarNcCalcSize(h, wParam, lParam);
    case WM_NCPAINT: return scrollBarNcPaint(h, wParam, lParam, scrollRange(h, s));
    case WM_PAINT: paint(h, s); return 0;
    case WM_GETSHOWNTEXTS: reportCells(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: setTop(h, s, s.top); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS: return onFocus(h, s, true);
    case WM_KILLFOCUS: return onFocus(h, s, false);
    case WM_SETFONT: return setFont(h, s, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font.get());
    case WM_KEYDOWN: keyDown(h, s, static_cast<int>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: mouse(h, msg, lParamToPoint(lParam)); return 0;
    case WM_MOUSEWHEEL: setTop(h, s, s.top - wheelUnits(wParam)); return 0;
    case LVM_GETITEMCOUNT: return count(s);
    case LVM_INSERTCOLUMN: return insertColumn(h, s, index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_DELETECOLUMN: return deleteColumn(h, s, index);
    case LVM_GETCOLUMNWIDTH: return columnWidth(s, index);
    case LVM_SETCOLUMNWIDTH: return setColumnWidth(h, s, index, lParam);
    case LVM_GETCOLUMN: return getColumn(s, index, reinterpret_cast<LVCOLUMN*>(lParam));
    case LVM_SETCOLUMN: return setColumn(h, s, index, reinterpret_cast<const LVCOLUMN*>(lParam));
    case LVM_INSERTITEM: return insertItem(h, s, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEM: return setItem(h, s, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_SETITEMTEXT: return setItemText(h, s, index, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMTEXT: return getItemText(s, index, reinterpret_cast<LVITEM*>(lParam));
    case LVM_GETITEM: return getItem(s, reinterpret_cast<LVITEM*>(lParam));
    case LVM_DELETEITEM: return deleteItem(h, index);
    case LVM_DELETEALLITEMS: return deleteAllItems(h, s);
    case LVM_SETITEMSTATE: return setItemState(h, index, reinterpret_cast<const LVITEM*>(lParam));
    case LVM_GETITEMSTATE: return itemState(s, index, lParam);
    case LVM_GETNEXTITEM: return nextItem(s, index, lParam);
    case LVM_GETSELECTEDCOUNT: return selectedCount(s);
    case LVM_ENSUREVISIBLE: return makeVisible(h, s, index);
    case LVM_GETTOPINDEX: return s.top;
    case LVM_GETCOUNTPERPAGE: return perPage(h, s);
    case LVM_GETITEMRECT: return getItemRect(h, s, index, reinterpret_cast<Rect*>(lParam));
    case LVM_HITTEST: return hitTest(h, s, reinterpret_cast<LVHITTESTINFO*>(lParam));
    case LVM_EDITLABEL: return editLabel(h, index);
    case LVM_GETEDITCONTROL: return s.editor.toParam();
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return setExtendedStyle(h, s, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s.exStyle;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerListView() { return registerControl<ListViewState, handleListView>({WC_LISTVIEW}); }

} // namespace platform::ui::controls

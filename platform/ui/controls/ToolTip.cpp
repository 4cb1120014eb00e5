// The tooltip: one tip window shared by its tools, driven by two timers (show and hide).

#include "platform/ui/controls/ToolTip.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ShownText.h"
#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr int kPadding = 3;

struct Tool {
    UINT flags = 0;
    HWND hwnd;
    UINT_PTR id = 0;
    Rect rect;
    bool callback = false;
    std::string text;
    LPARAM lParam = 0;
};

struct TipState final : WindowExtra {
    std::vector<Tool> tools;
    int current = -1; // the tool under the mouse
    bool shown = false;
    bool active = true;
    int initial = 500;
    int autoPop = 5000;
    int reshow = 100;
    int maxWidth = -1;
    Point cursor;
    FontPtr font;
};

TipState* tipOf(HWND h) { return controlState<TipState>(h); }

int findTool(const TipState& s, HWND hwnd, UINT_PTR id) {
    for (int i = 0; i < static_cast<int>(s.tools.size()); ++i)
        if (s.tools[i].hwnd == hwnd && s.tools[i].id == id) return i;
    return -1;
}

bool toolContains(const Tool& t, Point screen) {
    if (t.flags & TTF_IDISHWND) {
        const HWND w = HWND::fromParam(t.id);
        return isWindow(w) && isWindowVisible(w) && getWindowRect(w).contains(screen);
    }
    return isWindow(t.hwnd) && t.rect.contains(screenToClient(t.hwnd, screen));
}

int toolAt(const TipState& s, Point screen) {
    for (int i = 0; i < static_cast<int>(s.tools.size()); ++i)
        if (toolContains(s.tools[i], screen)) return i;
    return -1;
}

void hide(HWND h, TipState& s) {
    killTimer(h, kShowTimer);
    killTimer(h, kHideTimer);
    if (!s.shown) return;
    s.shown = false;
    showWindow(h, SW_HIDE);
    if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
        NMHDR hdr;
        hdr.hwndFrom = h;
        hdr.idFrom = s.tools[s.current].id;
        hdr.code = TTN_POP;
        if (isWindow(s.tools[s.current].hwnd)) sendMessage(s.tools[s.current].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
    }
}

std::string textFor(HWND h, const Tool& t) {
    if (!t.callback) return t.text;
    NMTTDISPINFO info;
    info.hdr.hwndFrom = h;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_NEEDTEXT;
    info.uFlags = t.flags;
    info.lParam = t.lParam;
    const HWND to = t.hwnd;
    if (!isWindow(to)) return {};
    sendMessage(to, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) return info.lpszText;
    info.szText[sizeof info.szText - 1] = 0;
    return info.szText;
}

void show(HWND h) {
    TipState* s = tipOf(h);
    if (!s || s->current < 0 || s->current >= static_cast<int>(s->tools.size()) || !s->active) return;
    const Tool tool = s->tools[s->current];
    const std::string text = textFor(h, tool);
    if (!(s = tipOf(h))) return;
    if (text.empty()) return; // an empty text shows no tip
    defWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (!s->font) s->font = Font::defaultGui();
    Bitmap scratch(1, 1);
    DeviceContext measure(scratch);
    measure.selectFont(s->font);
    Rect tr{0, 0, s->maxWidth > 0 ? s->maxWidth : 10000, 0};
    measure.drawText(text, tr, DT_CALCRECT | DT_NOPREFIX | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    const int width = tr.width() + 2 * kPadding + 2;
    const int height = tr.height() + 2 * kPadding;
    const Size screen = desktop().screenSize();
    int x = s->cursor.x, y = s->cursor.y + 20;
    if (x + width > screen.cx) x = std::max(0, screen.cx - width);
    if (y + height > screen.cy) y = std::max(0, s->cursor.y - height - 2);
    setWindowPos(h, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s->shown = true;
    invalidateRect(h, nullptr, true);
    NMHDR hdr;
    hdr.hwndFrom = h;
    hdr.idFrom = tool.id;
    hdr.code = TTN_SHOW;
    if (isWindow(tool.hwnd)) sendMessage(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
    if (isWindow(h)) setTimer(h, kHideTimer, static_cast<UINT>(std::max(1, tipOf(h)->autoPop)));
}

void relay(HWND h, TipState& s, const MSG& m) {
    if (m.message == WM_MOUSEMOVE) {
        s.cursor = m.pt;
        if (!s.active) {
            s.current = -1;
            return;
        }
        const int at = toolAt(s, m.pt);
        if (at == s.current) return;
        const bool wasShown = s.shown;
        hide(h, s);
        s.current = at;
        if (at < 0 || !s.active) return;
        // Moving from one tip to the next shows it after the shorter delay.
        setTimer(h, kShowTimer, static_cast<UINT>(std::max(1, wasShown ? s.reshow : s.initial)));
        return;
    }
    if (m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
        m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP) {
        hide(h, s);
        s.current = -1;
    }
}

// Sets up `dc` for the tip's text; answers its room and format.
std::pair<Rect, UINT> prepareText(HWND h, const TipState& s, DeviceContext& dc) {
    dc.selectFont(s.font ? s.font : Font::defaultGui());
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(getSysColor(COLOR_INFOTEXT));
    return {getClientRect(h).inflate(-kPadding - 1, -kPadding), DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE)};
}

void paint(HWND h, const TipState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    dc.fillSolidRect(client, getSysColor(COLOR_INFOBK));
    dc.frameRect(client, getSysColor(COLOR_INFOTEXT));
    auto [tr, format] = prepareText(h, s, dc);
    dc.drawText(getWindowText(h), tr, format);
}

void reportText(HWND h, const TipState& s, std::vector<ShownText>& out) {
    const std::string text = getWindowText(h);
    if (text.empty()) return;
    Bitmap scratch(1, 1);
    DeviceContext dc(scratch);
    const auto [room, format] = prepareText(h, s, dc);
    out.push_back(drawnText(dc, text, room, format));
}

LRESULT onTimer(HWND h, TipState& s, UINT_PTR id) {
    if (id == kShowTimer) {
        killTimer(h, kShowTimer);
        show(h);
    } else if (id == kHideTimer) {
        hide(h, s);
    }
    return 0;
}

LRESULT activate(HWND h, TipState& s, bool active) {
    s.active = active;
    if (!s.active) {
        hide(h, s);
        s.current = -1;
    }
    return 0;
}

// A negative time restores the default.
LRESULT setDelayTime(TipState& s, WPARAM which, LPARAM lParam) {
    const int ms = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    switch (which) {
    case TTDT_AUTOMATIC:
        s.initial = ms < 0 ? 500 : ms;
        s.autoPop = ms < 0 ? 5000 : ms * 10;
        s.reshow = ms < 0 ? 100 : ms / 5;
        break;
    case TTDT_INITIAL: s.initial = ms < 0 ? 500 : ms; break;
    case TTDT_AUTOPOP: s.autoPop = ms < 0 ? 5000 : ms; break;
    case TTDT_RESHOW: s.reshow = ms < 0 ? 100 : ms; break;
    default: break;
    }
    return 0;
}

LRESULT delayTime(const TipState& s, WPARAM which) {
    return which == TTDT_AUTOPOP ? s.autoPop : which == TTDT_RESHOW ? s.reshow : s.initial;
}

// A shown tip shows its new text at once.
LRESULT setToolText(HWND h, TipState& s, int at, const char* text) {
    if (at < 0) return 0;
    Tool& t = s.tools[at];
    t.callback = text == LPSTR_TEXTCALLBACK;
    t.text = !t.callback && text ? text : "";
    if (s.shown && s.current == at) {
        s.shown = false;
        show(h);
    }
    return 1;
}

// Adding a tool that is there already updates it.
LRESULT addTool(HWND h, TipState& s, const TOOLINFO* info) {
    if (!info) return 0;
    int at = findTool(s, info->hwnd, info->uId);
    if (at < 0) {
        s.tools.emplace_back();
        at = static_cast<int>(s.tools.size()) - 1;
    }
    Tool& t = s.tools[at];
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    t.lParam = info->lParam;
    return setToolText(h, s, at, info->lpszText);
}

LRESULT updateTipText(HWND h, TipState& s, const TOOLINFO* info) {
    if (!info) return 0;
    return setToolText(h, s, findTool(s, info->hwnd, info->uId), info->lpszText);
}

LRESULT newToolRect(TipState& s, const TOOLINFO* info) {
    if (!info) return 0;
    const int at = findTool(s, info->hwnd, info->uId);
    if (at >= 0) s.tools[at].rect = info->rect;
    return 0;
}

LRESULT deleteTool(HWND h, TipState& s, const TOOLINFO* info) {
    if (!info) return 0;
    const int at = findTool(s, info->hwnd, info->uId);
    if (at < 0) return 0;
    if (s.current == at) {
        hide(h, s);
        s.current = -1;
    } else if (s.current > at) {
        --s.current;
    }
    s.tools.erase(s.tools.begin() + at);
    return 0;
}

LRESULT relayEvent(HWND h, TipState& s, const MSG* m) {
    if (m) relay(h, s, *m);
    return 0;
}

LRESULT handleTip(HWND h, TipState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
    switch (msg) {
    case WM_PAINT: paint(h, s); return 0;
    case WM_GETSHOWNTEXTS: reportText(h, s, *reinterpret_cast<std::vector<ShownText>*>(lParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER: return onTimer(h, s, wParam);
    case WM_SETFONT: s.font = fontFromParam(wParam); return 0;
    case TTM_ACTIVATE: return activate(h, s, wParam != 0);
    case TTM_SETDELAYTIME: return setDelayTime(s, wParam, lParam);
    case TTM_GETDELAYTIME: return delayTime(s, wParam);
    case TTM_SETMAXTIPWIDTH: return std::exchange(s.maxWidth, static_cast<int>(lParam));
    case TTM_ADDTOOL: return addTool(h, s, info);
    case TTM_UPDATETIPTEXT: return updateTipText(h, s, info);
    case TTM_NEWTOOLRECT: return newToolRect(s, info);
    case TTM_DELTOOL: return deleteTool(h, s, info);
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT: return relayEvent(h, s, reinterpret_cast<const MSG*>(lParam));
    case TTM_POP: hide(h, s); return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

bool registerToolTip() { return registerControl<TipState, handleTip>({TOOLTIPS_CLASS, 0}); }

} // namespace platform::ui::controls

// The default handling of messages that windows do not handle themselves: one function a message.

#include <algorithm>
#include <cstring>

#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {
namespace {

// Shared by the client area calculation and the frame painting; the two must agree, or the caption
// would overlap the client area or leave a gap.
constexpr int kCaptionHeight = 18;

// The total thickness on each side, with the widest style winning. WS_CAPTION is made of two bits,
// one of them WS_BORDER, so it is compared whole; a plain bit test would take a bordered window
// for a captioned one. A captioned window with a client edge gets 3 + 2 = 5.
int frameWidth(DWORD style, DWORD exStyle) {
    int w = 0;
    if (style & WS_THICKFRAME)
        w = 4;
    else if ((style & WS_DLGFRAME) || (style & WS_CAPTION) == WS_CAPTION)
        w = 3;
    else if (style & WS_BORDER)
        w = 1;
    if (exStyle & WS_EX_CLIENTEDGE) w += 2;
    return w;
}

bool hasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

// Overlapped top-level windows are framed by the display itself (the SDL window); only pop-ups and
// children get a frame drawn here.
bool drawsOwnFrame(DWORD style) { return (style & (WS_CHILD | WS_POPUP)) != 0; }

// The client area inside the frame and caption.
LRESULT calcClientArea(const WindowRecord& w, Rect* r) {
    // The rectangle is both input and result. For a window framed by the display it is left as it
    // came, so the client area fills the window.
    if (!r || !drawsOwnFrame(w.style)) return 0;
    const int f = frameWidth(w.style, w.exStyle);
    *r = r->inflate(-f, -f);
    // A captioned pop-up of 200 by 100 at 0,0 has a frame of 3, so its client area runs from 3,21
    // to 197,97.
    if (hasCaption(w.style)) r->top += kCaptionHeight;
    // A window smaller than its frame gets an empty client area, not one with a negative size.
    if (r->bottom < r->top) r->bottom = r->top;
    if (r->right < r->left) r->right = r->left;
    return 0;
}

LRESULT hitFrame(const WindowTree& tree, const WindowRecord& w, Point p) {
    const Rect wr = tree.screenRect(w);
    const Rect cr = tree.clientScreenRect(w);
    // Tested first, so whatever is left inside the window rectangle belongs to the frame or the
    // caption.
    if (cr.contains(p)) return HTCLIENT;
    if (!wr.contains(p)) return HTNOWHERE;
    // The caption lies between the top frame and the client area: with the window's top at 50, a
    // frame of 3 and the client area at 71, rows 53 to 70 count.
    if (hasCaption(w.style) && p.y < cr.top && p.y >= wr.top + frameWidth(w.style, w.exStyle)) return HTCAPTION;
    return HTBORDER;
}

void drawCaption(DeviceContext& dc, const Rect& cap, const std::string& title) {
    dc.fillSolidRect(cap, getSysColor(COLOR_ACTIVECAPTION));
    LOGFONT lf;
    // As in GDI, a negative height asks for the height of the characters and not of the whole line
    // cell.
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    lf.lfFaceName = "MS Sans Serif";
    dc.selectFont(Font::create(lf));
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(getSysColor(COLOR_CAPTIONTEXT));
    Rect tr = cap.inflate(-4, 0);
    // DT_NOPREFIX shows an ampersand in the title as it is, without underlining the next letter.
    dc.drawText(title, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Draws from the outer edge inwards, shrinking `r` after each ring, so every later part starts
// where the last one ended. The rings must add up to what `calcClientArea` took off: a captioned
// window with a client edge uses 3 + 18 + 2 = 23 rows at the top, just where its client area
// begins.
LRESULT paintFrame(Desktop& desktop, const WindowRecord& w) {
    if (!drawsOwnFrame(w.style)) return 0;
    const DWORD style = w.style, ex = w.exStyle;
    const std::string title = w.text;
    const Rect client = w.client;
    Rect r{0, 0, w.rect.width(), w.rect.height()};
    DeviceContext dc = desktop.windowDC(w.handle);
    // Keeps the caption and edges off the window's own content.
    dc.excludeClipRect(client);
    if ((style & WS_DLGFRAME) || hasCaption(style) || (style & WS_THICKFRAME)) {
        dc.draw3dRect(r, getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_3DDKSHADOW));
        r = r.inflate(-1, -1);
        dc.draw3dRect(r, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
        r = r.inflate(-1, -1);
        // Two rings are already drawn, so a thick frame has two left to fill and a dialog frame
        // one. The extended style is passed as 0 because the client edge is drawn separately
        // further down.
        const int rest = frameWidth(style, 0) - 2;
        for (int i = 0; i < rest; ++i) {
            dc.frameRect(r, getSysColor(COLOR_BTNFACE));
            r = r.inflate(-1, -1);
        }
    } else if (style & WS_BORDER) {
        dc.frameRect(r, getSysColor(COLOR_WINDOWFRAME));
        r = r.inflate(-1, -1);
    }
    if (hasCaption(style)) {
        drawCaption(dc, {r.left, r.top, r.right, r.top + kCaptionHeight}, title);
        r.top += kCaptionHeight;
    }
    // The shadow and highlight colours are swapped against the outer frame, which makes this edge
    // look sunken. It fills the two pixels that `frameWidth` adds for the style.
    if (ex & WS_EX_CLIENTEDGE) {
        dc.draw3dRect(r, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
        dc.draw3dRect(r.inflate(-1, -1), getSysColor(COLOR_3DDKSHADOW), getSysColor(COLOR_3DLIGHT));
    }
    return 0;
}

LRESULT eraseBackground(const WindowRecord& w, DeviceContext* dc) {
    // Zero tells the sender that nothing was erased, so a class without a background leaves its
    // pixels as they are.
    if (!w.cls->background || !dc) return 0;
    // Starts at 0,0, so the context must have its origin at the client area's corner.
    dc->fillSolidRect({0, 0, w.client.width(), w.client.height()}, *w.cls->background);
    return 1;
}

LRESULT validateUnpainted(HWND hwnd) {
    // Nothing is drawn: the object is made for its effect alone. An ignored WM_PAINT has to clear
    // the debt, or `nextToPaint` would go on finding this window.
    PaintDC paint(hwnd);
    return 0;
}

// The parent of a child decides first; a window asked on behalf of a child leaves the child to
// set its own cursor.
LRESULT setClassCursor(Desktop& desktop, const WindowTree& tree, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* w = tree.find(hwnd);
    if ((w->style & WS_CHILD) && w->parent) {
        // The parent's own default handling asks its parent in turn, so the question climbs the
        // chain, and the first non-zero answer ends it.
        if (desktop.sendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return 1;
        // The parent's handler may have destroyed this window, so the old record can't be used any
        // more.
        w = tree.find(hwnd);
        if (!w) return 0;
    }
    // `wParam` names the window under the pointer. A parent asked on a child's behalf stops here
    // and leaves the cursor alone.
    if (HWND{static_cast<std::uint64_t>(wParam)} != hwnd) return 0;
    // Goes through a signed 16-bit value so that negative hit codes stay negative.
    const LRESULT hit = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    if (hit == HTCLIENT && w->cls->cursor.id != 0) {
        desktop.setCursor(w->cls->cursor);
        return 1;
    }
    if (hit != HTCLIENT) desktop.setCursor(loadCursor(SystemCursor::Arrow));
    return 0;
}

// A press on the caption drags the top-level window until the button is released; a maximised
// window stays where it is.
LRESULT pressCaption(const WindowTree& tree, InputRouter& input, HWND hwnd, WPARAM wParam, LPARAM lParam) {
    if (static_cast<LRESULT>(wParam) != HTCAPTION || !tree.isEnabled(hwnd)) return 0;
    // A press on a child's caption also moves the top-level window around it.
    const HWND top = tree.topLevelOf(hwnd);
    const WindowRecord* t = tree.find(top);
    if (!t || (t->style & WS_MAXIMIZE)) return 0;
    // Passes the distance from the window's corner to the press: a press at 130,60 on a window at
    // 100,50 gives 30,10.
    input.startCaptionDrag(top, lParamToPoint(lParam) - tree.screenRect(*t).topLeft());
    return 0;
}

LRESULT announceMoveAndSize(Desktop& desktop, const WindowRecord& w, const WINDOWPOS* pos) {
    if (!pos) return 0;
    // The handle and positions are copied first, since a WM_SIZE handler may destroy the window
    // and `w` must not be read after that.
    const HWND hwnd = w.handle;
    const Rect client = w.client;
    const Point origin = w.rect.topLeft() + client.topLeft();
    // `setWindowPos` sets these flags when the client area kept its size or place, so a plain move
    // sends WM_MOVE alone.
    if (!(pos->flags & SWP_NOSIZE))
        desktop.sendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    if (!(pos->flags & SWP_NOMOVE)) desktop.sendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    return 0;
}

LRESULT setText(Backend& backend, WindowRecord& w, const char* text) {
    w.text = text ? text : "";
    // The title is part of the frame, so a new one means the caption must be painted again.
    if (hasCaption(w.style)) w.paint.nonClient = true;
    // An overlapped window has its title shown by the display's own window, so the text goes there
    // as well.
    if (!(w.style & (WS_CHILD | WS_POPUP))) backend.setTitle(w.text);
    return 1;
}

LRESULT copyText(const WindowRecord& w, WPARAM capacity, char* buffer) {
    // A zero capacity must be caught here, because `capacity - 1` below would wrap to a huge
    // number.
    if (!buffer || capacity == 0) return 0;
    // The capacity includes the closing zero: "hello" with room for 4 is copied as "hel" and 3 is
    // returned.
    const std::size_t n = std::min<std::size_t>(w.text.size(), capacity - 1);
    std::memcpy(buffer, w.text.data(), n);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT defaultColours(UINT msg, DeviceContext* dc) {
    const COLORREF back = getSysColor(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE);
    if (dc) {
        dc->setTextColor(getSysColor(COLOR_WINDOWTEXT));
        dc->setBkColor(back);
    }
    // The background is returned even without a context, since the sender uses the result as the
    // brush to fill with.
    return brushResult(back);
}

LRESULT screenLimits(Size screen, MINMAXINFO* info) {
    if (info) {
        // Only the maximum fields are set; the rest keep what the sender put in.
        info->ptMaxSize = {screen.cx, screen.cy};
        info->ptMaxTrackSize = {screen.cx, screen.cy};
    }
    return 0;
}

} // namespace

// The last stop for a message that a window procedure passes on. The pointers in `wParam` and
// `lParam` are used as sent, so they must point to the type that goes with the message and stay
// valid for the whole call.
LRESULT Desktop::defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = tree_.find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_NCCALCSIZE: return calcClientArea(*w, reinterpret_cast<Rect*>(lParam));
    case WM_NCHITTEST: return hitFrame(tree_, *w, lParamToPoint(lParam));
    case WM_NCPAINT: return paintFrame(*this, *w);
    case WM_ERASEBKGND: return eraseBackground(*w, reinterpret_cast<DeviceContext*>(wParam));
    case WM_PAINT: return validateUnpainted(hwnd);
    case WM_SETCURSOR: return setClassCursor(*this, tree_, hwnd, wParam, lParam);
    // Climbs from child to parent until a window handles it or a window that isn't a child is
    // reached.
    case WM_MOUSEWHEEL: return (w->style & WS_CHILD) ? sendMessage(w->parent, msg, wParam, lParam) : 0;
    // The record may be gone after this call, so nothing reads `w` again.
    case WM_CLOSE: destroyWindow(hwnd); return 0;
    case WM_NCLBUTTONDOWN: return pressCaption(tree_, input_, hwnd, wParam, lParam);
    case WM_WINDOWPOSCHANGED: return announceMoveAndSize(*this, *w, reinterpret_cast<const WINDOWPOS*>(lParam));
    case WM_SETTEXT: return setText(*backend_, *w, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return copyText(*w, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR: return defaultColours(msg, reinterpret_cast<DeviceContext*>(wParam));
    case WM_GETMINMAXINFO: return screenLimits(screenSize(), reinterpret_cast<MINMAXINFO*>(lParam));
    default: return 0;
    }
}

} // namespace platform::ui

// The default handling of messages that windows do not handle themselves.

#include <cstring>

#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopWindow.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {
namespace {

constexpr int kCaptionHeight = 18;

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

// Overlapped top-level windows are framed by the display itself (the SDL window); only pop-ups and
// children get a frame drawn here.
bool drawsOwnFrame(DWORD style) { return (style & (WS_CHILD | WS_POPUP)) != 0; }

} // namespace

LRESULT Desktop::defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Win* w = find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_NCCALCSIZE: {
        Rect* r = reinterpret_cast<Rect*>(lParam);
        if (!r || !drawsOwnFrame(w->style)) return 0;
        const int f = frameWidth(w->style, w->exStyle);
        *r = r->inflate(-f, -f);
        if ((w->style & WS_CAPTION) == WS_CAPTION) r->top += kCaptionHeight;
        if (r->bottom < r->top) r->bottom = r->top;
        if (r->right < r->left) r->right = r->left;
        return 0;
    }
    case WM_NCHITTEST: {
        const Point p = lParamToPoint(lParam);
        const Rect wr = screenRect(*w);
        const Rect cr = clientScreenRect(*w);
        if (cr.contains(p)) return HTCLIENT;
        if (!wr.contains(p)) return HTNOWHERE;
        if ((w->style & WS_CAPTION) == WS_CAPTION && p.y < cr.top && p.y >= wr.top + frameWidth(w->style, w->exStyle))
            return HTCAPTION;
        return HTBORDER;
    }
    case WM_NCPAINT: {
        if (!drawsOwnFrame(w->style)) return 0;
        const DWORD style = w->style, ex = w->exStyle;
        const std::string title = w->text;
        const Rect wr = Rect{0, 0, w->rect.width(), w->rect.height()};
        const Rect client = w->client;
        DeviceContext dc = windowDC(hwnd);
        dc.excludeClipRect(client);
        Rect r = wr;
        if ((style & WS_DLGFRAME) || (style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME)) {
            dc.draw3dRect(r, getSysColor(COLOR_3DLIGHT), getSysColor(COLOR_3DDKSHADOW));
            r = r.inflate(-1, -1);
            dc.draw3dRect(r, getSysColor(COLOR_BTNHIGHLIGHT), getSysColor(COLOR_BTNSHADOW));
            r = r.inflate(-1, -1);
            const int rest = frameWidth(style, 0) - 2;
            for (int i = 0; i < rest; ++i) {
                dc.frameRect(r, getSysColor(COLOR_BTNFACE));
                r = r.inflate(-1, -1);
            }
        } else if (style & WS_BORDER) {
            dc.frameRect(r, getSysColor(COLOR_WINDOWFRAME));
            r = r.inflate(-1, -1);
        }
        if ((style & WS_CAPTION) == WS_CAPTION) {
            const Rect cap{r.left, r.top, r.right, r.top + kCaptionHeight};
            dc.fillSolidRect(cap, getSysColor(COLOR_ACTIVECAPTION));
            LOGFONT lf;
            lf.lfHeight = -11;
            lf.lfWeight = FW_BOLD;
            lf.lfFaceName = "MS Sans Serif";
            dc.selectFont(Font::create(lf));
            dc.setBkMode(TRANSPARENT);
            dc.setTextColor(getSysColor(COLOR_CAPTIONTEXT));
            Rect tr = cap.inflate(-4, 0);
            dc.drawText(title, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            r.top += kCaptionHeight;
        }
        if (ex & WS_EX_CLIENTEDGE) {
            dc.draw3dRect(r, getSysColor(COLOR_BTNSHADOW), getSysColor(COLOR_BTNHIGHLIGHT));
            dc.draw3dRect(r.inflate(-1, -1), getSysColor(COLOR_3DDKSHADOW), getSysColor(COLOR_3DLIGHT));
        }
        return 0;
    }
    case WM_ERASEBKGND: {
        if (!w->cls->background) return 0;
        auto* dc = reinterpret_cast<DeviceContext*>(wParam);
        if (!dc) return 0;
        dc->fillSolidRect(getClientRect(hwnd), *w->cls->background);
        return 1;
    }
    case WM_PAINT: {
        PaintDC paint(hwnd);
        return 0;
    }
    case WM_SETCURSOR: {
        if ((w->style & WS_CHILD) && w->parent) {
            const HWND parent = w->parent;
            if (sendMessage(parent, WM_SETCURSOR, wParam, lParam)) return 1;
            w = find(hwnd);
            if (!w) return 0;
        }
        // Asked on behalf of a child: the parent only gets the chance to decide, the child sets its own.
        if (HWND{static_cast<std::uint64_t>(wParam)} != hwnd) return 0;
        const LRESULT hit = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
        if (hit == HTCLIENT && w->cls->cursor.id != 0) {
            setCursor(w->cls->cursor);
            return 1;
        }
        if (hit != HTCLIENT) setCursor(loadCursor(SystemCursor::Arrow));
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (w->style & WS_CHILD) return sendMessage(w->parent, msg, wParam, lParam);
        return 0;
    case WM_CLOSE: destroyWindow(hwnd); return 0;
    case WM_NCLBUTTONDOWN: {
        // A press on the caption drags the top-level window until the button is released.
        if (static_cast<LRESULT>(wParam) != HTCAPTION || !isWindowEnabled(hwnd)) return 0;
        const HWND top = topLevelOf(hwnd);
        const Win* t = find(top);
        if (!t) return 0;
        moving_ = Move{top, lParamToPoint(lParam) - screenRect(*t).topLeft()};
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!pos) return 0;
        const Rect client = w->client;
        const Point origin = w->rect.topLeft() + client.topLeft();
        if (!(pos->flags & SWP_NOSIZE)) sendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
        if (!(pos->flags & SWP_NOMOVE)) sendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        return 0;
    }
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        w->text = text ? text : "";
        if ((w->style & WS_CAPTION) == WS_CAPTION) w->ncPaint = true;
        if (!(w->style & (WS_CHILD | WS_POPUP))) backend_->setTitle(w->text);
        return 1;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        const std::size_t n = std::min<std::size_t>(w->text.size(), wParam - 1);
        std::memcpy(buffer, w->text.data(), n);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR: {
        auto* dc = reinterpret_cast<DeviceContext*>(wParam);
        if (dc) {
            dc->setTextColor(getSysColor(COLOR_WINDOWTEXT));
            dc->setBkColor(getSysColor(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
        }
        return brushResult(getSysColor(msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        if (info) {
            const Size s = screenSize();
            info->ptMaxSize = {s.cx, s.cy};
            info->ptMaxTrackSize = {s.cx, s.cy};
        }
        return 0;
    }
    default: return 0;
    }
}

} // namespace platform::ui

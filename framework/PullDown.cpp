/*
 * Shows a text box that is drawn once and then copied to the screen. SetText and SetRect work on
 * m_rect and, while there is no window, leave a pending move that Open carries out. Open creates
 * the window if needed, renders the box into a bitmap, slides that over the desktop and copies it
 * into the shown window. The window procedure watches mouse, capture and focus, and ends in Close,
 * which hides the window and invokes the callback.
 */
#include "framework/PullDown.h"

#include <algorithm>

#include "framework/ControlPalette.h"
#include "framework/FrameworkApp.h"
#include "framework/Utility.h"
#include "platform/core/Clock.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kPullDownClassName = "PLVPullDownClass";
constexpr int kBottomGap = 10;
constexpr ui::UINT kTextFormat = ui::DT_WORDBREAK;
} // namespace

TPullDown::TPullDown() : m_crBack(ui::RGB(0, 0, 128)), m_crText(ui::RGB(255, 255, 128)) {
    CreatePointFont(&m_font, 12, "Times New Roman", 400, false, 0);
}

TPullDown::~TPullDown() { DestroyWindow(); }

// Null keeps the present font. Otherwise the box makes its own font from the description of the
// given one.
void TPullDown::SetFont(const FontPtr& font) {
    if (font) m_font = ui::Font::create(font->logFont());
}

void TPullDown::SetCallback(const TCallback* callback) { m_pCallback = callback ? callback->Clone() : nullptr; }

// Fits the height to the wrapped text; the width stays. With margins of 10, a rectangle from 100
// to 300 wraps at 180 pixels. If the text is 40 high, a downward box with top 50 ends at 50 + 40 +
// 10 = 100, and an upward one on an anchor with top 200 spans 160 to 200.
void TPullDown::AutoSize(Rect& rect) const {
    // Measuring needs a device context but draws nothing, so one pixel is enough.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(m_font ? m_font : ui::Font::ansiFixed());
    Rect box{rect.left + m_nLeftMargin, rect.top, rect.right - m_nRightMargin, rect.bottom};
    dc.drawText(m_strText, box, ui::DT_CALCRECT | ui::DT_WORDBREAK);
    const int textHeight = box.height();
    if (m_nDirection == kDirectionDown) {
        rect.bottom = box.bottom + kBottomGap;
    } else if (m_rcAnchor.empty()) {
        rect = rect.offset(0, rect.height() - textHeight);
    } else {
        rect.top = m_rcAnchor.top - textHeight;
        rect.bottom = m_rcAnchor.top;
    }
}

void TPullDown::MoveToRect() {
    if (HasWindow())
        ui::moveWindow(m_hWnd, m_rect, true);
    else
        m_bMovePending = true;
}

void TPullDown::SetText(const std::string& text) {
    m_strText = ConvertLineBreaks(text);
    if (!m_bAutoSize) return;
    // An empty rectangle has no width to wrap at, so measuring waits for Open.
    if (m_rect.empty()) {
        m_bSizePending = m_bMovePending = true;
        return;
    }
    AutoSize(m_rect);
    MoveToRect();
}

void TPullDown::SetRect(int left, int top, int right, int bottom) {
    if (!m_bAutoSize) {
        m_rect = {left, top, right, bottom};
    } else if (m_rect.empty()) {
        m_rect = {left, top, right, bottom};
        AutoSize(m_rect);
    } else {
        // The box keeps its size and moves.
        AutoSize(m_rect);
        // `right` is not used here. A downward box takes `top`; an upward one stands on `bottom`:
        // with bottom 300 and height 40 it starts at 260.
        const int y = m_nDirection == kDirectionDown ? top : bottom - m_rect.height();
        m_rect = Rect::fromSize(left, y, m_rect.width(), m_rect.height());
    }
    MoveToRect();
}

bool TPullDown::CreateBox() {
    ui::WindowClass cls;
    cls.name = kPullDownClassName;
    cls.style = ui::CS_OWNDC;
    cls.proc = &TWnd::BoundProc;
    cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
    ui::registerClass(cls);
    const ui::DWORD ex = ui::WS_EX_CONTROLPARENT | ui::WS_EX_TOOLWINDOW | ui::WS_EX_TOPMOST | ui::WS_EX_NOPARENTNOTIFY;
    if (!CreateBound(ex, kPullDownClassName, "PLVPullDown", ui::WS_CHILD | ui::WS_VISIBLE, Rect{}, ui::desktop().desktopWindow(), 0))
        return false;
    m_palette = framework::CopyActivePalette();
    // Stays hidden until Open has finished the slide.
    ui::showWindow(m_hWnd, ui::SW_HIDE);
    return true;
}

// Shared by RenderBox and ReportShownTexts, so the reported text is laid out with the same font
// and margins as the drawn one.
TPullDown::Rect TPullDown::PrepareText(ui::DeviceContext& dc, const Rect& client) const {
    framework::SelectPalette(dc, m_palette);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(m_crText);
    dc.selectFont(m_font ? m_font : ui::Font::ansiFixed());
    return {m_nLeftMargin, 0, client.width() - m_nRightMargin, client.height()};
}

ui::Bitmap TPullDown::RenderBox() const {
    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect::fromSize(0, 0, m_rect.width(), m_rect.height());
    ui::Bitmap box(std::max(client.width(), 0), std::max(client.height(), 0));
    ui::DeviceContext dc(box);
    Rect text = PrepareText(dc, client);
    dc.fillSolidRect(client, m_crBack);
    dc.drawText(m_strText, text, kTextFormat);
    return box;
}

void TPullDown::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (m_strText.empty() || !HasWindow()) return;
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    const Rect room = PrepareText(dc, ui::getClientRect(m_hWnd));
    texts.push_back(ui::drawnText(dc, m_strText, room, kTextFormat));
}

void TPullDown::Open(HWND opener) {
    if (!HasWindow() && !CreateBox()) return;
    // On a closed box m_bOpen is still false here, so a Close set off by the capture change
    // returns without effect.
    ui::setCapture(m_hWnd);
    m_opener = opener;
    m_bOpen = true;
    if (m_bMovePending) {
        if (m_bSizePending) AutoSize(m_rect);
        ui::moveWindow(m_hWnd, m_rect, true);
        m_bSizePending = m_bMovePending = false;
    }
    // The box slides out on the screen itself, then the window takes its place.
    const Rect screen = ui::getWindowRect(m_hWnd);
    // The slide and the final copy both use this picture; it is not rendered again while the box
    // is open, so later changes of text or colour show at the next Open.
    const ui::Bitmap box = RenderBox();
    {
        ui::DeviceContext dc = ui::desktop().clientDC(ui::desktop().desktopWindow());
        framework::SelectPalette(dc, m_palette);
        const int height = screen.height();
        // Progress follows the clock, not the number of steps, so a slow machine skips rows
        // instead of taking longer. A box 100 high moves 500 rows a second: after 50 ms 25 rows
        // are shown and r is 75.
        const double speed = height / kSlideSeconds;
        const std::uint32_t start = platform::tickCount();
        std::uint32_t previous = start;
        for (int r = height; r > 0;) {
            std::uint32_t now = platform::tickCount();
            // Waits for the tick to change, as the same tick would only draw the same rows again.
            while (now == previous) {
                platform::sleepMs(1);
                now = platform::tickCount();
            }
            previous = now;
            const int shown = std::min(height, static_cast<int>((now - start) * 0.001 * speed));
            r = height - shown;
            // Downward, the picture's lowest rows appear at the top edge and move down: with 25 of
            // 100 shown, rows 75 to 99 are drawn at screen.top. Upward, rows 0 to 24 are drawn 75
            // below it, so the box rises from its bottom edge.
            if (m_nDirection == kDirectionDown)
                dc.bitBlt(screen.left, screen.top, box.width(), shown, box, 0, r, ui::SRCCOPY);
            else
                dc.bitBlt(screen.left, screen.top + r, box.width(), shown, box, 0, 0, ui::SRCCOPY);
        }
    }
    // Shown first: what a hidden window is given is not kept, and the box would be empty.
    ui::showWindow(m_hWnd, ui::SW_SHOW);
    ui::DeviceContext window = ui::desktop().clientDC(m_hWnd);
    framework::SelectPalette(window, m_palette);
    window.bitBlt(0, 0, box.width(), box.height(), box, 0, 0, ui::SRCCOPY);
}

void TPullDown::Close() {
    if (!m_bOpen) return;
    // Cleared first: giving the capture back tells this window at once, which must not close again.
    m_bOpen = false;
    if (ui::getCapture() == m_hWnd) ui::releaseCapture();
    ui::showWindow(m_hWnd, ui::SW_HIDE);
    // Comes last, so the callback finds the box hidden and IsOpen false.
    if (m_pCallback) m_pCallback->Invoke(this);
}

ui::LRESULT TPullDown::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE: {
        const LRESULT r = Default(message, wParam, lParam);
        ui::setWindowPos(m_hWnd, ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        return r;
    }
    case ui::WM_MOUSEMOVE: {
        // With the capture held, moves outside the box arrive here too, so the window really under
        // the pointer has to be looked up.
        const HWND under = ui::windowFromPoint(ui::clientToScreen(m_hWnd, ui::lParamToPoint(lParam)));
        if (under == m_hWnd || (m_opener && under == m_opener)) {
            if (m_bOpen && ui::getCapture() != m_hWnd) ui::setCapture(m_hWnd);
        } else {
            Close();
        }
        return 0;
    }
    case ui::WM_PAINT: {
        ui::PaintDC validate(m_hWnd); // the content was drawn by Open
        return 0;
    }
    case ui::WM_CAPTURECHANGED:
        // lParam names the window that gains the capture. A null one, when the capture is simply
        // released, also closes the box.
        if (HWND::fromParam(static_cast<std::uintptr_t>(lParam)) != m_hWnd) Close();
        return 0;
    case ui::WM_KILLFOCUS:
        if (HWND::fromParam(static_cast<std::uintptr_t>(wParam)) != m_hWnd) Close();
        return 0;
    case ui::WM_LBUTTONDOWN:
    case ui::WM_RBUTTONDOWN:
    case ui::WM_MBUTTONDOWN: Close(); return 0;
    default: return TWnd::WindowProc(message, wParam, lParam);
    }
}

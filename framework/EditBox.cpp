/*
 * Wraps a platform edit control by subclassing it, so that its messages pass through WindowProc,
 * which handles some and hands the rest to the base class. The colour setters only store a value
 * and repaint; the colours reach the screen when the control's colour request arrives in
 * OnChildNotify. The optional button lies outside the client area: OnNcCalcSize reserves its place
 * in the parent's coordinates, OnNcPaint draws it, and PressButton and OnLButtonUp follow a click
 * through the flag bits and the mouse capture.
 */
#include "framework/EditBox.h"

#include <algorithm>

#include "framework/ControlPalette.h"
#include "framework/FrameworkApp.h"
#include "framework/PLVScrollBar.h"
#include "framework/ProgramBitmaps.h"
#include "framework/ProgramCursors.h"
#include "framework/TextManager.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/controls/ControlMessages.h"

namespace ui = platform::ui;

namespace {
// Height of the underline rectangle, counted up from the bottom edge; the line that OnNcPaint
// draws is a single pixel high.
constexpr int kUnderlineDepth = 5;
constexpr int kButtonPadding = 4;
} // namespace

// The given text colour is also the normal colour, to which the text returns when the mouse
// leaves. The text limit is only stored here and reaches the control in OnNcPaint.
TEditBox::TEditBox(int textLimit, COLORREF text, COLORREF back, int extra)
    : m_nTextLimit(textLimit), m_crText(text), m_crBack(back), m_nExtra(extra),
      m_frameBitmap(framework::LoadProgramBitmap(framework::kEditFrameBitmapId)), m_pTextManager(GetTextManager()),
      m_crNormal(text) {}

// The window goes while this class's members still exist, because messages sent during destruction
// can still arrive in its WindowProc.
TEditBox::~TEditBox() { DestroyWindow(); }

TEditBox::BOOL TEditBox::Create(DWORD style, const Rect& rect, TWnd* parent, UINT id) {
    m_nId = id;
    m_bReadOnly = (style & ui::ES_READONLY) != 0;
    const HWND edit = ui::createWindowEx(0, ui::WC_EDIT, "", style | ui::WS_CHILD, rect,
                                       parent ? parent->GetSafeHwnd() : HWND{}, id);
    // Subclassing follows creation, so the control's first layout ran without this class;
    // RecalcFrame asks for another that goes through OnNcCalcSize.
    if (!edit || !SubclassWindow(edit)) return 0;
    if (m_frameBitmap) RecalcFrame();
    m_palette = framework::CopyActivePalette();
    return 1;
}

// Neither moves nor resizes the window: SWP_FRAMECHANGED alone makes the system send WM_NCCALCSIZE
// again, which recomputes the button and underline rectangles.
void TEditBox::RecalcFrame() {
    if (HasWindow())
        ui::setWindowPos(m_hWnd, {}, 0, 0, 0, 0,
                         ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_FRAMECHANGED);
}

int TEditBox::SetText(const std::string& text) {
    if (HasWindow()) ui::setWindowText(m_hWnd, text);
    return 0;
}

void TEditBox::SetTextStyle(std::uint16_t id) {
    if (id == m_wTextStyle) return;
    m_wTextStyle = id;
    const TTextStyle* style = m_pTextManager ? m_pTextManager->GetStyle(id) : nullptr;
    if (!style) return;
    m_font = style->GetFont();
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), 1);
    // The normal colour must follow the style, or the end of a hover would bring back the earlier
    // colour.
    m_crNormal = style->GetTextColor();
    SetTextColour(style->GetTextColor(), 1);
    SetBackColour(style->GetBackColor(), 1);
}

// Builds a font of its own from the given one's description. The message carries a bare pointer,
// so m_font has to hold the object.
void TEditBox::SetFont(const ui::FontPtr& font) {
    if (!font) return;
    m_font = ui::Font::create(font->logFont());
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), 1);
}

// Leaves m_crNormal alone, so a colour set here lasts only until a hover ends or SetHoverColour is
// called.
void TEditBox::SetTextColour(COLORREF colour, BOOL redraw) {
    m_bPaletteDirty = true;
    m_crText = colour;
    if (redraw) Refresh();
}

void TEditBox::SetBackColour(COLORREF colour, BOOL redraw) {
    m_bPaletteDirty = true;
    m_crBack = colour;
    if (redraw) Refresh();
}

// Copies the palette again only after a colour change. Without a window the dirty flag stays set,
// so colours given before Create are caught up at the first refresh afterwards.
void TEditBox::Refresh() {
    if (!HasWindow()) return;
    if (m_bPaletteDirty) {
        m_palette = framework::CopyActivePalette();
        ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
        framework::SelectPalette(dc, m_palette);
        m_bPaletteDirty = false;
    }
    ui::invalidateRect(m_hWnd, nullptr, true);
    ui::updateWindow(m_hWnd);
}

void TEditBox::SetHoverColour(BOOL on, COLORREF hover) {
    m_bHoverOn = on != 0;
    m_crHover = hover;
    // A hover may be under way; the capture is given back first, or the box would go on receiving
    // the mouse after hovering is switched off.
    if (m_bHoverCaptured && HasWindow() && ui::getCapture() == m_hWnd) ui::releaseCapture();
    m_bHoverCaptured = false;
    SetTextColour(m_crNormal, 1);
}

// Needs the window to reach the control; Create sets the flag anew from its style argument.
void TEditBox::SetReadOnly(BOOL readOnly) {
    m_bReadOnly = readOnly != 0;
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::EM_SETREADONLY, readOnly ? 1 : 0, 0);
}

void TEditBox::KeepTextColourWhenDisabled(BOOL keep) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::EM_SETDISABLEDINK, keep ? 1 : 0, 0);
}

TEditBox::BOOL TEditBox::SetFrameBitmap(unsigned bitmapId) {
    m_frameBitmap = framework::LoadProgramBitmap(bitmapId);
    if (m_bShowFrame && HasWindow()) RecalcFrame();
    return 1;
}

// The button gets its rectangle only while m_bFrameLayoutOff is 0. It starts as 1, so an owner
// that wants the button clears it before calling this.
void TEditBox::ShowFrame(BOOL show) {
    m_bShowFrame = show != 0;
    if (m_bShowFrame && HasWindow()) RecalcFrame();
}

// Keeps a clone, so the caller's callback may go away afterwards; null removes the current one.
void TEditBox::SetChangeCallback(const TCallback* callback) { m_pChange = callback ? callback->Clone() : nullptr; }

void TEditBox::InvokeChange() {
    if (!m_pChange) return;
    // The arguments live on the stack and are valid only during the call, so a callback must not
    // keep their address.
    ChangeArgs args{this, m_pOwnerObject};
    m_pChange->Invoke(&args);
}

void TEditBox::OnEnterKey() { InvokeChange(); }

bool TEditBox::PreTranslateMessage(const ui::MSG& message) {
    // Enter and Escape are seen here first; the edit and its dialog still get the key.
    if (message.message != ui::WM_KEYDOWN || message.hwnd != m_hWnd) return false;
    if (static_cast<int>(message.wParam) == ui::VK_RETURN)
        OnEnterKey();
    else if (static_cast<int>(message.wParam) == ui::VK_ESCAPE)
        OnEscapeKey();
    return false;
}

bool TEditBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // An edit that is read-only or disabled asks for its colours with the static message, so both
    // are answered alike.
    if (message == ui::WM_CTLCOLOREDIT || message == ui::WM_CTLCOLORSTATIC) {
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) {
            framework::SelectPalette(*dc, framework::CopyActivePalette());
            dc->setBkColor(m_crBack);
            dc->setTextColor(m_crText);
        }
        *result = ui::brushResult(m_crBack);
        return true;
    }
    // No comparison with the earlier text is made: Enter followed by leaving the box invokes the
    // callback twice, even for unchanged text.
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == ui::EN_KILLFOCUS) InvokeChange();
    return false;
}

// ---- the frame ----

ui::Point TEditBox::ToParent(ui::Point client) const {
    const HWND parent = ui::getParent(m_hWnd);
    const ui::Point screen = ui::clientToScreen(m_hWnd, client);
    return parent ? ui::screenToClient(parent, screen) : screen;
}

// The proposed rectangle comes in the parent's client coordinates, and so do the stored ones.
// Example: {100, 20, 300, 44} after the default handling, a 16 pixel wide bitmap and margins of 1
// give a width of 1 + 16 + 1 + 4 = 22. On the right, the button spans x 278 to 300, the underline
// rectangle is {100, 39, 278, 44} and the client area ends at x 278, y 43.
ui::LRESULT TEditBox::OnNcCalcSize(WPARAM wParam, LPARAM lParam) {
    const LRESULT r = Default(ui::WM_NCCALCSIZE, wParam, lParam);
    auto* proposed = reinterpret_cast<Rect*>(lParam);
    if (m_bFrameLayoutOff || !proposed) return r;
    // Emptied first, so that with the frame off no old button rectangle can catch a click.
    m_rcButton = m_rcUnderline = {};
    // Must come before the width calculation, which reads the bitmap.
    if (!m_frameBitmap) m_bShowFrame = false;
    Rect underline = *proposed;
    if (m_bShowFrame) {
        const int width = m_wLeftMargin + m_frameBitmap->width() + m_wRightMargin + kButtonPadding;
        if (m_wButtonFlags & BUTTON_RIGHT) {
            m_rcButton = {proposed->right - width, proposed->top, proposed->right, proposed->bottom};
            proposed->right -= width;
        } else {
            m_rcButton = {proposed->left, proposed->top, proposed->left + width, proposed->bottom};
            proposed->left += width;
        }
        underline.left = proposed->left;
        underline.right = proposed->right;
    }
    m_rcUnderline = {underline.left, proposed->bottom - kUnderlineDepth, underline.right, proposed->bottom};
    // Gives up the bottom row, where OnNcPaint draws the black line, so the client area does not
    // cover it.
    proposed->bottom -= 1;
    return r;
}

// Both looks inset the face by two pixels, so pressing does not change its size; the picture moves
// one pixel right and down instead. In a 22 by 24 button a 16 pixel high bitmap starts at (3, 4),
// and at (4, 5) when pressed.
void TEditBox::DrawButton(ui::DeviceContext& dc, const Rect& r) const {
    const bool pressed = (m_wButtonFlags & BUTTON_PRESSED) != 0;
    const COLORREF white = GetAppColor("WHITE_BACKGROUND");
    Rect inset = r;
    if (pressed) {
        dc.draw3dRect(inset, white, white);
        inset = inset.inflate(-1, -1);
        dc.fillSolidRect(inset, white);
        inset = inset.inflate(-1, -1);
    } else {
        dc.draw3dRect(inset, GetAppColor("BLACK"), GetAppColor("RED_FLYOVER_TEXT"));
        inset = inset.inflate(-1, -1);
        dc.draw3dRect(inset, GetAppColor("BLACK"), GetAppColor("BLACK"));
        inset = inset.inflate(-1, -1);
        dc.fillSolidRect(inset, white);
    }
    if (!m_frameBitmap) return;
    const int shift = pressed ? 1 : 0;
    dc.bitBlt(inset.left + m_wLeftMargin + shift, inset.top + (inset.height() - m_frameBitmap->height()) / 2 + shift,
              m_frameBitmap->width(), m_frameBitmap->height(), *m_frameBitmap, 0, 0, ui::SRCCOPY);
}

ui::LRESULT TEditBox::OnNcPaint(WPARAM wParam, LPARAM lParam) {
    if (!m_bShowFrame && !m_bUnderline) return Default(ui::WM_NCPAINT, wParam, lParam);
    Default(ui::WM_NCPAINT, wParam, lParam);
    if (m_bShowFrame && m_bFramePending) {
        // Cleared before the call, since the new layout can cause another frame paint, which would
        // otherwise ask for a layout again.
        m_bFramePending = false;
        RecalcFrame();
    }
    if (m_nTextLimit > 0) ui::sendMessage(m_hWnd, ui::EM_LIMITTEXT, static_cast<WPARAM>(m_nTextLimit), 0);
    // The window DC counts from the window's corner; the button is kept in the parent's coordinates.
    const Rect window = ui::getWindowRect(m_hWnd);
    const HWND parent = ui::getParent(m_hWnd);
    const ui::Point origin = parent ? ui::screenToClient(parent, window.topLeft()) : window.topLeft();
    // With the window at x 100 in the parent, a button stored at x 278 is drawn at x 178.
    const Rect button = m_rcButton.offset(-origin.x, -origin.y);
    ui::DeviceContext dc = ui::desktop().windowDC(m_hWnd);
    framework::SelectPalette(dc, framework::CopyActivePalette());
    // A black line along the window's bottom edge.
    if (m_bUnderline) dc.fillSolidRect({0, window.height() - 1, window.width(), window.height()}, 0);
    if (m_bShowFrame && m_frameBitmap && !button.empty()) {
        // Composed off screen and copied in one step, so the half-drawn button never shows.
        ui::Bitmap image(button.width(), button.height());
        ui::DeviceContext composed(image, {0, 0}, ui::Region(image.bounds()));
        framework::SelectPalette(composed, m_palette);
        DrawButton(composed, {0, 0, button.width(), button.height()});
        dc.bitBlt(button.left, button.top, button.width(), button.height(), image, 0, 0, ui::SRCCOPY);
    }
    return 0;
}

bool TEditBox::PressButton(ui::Point parentPoint) {
    if (!m_bShowFrame || !m_rcButton.contains(parentPoint) || (m_wButtonFlags & BUTTON_PRESSED)) return false;
    // PRESSED selects the look, while CAPTURED tells OnLButtonUp that the coming release belongs
    // to the button and not to the edit.
    m_wButtonFlags |= BUTTON_PRESSED | BUTTON_CAPTURED;
    if (const HWND parent = ui::getParent(m_hWnd)) {
        ui::invalidateRect(parent, &m_rcButton, false);
        ui::updateWindow(parent);
    }
    ui::redrawWindow(m_hWnd, nullptr, nullptr, ui::RDW_FRAME | ui::RDW_INVALIDATE | ui::RDW_UPDATENOW);
    // With the capture, the release arrives here even when the mouse has left the button.
    ui::setCapture(m_hWnd);
    return true;
}

ui::LRESULT TEditBox::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    // A parent may delete this box while handling the command below. The token and the local
    // parent handle let the end of the method find that out before it touches a member.
    const auto alive = GetLifeToken();
    const HWND parent = ui::getParent(m_hWnd);
    if (m_wButtonFlags & BUTTON_CAPTURED) {
        m_wButtonFlags &= static_cast<std::uint16_t>(~BUTTON_CAPTURED);
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        if (m_wButtonFlags & BUTTON_PRESSED) {
            m_wButtonFlags &= static_cast<std::uint16_t>(~BUTTON_PRESSED);
            ui::redrawWindow(m_hWnd, nullptr, nullptr, ui::RDW_FRAME | ui::RDW_INVALIDATE);
        }
        // A release away from the button cancels the command, but MSG_EDIT_CLICK still follows.
        if (m_rcButton.contains(ToParent(ui::lParamToPoint(lParam))) && parent)
            ui::sendMessage(parent, MSG_CONTROL_COMMAND, m_nId & 0xFFFF, m_hWnd.toParam());
    } else {
        Default(ui::WM_LBUTTONUP, wParam, lParam);
    }
    if (!alive.expired() && parent && ui::isWindow(parent)) ui::sendMessage(parent, MSG_EDIT_CLICK, m_nId, 0);
    return 0;
}

ui::LRESULT TEditBox::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    ui::desktop().setExStyle(m_hWnd, ui::getExStyle(m_hWnd) & ~ui::WS_EX_NOPARENTNOTIFY);
    const LRESULT r = Default(ui::WM_MOUSEMOVE, wParam, lParam);
    if (!m_bHoverOn || !HasWindow()) return r;
    // The first move over the box takes the capture; without it, moves outside would not arrive
    // and the leaving would go unnoticed.
    if (!m_bHoverCaptured) {
        ui::setCapture(m_hWnd);
        m_bHoverCaptured = true;
        SetTextColour(m_crHover, 1);
        return r;
    }
    const HWND parent = ui::getParent(m_hWnd);
    const Rect window = ui::getWindowRect(m_hWnd);
    const Rect inParent = parent ? ui::mapWindowRect({}, parent, window) : window;
    // Tested against the whole window rather than the client area, so moving onto the frame button
    // does not end the hover.
    if (!inParent.contains(ToParent(ui::lParamToPoint(lParam)))) {
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        m_bHoverCaptured = false;
        SetTextColour(m_crNormal, 1);
    }
    return r;
}

ui::LRESULT TEditBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const bool readOnlyStyle = HasWindow() && (ui::getStyle(m_hWnd) & ui::ES_READONLY);
    switch (message) {
    case ui::WM_CHAR:
        if (m_bReadOnly) return 0;
        break;
    case ui::WM_SETFOCUS:
        if (m_bReadOnly) return 0; // no caret in a read-only box
        break;
    case ui::WM_LBUTTONDOWN:
        // The frame button lies outside the client area; a press there is the button's.
        if (!ui::getClientRect(m_hWnd).contains(ui::lParamToPoint(lParam)) && PressButton(ToParent(ui::lParamToPoint(lParam))))
            return 0;
        // A press the button did not take is treated like a double click: swallowed in a read-only
        // box, otherwise left to the edit.
        [[fallthrough]];
    case ui::WM_LBUTTONDBLCLK:
        if (readOnlyStyle) return 0;
        break;
    // The usual way a button press arrives, because WM_NCHITTEST below answers HTBORDER there. The
    // point is in screen coordinates here, unlike in WM_LBUTTONDOWN.
    case ui::WM_NCLBUTTONDOWN:
        if (PressButton(ui::screenToClient(ui::getParent(m_hWnd), ui::lParamToPoint(lParam)))) return 0;
        break;
    case ui::WM_SETCURSOR:
        if (readOnlyStyle) {
            ui::setCursor(m_nReadOnlyCursor ? framework::LoadProgramCursor(m_nReadOnlyCursor)
                                            : ui::loadCursor(ui::SystemCursor::Arrow));
            return 1;
        }
        break;
    case ui::WM_RBUTTONDOWN:
    case ui::WM_RBUTTONUP:
    case ui::WM_RBUTTONDBLCLK:
    case ui::WM_MBUTTONDOWN:
    case ui::WM_MBUTTONUP:
    case ui::WM_MBUTTONDBLCLK: return 0; // no context menu
    case ui::WM_MOUSEMOVE: return OnMouseMove(wParam, lParam);
    case ui::WM_LBUTTONUP: return OnLButtonUp(wParam, lParam);
    case ui::WM_NCCALCSIZE: return OnNcCalcSize(wParam, lParam);
    case ui::WM_NCPAINT: return OnNcPaint(wParam, lParam);
    case ui::WM_NCHITTEST: {
        const LRESULT hit = Default(message, wParam, lParam);
        const HWND parent = ui::getParent(m_hWnd);
        const ui::Point p = parent ? ui::screenToClient(parent, ui::lParamToPoint(lParam)) : ui::lParamToPoint(lParam);
        // The default finds nothing at the button, as it lies outside the client area; as a border
        // it receives WM_NCLBUTTONDOWN.
        return hit == ui::HTNOWHERE && m_rcButton.contains(p) ? ui::HTBORDER : hit;
    }
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

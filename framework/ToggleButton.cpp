#include "framework/ToggleButton.h"

#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

TToggleButton::TToggleButton(unsigned periodMs) : TButton(1, periodMs) {}

TToggleButton::~TToggleButton() { DestroyWindow(); }

CAnimation::BOOL TToggleButton::Create(int shape, TWnd* parent, COLORREF keyColour, const Rect* rect, UINT controlId,
                                       int regionFrame) {
    const BOOL created = TButton::Create(shape, parent, rect, controlId, regionFrame, keyColour);
    m_bSelected = 0;
    return created;
}

CAnimation::BOOL TToggleButton::SetSelected(BOOL selected) {
    const BOOL previous = m_bSelected;
    m_bSelected = selected != 0;
    ShowState(Base());
    return previous;
}

CAnimation::BOOL TToggleButton::Enable(BOOL enabled) {
    if ((enabled != 0) == (m_bEnabled != 0)) return 0;
    m_bEnabled = enabled != 0;
    if (HasWindow()) ui::enableWindow(m_hWnd, m_bEnabled != 0);
    ShowState(Base() + (m_bEnabled ? 0 : 3));
    return 1;
}

void TToggleButton::Paint(ui::DeviceContext& dc) {
    DrawFrame(dc, ui::getClientRect(m_hWnd), m_nCurrentFrame);
    if (m_bHoverOutline && m_bHover && m_nStateFrame != 3 && m_nStateFrame != 7)
        dc.frameRgn(m_shapeRegion, m_crOutline, 1, 1);
}

void TToggleButton::OnLButtonDown(WPARAM flags, Point point) {
    if (m_bEnabled) {
        // Pressing during the select animation stops it: the pressed look of the selection shows.
        ShowState(Base() + 1);
        LogInfo("TOGB: LBDown Selected: %d, Index: %d", m_bSelected, m_nStateFrame);
    }
    TButton::OnLButtonDown(flags, point);
}

void TToggleButton::OnLButtonUp(WPARAM flags, Point point) {
    if (m_bPlaying) return; // a release while the select animation plays is ignored completely
    if (m_bEnabled) {
        if (!IsPointerOver(point)) {
            ShowState(Base());
        } else if (m_bCaptured) {
            m_bSelected = !m_bSelected;
            m_nStateFrame = Base() + 2;
            if (!m_bAnimatedClick)
                SetFrame(m_nStateFrame);
            else if (m_bSelected)
                PlayRange(8, m_nLastFrame, 0);
            else
                PlayRange(m_nLastFrame, 8, 0);
        }
    }
    const auto alive = GetLifeToken();
    TButton::OnLButtonUp(flags, point);
    // The parent's handler of MSG_BUTTON_UP may have destroyed the button.
    if (alive.expired()) return;
    LogInfo("TOGB: LBUp Selected: %d, Index: %d, Animated: %d", m_bSelected, m_nStateFrame, m_bAnimatedClick);
}

void TToggleButton::OnMouseMove(WPARAM flags, Point point) {
    if (m_bEnabled && !m_bPlaying) {
        const bool buttonDown = (flags & ui::MK_LBUTTON) != 0;
        if (!IsPointerOver(point)) {
            if (m_nStateFrame != Base()) ShowState(Base());
        } else if (m_bCaptured) {
            if (buttonDown)
                ShowState(Base() + 1);
            else if (m_nStateFrame != Base() + 2)
                ShowState(Base() + 2);
        } else if (!buttonDown) {
            ShowState(Base() + 2);
        }
    }
    TButton::OnMouseMove(flags, point);
}

void TToggleButton::OnCaptureChanged(HWND newCapture) {
    if (m_bEnabled && newCapture != m_hWnd) {
        if (m_bPlaying)
            m_bCaptureLost = 1;
        else
            ShowState(Base());
    }
    TButton::OnCaptureChanged(newCapture);
}

void TToggleButton::OnAnimationStop() {
    if (HasWindow() && ui::windowFromPoint(ui::getCursorPos()) == m_hWnd && !m_bCaptureLost) return;
    m_bCaptureLost = 0;
    ShowState(Base());
}

/*
 * Translates mouse input into state frames, which Paint then draws. Each handler changes the frame
 * only while the button is enabled, then hands the message to TButton either way.
 */
#include "framework/PushButton.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

TPushButton::TPushButton() : TButton(0) {}

TPushButton::~TPushButton() { DestroyWindow(); }

CAnimation::BOOL TPushButton::Create(int shape, TWnd* parent, COLORREF keyColour, const Rect* rect, UINT controlId,
                                     int regionFrame) {
    return TButton::Create(shape, parent, rect, controlId, regionFrame, keyColour);
}

CAnimation::BOOL TPushButton::CreateAt(TWnd* parent, const Rect* rect, int shape, UINT controlId, int regionFrame,
                                       COLORREF keyColour) {
    return Create(shape, parent, keyColour, rect, controlId, regionFrame);
}

void TPushButton::Paint(ui::DeviceContext& dc) {
    DrawFrame(dc, ui::getClientRect(m_hWnd), m_nCurrentFrame);
    // Drawn after the frame, so the outline lies on top of the artwork.
    if (m_bHoverOutline && m_bHover) dc.frameRgn(m_shapeRegion, m_crOutline, 1, 1);
}

void TPushButton::OnLButtonDown(WPARAM flags, Point point) {
    if (m_bEnabled) ShowState(1);
    TButton::OnLButtonDown(flags, point);
}

void TPushButton::OnLButtonUp(WPARAM flags, Point point) {
    if (m_bEnabled) {
        if (!IsPointerOver(point)) {
            ShowState(0);
        } else if (m_bCaptured) {
            // A release over the button counts as a click only with the capture held. Frame 2 is
            // recorded before the animation starts, so a captured move over the button with no
            // mouse button down finds its state unchanged and does not call ShowState.
            m_nStateFrame = 2;
            if (m_bAnimatedClick)
                PlayRange(6, m_nLastFrame, 0);
            else
                SetFrame(2);
        }
    }
    TButton::OnLButtonUp(flags, point);
}

void TPushButton::OnMouseMove(WPARAM flags, Point point) {
    if (m_bEnabled) {
        const bool buttonDown = (flags & ui::MK_LBUTTON) != 0;
        if (IsPointerOver(point)) {
            if (!m_bCaptured) {
                // Without the capture, a pointer that comes in with the mouse button already held
                // was pressed elsewhere, so it brings no hover frame.
                if (!buttonDown) ShowState(2);
            } else if (const int frame = buttonDown ? 1 : 2; frame != m_nStateFrame) {
                ShowState(frame);
            }
        } else if (m_nStateFrame != 0) {
            ShowState(0);
        }
    }
    TButton::OnMouseMove(flags, point);
}

void TPushButton::OnCaptureChanged(HWND newCapture) {
    // Losing the capture to another window or to none drops the pressed or hover look.
    if (m_bEnabled && newCapture != m_hWnd) ShowState(0);
    TButton::OnCaptureChanged(newCapture);
}

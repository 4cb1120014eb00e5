/*
 * Centres each borrowed window in the panel's client area at its current size, first when it is
 * added and again on every WM_WINDOWPOSCHANGED. A child that resizes itself therefore stays off
 * centre until the panel's own position next changes.
 */
#include "exercises/CenterPanel.h"

#include "framework/Button.h"
#include "framework/ButtonBase.h"
#include "framework/EditBox.h"
#include "framework/ToolTip.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {
// The list grows by this many entries at a time.
constexpr std::size_t kGrowBy = 10;
} // namespace

CCenterPanel::CCenterPanel() = default;
CCenterPanel::~CCenterPanel() = default;

void CCenterPanel::AddCentred(TWnd* window) {
    if (m_lstCentred.size() == m_lstCentred.capacity()) m_lstCentred.reserve(m_lstCentred.size() + kGrowBy);
    m_lstCentred.push_back(window);
    // Centred now too: a panel placed before its windows were added may never move again.
    Centre(window);
}

// The offsets are in the panel's client coordinates, so the window must be a child of this panel.
// A 100-wide child in a 400-wide panel lands at left 150; a 500-wide one gets -50 and overhangs
// both sides equally.
void CCenterPanel::Centre(TWnd* child) {
    if (!HasWindow() || !child || !child->HasWindow()) return;
    const Rect panel = ui::getClientRect(m_hWnd);
    const Rect own = ui::getWindowRect(child->GetSafeHwnd());
    const int left = (panel.width() - own.width()) / 2;
    const int top = (panel.height() - own.height()) / 2;
    ui::moveWindow(child->GetSafeHwnd(), Rect::fromSize(left, top, own.width(), own.height()));
}

void CCenterPanel::OnWindowPosChanged() {
    for (TWnd* child : m_lstCentred) Centre(child);
}

ui::LRESULT CCenterPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_EDIT_CLICK:
    case MSG_FLEXBUTTON_UP: {
        const HWND parent = ui::getParent(m_hWnd);
        // Sent, not posted: the child waits for the parent's answer and receives it as the result.
        return parent ? ui::sendMessage(parent, message, wParam, lParam) : 0;
    }
    case ui::WM_WINDOWPOSCHANGED:
        OnWindowPosChanged();
        return TPicture::WindowProc(message, wParam, lParam);
    default: return TPicture::WindowProc(message, wParam, lParam);
    }
}

bool CCenterPanel::PreTranslateMessage(const ui::MSG& message) {
    // Left and right double clicks are held back from the tooltip, but every message still goes on
    // to TPicture.
    if (message.message >= ui::WM_MOUSEMOVE && message.message <= ui::WM_MBUTTONDBLCLK &&
        message.message != ui::WM_LBUTTONDBLCLK && message.message != ui::WM_RBUTTONDBLCLK && m_pToolTip &&
        m_pToolTip->HasWindow() && ui::isWindow(m_pToolTip->GetSafeHwnd()))
        m_pToolTip->RelayEvent(message);
    return TPicture::PreTranslateMessage(message);
}

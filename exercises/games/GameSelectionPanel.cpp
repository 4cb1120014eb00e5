#include "exercises/games/GameSelectionPanel.h"

#include "framework/Button.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

ui::LRESULT CGameSelectionPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The screen hears of a released button first; the picture then handles it as any message.
    if (message == MSG_BUTTON_UP) ui::sendMessage(ui::getParent(m_hWnd), message, wParam, lParam);
    return TPicture::WindowProc(message, wParam, lParam);
}

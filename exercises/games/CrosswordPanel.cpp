/*
 * Relays a fixed set of messages to the parent window with sendMessage, so the parent's result
 * goes back to the sender, answers the erase request itself and leaves the rest to TPicture.
 */
#include "exercises/games/CrosswordPanel.h"

#include "exercises/games/CrosswordGrid.h"
#include "framework/Button.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

ui::LRESULT CCrosswordPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_NOTIFY:
    case ui::WM_COMMAND:
    case MSG_BUTTON_UP:
    case MSG_CROSSWORD_SELECT:
    case MSG_CROSSWORD_SOLVED:
        return ui::sendMessage(ui::getParent(m_hWnd), message, wParam, lParam);
    case ui::WM_ERASEBKGND:
        return 1;
    default:
        return TPicture::WindowProc(message, wParam, lParam);
    }
}

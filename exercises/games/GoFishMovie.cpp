/*
 * Chooses the cursor over the movie window and leaves every other message to the base window.
 */
#include "exercises/games/GoFishMovie.h"

#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

ui::LRESULT CGoFishMovie::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_SETCURSOR) {
        const ui::Point p = ui::screenToClient(m_hWnd, ui::getCursorPos());
        if (!m_setter || !m_setter(p)) ui::setCursor(ui::loadCursor(ui::SystemCursor::Arrow));
        // A non-zero answer stops further cursor handling.
        return 1;
    }
    return TQuickTimeWin::WindowProc(message, wParam, lParam);
}

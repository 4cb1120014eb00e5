/*
 * Turns mouse messages over a picture into a cursor change, a hover callback and a posted click,
 * and passes everything else to TPicture.
 */
#include "sims/ClickPicture.h"

#include "framework/Button.h"
#include "framework/ButtonBase.h"
#include "framework/ProgramCursors.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

void CClickPicture::SetCommandId(int id) {
    m_nCommandId = id;
    // Before the window exists only the member is set.
    if (HasWindow()) ui::setDlgCtrlID(GetSafeHwnd(), static_cast<UINT>(id));
}

TWnd::LRESULT CClickPicture::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_MOUSEMOVE:
        if (m_bClickable) ui::setCursor(framework::LoadProgramCursor(framework::kHandCursorId));
        if (m_pHover) {
            // The event lives on the stack, so the callback must not keep its address.
            ClickPictureEvent event{this, m_nCommandId, 0x200};
            m_pHover->Invoke(&event);
        }
        return 0;
    case ui::WM_SETCURSOR:
        if (m_bClickable) {
            ui::setCursor(framework::LoadProgramCursor(framework::kHandCursorId));
            // A non-zero answer tells the system that the cursor is already set.
            return 1;
        }
        break;
    case ui::WM_LBUTTONUP:
        if (m_bClickable)
            ui::postMessage(ui::getParent(GetSafeHwnd()), MSG_BUTTON_UP, static_cast<WPARAM>(m_nCommandId), 0);
        return 0;
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP:
        // The child's own id stays in wParam, and the clickable flag plays no part here.
        ui::postMessage(ui::getParent(GetSafeHwnd()), MSG_BUTTON_UP, wParam, lParam);
        return 0;
    default: break;
    }
    return TPicture::WindowProc(message, wParam, lParam);
}

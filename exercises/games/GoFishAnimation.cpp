#include "exercises/games/GoFishAnimation.h"

#include <algorithm>

#include "framework/Button.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/ProgramCursors.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

bool CGoFishAnimation::Create(TWnd* parent, const std::string& artwork, unsigned id, unsigned cursor, int show) {
    m_nId = id;
    m_nCursor = cursor;
    LoadAnimation(artwork);
    framework::Rect rect;
    framework::COLORREF first = 0, second = 0;
    LoadLayoutString(id, rect, first, second, false);
    if (rect.width() <= 0 || rect.height() <= 0) {
        int width = 0, height = 0;
        if (GetAnimation() && !GetAnimation()->GetFrames().empty()) {
            width = GetAnimation()->GetFrames()[0].m_nWidth;
            height = GetAnimation()->GetFrames()[0].m_nHeight;
        }
        rect = framework::Rect{rect.left, rect.top, rect.left + width, rect.top + height};
    }
    // A piece placed partly past the panel's edge (the small layout puts the eyes and the last
    // bottle at the right end of a narrower panel) is moved back inside it, keeping its size.
    if (parent && parent->HasWindow()) {
        const framework::Rect room = ui::getClientRect(parent->GetSafeHwnd());
        const int dx = std::max(room.left - rect.left, std::min(0, room.right - rect.right));
        const int dy = std::max(room.top - rect.top, std::min(0, room.bottom - rect.bottom));
        rect = rect.offset(dx, dy);
    }
    if (!CAnimation::Create(parent, 0, &rect, 0, 0)) return false;
    ui::setDlgCtrlID(m_hWnd, id);
    // Shaped by frame 0, its top-left pixel see-through, unless the layout asks for black.
    if ((first & 0xFFFFFF) != (GetAppColor("BLACK") & 0xFFFFFF) && GetAnimation()) SetRegionFromFrame(0, KEY_TOP_LEFT);
    ui::showWindow(m_hWnd, show);
    return true;
}

ui::LRESULT CGoFishAnimation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_LBUTTONUP:
        if (m_bClick) ui::postMessage(ui::getParent(m_hWnd), MSG_BUTTON_UP, m_nId, 0);
        return 0;
    case ui::WM_SETCURSOR:
        if (m_bFlyOver) ui::postMessage(ui::getParent(m_hWnd), MSG_ANIM_MOUSEOVER, m_nId, 0);
        ui::setCursor(framework::LoadProgramCursor(m_nCursor));
        return 1;
    default:
        return CAnimation::WindowProc(message, wParam, lParam);
    }
}

#pragma once
// The games' panels: 632 x 430 pixels in the 640 layout, 794 x 550 in the others, centred in their
// screen's client area.
#include "framework/Canvas.h"
#include "framework/FrameworkApp.h"
#include "platform/ui/WindowSystem.h"

inline platform::ui::Size GamePanelSize() {
    return GetLayoutMode() == 0 ? platform::ui::Size{632, 430} : platform::ui::Size{794, 550};
}

inline void CentreGamePanel(TCanvas& screen, TWnd* panel) {
    if (!panel || !panel->HasWindow()) return;
    const platform::ui::Size size = GamePanelSize();
    const platform::ui::Rect client = platform::ui::getClientRect(screen.GetSafeHwnd());
    const int left = (client.width() - size.cx) / 2, top = (client.height() - size.cy) / 2;
    platform::ui::moveWindow(panel->GetSafeHwnd(), {left, top, left + size.cx, top + size.cy});
}

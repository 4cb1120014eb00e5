/*
 * Small helpers that the home screen and related menus use to place controls, convert rectangles
 * and navigate. A caller makes an anchor, may tie it to a sibling, and applies it to get the
 * rectangle for creating the control.
 */
#include "shell/CanvasHomeMenus.h"

#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace shell {

std::unique_ptr<LayoutAnchor> MakeMenuAnchor(const IAnchorParent* screen, const ui::Rect& reference, int sizeMode,
                                             int positionMode) {
    auto anchor = std::make_unique<LayoutAnchor>(screen);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = positionMode;
    anchor->SetReference(kMenuReference, reference);
    return anchor;
}

// Replaces the anchor's position mode; with a null sibling the anchor keeps its own mode and
// reference place.
void PlaceBeside(LayoutAnchor& anchor, LayoutAnchor* sibling, int relation, int gapX, int gapY) {
    if (!sibling) return;
    anchor.m_nPositionMode = 4;
    anchor.SetSibling(sibling);
    anchor.m_nRelation = relation;
    anchor.SetOffsets(gapX, gapY);
}

ui::Rect ApplyAnchor(LayoutAnchor& anchor) {
    // A copy, which Apply then changes in place.
    ui::Rect rect = anchor.GetReference();
    anchor.Apply(rect);
    return rect;
}

ui::Rect ChildRect(ui::HWND parent, ui::HWND child) {
    if (!ui::isWindow(child)) return {};
    // The empty first handle stands for the screen, the coordinate system of getWindowRect.
    return ui::mapWindowRect({}, parent, ui::getWindowRect(child));
}

ui::Rect ToClient(ui::HWND window, const ui::Rect& screenRect) { return ui::mapWindowRect({}, window, screenRect); }

void PostNavigate(int screenId) {
    // Without a frame window the request is dropped.
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, screenId);
}

void DrawRule(ui::DeviceContext& dc, ui::Point a, ui::Point b) {
    dc.moveTo(a);
    dc.lineTo(b);
}

std::string LanguageUpper() { return platform::cp1252::toUpper(GetAppString("Language")); }

} // namespace shell

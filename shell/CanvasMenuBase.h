#pragma once
// What the course menu screens share: controls placed by anchors against a reference client area of
// 632 x 426, so that a menu scales with the window, and thin rule lines between the menu's parts,
// drawn over the backdrop whenever it is painted.
#include <memory>

#include "framework/Canvas.h"
#include "framework/LayoutAnchor.h"
#include "shell/CanvasHomeMenus.h"

namespace platform::ui {
class DeviceContext;
}

class CCanvasMenuBase : public TCanvas {
public:
    static constexpr Rect kReference = shell::kMenuReference;

    // An anchor for `reference` (in 632 x 426) and the rectangle it gives for the current size.
    struct MenuAnchor {
        std::unique_ptr<LayoutAnchor> anchor;
        Rect rect;
    };

    // A child window's rectangle in its parent's client coordinates; empty without a window.
    static Rect ClientRectOf(const TWnd& child);
    // The middle of two coordinates with each half truncated, as the rule lines are placed.
    static int HalfWay(int a, int b) { return a / 2 + b / 2; }

protected:
    // `sibling` (with `relation` and the gaps) places the anchor next to that sibling.
    MenuAnchor PlaceOnMenu(const Rect& reference, int sizeMode, int positionMode, LayoutAnchor* sibling = nullptr,
                           int relation = 0, int gapX = 0, int gapY = 0);
    // Hands the anchor to this screen for the control's window and shows the control; the anchor.
    LayoutAnchor* BindToMenu(TWnd& control, MenuAnchor placed);
    // A rectangle in screen coordinates in this screen's client coordinates.
    Rect ToClient(const Rect& screenRect) const;
    // A line from (x1, y1) to (x2, y2), its end point left out, in the current pen.
    static void DrawRule(platform::ui::DeviceContext& dc, int x1, int y1, int x2, int y2);

    // Drawn over the backdrop at every erase.
    virtual void DrawRuleLines(platform::ui::DeviceContext& dc) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What a change of size repaints: the screen after WM_SIZE, and with erasing after a move or
    // resize of its window.
    bool m_bRepaintOnSize = true;
    bool m_bEraseOnPosChanged = true;
};

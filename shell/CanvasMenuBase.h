#pragma once
// What the menu screens share: controls placed by anchors against a reference client area of
// 632 x 426, so that a menu scales with the window; a choice made with a flex button; the hover look
// cleared when the mouse is back on the screen itself; thin rule lines between the menu's parts,
// drawn over the backdrop whenever it is painted. The placing helpers serve the other screens of the
// shell too.
#include <memory>
#include <string>

#include "framework/Canvas.h"
#include "framework/LayoutAnchor.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
class DeviceContext;
}

namespace shell {

inline constexpr platform::ui::Rect kMenuReference{0, 0, 632, 426};
// The room a panel keeps from the window's edges, in the reference area, as the menus' pictures and
// titles keep theirs.
inline constexpr int kMenuEdgeMargin = 10;

// An anchor of `screen` for a child at `reference` (in the reference client area).
std::unique_ptr<LayoutAnchor> MakeMenuAnchor(const IAnchorParent* screen, const platform::ui::Rect& reference, int sizeMode,
                                             int positionMode);
// The anchor placed relative to `sibling` (position mode 4) with the relation and gaps given.
void PlaceBeside(LayoutAnchor& anchor, LayoutAnchor* sibling, int relation, int gapX, int gapY);
// Where the anchor puts its child for the screen's current size.
platform::ui::Rect ApplyAnchor(LayoutAnchor& anchor);
// A child window's rectangle in the client coordinates of `parent`; empty for no window.
platform::ui::Rect ChildRect(platform::ui::HWND parent, platform::ui::HWND child);
// A screen-coordinate rectangle in the client coordinates of `window`.
platform::ui::Rect ToClient(platform::ui::HWND window, const platform::ui::Rect& screenRect);
// MSG_NAVIGATE (wParam 0, lParam the id) posted to the main window.
void PostNavigate(int screenId);
// A line from `a` to `b` with the current pen (the end point is not drawn).
void DrawRule(platform::ui::DeviceContext& dc, platform::ui::Point a, platform::ui::Point b);
// The App.plv text "Language" in upper case.
std::string LanguageUpper();

} // namespace shell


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

    // A flex button of the menu came up with its command (MSG_FLEXBUTTON_UP); the message's answer.
    virtual LRESULT OnChoose(int commandId) { return 0; }
    // The mouse moved over the screen itself, off every entry: the entry's hover look goes.
    virtual void OnHoverCleared() {}
    // Drawn over the backdrop at every erase.
    virtual void DrawRuleLines(platform::ui::DeviceContext& dc) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // What a change of size repaints: the screen after WM_SIZE (erased first with m_bEraseOnSize),
    // and with erasing after a move or resize of its window.
    bool m_bRepaintOnSize = true;
    bool m_bEraseOnSize = false;
    bool m_bEraseOnPosChanged = true;
};

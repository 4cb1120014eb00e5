#pragma once
// What the home screen and the menus reached from it share: controls placed by layout anchors
// against the 632 x 426 reference client area, a navigation posted to the main window, and rule
// lines drawn with the device context's current pen.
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

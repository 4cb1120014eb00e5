#pragma once
// Placing a lesson screen's controls: rectangles are given in the 632 x 426 reference client area
// and kept in proportion by a layout anchor as the screen's client area changes.
#include <memory>

#include "framework/Canvas.h"
#include "framework/LayoutAnchor.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"

namespace lessons {

using Rect = platform::ui::Rect;

inline constexpr Rect kReferenceClient{0, 0, 632, 426};

// The heights of button rows and tabs of the layout mode (26, 30 or 38).
inline int ButtonHeight() { return g_nFlexButtonHeight; }
inline int TabHeight() { return g_nRowHeight; }

// An anchor of a reference rectangle: size and position in proportion unless told otherwise.
inline std::unique_ptr<LayoutAnchor> MakeAnchor(const TCanvas* screen, const Rect& reference, int sizeMode = 3,
                                                int positionMode = 3) {
    auto anchor = std::make_unique<LayoutAnchor>(screen);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = positionMode;
    anchor->SetReference(kReferenceClient, reference);
    return anchor;
}

// Where a reference rectangle falls in the screen's present client area.
inline Rect Place(const TCanvas* screen, const Rect& reference) {
    auto anchor = MakeAnchor(screen, reference);
    Rect r = reference;
    anchor->Apply(r);
    return r;
}

// A control's anchor and where it puts the control now.
struct Placement {
    std::unique_ptr<LayoutAnchor> anchor;
    Rect rect;
};

// Relations of an anchor to its sibling (the layout anchor's position mode 4).
enum Relation : int {
    RIGHT_OF = 0,       // just right of it, tops aligned
    BELOW = 1,          // just below it, left edges aligned
    BELOW_CENTRED = 3,  // below it, centred on it (twice the vertical gap)
    ABOVE = 4,          // just above it, left edges aligned
    LEFT_OF = 5,        // just left of it, tops aligned
    BELOW_SAME_WIDTH = 8,
    BELOW_RIGHT = 9,    // just below it, right edges aligned
    ABOVE_SAME_WIDTH = 12,
};

// A reference rectangle placed in proportion, or beside a sibling anchor with the given gaps.
inline Placement PlaceBy(const TCanvas* screen, const Rect& reference, int sizeMode, LayoutAnchor* sibling = nullptr,
                         int relation = 0, int gapX = 0, int gapY = 0) {
    Placement p{MakeAnchor(screen, reference, sizeMode, sibling ? 4 : 3), reference};
    if (sibling) {
        p.anchor->m_nRelation = relation;
        p.anchor->SetOffsets(gapX, gapY);
        p.anchor->SetSibling(sibling);
    }
    p.anchor->Apply(p.rect);
    return p;
}

// Hands a made control's anchor to the screen; the anchor, which later siblings follow.
inline LayoutAnchor* Keep(TCanvas* screen, const TWnd& control, Placement& placement) {
    if (!control.HasWindow()) return nullptr;
    LayoutAnchor* anchor = screen->AddAnchor(control.GetSafeHwnd(), std::move(placement.anchor));
    if (anchor) anchor->SetLastRect(placement.rect);
    return anchor;
}

// Keeps a made control placed by its reference rectangle.
inline void Anchor(TCanvas* screen, const TWnd& control, const Rect& reference) {
    if (control.HasWindow()) screen->AddAnchor(control.GetSafeHwnd(), MakeAnchor(screen, reference));
}

// The least gap between a control and the screen's bottom edge, where the reference layout scaled
// to a larger or smaller client area would run a control past that edge.
inline constexpr int kBottomGap = 5;

// Shortens a made control whose bottom passes the screen's bottom edge (less the gap); a control
// that starts there is left as it is.
inline void FitAboveBottom(const TCanvas* screen, const TWnd& control) {
    if (!control.HasWindow() || !screen->HasWindow()) return;
    const platform::ui::HWND self = screen->GetSafeHwnd();
    Rect r = platform::ui::mapWindowRect({}, self, platform::ui::getWindowRect(control.GetSafeHwnd()));
    const int bottom = platform::ui::getClientRect(self).bottom - kBottomGap;
    if (r.bottom <= bottom || bottom <= r.top) return;
    r.bottom = bottom;
    platform::ui::moveWindow(control.GetSafeHwnd(), r);
}

// Shows or hides a made control; nothing for one without a window.
inline void ShowControl(const TWnd* control, bool show) {
    if (control && control->HasWindow())
        platform::ui::showWindow(control->GetSafeHwnd(), show ? platform::ui::SW_SHOW : platform::ui::SW_HIDE);
}

} // namespace lessons

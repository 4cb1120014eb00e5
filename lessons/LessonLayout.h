#pragma once
// Placing a lesson screen's controls: rectangles are given in the 632 x 426 reference client area
// and kept in proportion by a layout anchor as the screen's client area changes.
#include <memory>

#include "framework/Canvas.h"
#include "framework/LayoutAnchor.h"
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

// Keeps a made control placed by its reference rectangle.
inline void Anchor(TCanvas* screen, const TWnd& control, const Rect& reference) {
    if (control.HasWindow()) screen->AddAnchor(control.GetSafeHwnd(), MakeAnchor(screen, reference));
}

} // namespace lessons

#pragma once
// The anchors of a window's children, one per child, applied shallowest first so that a sibling is
// placed before the anchors that follow it (screens and dialogs keep theirs here).
#include <cstddef>
#include <memory>

#include "framework/LayoutAnchor.h"
#include "framework/ToyList.h"

// One child window and its anchor, keyed by the anchor's depth in its sibling chain.
struct AnchoredWindow {
    platform::ui::HWND window;
    std::unique_ptr<LayoutAnchor> anchor;
    std::int32_t GetSortKey() const { return anchor->GetChainDepth(); }
    platform::ui::HWND GetWindow() const { return window; }
};

class AnchorList {
public:
    // The child's anchor, or null.
    LayoutAnchor* Find(platform::ui::HWND child) const;
    // Anchors `anchor` at the child's current rectangle in `parent`'s client area and enters it by
    // its chain depth; the child's anchor when it has one already (`anchor` is then dropped), null
    // for no anchor.
    LayoutAnchor* Add(platform::ui::HWND parent, platform::ui::HWND child, std::unique_ptr<LayoutAnchor> anchor);
    // Removes the child's anchor; the number left, 0 when the child is not a live window.
    std::size_t Remove(platform::ui::HWND child);
    // Places every live anchored child, in list order.
    void Apply();
    std::size_t size() const { return static_cast<std::size_t>(m_list.GetCount()); }

private:
    ToyList<AnchoredWindow> m_list;
};

/*
 * Keeps one layout anchor per child window: adding records the child's present place as the
 * anchor's reference, and applying works out a new rectangle from it and moves the child there.
 */
#include "framework/AnchorList.h"

#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

LayoutAnchor* AnchorList::Find(ui::HWND child) const {
    const auto* node = m_list.Find(child);
    return node ? node->object->anchor.get() : nullptr;
}

LayoutAnchor* AnchorList::Add(ui::HWND parent, ui::HWND child, std::unique_ptr<LayoutAnchor> anchor) {
    if (LayoutAnchor* existing = Find(child)) return existing;
    if (!anchor) return nullptr;
    const ui::Rect client = ui::isWindow(parent) ? ui::getClientRect(parent) : ui::Rect{};
    const ui::Rect childRect =
        ui::isWindow(child) ? ui::mapWindowRect({}, parent, ui::getWindowRect(child)) : ui::Rect{};
    anchor->Anchor(childRect, client.width(), client.height());
    // Taken before the move below, which leaves the unique pointer empty.
    LayoutAnchor* added = anchor.get();
    if (!m_list.Insert(std::make_unique<AnchoredWindow>(AnchoredWindow{child, std::move(anchor)}))) return nullptr;
    return added;
}

std::size_t AnchorList::Remove(ui::HWND child) {
    if (!ui::isWindow(child)) return 0;
    m_list.Remove(m_list.Find(child));
    return size();
}

void AnchorList::Apply() {
    for (auto* node = m_list.First(); node; node = m_list.Next(node)) {
        const AnchoredWindow& entry = *node->object;
        // A child destroyed since it was added keeps its entry and is passed over.
        if (!ui::isWindow(entry.window)) continue;
        // The reference goes in, and the anchor turns this copy into the new place.
        ui::Rect rect = entry.anchor->GetReference();
        entry.anchor->Apply(rect);
        ui::moveWindow(entry.window, rect);
    }
}

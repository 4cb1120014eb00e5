/*
 * Finds a bar's items by value or position and keeps the selection flags, the hover and selected
 * pointers and the owner's title in step.
 */
#include "framework/DataBar.h"

#include "framework/DataBarToolBar.h"

TDataBar::TDataBar(TDataBarToolBar* owner, int id, int value1, int value2, int value3, int value4)
    : m_pOwner(owner), m_nId(id), m_values{value1, value2, value3, value4} {}

std::string TDataBar::GetText(int value) { return m_pOwner ? m_pOwner->GetItemText(m_nId, value) : std::string(); }

TDataBarItem* TDataBar::FindItem(int value) const {
    for (const auto& item : m_items)
        if (item->m_nValue == value) return item.get();
    return nullptr;
}

TDataBarItem* TDataBar::ItemAt(int x, int y) const {
    for (const auto& item : m_items)
        if (item->m_rect.contains({x, y})) return item.get();
    return nullptr;
}

void TDataBar::SelectItemByValue(int value) {
    // While a step to value 5 awaits its commit, a call for 3 changes nothing and a call for 5
    // goes through.
    if (m_pSteppedItem && m_pSteppedItem->m_nValue != value) return;
    for (const auto& item : m_items) item->m_bSelected = 0;
    // Cleared up front, so a value without a selectable item leaves nothing selected.
    m_pHoverItem = m_pSelectedItem = nullptr;
    const bool current = m_pOwner && m_pOwner->GetCurrentBar() == this;
    for (const auto& item : m_items) {
        if (!item->IsSelectable() || item->m_nValue != value) continue;
        item->m_bSelected = 1;
        m_pHoverItem = m_pSelectedItem = item.get();
        if (current) m_pOwner->SetItemTitle(m_nId, item->m_strTitle);
    }
}

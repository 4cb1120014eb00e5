#pragma once
// One row of a navigation bar: its items in order of addition, the item under the mouse, the item
// selected and the item a step chose (awaiting its commit), and an 8-bit image of the bar's
// background with the items drawn over it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/BackDrop.h"
#include "framework/DataBarItem.h"

class TDataBarToolBar;

class TDataBar {
public:
    TDataBar(TDataBarToolBar* owner, int id, int value1 = 0, int value2 = 0, int value3 = 0, int value4 = 0);
    virtual ~TDataBar() = default;
    TDataBar(const TDataBar&) = delete;
    TDataBar& operator=(const TDataBar&) = delete;

    // The owner's text for an item of this bar; "" without an owner.
    virtual std::string GetText(int value);
    // Selects every selectable item of that value, unless a step awaits its commit on another item.
    void SelectItemByValue(int value);

    int GetId() const { return m_nId; }
    TDataBarItem* FindItem(int value) const;
    // The first item whose rectangle holds the point, or null.
    TDataBarItem* ItemAt(int x, int y) const;
    const std::vector<std::unique_ptr<TDataBarItem>>& GetItems() const { return m_items; }

    TDataBarItem* m_pTitleItem = nullptr;
    TDataBarToolBar* m_pOwner;
    std::vector<std::unique_ptr<TDataBarItem>> m_items;
    bool m_bHighlighted = false;
    TDataBarItem* m_pHoverItem = nullptr;
    TDataBarItem* m_pSelectedItem = nullptr;
    TDataBarItem* m_pSteppedItem = nullptr;
    std::unique_ptr<TBackDrop> m_pImage;

private:
    int m_nId;
    std::array<int, 4> m_values; // given at creation, read by nothing
};

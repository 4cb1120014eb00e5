#pragma once
// The platform list view ("SysListView32") in the font of a text style.
#include <cstdint>
#include <string>

#include "framework/Wnd.h"
#include "platform/ui/Font.h"

class TTextManager;

class TListCtrl : public TWnd {
public:
    TListCtrl();
    ~TListCtrl() override;

    // Creates the platform list view and subclasses it.
    bool Create(DWORD style, const Rect& rect, TWnd* parent, UINT id);

    // Takes a copy of the style's font when the text manager has the style; nothing for the
    // current id.
    void SetTextStyle(std::uint16_t id);
    std::uint16_t GetTextStyle() const { return m_wStyle; }
    const platform::ui::FontPtr& GetFont() const { return m_font; }

    // The list view's own operations: a column, an item's text; the new index or -1.
    int InsertColumn(int column, const std::string& heading, int width);
    int InsertItem(int item, const std::string& text);
    int GetItemCount() const;

private:
    platform::ui::FontPtr m_font;
    std::uint16_t m_wStyle = 0;
    TTextManager* m_pTextManager;
};

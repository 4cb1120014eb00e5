#pragma once
// The dictionary window's word list: an owner-drawn list whose rows carry a small mark-up ("#" and
// three letters) that switches bold, italic and underline inside the row. Every row is one line of
// the list's font high; the selected row is drawn in the background colour on navy.
#include "framework/OwnerDrawListBox.h"
#include "platform/ui/Font.h"

namespace dictionary {
struct MarkedSegment;
}

class CDictionaryList : public TOWNERDRAWLB {
public:
    CDictionaryList();
    ~CDictionaryList() override;

    // The list keeps its own copy of the font; the row height follows it.
    void SetListFont(const platform::ui::FontPtr& font);
    void SetColours(COLORREF text, COLORREF background);

    void DrawItem(const platform::ui::DRAWITEMSTRUCT& item) override;
    void MeasureItem(platform::ui::MEASUREITEMSTRUCT& item) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void ReportLine(const Record& record, const Rect& row, bool selected, bool hover,
                    std::vector<platform::ui::ShownText>& texts) const override;

    COLORREF GetTextColour() const { return m_crText; }
    COLORREF GetBackgroundColour() const { return m_crBackground; }
    COLORREF GetSelectionColour() const { return m_crSelection; }
    int GetRowHeight() const { return m_nRowHeight; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The font of one segment of the mark-up.
    platform::ui::FontPtr SegmentFont(const dictionary::MarkedSegment& segment) const;
    // The row's text from its left edge, one segment per mark, until the row's width is used up.
    void DrawMarkedText(platform::ui::DeviceContext& dc, const std::string& text, const Rect& rect) const;

    COLORREF m_crText;
    COLORREF m_crBackground;
    COLORREF m_crSelection;
    platform::ui::FontPtr m_font;
    int m_nRowHeight = 16;
};

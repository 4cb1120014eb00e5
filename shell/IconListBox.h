#pragma once
// The lessons of one extended course (travel, business or everyday life) in two columns, each with a
// check mark when the learner has completed it. Owner-painted; its activity is logged with "ILB:".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Font.h"

// Posted to the owner on a click in interactive mode: wParam the list's window, lParam 0.
inline constexpr unsigned MSG_ICONLIST_CLICK = 0x802B;

struct IconListItem {
    std::string text;
    int marked = 0;
};

class IconListBox : public TWnd {
public:
    struct LessonItem {
        std::string code;
        std::string title;
    };

    IconListBox();
    ~IconListBox() override;

    // A hidden child of `owner` at the rectangle; `unused` has no effect. Non-zero when made.
    int Create(int left, int top, int right, int bottom, TWnd* owner, int unused, std::uint16_t textStyle);
    // Fills the three course lists from the course items.
    void PrePopulate();
    // Shows the lessons of course 2, 3 or 4 with their check marks as they are now; the current
    // course again, or a course out of range, changes nothing.
    void SetCourse(int course);
    void AddItem(const std::string& text, int marked);
    void ClearItems();
    void SetTextStyle(std::uint16_t id);
    void SetFont(platform::ui::FontPtr font);
    void SetInteractive(bool on) { m_bInteractive = on; }

    // A row's rectangle in the client area (empty outside the rows), and the row under a point.
    Rect GetItemRect(int index) const;
    int RowAt(int x, int y) const;
    const std::vector<IconListItem>& GetItems() const { return m_items; }
    const std::vector<LessonItem>& GetCourseList(int course) const;
    int GetCurrentCourse() const { return m_nCourse; }
    int GetRowHeight() const { return m_nRowHeight; }
    bool HasCheckMark() const { return m_pCheck != nullptr; }
    int GetHoverRow() const { return m_nHover; }
    // Each row's title against its column.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LoadCheckMark();
    void RefreshRowHeight();
    void DrawItem(platform::ui::DeviceContext& dc, int index);
    void OnPaint();
    void InvalidateRow(int index);

    std::uint16_t m_nTextStyle = 0;
    bool m_bInteractive = false;
    std::vector<LessonItem> m_travel;
    std::vector<LessonItem> m_business;
    std::vector<LessonItem> m_everyday;
    framework::COLORREF m_crBack;
    framework::COLORREF m_crText;
    std::vector<IconListItem> m_items;
    platform::ui::FontPtr m_font;
    std::unique_ptr<TBackDrop> m_pCheck; // the check mark's first frame with its colours
    int m_nCheckWidth = 0;
    int m_nCheckHeight = 0;
    int m_nCourse = 0;
    int m_nHover = -1;
    int m_nRowHeight = 25;
    TWnd* m_pOwner = nullptr;
};

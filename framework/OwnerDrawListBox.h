#pragma once
// The list box of the course screens: the platform list box, subclassed, drawing its own lines in the
// colours and fonts of text styles. Heading lines and normal lines differ; lines with a value show a
// small note bitmap; the line under the mouse is drawn in hover colours; the parent hears of every
// release of the Up and Down arrow keys. Each line has a record beside the list box's own entry: its
// kind, its value and its text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ControlMessages.h"

class PLVScrollBar;
class TTextManager;
class TTextStyle;

inline constexpr unsigned MSG_LIST_ARROW_KEY = 0x801E;

class TOWNERDRAWLB : public TWnd {
public:
    using BOOL = framework::BOOL;
    using COLORREF = framework::COLORREF;
    enum Kind : int { LINE_NORMAL = 0, LINE_HEADING = 1 };

    struct Record {
        int m_nKind = LINE_NORMAL;
        int m_nValue = 0;
        std::string m_strText;
    };

    TOWNERDRAWLB();
    ~TOWNERDRAWLB() override;

    BOOL Create(DWORD style, const Rect& rect, TWnd* parent, UINT id, std::uint16_t normalStyle,
                std::uint16_t hoverStyle, std::uint16_t headingStyle, std::uint16_t selectedStyle);
    void SetNormalStyle(std::uint16_t style);
    void SetHoverStyle(std::uint16_t style);
    void SetHeadingStyle(std::uint16_t style);
    void SetSelectedStyle(std::uint16_t style);

    // The list box index of the new line.
    int AddItem(const std::string& text, int kind, int value);
    int InsertItem(int index, const std::string& text, int kind, int value);
    int DeleteItem(int index);
    void ResetContent();
    // The first line whose text equals `text` without regard to case; -1 for none or an empty text.
    int FindItem(const std::string& text) const;
    // 0 for a line without a record.
    int GetItemValue(int index) const;
    void SetNoteBitmaps(const std::string& note, const std::string& hoverNote);
    // Rows whose text is wider than the list go on over more lines of their row (one line unless set).
    void SetWrapRows(bool wrap) { m_bWrapRows = wrap; }

    virtual void DrawItem(const platform::ui::DRAWITEMSTRUCT& item);
    virtual void MeasureItem(platform::ui::MEASUREITEMSTRUCT& item);
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    virtual void DrawItemText(platform::ui::DeviceContext& dc, const Record& record, const Rect& rect, COLORREF text,
                              bool noteHover);
    // The rows shown whole, each as ReportLine says it is drawn.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;
    virtual void ReportLine(const Record& record, const Rect& row, bool selected, bool hover,
                            std::vector<platform::ui::ShownText>& texts) const;

    // Set by the owner: while 0, presses, key releases and hover tracking are ignored.
    BOOL m_bEnabled = 1;
    // The active flag: an inactive list takes no presses, shows no hover and reports no arrow keys;
    // a hover shown when it becomes inactive is cleared.
    void SetActive(BOOL active);
    BOOL IsActive() const { return m_bEnabled; }

    int GetHoverIndex() const { return m_nHoverIndex; }
    std::size_t GetRecordCount() const { return m_records.size(); }
    const Record* GetRecord(int index) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    int Count() const;
    Rect LineRect(int index) const;

private:
    // Where a line's text goes in its row and in which font: drawing and the check both ask here.
    struct LineText {
        Rect box;
        platform::ui::FontPtr font;
    };
    LineText PlaceLineText(const Record& record, const Rect& rect) const;
    UINT LineFormat() const;
    void TrackHover(platform::ui::Point p);
    // Line `index` filled and drawn, clipped to the client area's bottom.
    void PaintLine(platform::ui::DeviceContext& dc, int index, const Rect& client, COLORREF back, COLORREF text);
    TTextStyle* Style(std::uint16_t id) const;

    TTextManager* m_pTextManager;
    bool m_bShowScrollBar = false;
    std::unique_ptr<PLVScrollBar> m_pScrollBar; // no one fills it: the standard bar stays
    std::shared_ptr<const platform::ui::Palette> m_palette;
    std::vector<std::unique_ptr<Record>> m_records;
    platform::ui::FontPtr m_normalFont;
    platform::ui::FontPtr m_headingFont;
    int m_nHoverIndex = -1;
    bool m_bCaptured = false;
    bool m_bNoteHover = false;
    bool m_bWrapRows = false;
    std::string m_strLastText;
    int m_nLastKind = LINE_NORMAL;
    std::string m_strNote = "IDB_NOTE";
    std::string m_strHoverNote = "IDB_NOTEH";
    COLORREF m_crNormalText, m_crNormalBack, m_crHoverText, m_crHoverBack;
    COLORREF m_crHeadingText, m_crHeadingBack, m_crSelectedText, m_crSelectedBack;
    std::uint16_t m_wHeadingStyle = 0, m_wNormalStyle = 0, m_wSelectedStyle = 0, m_wHoverStyle = 0;
};

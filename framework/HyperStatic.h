#pragma once
// A static text control. Outside hypertext mode it is an ordinary static in a text style's font; in
// hypertext mode it lays its text out itself, inverts the hot phrase under the mouse, keeps that
// phrase's tip and tells its parent with MSG_HYPERTEXT.
#include <cstdint>
#include <string>

#include "framework/FrameworkTypes.h"
#include "framework/TextLayout.h"
#include "framework/Wnd.h"

class TTextManager;

inline constexpr unsigned MSG_HYPERTEXT = 0x8033;
// wParam of MSG_HYPERTEXT when the hot phrase under the mouse changed; 0 means the mouse left.
inline constexpr unsigned HYPERTEXT_CHANGED = 999;
inline constexpr unsigned HYPERTEXT_LEFT = 0;

class THyperStatic : public TWnd {
public:
    THyperStatic(framework::COLORREF textColour, framework::COLORREF backColour, std::uint16_t textStyle);
    ~THyperStatic() override;

    // Creates the platform static (with SS_NOTIFY, so it sees the mouse) and subclasses it.
    bool Create(const std::string& text, DWORD style, const Rect& rect, TWnd* parent, UINT id);

    void SetTextStyle(std::uint16_t id);
    void SetFont(const platform::ui::FontPtr& font);
    void SetText(const std::string& text);
    void SetTextColour(framework::COLORREF colour, bool redraw);
    void SetBackColour(framework::COLORREF colour, bool redraw);

    // The owner's settings, made before the text. Turning hypertext mode on hands the control's
    // font to the layout, which paints from then on.
    void SetHyperTextMode(bool on);
    bool IsHyperTextMode() const { return m_bHyperText; }
    void SetDoubleClickCode(unsigned code) { m_nDoubleClickCode = code; }

    const std::string& GetText() const { return m_strText; }
    // The tip of the hot phrase under the mouse; "" when none.
    const std::string& GetTip() const { return m_strTip; }
    const TextLayout::HotEntry* GetCurrentHot() const;
    TextLayout& GetLayout() { return m_layout; }
    std::uint16_t GetTextStyle() const { return m_wStyle; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // In hypertext mode the text as the layout places its words; otherwise the static's own answer.
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void PreSubclassWindow() override;

private:
    void OnMouseMove(platform::ui::Point point);
    // Repaints the current entry in the normal colours and forgets it and its tip.
    void clearHot(platform::ui::DeviceContext& dc);
    void post(WPARAM wParam, LPARAM lParam);
    void redraw();

    framework::COLORREF m_crText;
    framework::COLORREF m_crBack; // also the background brush
    TTextManager* m_pTextManager;
    std::uint16_t m_wStyle = 0;
    platform::ui::FontPtr m_font; // the control's copy outside hypertext mode
    std::string m_strText;
    bool m_bHyperText = false;
    unsigned m_nDoubleClickCode = 0;
    std::string m_strLastWord;
    std::string m_strTip;
    int m_nCurrentHot = -1; // index of the highlighted hot entry
    TextLayout m_layout;
};

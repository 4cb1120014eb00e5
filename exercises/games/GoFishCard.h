#pragma once
// One of the five card slots the learner's hand shows: the card's picture and native text on the
// card background (frame 1 when highlighted), drawn on the panel at the slot's place.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Types.h"

namespace platform::ui {
struct ShownText;
}

class CAnimation;
class TWnd;

class CGoFishCard {
public:
    CGoFishCard(TWnd* panel, int slot);
    ~CGoFishCard();
    CGoFishCard(const CGoFishCard&) = delete;
    CGoFishCard& operator=(const CGoFishCard&) = delete;

    // Stores the card and loads its picture; false (and a message box) when the picture is missing:
    // the slot stays hidden.
    bool SetCard(int value, const std::string& picture, const std::string& text);
    void SetShown(bool shown, bool clear);
    void SetHighlight(bool on, bool pump);
    void Draw(platform::ui::DeviceContext& dc);
    void Redraw();
    // Adds the card's text as Draw lays it out on the panel, when the slot shows a card.
    void ReportShownText(std::vector<platform::ui::ShownText>& texts) const;

    int GetSlot() const { return m_nSlot; }
    unsigned GetId() const { return 1602u + static_cast<unsigned>(m_nSlot); }
    int GetValue() const { return m_nValue; }
    bool IsShown() const { return m_bShown; }
    bool IsHighlighted() const { return m_bHighlighted; }
    const std::string& GetText() const { return m_strText; }
    // The slot's rectangle on the panel.
    platform::ui::Rect GetRect() const;

private:
    static constexpr platform::ui::UINT kTextFormat = platform::ui::DT_CENTER | platform::ui::DT_WORDBREAK;
    platform::ui::Rect TextBox() const;

    TWnd* m_pPanel;
    int m_nSlot;
    int m_nValue = -1;
    bool m_bShown = false;
    bool m_bHighlighted = false;
    std::string m_strText;
    std::unique_ptr<CAnimation> m_pPicture;
    std::unique_ptr<CAnimation> m_pBackground;
    platform::ui::Point m_position;
    platform::ui::Size m_size;
    platform::ui::FontPtr m_font;
    platform::ui::COLORREF m_textColour = 0;
};

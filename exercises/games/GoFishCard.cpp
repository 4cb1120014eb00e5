/*
 * Paints one card slot straight onto the panel: the slot has no window of its own, so changes
 * either invalidate its rectangle there or are drawn through the panel's client DC. The
 * constructor fixes place, size, font and colour, and SetCard supplies the contents that Draw
 * uses. Without a panel window the state still changes, but nothing is repainted.
 */
#include "exercises/games/GoFishCard.h"

#include "framework/Animation.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/TextStyle.h"
#include "framework/Wnd.h"
#include "platform/core/Log.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

// Only the corner of the layout rectangle is used; the size comes from frame 0 of the background
// artwork.
CGoFishCard::CGoFishCard(TWnd* panel, int slot) : m_pPanel(panel), m_nSlot(slot) {
    m_pBackground = std::make_unique<CAnimation>();
    m_pBackground->LoadAnimation("ANI_GOFISH_CARDS");
    framework::Rect rect;
    framework::COLORREF first = 0, second = 0;
    LoadLayoutString(GetId(), rect, first, second, false);
    m_position = {rect.left, rect.top};
    if (TResourceAnimation* art = m_pBackground->GetAnimation(); art && !art->GetFrames().empty())
        m_size = {art->GetFrames()[0].m_nWidth, art->GetFrames()[0].m_nHeight};
    m_textColour = GetAppColor("TEAL_TEXT");
    m_font = TTextStyle::CreateFont(nullptr, 8, GetAppString("FISH_FACE_NAME"), 400, false, false, 0);
}

CGoFishCard::~CGoFishCard() = default;

ui::Rect CGoFishCard::GetRect() const {
    return {m_position.x, m_position.y, m_position.x + m_size.cx, m_position.y + m_size.cy};
}

bool CGoFishCard::SetCard(int value, const std::string& picture, const std::string& text) {
    m_nValue = value;
    m_strText = text;
    m_pPicture = std::make_unique<CAnimation>();
    if (!m_pPicture->LoadAnimation(picture) || !m_pPicture->GetAnimation()) {
        m_pPicture.reset();
        LogError("GoFish ==> Failed to load resource: %s", picture.c_str());
        ui::messageBox(m_pPanel ? m_pPanel->GetSafeHwnd() : ui::HWND{},
                       "Go Fish:  Failed to load resource:  " + picture + " for text:  " + text, "", ui::MB_OK);
        return false;
    }
    m_bShown = true;
    if (m_pPanel && m_pPanel->HasWindow()) {
        const ui::Rect r = GetRect();
        ui::invalidateRect(m_pPanel->GetSafeHwnd(), &r, false);
    }
    return true;
}

// Invalidates only on the change from shown to hidden. Clearing is independent of that, so a slot
// that is already hidden can still be emptied.
void CGoFishCard::SetShown(bool shown, bool clear) {
    if (m_bShown != shown && !shown && m_pPanel && m_pPanel->HasWindow()) {
        const ui::Rect r = GetRect();
        ui::invalidateRect(m_pPanel->GetSafeHwnd(), &r, false);
    }
    m_bShown = shown;
    if (clear) {
        m_nValue = -1;
        m_strText.clear();
        m_pPicture.reset();
    }
}

void CGoFishCard::SetHighlight(bool on, bool pump) {
    if (m_bHighlighted == on) return;
    m_bHighlighted = on;
    Redraw();
    if (pump) ui::desktop().present();
}

// Draws at once instead of invalidating, so a highlight change does not wait for the next paint
// message.
void CGoFishCard::Redraw() {
    if (!m_bShown || !m_pPanel || !m_pPanel->HasWindow()) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_pPanel->GetSafeHwnd());
    Draw(dc);
}

void CGoFishCard::Draw(ui::DeviceContext& dc) {
    if (!m_bShown) return;
    const ui::Rect card = GetRect();
    const CAnimation::BOOL stretch = 1;
    m_pBackground->DrawFrameKeyed(dc, m_bHighlighted ? 1 : 0, &card, &stretch);
    // For a card at (10, 20) the picture spans y 27 to 105, and the text box takes over from 105
    // to 145.
    const ui::Rect picture{card.left + 7, card.top + 7, card.right - 7, card.top + 85};
    if (m_pPicture) m_pPicture->DrawFrameKeyed(dc, 0, &picture, &stretch);
    ui::Rect text = TextBox();
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(m_textColour);
    ui::FontPtr previous = dc.selectFont(m_font);
    dc.drawText(m_strText, text, kTextFormat);
    dc.selectFont(previous);
}

ui::Rect CGoFishCard::TextBox() const {
    const ui::Rect card = GetRect();
    return {card.left + 7, card.top + 85, card.right - 7, card.top + 125};
}

// Uses the same box, format, font and colour as Draw; if they differ, the reported text no longer
// matches the painted one.
void CGoFishCard::ReportShownText(std::vector<ui::ShownText>& texts) const {
    if (!m_bShown || m_strText.empty() || !m_pPanel || !m_pPanel->HasWindow()) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_pPanel->GetSafeHwnd());
    dc.setTextColor(m_textColour);
    dc.selectFont(m_font);
    texts.push_back(ui::drawnText(dc, m_strText, TextBox(), kTextFormat));
}

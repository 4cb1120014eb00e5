/*
 * Passes the listed input, score and step messages straight to the parent window and hands back
 * its answer; on a paint it lets the picture draw itself first and then puts the cards on top.
 */
#include "exercises/games/GoFishPanel.h"

#include "exercises/games/GoFishAnimation.h"
#include "exercises/games/GoFishCard.h"
#include "exercises/games/GoFishGame.h"
#include "framework/Button.h"
#include "platform/ui/WindowSystem.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;

ui::LRESULT CGoFishPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_SETCURSOR:
    case ui::WM_LBUTTONUP:
    case MSG_BUTTON_UP:
    case MSG_RECOBJ_SCORE:
    case MSG_ANIM_MOUSEOVER:
    case MSG_GOFISH_STEP:
        return ui::sendMessage(ui::getParent(m_hWnd), message, wParam, lParam);
    case ui::WM_PAINT: {
        const ui::LRESULT result = TPicture::WindowProc(message, wParam, lParam);
        // The base class has finished painting by now, so the cards need a drawing context of
        // their own; drawn before it, they would be covered by the picture.
        ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
        for (CGoFishCard* card : m_cards)
            if (card) card->Draw(dc);
        return result;
    }
    default:
        return TPicture::WindowProc(message, wParam, lParam);
    }
}

void CGoFishPanel::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    TPicture::ReportShownTexts(texts);
    for (const CGoFishCard* card : m_cards)
        if (card) card->ReportShownText(texts);
}

#pragma once
// The card game's panel: its picture with the five card slots drawn over it. The mouse, button,
// score, fly-over and step messages it receives go to the screen, whose answer it returns.
#include <vector>

#include "framework/Picture.h"

class CGoFishCard;

class CGoFishPanel : public TPicture {
public:
    CGoFishPanel() : TPicture(false) {}
    void SetCards(std::vector<CGoFishCard*> cards) { m_cards = std::move(cards); }
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<CGoFishCard*> m_cards;
};

#pragma once
// The screen from which the learner picks a game: a picture button for the crossword and one for the
// card game, on a panel centred on the backdrop.
#include <memory>
#include <string>

#include "framework/Canvas.h"

class CGameSelectionPanel;
class TPushButton;

inline constexpr unsigned kGameSelectionCrosswordId = 1436;
inline constexpr unsigned kGameSelectionCardGameId = 1433;

class CCanvasGameSelection : public TCanvas {
public:
    CCanvasGameSelection();
    ~CCanvasGameSelection() override;

    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override;
    void InitializeCanvas() override;

    CGameSelectionPanel* GetPanel() const { return m_pPanel.get(); }
    TPushButton* GetCrosswordButton() const { return m_pCrossword.get(); }
    TPushButton* GetCardGameButton() const { return m_pCardGame.get(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();

    std::unique_ptr<CGameSelectionPanel> m_pPanel;
    std::unique_ptr<TPushButton> m_pCrossword;
    std::unique_ptr<TPushButton> m_pCardGame;
};

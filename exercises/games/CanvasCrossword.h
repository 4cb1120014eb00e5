#pragma once
// The crossword game: on a centred panel, the grid, the across and down clue lists and the buttons
// to make a puzzle, give a hint, check, show the solution, swap words and clues, and switch between
// a 15 and a 10 cell square. Words and clues come from the course's crossword list, up to the
// learner's chapter.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exercises/games/CrosswordGrid.h"
#include "framework/Canvas.h"
#include "framework/ControlNotices.h"

class CCrosswordGrid;
class CCrosswordPanel;
class TOWNERDRAWLB;
class TPushButton;
class TToggleButton;
struct CrosswordEntry;

inline constexpr unsigned kCrosswordAcrossId = 1076;
inline constexpr unsigned kCrosswordDownId = 1077;
inline constexpr unsigned kCrosswordGridId = 1072;
inline constexpr unsigned kCrosswordMakeId = 1089;
inline constexpr unsigned kCrosswordLanguageId = 1090;
inline constexpr unsigned kCrosswordCheckId = 1092;
inline constexpr unsigned kCrosswordSolveId = 1094;
inline constexpr unsigned kCrosswordSizeId = 1096;
inline constexpr unsigned kCrosswordHintId = 1097;

// What the crossword screen receives, from its grid through the panel (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasCrosswordMessages =
    platform::ui::joinMessages(kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_CROSSWORD_SELECT), PARLAVO_RECEIVED(MSG_CROSSWORD_SOLVED)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasCrosswordMessages) == nullptr);

class CCanvasCrossword : public TCanvas {
public:
    CCanvasCrossword();
    ~CCanvasCrossword() override;

    std::string GetLibraryName() override { return "global.trl"; }
    std::string GetIntroPromptName() override { return {}; }
    void InitializeCanvas() override;
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    CCrosswordGrid* GetGrid() const { return m_pGrid.get(); }
    CCrosswordPanel* GetPanel() const { return m_pPanel.get(); }
    TOWNERDRAWLB* GetAcrossList() const { return m_pAcross.get(); }
    TOWNERDRAWLB* GetDownList() const { return m_pDown.get(); }
    TToggleButton* GetSolveButton() const { return m_pSolve.get(); }
    TToggleButton* GetLanguageButton() const { return m_pLanguage.get(); }
    TToggleButton* GetSizeButton() const { return m_pSize.get(); }
    TPushButton* GetHintButton() const { return m_pHint.get(); }
    TPushButton* GetCheckButton() const { return m_pCheck.get(); }
    const std::vector<std::pair<std::string, std::string>>& GetWords() const { return m_words; }
    int GetGridSize() const { return m_nGridSize; }
    platform::ui::Point GetCharBarPoint() const { return m_ptCharBar; }

    void Make();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    // The panel's controls, gone before the panel they stand on.
    void ReleaseControls();
    void CentrePanel();
    void EmptyWords();
    void LoadWords();
    void ShowHintAndCheck();
    void OnButtonUp(unsigned id);
    void OnLanguage();
    void OnSolve();
    void OnSize();
    void OnGridSelect(const CrosswordEntry* entry);
    void OnClueSelect(bool across);
    void OnSolved();

    std::unique_ptr<CCrosswordPanel> m_pPanel;
    std::unique_ptr<TOWNERDRAWLB> m_pAcross;
    std::unique_ptr<TOWNERDRAWLB> m_pDown;
    std::unique_ptr<CCrosswordGrid> m_pGrid;
    std::unique_ptr<TPushButton> m_pMake;
    std::unique_ptr<TPushButton> m_pHint;
    std::unique_ptr<TPushButton> m_pCheck;
    std::unique_ptr<TToggleButton> m_pSolve;
    std::unique_ptr<TToggleButton> m_pLanguage;
    std::unique_ptr<TToggleButton> m_pSize;
    int m_nGridSize = 15;
    int m_nLanguage = 0;
    int m_nChapterLimit = 1;
    std::vector<std::pair<std::string, std::string>> m_words; // {foreign, native}
    platform::ui::Point m_ptCharBar;
};

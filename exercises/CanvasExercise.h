#pragma once
// The exercise screen: the open chapter's activities as a list of radio rows under category
// headers on the left, and the chosen activity's dialog in the activity area, with a heading tab
// above it, its instructions under the list and a panel of three command buttons below it. The
// screen ids decide which categories are listed (the exercise mode); the grammar exercise screens
// and the pre-test build on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exercises/ActivityListItem.h"
#include "framework/Canvas.h"

class CExerciseBase;
class TButtonFlex;
class TButtonTab;
class TButtonText;
class TWebBrowser;
struct ActivityKind;

// Exercise mode bits.
enum : int {
    EXERCISE_VOCABULARY = 0x01,    // the vocabulary drill
    EXERCISE_DIALOG = 0x02,        // the practice screen, and any other id
    EXERCISE_GRAMMAR = 0x04,       // the grammar exercises
    EXERCISE_GRAMMAR_BASIC = 0x10, // the grammar drill
    EXERCISE_BASIC = 0x40,         // the basic drill
    EXERCISE_PRETEST = 0x80,       // the pre-test
};

// The commands of MSG_FLEXBUTTON_UP besides the row indexes.
inline constexpr unsigned kActivitiesFinished = 99;
inline constexpr unsigned kExerciseCommandBase = 20000;

// The string-table message shown for a listed record of an unknown type.
inline constexpr unsigned kIdsUnknownActivity = 40011;
// The layout string whose first rectangle gives the list column's width.
inline constexpr unsigned kListLayoutId = 30005;

class CCanvasExercise : public TCanvas {
public:
    // The reference client area of the anchors.
    static constexpr int kReferenceWidth = 632;
    static constexpr int kReferenceHeight = 426;

    CCanvasExercise();
    ~CCanvasExercise() override;

    void SetCanvasId(std::uint16_t id) override;
    void InitializeCanvas() override;
    std::string GetIntroPromptName() override { return m_strIntroPrompt; }
    std::string GetPaletteName() override { return "ANI_NETPACKPAL"; }
    std::string GetLibraryName() override { return "global.trl"; }
    void OnCanvasSetActive() override;
    void OnCanvasKillActive() override;

    // An activity reported the end of the run (command 99).
    virtual void OnActivitiesFinished() {}
    // Before a see-it-say-it (1) or multiple-choice (0) dialog is built.
    virtual void OnActivityPart(int part) {}
    virtual void ClearActivityPart() {}
    virtual void GetActivityRect(Rect& out) { out = m_rcActivity; }
    // Shows a grammar page in the browser.
    virtual void ShowPage(int page) {}
    virtual void BuildActivityList();
    virtual void BuildRadioList();
    virtual void SelectRow(int index);
    // MSG_FLEXBUTTON_UP: a row index, 99, or a command for the dialog (above 20000).
    virtual void ShowActivity(unsigned command, int value);

    int GetMode() const { return m_nMode; }
    const std::vector<std::unique_ptr<CActivityListItem>>& GetItems() const { return m_lstActivities; }
    const std::vector<int>& GetOrdinals() const { return m_anOrdinal; }
    CExerciseBase* GetActivity() const { return m_pActivity.get(); }
    int GetActivityType() const { return m_nActivityType; }
    int GetShownIndex() const { return m_nShownIndex; }
    int GetCurrentIndex() const { return m_nCurrentIndex; }
    int GetListWidth() const { return m_nListWidth; }
    const Rect& GetActivityArea() const { return m_rcActivity; }
    const Rect& GetHeadingRect() const { return m_rcHeading; }
    const Rect& GetInstructionRect() const { return m_rcInstructions; }
    TButtonFlex* GetPanel() const { return m_pPanel.get(); }
    TButtonFlex* GetButton(int n) const;
    TButtonFlex* GetLampButton() const { return m_pLampButton.get(); }
    TButtonTab* GetHeadingTab() const { return m_pHeadingTab.get(); }
    TButtonText* GetInstructionLabel() const { return m_pInstructionLabel.get(); }
    const std::string& GetInstructions() const { return m_strInstructions; }
    TWebBrowser* GetBrowser() const { return m_pBrowser; }
    bool IsPreTest() const { return m_bPreTest; }
    bool IsRadioListBuilt() const { return m_bRadioListBuilt; }

    // The panel's stretch over the dialog (or browser) and up to the leftmost visible button.
    void LayoutPanel();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Appends a row (a header when `type` is 99).
    CActivityListItem& AddItem(const std::string& text, int key, int category, int type, int group, int order, int index);
    void DeleteItems();
    // The current dialog unanchored, hidden (`hide`), destroyed and deleted.
    void RemoveActivity(bool hide);
    void DestroyPanelControls();
    void CreatePanelControls();
    void ShowGrammarPage(const CActivityListItem& item);
    void ShowActivityDialog(const CActivityListItem& item);
    void ShowInstructions(const CActivityListItem& item);
    // The instructions of a row's activity: its record's own, else its type's.
    std::string InstructionsOf(const CActivityListItem& item) const;
    // The rows' height: the layout's button height, less where the rows, the empty row after them
    // and the tallest instructions would not fit in the activity area; never less than a caption.
    int ListRowHeight() const;
    // An anchor on the reference area, placed beside `sibling` by `relation` (none: kept in place).
    std::unique_ptr<LayoutAnchor> MakeAnchor(const Rect& rect, int sizeMode, LayoutAnchor* sibling, int relation);

    std::vector<std::unique_ptr<CActivityListItem>> m_lstActivities;
    // The ordinal of each record of the chapter's activity list by its position; -1 when none.
    std::vector<int> m_anOrdinal;
    int m_nMode = EXERCISE_DIALOG;
    bool m_bPreTest = false;
    int m_nShownIndex = 99;
    int m_nCurrentIndex = 0;
    std::unique_ptr<CExerciseBase> m_pActivity;
    int m_nActivityType = 0;
    Rect m_rcActivity;
    Rect m_rcHeading;
    Rect m_rcInstructions;
    int m_nListWidth = 220;
    std::unique_ptr<TButtonFlex> m_pPanel;
    std::unique_ptr<TButtonFlex> m_pButton1;
    std::unique_ptr<TButtonFlex> m_pButton2;
    std::unique_ptr<TButtonFlex> m_pButton3;
    std::unique_ptr<TButtonFlex> m_pLampButton;
    std::unique_ptr<TButtonTab> m_pHeadingTab;
    std::unique_ptr<TButtonText> m_pInstructionLabel;
    std::string m_strInstructions;
    TWebBrowser* m_pBrowser = nullptr; // the shared browser while a grammar page shows
    bool m_bRadioListBuilt = false;
    framework::COLORREF m_clrBackground = 0;
    std::string m_strIntroPrompt;
    // The activity area's own anchor, the sibling the panel and its buttons are placed from.
    std::unique_ptr<LayoutAnchor> m_pAreaAnchor;
};

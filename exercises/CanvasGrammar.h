#pragma once
// The grammar reference: four tabs on the left filter the course's grammar topics by level (all, one,
// two, three); the list below them groups the topics under their categories and ends with every
// topic of the level in title order; the shared web browser on the right shows the selected topic's
// page, and "Exercises" opens the topic's chapter on the grammar exercise screen. A new screen object
// is made for each visit.
#include <memory>
#include <string>
#include <vector>

#include "exercises/CanvasExercise.h"

class CDATAGGrammar;
class CDATAGGrammarCategories;
class TOWNERDRAWLB;

class CCanvasGrammar : public CCanvasExercise {
public:
    // The control ids: the level tabs (all, one, two, three), the topic list and Exercises.
    static constexpr unsigned kAllTab = 1244;
    static constexpr unsigned kLevelTab1 = 1245;
    static constexpr unsigned kLevelTab2 = 1246;
    static constexpr unsigned kLevelTab3 = 1247;
    static constexpr unsigned kTopicList = 1243;
    static constexpr unsigned kExercisesButton = 1248;

    CCanvasGrammar();
    ~CCanvasGrammar() override;

    std::string GetIntroPromptName() override;
    void OnCanvasSetActive() override;
    // Safe to run more than once: leaving for the exercises deactivates the screen before the frame does.
    void OnCanvasKillActive() override;
    // The page of the topic on list line `index`.
    void ShowPage(int index) override;
    // The tabs' and the Exercises button's commands.
    void ShowActivity(unsigned command, int value) override;

    void SetLevel(int level);
    void OpenExercises();
    // The list's selection moved (by the mouse or the arrow keys).
    void OnSelectionChange();

    int GetLevel() const { return m_nLevel; }
    int GetCurSel() const { return m_nCurSel; }
    TOWNERDRAWLB* GetTopicList() const { return m_pTopicList.get(); }
    TButtonTab* GetLevelTab(int level) const;
    TButtonTab* GetGrammarHeading() const { return m_pGrammarHeading.get(); }
    TButtonFlex* GetExercisesButton() const { return m_pExercisesButton.get(); }
    TButtonFlex* GetGrammarPanel() const { return m_pGrammarPanel.get(); }
    TButtonFlex* GetListPanel() const { return m_pListPanel.get(); }
    const std::vector<const CDATAGGrammarCategories*>& GetCategories() const { return m_lstCategories; }
    const std::vector<const CDATAGGrammar*>& GetTopics() const { return m_lstTopics; }
    // The topic on a list line; null for a heading or a line that does not exist.
    const CDATAGGrammar* TopicAt(int index) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Notes whether the list's input on its way is a press of the mouse (see OnSelectionChange).
    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    // The browser goes to the page (tests stand in for the browser here).
    virtual void NavigateTo(const std::string& address);
    // The main frame opens the chapter; false when it cannot.
    virtual bool OpenChapter(const std::string& chapter);

private:
    void BuildScreen();
    void Relayout();
    void DestroyControls();
    int AddLine(const std::string& text, const CDATAGGrammar* topic);
    int Selection() const;
    void Select(int index);

    std::unique_ptr<TButtonTab> m_pGrammarHeading;
    std::unique_ptr<TButtonFlex> m_pGrammarPanel;
    std::unique_ptr<TButtonFlex> m_pListPanel;
    std::unique_ptr<TOWNERDRAWLB> m_pTopicList;
    std::unique_ptr<TButtonFlex> m_pExercisesButton;
    std::unique_ptr<TButtonTab> m_pAllTab;
    std::unique_ptr<TButtonTab> m_pLevelTab1;
    std::unique_ptr<TButtonTab> m_pLevelTab2;
    std::unique_ptr<TButtonTab> m_pLevelTab3;
    int m_nLevel = -1;
    int m_nCurSel = -1;
    int m_nPrevSel = -1;
    // The list's selection is being moved by a press of the mouse, not by a key.
    bool m_bListPressed = false;
    std::vector<const CDATAGGrammarCategories*> m_lstCategories; // by name
    std::vector<const CDATAGGrammar*> m_lstTopics;                // by title
    Rect m_rcBrowser;
};

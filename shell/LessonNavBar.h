#pragma once
// The lesson navigation bar: on lesson screens it names the lesson section, steps through a
// chapter's sections with two arrows and leads back to the menu the learner came from; on settings
// and the other "Change" screens (bar 7) it shows the screen's title and a back item labelled after
// where the learner came from. Bars 3 and 4 serve the extended course, 6 and 5 the basic course
// (collapsed and full forms of each); the frame chooses the bar.
#include <functional>
#include <string>

#include "framework/DataBarToolBar.h"
#include "shell/NavBarRules.h"

class TCanvas;
class TFrameWindow;
class CGlobalNavBar;

class CLessonNavBar : public TDataBarToolBar {
public:
    // The bar window (44, 50 or 60 pixels high by layout) with bars 3, 4, 6, 5 and 7; starts on
    // bar 7.
    BOOL Create(TWnd* parent, const std::string& artwork) override;

    // Where the frame's navigation state is read (current screen id, saved back target, course
    // mode). Without one: the frame window's current and previous screens, no back target.
    void SetNavigationSource(std::function<shell::NavigationView()> source) { m_navigationSource = std::move(source); }
    shell::NavigationView ReadNavigation() const;

    // Where the back item of the bar goes; 0 makes the frame restore its saved back target.
    int GetBackValue(int barId);
    // The back item's label on bar 7 for screen `screenId`; "" on other bars and when none fits.
    std::string GetBackLabel(int barId, int screenId);
    // With a screen, bar 7's back item is labelled for it, and the screen's own title (the variable
    // named after the screen) fills the title text cell; otherwise `text` fills the title text
    // cell of the twin bar and then of the bar.
    void SetItemText(int barId, const std::string& text, TCanvas* screen);
    void SetItemText(int barId, const std::string& text) override { SetItemText(barId, text, nullptr); }
    // The state the frame gives the bar for the screen shown (0 for screens without the bar).
    void SetBarState(int state);
    // Whether the arrows' last step chose the item of that value (the screen it leads to).
    bool SteppedTo(int value) const;
    int GetBarState() const { return m_nBarState; }

    // ---- the toolbar's hooks ----
    int GetTitleItemValue(int barId) override { return shell::LessonTitleItemValue(barId); }
    int GetTextItemValue(int barId) override { return shell::LessonTextItemValue(barId); }
    // A back item's click asks here.
    int GetBarValue(int barId) override { return GetBackValue(barId); }
    std::string GetItemText(int barId, int value) override;
    int GetCurrentBarId() override;
    void SelectItemByValue(int value) override;
    void SetItemTitle(int barId, const std::string& text) override;
    void HighlightBar(int barId) override;
    void OnItemActivated(int barId, int value) override;

private:
    void Relabel(TDataBar& bar, TDataBarItem& item, const std::string& label);

    std::function<shell::NavigationView()> m_navigationSource;
    int m_nBarState = 0;
};

namespace shell {
// Adds the items of a bar in their order (variables' texts as titles, blanks as spacers).
void AddNavBarItems(TDataBarToolBar& bar, int barId, const std::vector<NavBarItem>& items);
// The frame's arrangement of both bars for a newly active screen, by the screen's flags (see
// PlanNavBars); a lesson bar shown takes the screen's own lesson-bar state. Each bar shown or
// hidden restacks the frame's bars.
void ArrangeNavBars(TCanvas& screen, CGlobalNavBar& global, CLessonNavBar& lesson,
                    TFrameWindow& frame);
} // namespace shell

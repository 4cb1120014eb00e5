#include "shell/GlobalNavBar.h"

#include "shell/LessonNavBar.h"
#include "shell/NavBarRules.h"

// Creates the bar window, sets its heights and styles, then fills and selects both bars in turn;
// the locked bar comes last and so stays current.
CGlobalNavBar::BOOL CGlobalNavBar::Create(TWnd* parent, const std::string& artwork) {
    if (!TToolBar::Create(parent, artwork)) return 0;
    SetHeights(22, 22, 22);
    SetTitleStyle(16, 0);
    SetHotStyle(17, 0);
    SetItemStyle(15, 0);
    for (int bar : {shell::GLOBAL_BAR_ACTIVE, shell::GLOBAL_BAR_LOCKED}) {
        shell::AddNavBarItems(*this, bar, shell::GlobalBarItems(bar));
        SelectBar(bar);
    }
    return 1;
}

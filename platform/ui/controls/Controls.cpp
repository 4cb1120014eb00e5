// Registration of every standard control class.

#include "platform/ui/controls/Controls.h"

#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Animate.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/EditBox.h"
#include "platform/ui/controls/ListBox.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/Static.h"
#include "platform/ui/controls/ToolTip.h"

namespace platform::ui {

bool registerStandardControls() {
    // registerClass refuses a name it already has; that is the idempotent case.
    controls::registerButton();
    controls::registerEditBox();
    controls::registerListBox();
    controls::registerStatic();
    controls::registerListView();
    controls::registerComboBox();
    controls::registerProgressBar();
    controls::registerAnimate();
    controls::registerToolTip();
    return true;
}

bool getScrollInfo(HWND control, int bar, SCROLLINFO* info) {
    return info && isWindow(control) &&
           sendMessage(control, SBM_GETSCROLLINFO, static_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(info)) != 0;
}

} // namespace platform::ui

/*
 * Switches a page's headers and lists on or off together, skipping those without a window; the
 * page button stays untouched.
 */
#include "lessons/PronPage.h"

#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

void CPronPage::ShowColumns(bool show) const {
    const int command = show ? ui::SW_SHOW : ui::SW_HIDE;
    for (const Column& c : m_aColumns) {
        if (c.header && c.header->HasWindow()) ui::showWindow(c.header->GetSafeHwnd(), command);
        if (c.list && c.list->HasWindow()) ui::showWindow(c.list->GetSafeHwnd(), command);
    }
}

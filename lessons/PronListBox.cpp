/*
 * Keeps a record pointer in each row's item data and turns the list box's own selection notice
 * into a message its parent can act on.
 */
#include "lessons/PronListBox.h"

#include "lessons/LessonMessages.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

bool CPronListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
        // Posted rather than sent, so the parent handles the selection only after this
        // notification has returned.
        if (const HWND parent = ui::getParent(m_hWnd))
            ui::postMessage(parent, MSG_PRONLIST_SELECT, static_cast<WPARAM>(m_hWnd.toParam()), 0);
        if (result) *result = 0;
        return true;
    }
    return TOWNERDRAWLB::OnChildNotify(message, wParam, lParam, result);
}

int CPronListBox::AddEntry(const std::string& text, CDATACVocabulary* record) {
    const int index = AddItem(text, 0, 0);
    // A negative index means no row was added, so there is nothing to attach the record to.
    if (index >= 0)
        ui::sendMessage(m_hWnd, ui::LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
    return index;
}

int CPronListBox::GetCount() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCOUNT, 0, 0)) : 0;
}

int CPronListBox::GetCurSel() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCURSEL, 0, 0)) : -1;
}

void CPronListBox::SetCurSel(int index) const {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

CDATACVocabulary* CPronListBox::GetEntry(int index) const {
    // Without a window GetCount gives 0, so even index 0 is refused here before any message is
    // sent.
    if (index < 0 || index >= GetCount()) return nullptr;
    const LRESULT data = ui::sendMessage(m_hWnd, ui::LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == ui::LB_ERR ? nullptr : reinterpret_cast<CDATACVocabulary*>(data);
}

/*
 * Keeps the vocabulary records beside the rows of an owner-drawn list and turns a selection change
 * into a message posted to the parent, with the direction of travel read at that moment. The
 * record sits in the row's item data, while the line kind stays in the base class's own record, so
 * IsHeading and GetWord read different stores.
 */
#include "lessons/CBasicVocListBox.h"

#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

// Bit 0x8000 marks a held key; with both keys held, Up wins and the result is 1.
ui::LPARAM CBasicVocListBox::Direction() {
    if (ui::getKeyState(ui::VK_UP) & 0x8000) return 1;
    if (ui::getKeyState(ui::VK_DOWN) & 0x8000) return 2;
    return 0;
}

bool CBasicVocListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
        if (const HWND parent = ui::getParent(m_hWnd))
            ui::postMessage(parent, MSG_VOCLIST_SELECT, static_cast<WPARAM>(m_hWnd.toParam()), Direction());
        if (result) *result = 0;
        return true;
    }
    return TOWNERDRAWLB::OnChildNotify(message, wParam, lParam, result);
}

int CBasicVocListBox::AddRow(const std::string& text, int kind, CDATACVocabulary* record) {
    const int index = AddItem(text, kind, 0);
    if (index >= 0)
        ui::sendMessage(m_hWnd, ui::LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(record));
    return index;
}

int CBasicVocListBox::GetCount() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCOUNT, 0, 0)) : 0;
}

int CBasicVocListBox::GetCurSel() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LB_GETCURSEL, 0, 0)) : -1;
}

// Sends no LBN_SELCHANGE, so a selection made by code is not announced to the parent.
void CBasicVocListBox::SetCurSel(int index) const {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The range check turns -1, no selection, into null before the list is asked.
CDATACVocabulary* CBasicVocListBox::GetWord(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    const LRESULT data = ui::sendMessage(m_hWnd, ui::LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == ui::LB_ERR ? nullptr : reinterpret_cast<CDATACVocabulary*>(data);
}

bool CBasicVocListBox::IsHeading(int index) const {
    const Record* record = GetRecord(index);
    return record && record->m_nKind == LINE_HEADING;
}

#include "framework/ListCtrl.h"

#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/controls/ListViewMessages.h"

namespace ui = platform::ui;

TListCtrl::TListCtrl() : m_pTextManager(GetTextManager()) {}

TListCtrl::~TListCtrl() { DestroyWindow(); }

bool TListCtrl::Create(DWORD style, const Rect& rect, TWnd* parent, UINT id) {
    ui::registerStandardControls();
    const HWND h = ui::createWindowEx(0, ui::WC_LISTVIEW, "", style | ui::WS_CHILD, rect,
                                      parent ? parent->GetSafeHwnd() : HWND{}, id);
    if (!h) return false;
    if (SubclassWindow(h)) return true;
    ui::destroyWindow(h);
    return false;
}

void TListCtrl::SetTextStyle(std::uint16_t id) {
    if (id == m_wStyle) return;
    m_wStyle = id;
    TTextStyle* style = m_pTextManager ? m_pTextManager->GetStyle(id) : nullptr;
    if (!style || !style->GetFont()) return;
    m_font = ui::Font::create(style->GetFont()->logFont());
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::WM_SETFONT, ui::fontParam(m_font), 1);
}

int TListCtrl::InsertColumn(int column, const std::string& heading, int width) {
    if (!HasWindow()) return -1;
    std::string text = heading;
    ui::LVCOLUMN c;
    c.mask = ui::LVCF_TEXT | ui::LVCF_WIDTH | ui::LVCF_FMT;
    c.cx = width;
    c.pszText = text.data();
    return static_cast<int>(ui::sendMessage(m_hWnd, ui::LVM_INSERTCOLUMN, static_cast<WPARAM>(column),
                                            reinterpret_cast<LPARAM>(&c)));
}

int TListCtrl::InsertItem(int item, const std::string& text) {
    if (!HasWindow()) return -1;
    std::string copy = text;
    ui::LVITEM i;
    i.mask = ui::LVIF_TEXT;
    i.iItem = item;
    i.pszText = copy.data();
    return static_cast<int>(ui::sendMessage(m_hWnd, ui::LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&i)));
}

int TListCtrl::GetItemCount() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LVM_GETITEMCOUNT, 0, 0)) : 0;
}

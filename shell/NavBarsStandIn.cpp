/*
 * Draws both bars as rows of plain text cells and turns clicks into MSG_NAVIGATE messages for the
 * frame window. Create fills one flat list with the items of all the bar ids a toolbar can show,
 * and m_nCurrentBar picks the ones that count. Cells computes the layout afresh on each call for
 * both drawing and hit testing, so the two agree. The lesson bar adds a changeable title and its
 * own handling of the back item.
 */
#include "shell/NavBarsStandIn.h"

#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

void CNavBarStandIn::SelectBar(int barId) {
    // An id of 0 keeps the current bar. An id that has no items leaves just the background.
    if (barId == 0) return;
    m_nCurrentBar = barId;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

std::vector<std::pair<ui::Rect, CNavBarStandIn::Item>> CNavBarStandIn::Cells() {
    std::vector<std::pair<Rect, Item>> cells;
    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
    int left = 8, right = client.right - 8;
    constexpr int kCell = 96;
    for (const Item& item : m_items) {
        if (item.bar != m_nCurrentBar) continue;
        // Right-hand items stack inward from the edge, so the first one added is outermost: in a
        // client 800 wide it spans 696 to 792, and a second would span 600 to 696.
        if (item.right) {
            cells.push_back({Rect{right - kCell, 0, right, client.bottom}, item});
            right -= kCell;
        } else {
            cells.push_back({Rect{left, 0, left + kCell, client.bottom}, item});
            left += kCell;
        }
    }
    return cells;
}

void CNavBarStandIn::Draw(ui::DeviceContext& dc, const Rect& rect) {
    dc.fillSolidRect(rect, ui::RGB(45, 62, 79));
    TTextManager* text = GetTextManager();
    // The text manager, the style or its font may be missing; the text is then drawn in whatever
    // font the device context already has.
    TTextStyle* style = text ? text->GetStyle(16) : nullptr;
    if (style && style->GetFont()) dc.selectFont(style->GetFont());
    dc.setBkMode(1); // transparent
    for (auto& [cell, item] : Cells()) {
        const bool live = item.value != 0;
        dc.setTextColor(live ? ui::RGB(255, 255, 255) : ui::RGB(153, 153, 153));
        Rect r = cell;
        dc.drawText(item.title, r, 0x1 | 0x4 | 0x20); // centred on one line
    }
}

void CNavBarStandIn::OnCellClicked(const Item& item) {
    if (item.value == 0) return;
    if (TFrameWindow* frame = GetFrameWindow())
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, static_cast<WPARAM>(item.bar), item.value);
}

ui::LRESULT CNavBarStandIn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == ui::WM_LBUTTONUP) {
        const ui::Point p = ui::lParamToPoint(lParam);
        // Cells returns copies, so the item stays valid while its handler runs, even if that
        // changes m_items. A click that hits no cell is still consumed and does not reach
        // TToolBar.
        for (auto& [cell, item] : Cells())
            if (cell.contains(p)) {
                OnCellClicked(item);
                break;
            }
        return 0;
    }
    return TToolBar::WindowProc(message, wParam, lParam);
}

TToolBar::BOOL CGlobalNavBar::Create(TWnd* parent, const std::string& artwork) {
    const BOOL created = TToolBar::Create(parent, artwork);
    SetHeights(22, 22, 22);
    const char* titles[] = {"HOME", "BACK_MSG", "PROGRESS", "CUSTOMIZATION", "DICTIONARY", "Grammar", "ONLINE"};
    const int values[] = {102, 344, 161, 160, 345, 167, 307};
    // The two arrays pair up by index, so they must keep the same order and length. Titles are
    // looked up once, here, and stored as text.
    for (int i = 0; i < 7; ++i) m_items.push_back({1, GetAppString(titles[i]), values[i], false});
    m_items.push_back({1, GetAppString("HELP"), 311, true});
    // The locked bar: the same titles without a way anywhere, only help.
    for (int i = 0; i < 7; ++i) m_items.push_back({8, GetAppString(titles[i]), 0, false});
    m_items.push_back({8, GetAppString("HELP"), 311, true});
    // The last call decides, so a new global bar starts on the locked bar 8.
    SelectBar(1);
    SelectBar(8);
    return created;
}

TToolBar::BOOL CLessonNavBar::Create(TWnd* parent, const std::string& artwork) {
    const BOOL created = TToolBar::Create(parent, artwork);
    SetHeights(44, 50, 60);
    for (int bar : {3, 4}) {
        m_items.push_back({bar, "", 0, false});
        m_items.push_back({bar, "<", 315, false});
        m_items.push_back({bar, ">", 316, false});
        m_items.push_back({bar, GetAppString("NAVBAR_MENU"), 321, true});
    }
    for (int bar : {5, 6}) {
        m_items.push_back({bar, "", 0, false});
        m_items.push_back({bar, "<", 343, false});
        m_items.push_back({bar, ">", 342, false});
        m_items.push_back({bar, GetAppString("NAVBAR_MENU"), 341, true});
    }
    m_items.push_back({7, "Global Navbar", 0, false});
    m_items.push_back({7, GetAppString("NAVBAR_MENU"), 102, true});
    // As in the global bar, the last call decides: the lesson bar starts on bar 7.
    SelectBar(4);
    SelectBar(3);
    SelectBar(6);
    SelectBar(7);
    return created;
}

int CLessonNavBar::GetCurrentBarId() {
    if (m_nCurrentBar == 4) return 3;
    if (m_nCurrentBar == 5) return 6;
    return m_nCurrentBar;
}

void CLessonNavBar::SetItemText(int barId, const std::string& text, TCanvas* screen) {
    m_strTitle = text;
    if (screen) {
        // The text of the variable named after the screen takes precedence; the caller's text is
        // used when there is no screen or that variable is empty.
        const std::string own = GetAppString(screen->GetName());
        if (!own.empty()) m_strTitle = own;
    }
    // In bars 3 to 7 the title cell is the one left-hand item with value 0. It is changed even
    // while another bar is current, and shows once barId is selected.
    for (Item& item : m_items)
        if (item.bar == barId && !item.right && item.value == 0) item.title = m_strTitle;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

int CLessonNavBar::GetBackValue(int barId) {
    if (barId == 3 || barId == 4) return 321;
    if (barId == 5 || barId == 6) return 341;
    return barId == 7 ? 102 : 0;
}

void CLessonNavBar::OnCellClicked(const Item& item) {
    if (!item.right) {
        CNavBarStandIn::OnCellClicked(item);
        return;
    }
    // The target follows the current bar, not the value stored in the clicked item, so
    // GetBackValue and the items filled in by Create have to agree.
    const int back = GetBackValue(m_nCurrentBar);
    TFrameWindow* frame = GetFrameWindow();
    if (!frame) return;
    if (back == 0)
        frame->RestoreNavigation(nullptr);
    else
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, static_cast<WPARAM>(m_nCurrentBar), back);
}

/*
 * Turns the course's chapter records into lines of an owner-drawn list and answers which chapter a
 * line stands for. Filling empties the window, rebuilds m_entries and adds one window line per
 * entry in the same order, so one index serves for both; a line added to only one of them would
 * shift the answers.
 */
#include "online/screens/NetpackListBox.h"

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/FrameworkApp.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainFrame.h"

namespace ui = platform::ui;

NetpackListBox::NetpackListBox(TWnd* owner) : m_pOwner(owner) {}

NetpackListBox::~NetpackListBox() = default;

std::vector<NetpackSource> NetpackListBox::CourseRecords() {
    std::vector<NetpackSource> records;
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return records;
    info->m_GlobalDataManager.m_dlNetpacks.ForEach([&](CDATABase* record) {
        // Records of any other type in the list are passed over.
        if (const auto* netpack = dynamic_cast<const CDATANetpacks*>(record))
            records.push_back({netpack->m_strChapter, netpack->m_strName, netpack->m_strCategory});
    });
    return records;
}

void NetpackListBox::Fill(bool withHeadings) { FillFrom(CourseRecords(), withHeadings); }

void NetpackListBox::FillFrom(const std::vector<NetpackSource>& records, bool withHeadings) {
    ResetContent();
    m_entries = BuildNetpackEntries(records, withHeadings, GetAppString("DEFAULT_CATEGORY"),
                                    GetAppString("NO_LESSONS_AVAIL"));
    for (const NetpackEntry& entry : m_entries)
        AddItem(entry.text, entry.heading ? LINE_HEADING : LINE_NORMAL, 0);
}

int NetpackListBox::GetCount() const { return static_cast<int>(m_entries.size()); }

const NetpackListItem* NetpackListBox::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    const auto& item = m_entries[static_cast<std::size_t>(index)].item;
    return item ? &*item : nullptr;
}

int NetpackListBox::LineAt(int y) const {
    if (!m_hWnd) return -1;
    for (int i = 0; i < GetCount(); ++i) {
        ui::Rect r;
        if (ui::sendMessage(m_hWnd, ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(i), reinterpret_cast<ui::LPARAM>(&r)) ==
            ui::LB_ERR)
            continue;
        // With lines at 0 to 20 and 20 to 40, y = 20 lies in neither, so the border between two
        // lines gives -1.
        if (y > r.top && y < r.bottom) return i;
    }
    return -1;
}

ui::LRESULT NetpackListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The index travels unsigned, so the owner has to cast it back to int to see -1. The move
    // itself still goes on to the base class.
    if (message == ui::WM_MOUSEMOVE && m_pOwner && m_pOwner->HasWindow())
        ui::postMessage(m_pOwner->GetSafeHwnd(), MSG_LIST_HOVER, static_cast<ui::WPARAM>(LineAt(ui::GET_Y_LPARAM(lParam))),
                        0);
    return TOWNERDRAWLB::WindowProc(message, wParam, lParam);
}

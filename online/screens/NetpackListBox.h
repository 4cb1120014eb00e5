#pragma once
// The list of downloaded chapters: heading lines per category and a line per chapter, each chapter
// line carrying its chapter id and category. With an owner screen, the line under the mouse is
// reported to it (MSG_LIST_HOVER with its index, -1 for none).
#include <string>
#include <vector>

#include "framework/OwnerDrawListBox.h"
#include "online/screens/NetpackEntries.h"
#include "platform/ui/controls/ControlMessages.h"

inline constexpr unsigned MSG_LIST_HOVER = 0x8F66;

class NetpackListBox : public TOWNERDRAWLB {
public:
    // The window style of the list in the menu and in the uninstall dialog.
    static constexpr DWORD kStyle = platform::ui::WS_CHILD | platform::ui::WS_VISIBLE | platform::ui::WS_BORDER |
                                    platform::ui::WS_VSCROLL | platform::ui::LBS_NOTIFY | platform::ui::LBS_HASSTRINGS |
                                    platform::ui::LBS_NOINTEGRALHEIGHT;

    explicit NetpackListBox(TWnd* owner = nullptr);
    ~NetpackListBox() override;

    // Refills the list from the course's Netpacks records.
    void Fill(bool withHeadings);
    // The same from records given (the course's, in list order).
    void FillFrom(const std::vector<NetpackSource>& records, bool withHeadings);
    // The course's installed chapters, in the order of its Netpacks records.
    static std::vector<NetpackSource> CourseRecords();

    int GetCount() const;
    // The item of line `index`; null for the "no lessons" line or an index out of range.
    const NetpackListItem* GetItem(int index) const;
    // The line whose rectangle holds `y` strictly between its top and bottom; -1 for none.
    int LineAt(int y) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    TWnd* m_pOwner;
    std::vector<NetpackEntry> m_entries;
};

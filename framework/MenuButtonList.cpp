/*
 * Builds a vertical list of buttons on a borrowed screen and turns its pages. AddEntry picks a
 * page with room, chains a layout anchor to the page's last one, creates the button and hands the
 * anchor to the screen, keeping a plain pointer for the next entry. A further page brings the
 * arrows, whose clicks come back through ShowPage. FillChapters feeds AddEntry from the course
 * records, and the lesson name hook chooses between check mark and blank artwork.
 */
#include "framework/MenuButtonList.h"

#include <algorithm>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/LayoutAnchor.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {
// The reference client area of every anchor of the list.
constexpr framework::Rect kReference{0, 0, 632, 426};

// The local static is built at the first call, so a hook can be installed even while other globals
// are still being initialised.
framework::LessonNameHook& lessonNameHook() {
    static framework::LessonNameHook hook; // user-interface thread only
    return hook;
}
} // namespace

namespace framework {
void SetLessonNameHook(LessonNameHook hook) { lessonNameHook() = std::move(hook); }

std::string GetLessonName(const std::string& key) { return lessonNameHook() ? lessonNameHook()(key) : std::string(); }
} // namespace framework

TMenuButtonList::TMenuButtonList(int x, int y, int width, int entryHeight, TCanvas* screen, int entriesPerPage)
    : m_nX(x), m_nY(y), m_nWidth(width), m_nEntryHeight(entryHeight), m_pScreen(screen),
      m_nEntriesPerPage(entriesPerPage < 0 ? 10 : entriesPerPage) {
    // One page exists from the start and after Clear. AddPage, GetFirstItemId and GetPageRect take
    // m_pages.front() without a check.
    m_pages.emplace_back();
}

TMenuButtonList::~TMenuButtonList() { DestroyButtons(); }

// The screen finds an anchor by its button's window, so the anchor has to be removed before the
// button is reset. The pages' anchor pointers are left alone, so the caller must drop the pages
// afterwards, as Clear does.
void TMenuButtonList::DestroyButtons() {
    const auto destroy = [this](auto& button) {
        if (!button) return;
        if (m_pScreen && button->HasWindow()) m_pScreen->RemoveAnchor(button->GetSafeHwnd());
        button.reset();
    };
    for (Page& page : m_pages)
        for (auto& entry : page.entries) destroy(entry);
    destroy(m_pPrevious);
    destroy(m_pNext);
}

// Converts the window's screen rectangle to its parent's coordinates, the ones in which the next
// entry and the arrows are placed.
framework::Rect TMenuButtonList::ClientRectOf(const TButtonText& entry) const {
    if (!entry.HasWindow()) return {};
    return ui::mapWindowRect({}, ui::getParent(entry.GetSafeHwnd()), ui::getWindowRect(entry.GetSafeHwnd()));
}

void TMenuButtonList::AddEntry(const std::string& text, int commandId, int userValue, std::uint16_t styleId,
                               std::uint32_t hoverStyleId, int gapX, int gapY, int page, BOOL plainArtwork,
                               const std::string& key) {
    if (page < 0 || !m_pScreen) return;
    if (page >= GetPageCount()) page = 0;
    // Walks on to the first page with room. With 10 entries per page and a single full page 0, the
    // eleventh entry makes AddPage run and lands on page 1.
    while (static_cast<int>(m_pages[static_cast<std::size_t>(page)].entries.size()) >= m_nEntriesPerPage) {
        if (page == GetPageCount() - 1) AddPage();
        ++page;
    }
    // Taken after the loop, because AddPage can reallocate m_pages and leave an earlier reference
    // dangling.
    Page& target = m_pages[static_cast<std::size_t>(page)];
    // An anchored entry ends at the reference area's right edge: the screens that place a list near
    // it give widths that would reach past the window.
    const int right = m_bAnchored ? std::min(m_nX + m_nWidth, kReference.right) : m_nX + m_nWidth;
    // For example, x 400 and width 300 would end at 700; an anchored entry is cut to 632.
    const Rect start{m_nX, m_nY, right, m_nY + m_nEntryHeight};
    auto anchor = std::make_unique<LayoutAnchor>(m_pScreen);
    // The first entry of a page has no sibling and begins at m_nX, m_nY, so the gaps matter only
    // from the second entry on.
    if (!target.anchors.empty()) {
        anchor->m_nPositionMode = 4;
        anchor->SetSibling(target.anchors.back());
        anchor->m_nRelation = 1;
        anchor->SetOffsets(gapX, gapY);
    }
    if (m_nMaxEntryHeight > 0) anchor->m_nMaxHeight = m_nMaxEntryHeight;
    anchor->SetReference(kReference, start);
    Rect rect = start;
    if (m_bAnchored) {
        anchor->Apply(rect);
    } else if (!target.entries.empty()) {
        // Without anchoring, the place comes from the previous button's window: one from 100 to
        // 130 puts the next at 130 to 160. The gaps are not part of this rectangle.
        const Rect previous = ClientRectOf(*target.entries.back());
        rect = previous.offset(0, previous.height());
    }

    auto entry = std::make_unique<TButtonText>(0);
    // Only the low 16 bits of the hover style count: 0x1002D gives style 45, while 0x10000 gives a
    // label even with a command id.
    if (commandId != 0 && (hoverStyleId & 0xFFFF) != 0) {
        BOOL useArtwork = 0;
        std::string artwork;
        // Plain artwork takes precedence over check marks, and in that case the key is not looked
        // up.
        if (plainArtwork) {
            useArtwork = 1;
            artwork = "DEFAULT";
        } else if (m_bCheckMarks) {
            useArtwork = 1;
            artwork = framework::GetLessonName(key).empty() ? "ANI_BUTTONS_BLANK" : "ANI_BUTTONS_CHECKMARK";
        }
        entry->Create(styleId, text, rect.left, rect.top, rect.right, rect.bottom, m_pScreen, 3,
                      static_cast<std::uint16_t>(hoverStyleId & 0xFFFF), useArtwork, artwork);
    } else {
        entry->CreateLabel(styleId, text, rect.left, rect.top, rect.right, rect.bottom, m_pScreen);
    }
    entry->SetCommandId(commandId);
    entry->SetUserValue(userValue);
    entry->SetClickMode(TButtonBase::CLICK_MESSAGE);
    // The screen takes ownership of the anchor. Entries and anchors are pushed in pairs, so equal
    // indexes belong together; AddPage relies on this for the first and last entry.
    target.anchors.push_back(m_pScreen->AddAnchor(entry->GetSafeHwnd(), std::move(anchor)));
    const ui::HWND window = entry->GetSafeHwnd();
    target.entries.push_back(std::move(entry));
    // An entry on another page is hidden as soon as it is created, or it would lie over the page
    // being shown.
    if (page == m_nCurrentPage)
        ShowPage(page);
    else if (window)
        ui::showWindow(window, ui::SW_HIDE);
    ++m_nAddedCount;
}

// Both arrows are placed by the first page's entries and made once, so a third page reuses them.
// While page 0 is empty none can be placed.
void TMenuButtonList::AddPage() {
    m_pages.emplace_back();
    const Page& first = m_pages.front();
    if (m_pages.size() < 2 || first.entries.empty()) return;
    if (!m_pPrevious) {
        const Rect entry = ClientRectOf(*first.entries.front());
        // Gives the sibling anchor the button's present rectangle before MakeArrow places the
        // arrow relative to it.
        first.anchors.front()->SetLastRect(entry);
        m_pPrevious = MakeArrow({entry.left, entry.top, entry.left + 30, entry.top + 32}, first.anchors.front(), 4, 50, 10,
                                "ANI_UP", kPreviousArrowId, &TMenuButtonList::OnPreviousPage);
    }
    if (!m_pNext) {
        const Rect entry = ClientRectOf(*first.entries.back());
        first.anchors.back()->SetLastRect(entry);
        // The arrow starts at the last entry's right edge with the bottoms level: right 300 and
        // bottom 400 give 300 to 330 across and 368 to 400 down, before the anchor is applied.
        m_pNext = MakeArrow({entry.right, entry.bottom - 32, entry.right + 30, entry.bottom}, first.anchors.back(), 10, 50,
                            0, "ANI_DOWN", kNextArrowId, &TMenuButtonList::OnNextPage);
    }
}

// Applies the anchor before creating the button, so that the window is created at its final place.
// The caller owns the arrow, the screen owns its anchor, and turn is the member bound to the
// click.
std::unique_ptr<TButtonFlex> TMenuButtonList::MakeArrow(const Rect& rect, LayoutAnchor* sibling, int relation, int gapX,
                                                        int gapY, const char* artwork, int commandId,
                                                        void (TMenuButtonList::*turn)(void*)) {
    auto anchor = std::make_unique<LayoutAnchor>(m_pScreen);
    anchor->m_nSizeMode = 0;
    anchor->m_nPositionMode = 4;
    anchor->SetSibling(sibling);
    anchor->m_nRelation = relation;
    anchor->SetOffsets(gapX, gapY);
    anchor->SetReference(kReference, rect);
    Rect placed = rect;
    anchor->Apply(placed);
    auto arrow = std::make_unique<TButtonFlex>();
    arrow->SetLampPlacement(0);
    arrow->Create("", placed.left, placed.top, placed.right, placed.bottom, m_pScreen, 12, 13, 4, "ANI_FLEX2", artwork, 1);
    arrow->SetCommandId(commandId);
    const auto callback = MakeCallback(this, turn);
    arrow->SetClickCallback(&callback);
    m_pScreen->AddAnchor(arrow->GetSafeHwnd(), std::move(anchor));
    return arrow;
}

// No range check is needed here or in OnNextPage, since ShowPage ignores a page outside the list.
void TMenuButtonList::OnPreviousPage(void*) { ShowPage(m_nCurrentPage - 1); }

void TMenuButtonList::OnNextPage(void*) { ShowPage(m_nCurrentPage + 1); }

// Passing the current page shows its entries again and refreshes the arrows, which AddEntry and
// Show rely on. Of three pages, page 0 has only the next arrow, page 1 both and page 2 only the
// previous one.
void TMenuButtonList::ShowPage(int page) {
    if (page < 0 || page >= GetPageCount()) return;
    const auto show = [](const auto& button, bool visible) {
        if (button && button->HasWindow()) ui::showWindow(button->GetSafeHwnd(), visible ? ui::SW_SHOW : ui::SW_HIDE);
    };
    if (page != m_nCurrentPage)
        for (const auto& entry : m_pages[static_cast<std::size_t>(m_nCurrentPage)].entries) show(entry, false);
    for (const auto& entry : m_pages[static_cast<std::size_t>(page)].entries) show(entry, true);
    show(m_pNext, page != GetPageCount() - 1);
    show(m_pPrevious, page > 0);
    // Set last, because the loop above needs the old value to hide the page being left.
    m_nCurrentPage = page;
}

// Hiding leaves m_nCurrentPage alone, so showing the list again returns to the same page.
void TMenuButtonList::Show(BOOL visible) {
    if (visible) {
        ShowPage(m_nCurrentPage);
        return;
    }
    const auto hide = [](const auto& button) {
        if (button && button->HasWindow()) ui::showWindow(button->GetSafeHwnd(), ui::SW_HIDE);
    };
    for (const Page& page : m_pages)
        for (const auto& entry : page.entries) hide(entry);
    hide(m_pPrevious);
    hide(m_pNext);
}

void TMenuButtonList::Clear() {
    // Must come before the pages are cleared, which would destroy the buttons with their anchors
    // still on the screen. Position, size and the anchoring and check mark settings survive.
    DestroyButtons();
    m_pages.clear();
    m_pages.emplace_back();
    m_nCurrentPage = 0;
    m_nAddedCount = 0;
    m_nListedCount = 0;
    m_strTitle.clear();
}

int TMenuButtonList::GetFirstItemId() const {
    const Page& first = m_pages.front();
    return first.entries.empty() ? -1 : first.entries.front()->GetCommandId();
}

void TMenuButtonList::GetPageRect(Rect& rect) const {
    const Page& first = m_pages.front();
    if (first.entries.empty() || !first.entries.front()->HasWindow() || !first.entries.back()->HasWindow()) {
        rect = {};
        return;
    }
    const Rect top = ui::getWindowRect(first.entries.front()->GetSafeHwnd());
    const Rect bottom = ui::getWindowRect(first.entries.back()->GetSafeHwnd());
    // Left and top come from the first entry, right and bottom from the last: (10, 20, 200, 50)
    // and (10, 80, 210, 110) give (10, 20, 210, 110). Page 0 is measured even while another page
    // is shown.
    rect = {top.left, top.top, bottom.right, bottom.bottom};
}

// Takes effect for entries added afterwards; existing buttons are not moved.
void TMenuButtonList::SetRect(int x, int y, int width, int entryHeight) {
    m_nX = x;
    m_nY = y;
    m_nWidth = width;
    m_nEntryHeight = entryHeight;
}

// The pointers are borrowed and end with the next Clear or with the list itself.
std::vector<TButtonText*> TMenuButtonList::GetEntries(int page) const {
    std::vector<TButtonText*> out;
    if (page < 0 || page >= GetPageCount()) return out;
    for (const auto& entry : m_pages[static_cast<std::size_t>(page)].entries) out.push_back(entry.get());
    return out;
}

// Title and check marks are set even when only counting or when there is no course data, and check
// marks stay on for later AddEntry calls. m_nListedCount adds up over calls until Clear: counting
// 12 items twice gives 24.
void TMenuButtonList::FillChapters(int category, BOOL interactive, BOOL plainArtwork, BOOL countOnly) {
    if (category < 2 || category > 4) category = 2;
    m_bCheckMarks = 1;
    switch (category) {
    case 3: m_strTitle = GetAppString("Language") == "French" ? "Shopping" : "Business"; break;
    case 4: m_strTitle = "Everyday Life"; break;
    default: m_strTitle = "Travel"; break;
    }
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) {
        LogError("TMenuButtonList::FillChapters: no course data");
        return;
    }
    info->m_GlobalDataManager.m_dlCourseItems.ForEach([&](CDATABase* record) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
        if (!item || item->m_nCourse != category) return;
        const int number = platform::crtAtoi(item->m_strChapter);
        // The chapter number serves as command id and user value. A list that is not interactive
        // passes id 0, which makes labels, but the user value still carries the number. Page 0 is
        // always asked for, and AddEntry moves on when it is full.
        if (!countOnly)
            AddEntry(item->m_strTitle, interactive ? number : 0, number, 44, 45, 0, 0, 0, plainArtwork,
                     plainArtwork ? std::string() : item->m_strChapter);
        ++m_nListedCount;
    });
}

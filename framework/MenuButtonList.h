#pragma once
// A vertical list of text buttons on a screen, split into pages of a fixed number of entries, with a
// previous-page and a next-page arrow that exist once there is a second page. Entries are placed by
// layout anchors against a 632 x 426 reference area, each below the previous one of its page, so the
// list scales with the screen; an entry may carry a check mark or a blank box before its text. One
// operation fills the list with the chapters of a course category from the course data.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"

class LayoutAnchor;
class TButtonFlex;
class TButtonText;
class TCanvas;

namespace framework {
// The display name of a chapter key, or "" when the chapter has none (not done). The application
// installs the shell's answer; until then every chapter is "not done".
using LessonNameHook = std::function<std::string(const std::string& key)>;
void SetLessonNameHook(LessonNameHook hook);
std::string GetLessonName(const std::string& key);
} // namespace framework

class TMenuButtonList {
public:
    using BOOL = framework::BOOL;
    using Rect = framework::Rect;

    static constexpr int kPreviousArrowId = 1000;
    static constexpr int kNextArrowId = 2000;

    // A negative count of entries per page means 10.
    TMenuButtonList(int x, int y, int width, int entryHeight, TCanvas* screen, int entriesPerPage);
    ~TMenuButtonList();
    TMenuButtonList(const TMenuButtonList&) = delete;
    TMenuButtonList& operator=(const TMenuButtonList&) = delete;

    // Adds an entry to `page` (a page beyond the last means page 0; a full page passes it on to the
    // next, which is added when missing). An entry with command id 0, or whose hover style has no
    // low 16 bits, is a label. `plainArtwork` gives the entry the default text artwork; without it
    // and with check marks on, the check mark or the blank box by the lesson name of `key`.
    void AddEntry(const std::string& text, int commandId, int userValue, std::uint16_t styleId,
                  std::uint32_t hoverStyleId, int gapX, int gapY, int page, BOOL plainArtwork, const std::string& key);
    // One entry per course item of `category` (2 to 4; others mean 2), in list order, styles 44 and
    // 45, with check marks; with `countOnly` the items are only counted.
    void FillChapters(int category, BOOL interactive, BOOL plainArtwork, BOOL countOnly);
    // Shows page `page` and its arrows, hiding the page shown before; nothing outside the pages.
    void ShowPage(int page);
    void Show(BOOL show);
    // Destroys every entry and both arrows and starts again with one empty page.
    void Clear();
    // The command id of page 0's first entry, -1 when there is none.
    int GetFirstItemId() const;
    // From page 0's first entry to its last, in screen coordinates; empty without entries.
    void GetPageRect(Rect& rect) const;
    void SetRect(int x, int y, int width, int entryHeight);
    void SetAnchored(BOOL anchored) { m_bAnchored = anchored; }
    void SetCheckMarks(BOOL on) { m_bCheckMarks = on; }
    void SetMaxEntryHeight(int height) { m_nMaxEntryHeight = height; }

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurrentPage() const { return m_nCurrentPage; }
    int GetEntriesPerPage() const { return m_nEntriesPerPage; }
    int GetAddedCount() const { return m_nAddedCount; }
    int GetListedCount() const { return m_nListedCount; }
    const std::string& GetTitle() const { return m_strTitle; }
    // The entries of a page (empty outside the pages), and the arrows (null before a second page).
    std::vector<TButtonText*> GetEntries(int page) const;
    TButtonFlex* GetPreviousArrow() const { return m_pPrevious.get(); }
    TButtonFlex* GetNextArrow() const { return m_pNext.get(); }

private:
    struct Page {
        std::vector<std::unique_ptr<TButtonText>> entries;
        std::vector<LayoutAnchor*> anchors; // the screen's, in the order of the entries
    };

    void AddPage();
    std::unique_ptr<TButtonFlex> MakeArrow(const Rect& rect, LayoutAnchor* sibling, int relation, int gapX, int gapY,
                                           const char* artwork, int commandId, void (TMenuButtonList::*turn)(void*));
    void OnPreviousPage(void*);
    void OnNextPage(void*);
    void DestroyButtons();
    Rect ClientRectOf(const TButtonText& entry) const;

    int m_nMaxEntryHeight = 0;
    int m_nListedCount = 0;
    int m_nAddedCount = 0;
    int m_nCurrentPage = 0;
    std::vector<Page> m_pages;
    std::string m_strTitle;
    BOOL m_bCheckMarks = 0;
    BOOL m_bAnchored = 1;
    int m_nX, m_nY, m_nWidth, m_nEntryHeight;
    TCanvas* m_pScreen; // borrowed: owns the buttons' anchors
    std::unique_ptr<TButtonFlex> m_pPrevious;
    std::unique_ptr<TButtonFlex> m_pNext;
    int m_nEntriesPerPage;
};

/*
 * Fills the three word pages from the chapter's vocabulary and keeps their lists, speech context
 * and palette in step with the chapter at hand. The tabs and lists are made once, on the first
 * fill; later activations empty the lists and fill them again, so nothing may hold a row's record
 * across a fill. The fill also names the picture LoadPalette takes its colours from, which is why
 * activation fills first, loads the palette next, then lets the base class show the first page,
 * and last puts the selection on real words.
 */
#include "lessons/CBasicVoc.h"

#include <algorithm>
#include <map>
#include <vector>

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/InfoManager.h"
#include "framework/ButtonTab.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "lessons/LessonLayout.h"
#include "platform/core/Log.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace basicvocpages {

constexpr const char* kPageNames[CBasicVoc::kPages] = {"Words", "Expressions", "Expanded"};
constexpr Rect kPageList{30, 60, 320, 270};
constexpr Rect kFirstPageTab{50, 50, 130, 80};
constexpr int kNextPageTabWidth = 90, kPageTabHeight = 30;

} // namespace basicvocpages

using namespace basicvocpages;

CBasicVoc::CBasicVoc() { m_bGlobalAfterModel = 1; }

// Page 0 gives "a", page 1 "b" and whatever else "c": a grammar named G yields Gb for page 1. With
// an empty grammar name the result is the bare letter.
std::string CBasicVoc::ContextName(const std::string& grammar, int page) {
    return grammar + (page == 0 ? "a" : page == 1 ? "b" : "c");
}

void CBasicVoc::BuildNavSections() {
    using namespace lessons;
    // 1.
    for (NavSection& s : m_sections)
        if (s.list) s.list->ResetContent();
    // The rows and their records are gone: nothing of the old fill is shown any more.
    m_pCurrentWord = nullptr;
    // 2.
    if (m_sections.empty()) {
        for (int i = 0; i < kPages; ++i) {
            LayoutAnchor* listAnchor = nullptr;
            auto list = MakeList(kListIdBase + static_cast<unsigned>(i), kPageList, true, &listAnchor);
            // Page 0 cannot use AddSection, which places a first tab by a fixed rectangle; here
            // the tab hangs on the anchor of the list made just before. The reference is used up
            // before the next section is added, which could move the stored sections.
            NavSection& section =
                i == 0 ? [&]() -> NavSection& {
                    // The first tab stands above its list at the list's left edge.
                    NavSection first;
                    first.tab = std::make_unique<TButtonTab>();
                    Placement p = PlaceBy(this, kFirstPageTab, 1, listAnchor, ABOVE);
                    first.tab->Create(GetAppString(kPageNames[0]), p.rect.left, p.rect.top, p.rect.right, p.rect.bottom,
                                      this, 31);
                    first.tab->SetCommandId(CMD_SECTION);
                    first.tab->SetClickMode(0);
                    first.tabAnchor = Keep(this, *first.tab, p);
                    m_sections.push_back(std::move(first));
                    return m_sections.back();
                }()
                       : AddSection(GetAppString(kPageNames[i]), kFirstPageTab, kNextPageTabWidth, kPageTabHeight);
            section.list = std::move(list);
            section.listAnchor = listAnchor;
        }
    }
    // 3. Records by page; on a page, groups by heading in the order first met, each ordered by column
    // (equal columns keep their walk order).
    struct Group {
        std::uint32_t heading;
        std::vector<CDATACVocabulary*> words;
    };
    std::vector<Group> pages[kPages];
    if (DataList* vocabulary = ChapterList("Vocabulary")) {
        vocabulary->ForEach([&](CDATABase* record) {
            auto* word = dynamic_cast<CDATACVocabulary*>(record);
            // Kinds 1 to 3 become page indexes 0 to 2, so kind 2 lands in pages[1]; a record of
            // another kind or class is left out.
            if (!word || word->m_nKind < 1 || word->m_nKind > 3) return;
            auto& groups = pages[word->m_nKind - 1];
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const Group& g) { return g.heading == word->m_nHeadingID; });
            if (group == groups.end()) group = groups.insert(groups.end(), Group{word->m_nHeadingID, {}});
            group->words.push_back(word);
        });
    }
    DataList* headings = ChapterList("Headings");
    // 4.
    for (int i = 0; i < kPages && i < GetSectionCount(); ++i) {
        NavSection& section = m_sections[static_cast<std::size_t>(i)];
        if (!section.list) continue;
        for (Group& group : pages[i]) {
            std::stable_sort(group.words.begin(), group.words.end(),
                             [](const CDATACVocabulary* a, const CDATACVocabulary* b) { return a->m_nOrder < b->m_nOrder; });
            // Heading 0 means words without a heading row. An unknown heading id still gets a row,
            // with empty text, and its null record is what makes ImplementSelection step over it.
            if (group.heading != 0) {
                const auto* heading = headings && headings->GetMap()
                                          ? dynamic_cast<const CDATACHeadings*>(headings->GetMap()->Lookup(group.heading))
                                          : nullptr;
                section.list->AddRow(heading ? heading->m_strText1 : std::string(), TOWNERDRAWLB::LINE_HEADING, nullptr);
            }
            for (CDATACVocabulary* word : group.words) section.list->AddRow(RowText(*word), TOWNERDRAWLB::LINE_NORMAL, word);
        }
        // 6. A page without words can be neither chosen nor used.
        const bool filled = section.list->GetCount() > 0;
        // The list window and the tab are switched on again as well as off, since a later fill may
        // bring words to a page that had none.
        if (section.list->HasWindow()) ui::enableWindow(section.list->GetSafeHwnd(), filled);
        if (section.tab) section.tab->Enable(filled ? 1 : 0);
    }
    // 5.
    if (!pages[0].empty() && !pages[0].front().words.empty())
        m_strPalettePicture = pages[0].front().words.front()->m_strPicture;
    // 7.
    m_nLastSection = GetSectionCount() - 1;
}

void CBasicVoc::InitBase() {
    CCanvasBasicVoc::InitBase();
    if (m_pNoteTab && m_pNoteTab->HasWindow()) ui::showWindow(m_pNoteTab->GetSafeHwnd(), ui::SW_SHOW);
    if (m_edNote.HasWindow()) ui::showWindow(m_edNote.GetSafeHwnd(), ui::SW_SHOW);
}

// ShowNewNavSection calls this when the page changes. The grammar name is read afresh, since the
// chapter may differ from the last visit, and the context is set before the control is activated.
void CBasicVoc::SetSRContext(int section) {
    LogInfo("CBasicVoc::SetSRContext");
    m_strGrammar.clear();
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->GetInfoManager())
        frame->GetInfoManager()->m_ChapterDataManager.GetGrammarName(m_strGrammar, 20);
    m_strContext = ContextName(m_strGrammar, section);
    if (m_pSpeechRec) {
        m_pSpeechRec->SetContext(m_strContext);
        LogInfo("CBasicVoc::SetSRContext resumemic");
        m_pSpeechRec->Activate();
    }
    LogInfo("CBasicVoc::SetSRContext end");
}

// The fill empties the lists and with them their selection. The base class selects a row only when
// page 0 was not current already, so SelectFirstWords has to run after it to put the selection
// back.
void CBasicVoc::OnCanvasSetActive() {
    LogInfo("CBasicVoc::OnCanvasSetActive");
    BuildNavSections();
    // The palette follows the fill just made (the frame took it from the previous fill).
    if (m_strPalettePicture != m_strLoadedPalette) LoadPalette();
    LogInfo("CBasicVoc::OnCanvasSetActive 2");
    CCanvasBasicVoc::OnCanvasSetActive();
    LogInfo("CBasicVoc::OnCanvasSetActive 3");
    SelectFirstWords();
    LogInfo("CBasicVoc::OnCanvasSetActive end");
}

void CBasicVoc::SelectFirstWords() {
    if (!m_sections.empty() && m_sections.front().tab) m_sections.front().tab->SetSelected(1);
    for (NavSection& s : m_sections) {
        if (!s.list) continue;
        for (int row = 0; row < s.list->GetCount(); ++row) {
            // A list that opens with a heading gets row 1 selected instead of row 0. Setting the
            // selection by message raises no LBN_SELCHANGE, so no word is played.
            if (!s.list->IsHeading(row)) {
                s.list->SetCurSel(row);
                break;
            }
        }
    }
    if (m_sections.empty() || !m_sections.front().list || !m_pPicture) return;
    CBasicVocListBox& words = *m_sections.front().list;
    // GetWord gives null for the -1 of a list without selection, so an empty first page leaves the
    // picture as it is.
    if (const CDATACVocabulary* word = words.GetWord(words.GetCurSel())) {
        OpenLibrary(0);
        m_pPicture->SetResource(word->m_strPicture, false);
        OpenLibrary(1);
    }
}

void CBasicVoc::LoadPalette() {
    // Every path ends with the screen's own library current and the picture released.
    OpenLibrary(0);
    TResourceManager* manager = GetResourceManager();
    auto* picture = manager && !m_strPalettePicture.empty()
                        ? dynamic_cast<TResourceAnimation*>(
                              manager->FindResourceByName(RES_ANIMATION, m_strPalettePicture, 1, 1, 0))
                        : nullptr;
    // Noted before the result is looked at: a picture that cannot be used is not loaded again by
    // OnCanvasSetActive until the fill names another.
    m_strLoadedPalette = m_strPalettePicture;
    if (!picture) {
        OpenLibrary(1);
        // The screen keeps the palette it had; before it had any, it takes the backdrop's.
        if (!m_bPaletteLoaded) TCanvas::LoadPalette();
        m_bPaletteLoaded = true;
        return;
    }
    m_bPaletteLoaded = true;
    if (!picture->LoadFrames(1, 1, 1)) {
        LogError("CBasicVoc: Could not Load Frames");
        manager->ReleaseResource(picture);
        OpenLibrary(1);
        TCanvas::LoadPalette();
        return;
    }
    if (picture->GetPaletteCount() == 0) {
        LogError("CBasicVoc: Picture Palette Not Found");
        manager->ReleaseResource(picture);
        OpenLibrary(1);
        TCanvas::LoadPalette();
        return;
    }
    const auto& colours = picture->GetPaletteColours();
    std::vector<ui::PALETTEENTRY> entries;
    // Entries 10 to 245, 236 in number, come from the picture. The first and last ten are left
    // alone, as Windows keeps those for its static colours on a 256-colour display.
    for (std::size_t i = 10; i < 246; ++i)
        entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
    if (m_palette->size() < 256) m_palette->resize(256);
    m_palette->setEntries(10, entries);
    // Released after the copy, because colours may refer to data of the picture.
    manager->ReleaseResource(picture);
    RealizePalette();
    OpenLibrary(1);
}

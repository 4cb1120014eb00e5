/*
 * Runs a pronunciation drill: pages of word columns built from the chapter's vocabulary, a
 * translation box and a record control. ConstructObjects makes the controls, and OnCanvasSetActive
 * connects the recogniser and shows the first page. A choice in a list arrives as a message and
 * ends in SelectItem, which passes the word to the box and the record control. A header click
 * plays its column through, going round from PlayAllEntry to the posted end of the prompt, a pause
 * timer and the next entry. A sequence number ties those late events to their entry, and
 * EndPlayAll must run before the lists it uses are destroyed.
 */
#include "lessons/PronCanvas.h"

#include <algorithm>

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/InfoManager.h"
#include "framework/ButtonTab.h"
#include "framework/DataBarToolBar.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Sound.h"
#include "lessons/LessonLayout.h"
#include "lessons/LessonMessages.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TResourceCtrlInfo.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "speech/KWSpeechClient.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;
using HWND = platform::ui::HWND;
using WPARAM = platform::ui::WPARAM;

namespace {

// VariantOf picks a row by its index, so the order of the rows matters. The number in each row is
// the m_nHeadingID that a vocabulary record must have to appear in that drill.
constexpr CPronCanvas::Variant kVariants[] = {
    {"CPronCanvas_ABC", 2, "", "ANI_SRCONTROLS_BGNOMETER", ""},
    {"CPronCanvas_VOW", 3, "Vowels", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER"},
    {"CPronCanvas_VOWCOMB", 4, "VowelCombos", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER"},
    {"CPronCanvas_CONS", 5, "Consonants", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER"},
    {"CPronCanvas_CONSCOMB", 6, "ConsonantCombos", "ANI_SRCONTROLS_BACKGROUND", "ANI_SRCONTROLS_SRMETER"},
};

// Reference rectangles in the 632 x 426 client area; `h` is the button height of the layout.
constexpr Rect kTranslationBox{150, 300, 610, 382};
// Takes the place of the box above when FOREIGN_IS_NATIVE is 1: the same size, 10 units lower.
constexpr Rect kTranslationBoxLower{150, 310, 610, 392};
Rect BarRect(int h) { return {150, 350, 490, 350 + h}; }
Rect ToggleRect(int h) { return {490, 350, 610, 350 + h}; }
// Serves for its size, 205 by h; the place comes from the translation box it is set above, so a
// right edge beyond the 632 of the client area does no harm.
Rect HeadingRect(int h) { return {475, 270, 680, 270 + h}; }
constexpr Rect kFirstPageButton{50, 100, 120, 130};
constexpr int kPageButtonWidth = 70, kPageButtonHeight = 30, kPageButtonGap = 5;
// Stands in for a list that has no layout entry, and gives the record control its first place
// before a page is shown.
constexpr Rect kDefaultList{200, 200, 300, 400};
constexpr int kHeaderHeight = 30, kHeaderGap = 5, kColumnGap = 10;
// A passing width for a header as it is created; LayoutColumns moves it to its real rectangle.
constexpr int kDefaultHeaderWidth = 100;


std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Posts the end of a play-through entry's prompt to the screen; it holds only the window handle, so
// a late event after the screen is gone goes nowhere. The screen pointer only names the owner.
class PromptEndPoster final : public TCallback {
public:
    // The sequence number is copied in, so the poster goes on reporting the entry it was made for
    // after m_nPlayAllSequence has moved on.
    PromptEndPoster(const void* owner, HWND target, WPARAM sequence)
        : owner_(owner), target_(target), sequence_(sequence) {}
    // Does no more than post, because it runs on the sound thread; the play-through's state is
    // then changed only where the screen handles its messages.
    void Invoke(void* argument) const override {
        const auto* e = static_cast<const SoundEvent*>(argument);
        if (e && e->code == E_SOUND_STOPPLAY) ui::postMessage(target_, MSG_PRON_PROMPT_ENDED, sequence_, 0);
    }
    std::unique_ptr<TCallback> Clone() const override { return std::make_unique<PromptEndPoster>(*this); }
    const void* GetTarget() const override { return owner_; }

private:
    const void* owner_;
    HWND target_;
    WPARAM sequence_;
};

} // namespace

const CPronCanvas::Variant& CPronCanvas::VariantOf(int variant) {
    // A number out of range takes the nearest row: -1 gives row 0 and 9 gives row 4.
    return kVariants[static_cast<std::size_t>(std::clamp(variant, 0, 4))];
}

CPronCanvas::CPronCanvas() = default;

// The play-through ends first because EndPlayAll still selects in a list and writes to the
// translation box, which DestroyControls then frees.
CPronCanvas::~CPronCanvas() {
    EndPlayAll();
    KillItemSound();
    DestroyControls();
}

// An id outside the pronunciation lessons is ignored; the first lesson's id gives value 0.
void CPronCanvas::SetCanvasId(std::uint16_t id) {
    if (id >= kIdPronunciationLesson1 && id <= kIdPronunciationLesson5)
        SetCanvasValue(id - kIdPronunciationLesson1);
}

std::string CPronCanvas::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("PronuncSound"); }

// ---- notes and entries ----

std::string CPronCanvas::HeaderPart(const std::string& note) {
    // One note holds two captions: "Short a * Page 1" gives the header "Short a" here and the page
    // caption "Page 1" in PagePart. A note without an asterisk serves as both, untrimmed.
    const auto star = note.find('*');
    return star == std::string::npos ? note : Trim(note.substr(0, star));
}

std::string CPronCanvas::PagePart(const std::string& note) {
    const auto star = note.find('*');
    return star == std::string::npos ? note : Trim(note.substr(star + 1));
}

std::string CPronCanvas::EntryText(const CDATACVocabulary& item) {
    // With both texts there are two spaces between them ("a" and "apple" give "a  apple"); without
    // the first text the line begins with one space.
    return (item.m_strText1.empty() ? std::string() : item.m_strText1 + " ") + " " + item.m_strText2;
}

std::string CPronCanvas::ExpectedPhrase(const CDATACVocabulary& item) {
    // Joined by a single space, unlike the list text, because this string goes to the record
    // control as the phrase to be spoken.
    return item.m_strText1.empty() ? item.m_strText2 : item.m_strText1 + " " + item.m_strText2;
}

// ---- construction ----

void CPronCanvas::ConstructObjects() {
    // The order matters for the later steps: LayoutColumns needs the finished pages with their
    // column counts, and CreateRecordControl disables the control when there are no pages.
    BuildTranslationArea();
    BuildPages();
    LayoutColumns();
    CreateRecordControl();
    OpenLibrary(0);
}

void CPronCanvas::BuildTranslationArea() {
    // The anchors form chains: the bar and the heading hang on the box, and the toggle hangs on
    // the bar. Each control is therefore made after the one it is placed by.
    const int h = lessons::ButtonHeight();
    const bool foreignIsNative = GetAppInt("FOREIGN_IS_NATIVE") == 1;
    // 1.
    const Rect boxRef = foreignIsNative ? kTranslationBoxLower : kTranslationBox;
    m_edTranslation = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    m_edTranslation->Create(ui::WS_CHILD | ui::WS_BORDER | ui::ES_READONLY | ui::ES_MULTILINE,
                            lessons::Place(this, boxRef), this, kTranslationId);
    m_edTranslation->SetReadOnly(1);
    if (platform::ui::FontPtr font = CreatePointFont(nullptr, 14, "Times New Roman", 400, false, 0))
        m_edTranslation->SetFont(font);
    m_edTranslation->SetBackColour(GetAppColor("WHITE"), 0);
    m_edTranslation->SetTextColour(GetAppColor("BLACK"), 0);
    m_pBoxAnchor = AddAnchor(m_edTranslation->GetSafeHwnd(), lessons::MakeAnchor(this, boxRef));
    // The controls beside the box start from where it is now.
    if (m_pBoxAnchor) m_pBoxAnchor->SetLastRect(lessons::Place(this, boxRef));

    // 2. Below the box at its left edge.
    lessons::Placement bar = lessons::PlaceBy(this, BarRect(h), 1, m_pBoxAnchor, lessons::BELOW);
    Rect r = bar.rect;
    m_pBar = std::make_unique<TButtonFlex>();
    m_pBar->Create("", r.left, r.top, r.right, r.bottom, this, 12, 13, 1, "ANI_PANEL", "", 0);
    m_pBar->SetMouseInput(0);
    LayoutAnchor* barAnchor = lessons::Keep(this, *m_pBar, bar);
    // 3. Right of the bar, its right edge the box's.
    lessons::Placement toggle = lessons::PlaceBy(this, ToggleRect(h), 0, barAnchor, lessons::RIGHT_OF);
    toggle.anchor->SetRightPartner(m_pBoxAnchor);
    // PlaceBy has already applied the anchor once, without the right partner. The rectangle goes
    // back to its reference so that the second Apply does not start from a placed one.
    toggle.rect = ToggleRect(h);
    toggle.anchor->Apply(toggle.rect);
    r = toggle.rect;
    m_pToggleTranslation = std::make_unique<TButtonFlex>();
    m_pToggleTranslation->Create(GetAppString("EDITTITLE1"), r.left, r.top, r.right, r.bottom, this, 12, 13, 6,
                                 "DEFAULT", "DEFAULT", 1);
    m_pToggleTranslation->SetCommandId(CMD_TRANSLATION);
    m_pToggleTranslation->SetClickMode(0);
    m_pToggleTranslation->SetSelected(1);
    lessons::Keep(this, *m_pToggleTranslation, toggle);
    // 4. Above the box at its left edge, 205 wide in proportion and h high.
    lessons::Placement heading = lessons::PlaceBy(this, HeadingRect(h), 1, m_pBoxAnchor, lessons::ABOVE);
    r = heading.rect;
    m_pTabHeading = std::make_unique<TButtonTab>();
    m_pTabHeading->Create(GetAppString("EDITTITLE2"), r.left, r.top, r.right, r.bottom, this, 31);
    m_pTabHeading->SetMouseInput(0);
    m_pTabHeading->SetSelected(1);
    lessons::Keep(this, *m_pTabHeading, heading);
    // 5.
    if (foreignIsNative) {
        // The bar, toggle and heading are made in either case, and this choice only decides which
        // of them are shown.
        ui::showWindow(m_pTabHeading->GetSafeHwnd(), ui::SW_SHOW);
    } else {
        ui::showWindow(m_pBar->GetSafeHwnd(), ui::SW_SHOW);
        ui::showWindow(m_pToggleTranslation->GetSafeHwnd(), ui::SW_SHOW);
    }
    ui::showWindow(m_edTranslation->GetSafeHwnd(), ui::SW_SHOW);
}

Rect CPronCanvas::LayoutRect(const std::string& name, const Rect& fallback) const {
    // A layout entry wins over the built-in rectangle, which serves only when the name is not in
    // the layout.
    if (const TCtrlInfo* info = LayoutEntry(name)) return {info->m_left, info->m_top, info->m_right, info->m_bottom};
    return fallback;
}

void CPronCanvas::BuildPages() {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    DataList* vocabulary = info ? info->m_ChapterDataManager.FindList("Vocabulary") : nullptr;
    if (!vocabulary || !vocabulary->GetMap()) {
        // With -1 the range checks on page numbers refuse every page, so the screen works on
        // without any.
        m_nLastPage = -1;
        return;
    }
    const std::uint32_t heading = VariantOf(m_nVariant).heading;
    // One callback serves all the headers; OnHeaderClick tells them apart by the button in the
    // event.
    const auto headerClick = MakeCallback(this, &CPronCanvas::OnHeaderClick);
    bool havePrevious = false;
    std::int32_t previousColumn = 0;
    vocabulary->ForEach([&](CDATABase* record) {
        auto* item = dynamic_cast<CDATACVocabulary*>(record);
        if (!item) return;
        // Compares with the record just before, whatever its heading, so a column is an unbroken
        // run of records with the same number. Numbers 1, 1, 2 give two columns, with two words
        // and one.
        const bool newColumnNumber = !havePrevious || item->m_nOrder != previousColumn;
        // The memory of the previous record must be updated before the heading test, or skipped
        // records would not count in the comparison.
        havePrevious = true;
        previousColumn = item->m_nOrder;
        if (item->m_nHeadingID != heading) return;
        // 2. A page per three column numbers, counted in the order the pages start.
        const int pageOfColumn = (item->m_nOrder - 1) / kColumnsPerPage;
        // Column number 4 gives (4 - 1) / 3 = 1, which is not the last page's index 0, so a second
        // page opens; numbers 5 and 6 then give 1 again and stay on it.
        if (m_aPages.empty() || pageOfColumn != static_cast<int>(m_aPages.size()) - 1) {
            const int index = static_cast<int>(m_aPages.size());
            auto page = std::make_unique<CPronPage>();
            Rect ref;
            auto anchor = lessons::MakeAnchor(this, {}, 3, 3);
            if (const TCtrlInfo* entry = LayoutEntry("Nav_" + std::to_string(index + 1))) {
                ref = {entry->m_left, entry->m_top, entry->m_right, entry->m_bottom};
            } else if (index == 0) {
                ref = kFirstPageButton;
            } else {
                // The new page is not in m_aPages yet, so back() is the page before it. Below a
                // button at {50, 100, 120, 130} this gives {50, 130, 120, 160}, and the anchor's
                // offset adds the gap.
                const Rect above = m_aPages.back()->m_pButtonAnchor->GetReference();
                ref = {above.left, above.bottom, above.left + kPageButtonWidth, above.bottom + kPageButtonHeight};
            }
            anchor->SetReference(lessons::kReferenceClient, ref);
            // Buttons after the first follow the one above them even when the layout has an entry
            // for them; the entry then serves as the reference rectangle.
            if (index > 0) {
                anchor->m_nPositionMode = 4;
                anchor->m_nRelation = lessons::BELOW;
                anchor->SetOffsets(0, kPageButtonGap);
                anchor->SetSibling(m_aPages.back()->m_pButtonAnchor);
            }
            Rect r = ref;
            anchor->Apply(r);
            page->m_pButton = std::make_unique<TButtonText>();
            // The caption comes from the record that opens the page; the notes of later records on
            // it are used only for column headers.
            page->m_pButton->Create(33, PagePart(item->m_strText6), r.left, r.top, r.right, r.bottom, this, 6, 34, 1,
                                    "ANI_RADIO");
            // OnCommand subtracts CMD_FIRST_PAGE to get the page index back, so the ids from there
            // on must stay free for pages.
            page->m_pButton->SetCommandId(CMD_FIRST_PAGE + index);
            page->m_pButton->SetClickMode(0);
            ui::showWindow(page->m_pButton->GetSafeHwnd(), ui::SW_SHOW);
            page->m_pButtonAnchor = AddAnchor(page->m_pButton->GetSafeHwnd(), std::move(anchor));
            m_aPages.push_back(std::move(page));
        }
        CPronPage& page = *m_aPages.back();
        // 3.
        if (page.m_aColumns.empty() || newColumnNumber) {
            // LayoutColumns builds the names of layout entries from this count, so it has to match
            // the columns added to the page.
            ++page.m_nColumns;
            CPronPage::Column column;
            column.header = std::make_unique<TButtonFlex>();
            column.header->Create(HeaderPart(item->m_strText6), 0, 0, kDefaultHeaderWidth, kHeaderHeight, this, 12, 13,
                                  3, "DEFAULT", "", 0);
            column.header->SetClickMode(1);
            column.header->SetClickCallback(&headerClick);
            column.list = std::make_unique<CPronListBox>();
            // The list number runs on across pages, so lists on different pages do not share a
            // control id.
            column.list->Create(ui::WS_CHILD | ui::WS_BORDER | ui::WS_VSCROLL | ui::LBS_NOTIFY |
                                    ui::LBS_OWNERDRAWVARIABLE,
                                kDefaultList, this, m_nNextListId++, 1, 2, 3, 4);
            column.list->SetCurSel(-1);
            page.m_aColumns.push_back(std::move(column));
        }
        // 4.
        page.m_aColumns.back().list->AddEntry(EntryText(*item), item);
    });
    // 5.
    m_nLastPage = static_cast<int>(m_aPages.size()) - 1;
    // With a single page there is nothing to choose, so its button is hidden, though it still
    // exists for ShowPage to select.
    if (m_aPages.size() == 1) ui::showWindow(m_aPages.front()->m_pButton->GetSafeHwnd(), ui::SW_HIDE);
}

void CPronCanvas::LayoutColumns() {
    for (const auto& page : m_aPages) {
        const int c = page->m_nColumns;
        // Starts afresh for each page, so the first column stands by its own reference and each
        // later one to the right of the list before it.
        LayoutAnchor* previous = nullptr;
        int k = 0;
        for (CPronPage::Column& column : page->m_aColumns) {
            ++k;
            // The names depend on how many columns the page has: the second of three looks for
            // "ListBox_3_2" and "Button_3_2", so each column count can have a layout of its own.
            const std::string suffix = std::to_string(c) + "_" + std::to_string(k);
            // 1.
            const Rect listRef = LayoutRect("ListBox_" + suffix, kDefaultList);
            auto listAnchor = lessons::MakeAnchor(this, listRef);
            if (previous) {
                listAnchor->m_nPositionMode = 4;
                listAnchor->m_nRelation = lessons::RIGHT_OF;
                listAnchor->SetOffsets(kColumnGap, 0);
                listAnchor->SetSibling(previous);
            }
            Rect r = listRef;
            listAnchor->Apply(r);
            ui::moveWindow(column.list->GetSafeHwnd(), r);
            column.listAnchor = AddAnchor(column.list->GetSafeHwnd(), std::move(listAnchor));
            previous = column.listAnchor;
            // 2.
            const Rect headerRef = LayoutRect("Button_" + suffix, {listRef.left, listRef.top - kHeaderHeight,
                                                                   listRef.right, listRef.top});
            // The header follows its list, so it is made after the list's anchor has been handed
            // over and that anchor can be its sibling.
            auto headerAnchor = lessons::MakeAnchor(this, headerRef, 2, 4);
            headerAnchor->m_nRelation = lessons::ABOVE_SAME_WIDTH;
            headerAnchor->SetOffsets(0, kHeaderGap);
            headerAnchor->SetSibling(column.listAnchor);
            Rect hr = headerRef;
            headerAnchor->Apply(hr);
            ui::moveWindow(column.header->GetSafeHwnd(), hr);
            column.headerAnchor = AddAnchor(column.header->GetSafeHwnd(), std::move(headerAnchor));
        }
        // Pages stay hidden until ShowPage picks one; otherwise the columns of all pages would lie
        // over each other.
        page->ShowColumns(false);
    }
}

void CPronCanvas::CreateRecordControl() {
    // A control that already exists is kept, so a repeated call does not lose its settings.
    if (m_pRecordControl) return;
    const Variant& v = VariantOf(m_nVariant);
    m_pRecordControl = std::make_unique<TSpeechRec>();
    // On failure the object stays without a window, which is why CentreRecordControl asks for the
    // window as well as the pointer.
    if (!m_pRecordControl->Create(this, kRecordControlId, nullptr, 1, -1)) return;
    m_pRecordControl->Initialize(v.background, v.meter, "ANI_SRCONTROLS_RECORD", "ANI_SRCONTROLS_PLAYBACK", "",
                                 "BASICS", GetLayoutMode());
    m_pRecordControl->SetNotifyParent(true);
    // Where it stands beside the default list until a page places it.
    Rect at = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pRecordControl->GetSafeHwnd()));
    const Rect list = lessons::Place(this, kDefaultList);
    const Rect client = ui::getClientRect(m_hWnd);
    // Centres the control in the space right of the list: with the list ending at 300, a client
    // width of 632 and a control 120 wide, x is 300 + (632 - 300 - 120) / 2 = 406.
    const int x = list.right + (client.right - list.right - at.width()) / 2;
    const int y = list.top + (list.height() - at.height()) / 2;
    at = {x, y, x + at.width(), y + at.height()};
    ui::moveWindow(m_pRecordControl->GetSafeHwnd(), at);
    auto anchor = std::make_unique<LayoutAnchor>(this);
    anchor->m_nSizeMode = 0;
    anchor->m_nPositionMode = 3;
    int w = 0, h = 0;
    GetAnchorClientSize(w, h);
    // The rectangle was worked out in present client coordinates, so the reference is the present
    // client size and not the 632 x 426 area used for the other controls.
    anchor->SetReference({0, 0, w, h}, at);
    AddAnchor(m_pRecordControl->GetSafeHwnd(), std::move(anchor));
    ui::showWindow(m_pRecordControl->GetSafeHwnd(), ui::SW_SHOW);
    m_pRecordControl->SetMaxRecordTime(5000);
    // Nothing to practise in a drill without items.
    if (m_aPages.empty()) m_pRecordControl->Enable(0);
}

void CPronCanvas::CentreRecordControl() {
    // Called after page changes and window moves, some of which can come before a page is shown or
    // the control exists; those calls do nothing.
    if (!m_pRecordControl || !m_pRecordControl->HasWindow() || m_nCurPage < 0 ||
        m_nCurPage >= static_cast<int>(m_aPages.size()))
        return;
    const CPronPage& page = *m_aPages[static_cast<std::size_t>(m_nCurPage)];
    const CPronListBox* list = page.LastList();
    if (!list || !list->HasWindow()) return;
    const Rect rec = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pRecordControl->GetSafeHwnd()));
    const Rect client = ui::getClientRect(m_hWnd);
    // Leaves the control's width and a margin on either side of it. The columns must be moved
    // before the list is measured below, or the control would be centred beside the list's old
    // place.
    MakeRoomForRecordControl(page, client.right - rec.width() - 2 * shell::kMenuEdgeMargin);
    const Rect l = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(list->GetSafeHwnd()));
    const int x = l.right + (client.right - l.right - rec.width()) / 2;
    const int y = l.top + (l.height() - rec.height()) / 2;
    ui::moveWindow(m_pRecordControl->GetSafeHwnd(), {x, y, x + rec.width(), y + rec.height()});
}

// The page's headers and lists where their anchors place them, moved left as far as needed for the
// last list to end at `right`, and no further than the margin from the window's left edge.
void CPronCanvas::MakeRoomForRecordControl(const CPronPage& page, int right) {
    // Every page has at least one column, because BuildPages adds one as soon as it opens a page.
    const CPronPage::Column& first = page.m_aColumns.front();
    const CPronPage::Column& last = page.m_aColumns.back();
    if (!first.listAnchor || !last.listAnchor) return;
    // Measures from the anchors and not from the windows, so repeated calls do not add up. A last
    // list ending at 500 with a limit of 460 asks for a shift of 40, cut down if the first list
    // would pass the margin. When there is room the shift is 0, which puts the columns back.
    const int shift = std::clamp(last.listAnchor->GetLastRect().right - right, 0,
                                 std::max(0, first.listAnchor->GetLastRect().left - shell::kMenuEdgeMargin));
    for (const CPronPage::Column& column : page.m_aColumns) {
        for (const auto& [control, anchor] : {std::pair<TWnd*, LayoutAnchor*>{column.list.get(), column.listAnchor},
                                             std::pair<TWnd*, LayoutAnchor*>{column.header.get(), column.headerAnchor}}) {
            if (!control || !control->HasWindow() || !anchor) continue;
            Rect r = anchor->GetLastRect();
            r.left -= shift;
            r.right -= shift;
            ui::moveWindow(control->GetSafeHwnd(), r);
        }
    }
}

// ---- activation ----

void CPronCanvas::OnCanvasSetActive() {
    const Variant& v = VariantOf(m_nVariant);
    // 1.
    if (CMainFrame* frame = GetMainFrame()) frame->GetLessonBar().SetItemText(7, GetAppString(v.title));
    // 2.
    if (m_pRecordControl) {
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
        std::string context = v.context;
        // The first drill takes its context from the chapter's grammar name, because its words
        // change with the chapter; without a frame or data manager the context stays empty.
        if (m_nVariant == 0) {
            context.clear();
            if (TFrameWindow* frame = GetFrameWindow(); frame && frame->GetInfoManager())
                frame->GetInfoManager()->m_ChapterDataManager.GetGrammarName(context, 20);
        }
        // OnCanvasKillActive has disconnected the client, so it is connected again before the
        // context is set and the control activated.
        m_pRecordControl->ReconnectClient();
        m_pRecordControl->SetContext(context);
        m_pRecordControl->Activate();
    }
    // 3.
    ShowPage(0);
}

// Undoes the activation from the inside out: sounds and recording stop first, then the context is
// closed while the client is still connected, and the disconnection comes last.
void CPronCanvas::OnCanvasKillActive() {
    EndPlayAll();
    KillItemSound();
    if (!m_pRecordControl) return;
    if (m_pRecordControl->IsRecording()) m_pRecordControl->ForceStop(0);
    if (CKWSpeechClient* client = m_pRecordControl->GetClient()) client->CloseContext(0);
    m_pRecordControl->Deactivate();
    m_pRecordControl->DisconnectClient();
}

void CPronCanvas::DestroyObjects() {
    EndPlayAll();
    DestroyControls();
}

void CPronCanvas::DestroyControls() {
    auto drop = [this](auto& control) {
        // The anchor is found by window handle, so it has to be removed before the control and its
        // handle are gone.
        if (control && control->HasWindow()) RemoveAnchor(control->GetSafeHwnd());
        control.reset();
    };
    drop(m_pTabHeading);
    drop(m_edTranslation);
    drop(m_pRecordControl);
    drop(m_pToggleTranslation);
    drop(m_pBar);
    for (auto& page : m_aPages) {
        for (CPronPage::Column& column : page->m_aColumns) {
            drop(column.header);
            drop(column.list);
        }
        drop(page->m_pButton);
    }
    m_aPages.clear();
    // With both page numbers at -1, list and header events that arrive late find no page and
    // return.
    m_nLastPage = -1;
    m_nCurPage = -1;
    // Only a pointer to a vocabulary record, which belongs to the data list; it is dropped here,
    // not deleted.
    m_pCurItem = nullptr;
    m_pBoxAnchor = nullptr;
}

// ---- pages and items ----

void CPronCanvas::ShowPage(int page) {
    if (page < 0 || page > m_nLastPage) return;
    // Asking for the page already shown keeps its selection and only centres the record control
    // again.
    if (page != m_nCurPage) {
        // Must come before the new page's first word is selected, since EndPlayAll empties the
        // translation box and would wipe that word's text.
        EndPlayAll();
        if (m_nCurPage >= 0 && m_nCurPage <= m_nLastPage) {
            const CPronPage& old = *m_aPages[static_cast<std::size_t>(m_nCurPage)];
            old.m_pButton->SetMouseInput(1);
            old.m_pButton->SetSelected(0);
            old.ShowColumns(false);
        }
        const CPronPage& shown = *m_aPages[static_cast<std::size_t>(page)];
        shown.m_pButton->SetSelected(1);
        // The shown page's button takes no mouse input, so it cannot be clicked off; it is freed
        // again when another page replaces it.
        shown.m_pButton->SetMouseInput(0);
        shown.ShowColumns(true);
        if (CPronListBox* first = shown.FirstList()) {
            first->SetCurSel(0);
            // Selected silently: opening a page makes its first word ready to practise without
            // playing it.
            SelectItem(first, false);
        }
    }
    // Set before the centring, which reads the current page to find the list to stand beside.
    m_nCurPage = page;
    CentreRecordControl();
}

void CPronCanvas::OnListSelect(HWND list) {
    if (m_nCurPage < 0 || m_nCurPage > m_nLastPage) return;
    // Clears the other columns, so the page has one selected word although each column is a list
    // of its own.
    for (CPronPage::Column& column : m_aPages[static_cast<std::size_t>(m_nCurPage)]->m_aColumns) {
        if (column.list->GetSafeHwnd() == list)
            SelectItem(column.list.get(), true);
        else
            column.list->SetCurSel(-1);
    }
}

void CPronCanvas::SelectItem(CPronListBox* list, bool withSound) {
    // 1.
    CDATACVocabulary* item = list ? list->GetEntry(list->GetCurSel()) : nullptr;
    // Without a selected entry the word chosen before stays current, with its model sound and
    // expected phrase.
    if (!item) return;
    // 2.
    if (!item->m_strText4.empty()) m_strTranslation = item->m_strText4;
    // A word without a translation empties the box, while m_strTranslation keeps the last text
    // that was not empty.
    if (m_bShowTranslation) SetTranslationText(item->m_strText4);
    // 3.
    if (!item->m_strSound.empty()) {
        // The word's sound is looked up with library 1 open; library 0 is put back below, as after
        // every use in this class.
        OpenLibrary(1);
        if (withSound) {
            // Stops the word still playing, so quick clicks through a list do not sound over each
            // other.
            KillItemSound();
            LogInfo("CPronCanvas: play %s", item->m_strSound.c_str());
            m_pItemSound = new TSound(item->m_strSound, 3, SOUND_STREAM | SOUND_KEEP);
            m_pItemSound->Play(1);
        }
        // Done for silent selections too, so that the model can be played for a word the learner
        // has not clicked.
        if (m_pRecordControl) m_pRecordControl->SetModelSound(item->m_strSound);
        OpenLibrary(0);
    }
    // 4.
    if (m_pRecordControl) m_pRecordControl->SetExpectedPhrase(ExpectedPhrase(*item));
    // 5.
    m_pCurItem = item;
}

void CPronCanvas::KillItemSound() {
    // Can be called at any time: the pointer is cleared after Kill, so a second call finds nothing
    // to stop.
    if (!m_pItemSound) return;
    m_pItemSound->Kill();
    m_pItemSound = nullptr;
}

void CPronCanvas::SetTranslationText(const std::string& text) {
    if (m_edTranslation) m_edTranslation->SetText(text);
}

ui::LRESULT CPronCanvas::OnPlayModel(TSpeechRec* rec) {
    // A null control gives an empty name, and the message then counts as handled without a sound.
    const std::string model = rec ? rec->GetModelSound() : std::string();
    if (model.empty()) return 1;
    // The clicked word may still be playing, and it would sound over the model.
    KillItemSound();
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    OpenLibrary(1);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(model, 0, false, true);
    OpenLibrary(0);
    return 1;
}

// ---- the column play-through ----

void CPronCanvas::OnHeaderClick(void* event) {
    const auto* e = static_cast<const ButtonEvent*>(event);
    if (!e || m_nCurPage < 0 || m_nCurPage > m_nLastPage) return;
    // Only the current page is searched; the headers of other pages are hidden.
    for (CPronPage::Column& column : m_aPages[static_cast<std::size_t>(m_nCurPage)]->m_aColumns)
        if (column.header.get() == e->button) {
            PlayAll(column.list.get());
            return;
        }
}

void CPronCanvas::PlayAll(CPronListBox* list) {
    if (!list || list->GetCount() <= 0) return;
    // Ends a play-through already running. It has to come before the selections are cleared,
    // because ending one selects the first entry of its list.
    EndPlayAll();
    // 1.
    for (CPronPage::Column& column : m_aPages[static_cast<std::size_t>(m_nCurPage)]->m_aColumns)
        column.list->SetCurSel(-1);
    // Any left click on the screen sets this flag, including one made while nothing was playing,
    // so an old click must be forgotten here.
    m_bStopPlayAll = false;
    // With the mouse captured, clicks come to this window even over its child controls, and
    // WindowProc can take them as a request to stop.
    ui::setCapture(m_hWnd);
    m_pPlayAllList = list;
    m_nPlayAllEntry = 0;
    PlayAllEntry();
}

void CPronCanvas::PlayAllEntry() {
    CPronListBox* list = m_pPlayAllList;
    if (!list) return;
    // A new number for each entry makes an end message of the entry before it recognisably out of
    // date.
    const WPARAM sequence = ++m_nPlayAllSequence;
    list->SetCurSel(m_nPlayAllEntry);
    const CDATACVocabulary* item = list->GetEntry(m_nPlayAllEntry);
    if (item && m_bShowTranslation) SetTranslationText(item->m_strText4);
    TSound* prompt = nullptr;
    if (item && !item->m_strSound.empty()) {
        OpenLibrary(1);
        if (TFrameWindow* frame = GetFrameWindow()) prompt = frame->PlayPrompt(item->m_strSound, 0, true, true);
        OpenLibrary(0);
    }
    // The prompt may have been refused (missing) or its message box may have ended the play-through.
    if (m_pPlayAllList != list || sequence != m_nPlayAllSequence) return;
    if (prompt) {
        prompt->RemoveListeners(this);
        const PromptEndPoster poster(this, m_hWnd, sequence);
        prompt->AddListener(&poster);
        // A very short sound may have ended before the listener was there.
        if (!prompt->IsFinished()) return;
    }
    // An entry without a sound, or with one that is already over, goes straight to the pause, so
    // the play-through does not wait for an end that may not come. If the listener has posted as
    // well, its message is dropped once the next entry has a new number.
    OnPlayAllPromptEnded(sequence);
}

void CPronCanvas::OnPlayAllPromptEnded(WPARAM sequence) {
    if (!m_pPlayAllList || sequence != m_nPlayAllSequence) return;
    // A click does not cut the word short: the request is looked at when the prompt ends and again
    // after the pause.
    if (m_bStopPlayAll) {
        EndPlayAll();
        return;
    }
    ui::setTimer(m_hWnd, kPlayAllTimer, kPlayAllPauseMs);
}

void CPronCanvas::OnPlayAllTimer() {
    // The pause is for one entry only, so the timer is stopped before anything else; the next
    // prompt's end sets it again.
    ui::killTimer(m_hWnd, kPlayAllTimer);
    if (!m_pPlayAllList) return;
    ++m_nPlayAllEntry;
    // In a list of three the entries are 0, 1 and 2; when the count reaches 3 the play-through is
    // over.
    if (m_bStopPlayAll || m_nPlayAllEntry >= m_pPlayAllList->GetCount()) {
        EndPlayAll();
        return;
    }
    PlayAllEntry();
}

void CPronCanvas::EndPlayAll() {
    CPronListBox* list = m_pPlayAllList;
    if (!list) return;
    // Cleared before the prompt is stopped, so a call that comes back here meanwhile returns at
    // once. The new sequence number does the same for end messages already posted.
    m_pPlayAllList = nullptr;
    ++m_nPlayAllSequence;
    m_bStopPlayAll = false;
    if (HasWindow()) ui::killTimer(m_hWnd, kPlayAllTimer);
    if (TFrameWindow* frame = GetFrameWindow()) frame->StopPrompt();
    // Releases the mouse only if this window still has it, since another window may have captured
    // it in the meantime.
    if (HasWindow() && ui::getCapture() == m_hWnd) ui::releaseCapture();
    if (list->HasWindow()) {
        // Leaves the column at its first word, ready to practise and without sound.
        list->SetCurSel(0);
        SelectItem(list, false);
    }
    // SelectItem has just filled the box, so it is emptied last; m_strTranslation is untouched and
    // the toggle can bring its text back.
    SetTranslationText("");
}

// ---- messages ----

void CPronCanvas::OnCommand(int command) {
    TFrameWindow* frame = GetFrameWindow();
    if (!frame || !frame->HasWindow()) return;
    // Without pages m_nLastPage is -1, which puts the upper limit below the lower one, so no
    // command counts as a page.
    if (command >= CMD_FIRST_PAGE && command <= CMD_FIRST_PAGE + m_nLastPage) {
        if (command - CMD_FIRST_PAGE != m_nCurPage) ShowPage(command - CMD_FIRST_PAGE);
    } else if (command == CMD_MENU) {
        // Posted and not sent, so this handler is finished before the frame changes screens.
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdPronunciationMenu);
    } else if (command == CMD_TRANSLATION) {
        // The text is held in m_strTranslation while hidden, so switching on shows the latest
        // translation without selecting the word again.
        if (m_bShowTranslation) {
            SetTranslationText("");
            m_bShowTranslation = false;
        } else {
            m_bShowTranslation = true;
            SetTranslationText(m_strTranslation);
        }
        if (m_pToggleTranslation) m_pToggleTranslation->SetSelected(m_bShowTranslation ? 1 : 0);
    }
}

ui::LRESULT CPronCanvas::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP: OnCommand(static_cast<int>(wParam)); return 0;
    case ui::WM_LBUTTONDOWN:
        // Only leaves a request; the base class still gets the click, and the play-through ends at
        // its next step.
        m_bStopPlayAll = true;
        return TCanvas::WindowProc(message, wParam, lParam);
    // Any wParam but 0 stands for this screen's own record control; 0 gives OnPlayModel a null,
    // for which it plays nothing.
    case MSG_RECOBJ_PLAY_MODEL: return OnPlayModel(wParam ? m_pRecordControl.get() : nullptr);
    case MSG_PRONLIST_SELECT: OnListSelect(HWND::fromParam(wParam)); return 0;
    case MSG_PRON_PROMPT_ENDED: OnPlayAllPromptEnded(wParam); return 0;
    case ui::WM_TIMER:
        // Other timers belong to the base class and are passed on.
        if (wParam == kPlayAllTimer) {
            OnPlayAllTimer();
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class handles the new size first, so that the centring afterwards measures the
        // lists where they stand then.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        CentreRecordControl();
        return r;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}

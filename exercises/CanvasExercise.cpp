/*
 * Runs the exercise screen: a list of activity rows on the left, the chosen activity's dialog or
 * grammar page beside it, and a heading and a button panel around that area. Activating the screen
 * builds the list from the chapter's records and posts a message for the first real row.
 * WindowProc passes such messages to ShowActivity, which computes m_rcActivity, removes the old
 * dialog, makes the panel anew and opens the row's content. The rows, panel, dialog and
 * instructions are all placed from m_rcActivity, so it has to be set before they are created.
 * LayoutPanel runs last and again whenever the window's position changes.
 */
#include "exercises/CanvasExercise.h"

#include <algorithm>
#include <array>
#include <utility>

#include "data/ChapterRecords.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "exercises/ActivityTable.h"
#include "exercises/ExerciseBase.h"
#include "exercises/IntToString.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/ButtonText.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/LayoutString.h"
#include "framework/StringTable.h"
#include "framework/TextManager.h"
#include "framework/WaitCursor.h"
#include "framework/WebBrowser.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "shell/MainApp.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// Text styles and artwork of the list and the panel.
constexpr std::uint16_t kHeaderStyle = 48;
constexpr std::uint16_t kRowStyle = 46;
constexpr std::uint16_t kRowHoverStyle = 47;
constexpr std::uint16_t kPanelStyle = 12;
constexpr std::uint16_t kPanelHoverStyle = 13;
constexpr std::uint16_t kHeadingStyle = 31;
constexpr std::uint16_t kInstructionStyle = 27;
constexpr unsigned kWordBreak = 16;
// Where the list starts and how far the instructions keep from the activity area.
constexpr int kListLeft = 20;
constexpr int kInstructionGap = 8;
// The margin of the activity area to the screen's right and bottom edges.
constexpr int kAreaMargin = 10;
// The panel buttons' width and the commands and values they start with.
constexpr int kPanelButtonWidth = 100;
constexpr int kPanelValue = 1061;
// Commands the listen-and-click activity gives BUTTON1 and BUTTON2 after its creation.
constexpr int kListenAndClickCommand1 = 21644;
constexpr int kListenAndClickCommand2 = 21642;

// Anchor modes and sibling relations.
constexpr int kKeepSize = 0;
constexpr int kScaleWidth = 1;
constexpr int kKeepTabSize = 6;
constexpr int kBesideSibling = 4;
constexpr int kBelowRightAligned = 9;
constexpr int kBelowLeftAligned = 10;
constexpr int kLeftOf = 5;
constexpr int kAboveWithWidth = 12;

// Null while there is no frame window; callers treat that as having no chapter data.
InfoManager* infoManager() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

// Accepts a null control and one whose window has not been made, so callers need not check first.
void showControl(TWnd* control, bool show) {
    if (control && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

bool isShown(const TWnd* control) { return control && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd()); }

} // namespace

CCanvasExercise::CCanvasExercise() = default;

// The dialog goes before the buttons because SetButtons handed it plain pointers to them. The
// browser is detached through the internet manager, not deleted here.
CCanvasExercise::~CCanvasExercise() {
    RemoveActivity(false);
    DestroyPanelControls();
    m_pInstructionLabel.reset();
    DeleteItems();
    if (m_pBrowser) {
        if (TInternetManager* internet = GetInternetManager()) internet->DetachBrowser();
        m_pBrowser = nullptr;
    }
}

// Turns the screen's id into the mode bits that later decide which records are listed. An id that
// is not named here behaves like the practice screen.
void CCanvasExercise::SetCanvasId(std::uint16_t id) {
    std::string promptKey = "DrillSound";
    switch (id) {
    case kIdVocabularyDrill: m_nMode = EXERCISE_VOCABULARY; break;
    case kIdPractice: m_nMode = EXERCISE_DIALOG; break;
    case kIdBasicDrill: m_nMode = EXERCISE_BASIC; break;
    case kIdPreTest: m_nMode = EXERCISE_PRETEST; break;
    case kIdGrammarExercise:
        m_nMode = EXERCISE_GRAMMAR;
        promptKey = "ExtCourseGram";
        break;
    case kIdGrammarDrill: m_nMode = EXERCISE_GRAMMAR_BASIC; break;
    default: m_nMode = EXERCISE_DIALOG; break;
    }
    // The prompt's name is a fixed prefix plus an application string; the grammar exercise screen
    // takes that string from a different key.
    m_strIntroPrompt = "SND_PROMPT_SCRINTRO" + GetAppString(promptKey);
}

void CCanvasExercise::InitializeCanvas() {
    Rect list;
    framework::COLORREF unused1 = 0, unused2 = 0;
    // Just the width is taken from the layout, and it becomes the left edge of the activity area.
    // When the layout cannot be loaded, m_nListWidth keeps its earlier value.
    if (LoadLayoutString640(kListLayoutId, list, unused1, unused2, false)) m_nListWidth = list.width();
    m_clrBackground = GetAppColor("EXERCISE_BACKGROUND");
}

// The pointers stay owned by the screen and end with DestroyPanelControls, which runs whenever
// another row is opened, so callers should not keep them. A number outside 1 to 3 gives null.
TButtonFlex* CCanvasExercise::GetButton(int n) const {
    switch (n) {
    case 1: return m_pButton1.get();
    case 2: return m_pButton2.get();
    case 3: return m_pButton3.get();
    default: return nullptr;
    }
}

// The reference stays good while further items are added, because the vector holds pointers to the
// items. It ends with DeleteItems.
CActivityListItem& CCanvasExercise::AddItem(const std::string& text, int key, int category, int type, int group,
                                            int order, int index) {
    auto item = std::make_unique<CActivityListItem>();
    item->m_strText = text;
    item->m_nKey = key;
    item->m_nCategory = category;
    item->m_nType = type;
    item->m_nGroup = group;
    item->m_nOrder = order;
    item->m_nIndex = index;
    m_lstActivities.push_back(std::move(item));
    return *m_lstActivities.back();
}

// Leaves m_bRadioListBuilt alone; OnCanvasSetActive clears that flag so that controls are made for
// the new items.
void CCanvasExercise::DeleteItems() { m_lstActivities.clear(); }

// Walks the chapter's activity records in map order, adds a header wherever the category changes,
// and numbers the records of each type for the results. Sorting for display comes afterwards, so
// the ordinals follow the record order and not the order on screen. Without chapter data the list
// stays empty.
void CCanvasExercise::BuildActivityList() {
    DeleteItems();
    m_anOrdinal.clear();
    // One counter per counted type and side (0 vocabulary and category 5, 1 dialog).
    std::array<std::array<int, 2>, kCountedActivityTypes> counters;
    // Counters are raised before use, so starting at -1 makes the first record of a type ordinal
    // 0.
    for (auto& side : counters) side.fill(-1);

    InfoManager* info = infoManager();
    const SortedDataMap* records = info ? info->m_ChapterDataManager.m_dlChapterActivitiesManager.GetMap() : nullptr;
    if (!records) return;
    // One entry for each record of the map, listed or not; -1 means that no ordinal was given.
    m_anOrdinal.assign(static_cast<std::size_t>(records->GetCount()), -1);

    int position = 0;
    int previousCategory = -1;
    bool first = true;
    // The position advances in the loop header, so records skipped by continue still use up a
    // number. It therefore matches the record's place in the whole map.
    for (POSITION p = records->GetStartPosition(); p != nullptr; ++position) {
        std::uint32_t key = 0;
        CDATABase* base = nullptr;
        records->GetNextInOrder(p, key, base);
        const auto* record = dynamic_cast<const CDATACActivitiesManager*>(base);
        if (!record) continue;
        const int category = static_cast<int>(record->m_nCategory);
        const int type = static_cast<int>(record->m_nActivityType);
        // Category 2 and the pair 5 and 8 depend on different mode bits, though the two masks
        // share some, so one mode can list both. Other categories are not listed at all.
        const bool listed = (category == 2 && (m_nMode & 0xC1)) || ((category == 5 || category == 8) && (m_nMode & 0xC2));
        if (!listed) continue;
        // Vocabulary and category 5 share a counter. Two type 13 records in category 5 get 0 and
        // 1, while the first one in category 8 gets 0 again.
        const int side = category == 8 ? 1 : 0;
        const int group = category == 2 ? 1 : category == 8 ? 2 : 3;
        const int recordKey = static_cast<int>(record->m_nID);
        // The header copies the group and order of the record that follows it. With equal sort
        // keys the two are never swapped, which keeps the header directly above that record.
        if (first || category != previousCategory) {
            const std::string caption = category == 2   ? std::string("Vocabulary")
                                        : category == 8 ? std::string("Dialog")
                                                        : GetAppString("Category" + IntToString(category));
            AddItem(caption, recordKey, category, CActivityListItem::kHeaderType, group, record->m_nOrder, position);
        }
        first = false;
        previousCategory = category;
        // Vocabulary and dialog rows are named after their activity type; category 5 rows repeat
        // the category's name.
        const std::string caption = category == 2 || category == 8 ? GetAppString("Implementation" + IntToString(type))
                                                                   : GetAppString("Category" + IntToString(category));
        AddItem(caption, recordKey, category, type, group, record->m_nOrder, position);

        // Guards the writes below in case the walk yields more records than GetCount reported.
        if (static_cast<std::size_t>(position) >= m_anOrdinal.size())
            m_anOrdinal.resize(static_cast<std::size_t>(position) + 1, -1);
        const int counted = CountedActivityIndex(type);
        if (counted >= 0) {
            // Headers take no number; just the record itself raises the counter of its type and
            // side.
            m_anOrdinal[static_cast<std::size_t>(position)] = ++counters[static_cast<std::size_t>(counted)][side];
        } else if (type == 18) {
            m_anOrdinal[static_cast<std::size_t>(position)] = 0;
        } else {
            // A type that is neither counted nor 18 is reported, yet its row stays in the list and
            // its ordinal stays -1.
            const std::string text = framework::ProgramStringTable().Find(kIdsUnknownActivity).value_or(std::string());
            ui::messageBox(m_hWnd, text, GetAppString("TITLE"), ui::MB_OK);
        }
    }

    // A stable exchange sort by group, then order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (std::size_t i = 0; i + 1 < m_lstActivities.size(); ++i) {
            const CActivityListItem& a = *m_lstActivities[i];
            const CActivityListItem& b = *m_lstActivities[i + 1];
            // Strictly greater on both keys: swapping equal neighbours would break the headers'
            // places and keep the loop from ending.
            if (a.m_nGroup > b.m_nGroup || (a.m_nGroup == b.m_nGroup && a.m_nOrder > b.m_nOrder)) {
                std::swap(m_lstActivities[i], m_lstActivities[i + 1]);
                swapped = true;
            }
        }
    }
}

// Finds a row height that leaves room for the longest instructions under the list. Without a text
// manager, or in the pre-test, where no instructions are shown, the normal button height is used.
// m_rcActivity must already be set.
int CCanvasExercise::ListRowHeight() const {
    const int height = g_nFlexButtonHeight;
    TTextManager* text = GetTextManager();
    if (!text || (m_nMode & EXERCISE_PRETEST)) return height;
    // The tallest instructions at the instruction area's width, and the tallest row caption.
    Rect box{0, 0, m_rcActivity.left - kInstructionGap - kListLeft, m_rcActivity.height()};
    int instructions = 0, least = 0;
    for (const auto& item : m_lstActivities) {
        const TTextStyle* row = text->GetStyle(item->IsHeader() ? kHeaderStyle : kRowStyle);
        // Headers count here as well, since they share the common row height; they are left out of
        // the instruction measurement below.
        least = std::max(least, text->MeasureText(row, item->m_strText, 0).cy);
        if (item->IsHeader()) continue;
        // A fresh copy for each row, so that nothing the measuring call does to the rectangle
        // carries over to the next one.
        Rect room = box;
        instructions =
            std::max(instructions, text->MeasureTextInBox(text->GetStyle(kInstructionStyle), InstructionsOf(*item), room,
                                                          kWordBreak).cy);
    }
    // The rows and the empty row after them share what the instructions leave of the area.
    const int rows = static_cast<int>(m_lstActivities.size()) + 1;
    // With an area 600 high, instructions of 120 and 19 items, 480 / 20 gives 24. The extra row
    // also keeps the divisor above 0 for an empty list.
    const int fits = (m_rcActivity.height() - instructions) / rows;
    // Rows never exceed the normal height and do not shrink below their tallest caption. The inner
    // min keeps the lower bound from passing the upper one, which std::clamp requires;
    // instructions may then get less room than they need.
    return std::clamp(fits, std::min(least, height), height);
}

// Makes the row controls from top to bottom, once per list. ShowActivity calls it after computing
// m_rcActivity, whose left edge is where the rows end.
void CCanvasExercise::BuildRadioList() {
    OpenLibrary(1);
    const int height = ListRowHeight();
    int top = m_rcActivity.top;
    int index = 0;
    for (const auto& item : m_lstActivities) {
        item->m_btnRow = std::make_unique<TButtonText>();
        TButtonText& row = *item->m_btnRow;
        if (item->IsHeader()) {
            row.Create(kHeaderStyle, item->m_strText, kListLeft, top, m_rcActivity.left, top + height, this, 1,
                       kRowHoverStyle, 0, "");
        } else {
            row.Create(kRowStyle, item->m_strText, kListLeft, top, m_rcActivity.left, top + height, this, 6,
                       kRowHoverStyle, 1, "ANI_RADIO");
            // Set for activity rows but not for headers, which are captions above their run.
            row.SetClickMode(TButtonBase::CLICK_MESSAGE);
        }
        // The command id is the item's index in the sorted list, headers included. ShowActivity
        // and SelectRow both depend on that match.
        row.SetCommandId(index++);
        showControl(&row, true);
        top += height;
    }
    // Leaves one empty row below the list: with five rows of 30 starting at 100, the rows end at
    // 250 and the instructions begin at 280.
    m_rcInstructions = Rect{kListLeft, top + height, m_rcActivity.left - kInstructionGap, m_rcActivity.bottom};
    m_bRadioListBuilt = true;
}

// Marks one row and clears the others. The selected row stops taking mouse input, so it cannot be
// clicked again while its activity is shown.
void CCanvasExercise::SelectRow(int index) {
    for (const auto& item : m_lstActivities) {
        TButtonText* row = item->m_btnRow.get();
        if (!row) continue;
        const bool selected = row->GetCommandId() == index;
        row->SetSelected(selected ? 1 : 0);
        row->SetMouseInput(selected ? 0 : 1);
    }
}

// Describes how a control follows the screen's size, starting from its rectangle in the reference
// client. Given a sibling, the control is placed relative to it by the relation; without one, the
// relation is ignored.
std::unique_ptr<LayoutAnchor> CCanvasExercise::MakeAnchor(const Rect& rect, int sizeMode, LayoutAnchor* sibling,
                                                          int relation) {
    auto anchor = std::make_unique<LayoutAnchor>(this);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = 0;
    if (sibling) {
        anchor->m_nPositionMode = kBesideSibling;
        anchor->SetSibling(sibling);
        anchor->m_nRelation = relation;
    }
    anchor->SetReference(Rect{0, 0, kReferenceWidth, kReferenceHeight}, rect);
    return anchor;
}

// Does nothing when no dialog is open, so callers may run it twice. It does not call OnHide;
// OnCanvasKillActive does that itself before closing the dialog.
void CCanvasExercise::RemoveActivity(bool hide) {
    if (!m_pActivity) return;
    if (m_pActivity->HasWindow()) {
        const HWND dialog = m_pActivity->GetSafeHwnd();
        // The anchor is found by window handle, so it has to go while the dialog still has its
        // window.
        if (HasWindow()) RemoveAnchor(dialog);
        if (hide) {
            ui::showWindow(dialog, ui::SW_HIDE);
            // Repaints the uncovered area at once, so the old activity does not linger on screen
            // while the next one is being made.
            if (HasWindow()) {
                ui::invalidateRect(m_hWnd, &m_rcActivity, true);
                ui::updateWindow(m_hWnd);
            }
        }
        m_pActivity->DestroyWindow();
    }
    m_pActivity.reset();
}

// Closes the dialog first because it holds pointers to these buttons. Safe to call with nothing
// created: missing controls are skipped.
void CCanvasExercise::DestroyPanelControls() {
    RemoveActivity(false);
    TWnd* controls[] = {m_pHeadingTab.get(), m_pPanel.get(), m_pButton1.get(),
                        m_pButton2.get(),    m_pButton3.get(), m_pLampButton.get()};
    // Anchors are removed before the controls are reset, as the handles are needed to find them.
    for (TWnd* control : controls)
        if (control && control->HasWindow() && HasWindow()) RemoveAnchor(control->GetSafeHwnd());
    m_pHeadingTab.reset();
    m_pPanel.reset();
    m_pButton1.reset();
    m_pButton2.reset();
    m_pButton3.reset();
    m_pLampButton.reset();
}

// Creates the strip under the activity area and the heading above it. Needs m_rcActivity,
// m_rcHeading and m_pAreaAnchor from ShowActivity, and expects the earlier controls to have been
// destroyed.
void CCanvasExercise::CreatePanelControls() {
    const int height = g_nFlexButtonHeight;
    const int right = m_rcActivity.right;
    const int top = m_rcActivity.bottom;
    const int bottom = top + height;

    const Rect panelRect{m_rcActivity.left, top, right, bottom};
    m_pPanel = std::make_unique<TButtonFlex>();
    m_pPanel->Create("", panelRect.left, top, panelRect.right, bottom, this, kPanelStyle, kPanelHoverStyle, 1,
                     "ANI_PANEL", "", 0);
    AddAnchor(m_pPanel->GetSafeHwnd(), MakeAnchor(panelRect, kScaleWidth, m_pAreaAnchor.get(), kBelowLeftAligned));
    showControl(m_pPanel.get(), true);

    struct Made {
        // A reference to the screen's own member, so the loop below fills m_pButton1 to m_pButton3
        // directly.
        std::unique_ptr<TButtonFlex>& button;
        const char* text;
        int offset;
        int command;
        int value;
    };
    // The offset counts places from the right edge: with right at 1000 the buttons span 900 to
    // 1000, 800 to 900 and 700 to 800. The order matters, since each later button is anchored to
    // the left of the one before it.
    Made buttons[] = {
        {m_pButton1, "BUTTON1", 0, 1, kPanelValue},
        {m_pButton2, "BUTTON2", 1, kPanelValue, 2},
        {m_pButton3, "BUTTON3", 2, 3, kPanelValue},
    };
    // The buttons' width is the reference client's: each anchor places its button in the client as
    // it is, scaled with it, before the button is made there.
    const Rect client = ui::getClientRect(m_hWnd);
    const auto placed = [&client](LayoutAnchor& anchor, const Rect& rect) {
        return anchor.Compute(rect, client.width(), client.height());
    };
    LayoutAnchor* sibling = m_pAreaAnchor.get();
    LayoutAnchor* firstAnchor = nullptr;
    for (const Made& made : buttons) {
        const Rect rect{right - (made.offset + 1) * kPanelButtonWidth, top, right - made.offset * kPanelButtonWidth, bottom};
        auto anchor = MakeAnchor(rect, kScaleWidth, sibling, made.offset == 0 ? kBelowRightAligned : kLeftOf);
        // Computed before the anchor is handed over to AddAnchor below, after which the local
        // pointer is empty.
        const Rect at = placed(*anchor, rect);
        made.button = std::make_unique<TButtonFlex>();
        made.button->Create(GetAppString(made.text), at.left, at.top, at.right, at.bottom, this, kPanelStyle,
                            kPanelHoverStyle, 4, "DEFAULT", "", 0);
        made.button->SetClickMode(TButtonBase::CLICK_MESSAGE);
        made.button->SetCommandId(made.command);
        made.button->SetUserValue(made.value);
        // AddAnchor takes the anchor and answers the pointer that the next button uses as its
        // sibling.
        sibling = AddAnchor(made.button->GetSafeHwnd(), std::move(anchor));
        // Kept for the lamp button, which also stands to the left of BUTTON1.
        if (made.offset == 0) firstAnchor = sibling;
    }

    // The same rectangle as BUTTON2's. Both controls exist, and ShowActivityDialog chooses which
    // one the dialog is given.
    const Rect lampRect{right - 2 * kPanelButtonWidth, top, right - kPanelButtonWidth, bottom};
    auto lampAnchor = MakeAnchor(lampRect, kScaleWidth, firstAnchor, kLeftOf);
    const Rect lampAt = placed(*lampAnchor, lampRect);
    m_pLampButton = std::make_unique<TButtonFlex>();
    m_pLampButton->Create("", lampAt.left, lampAt.top, lampAt.right, lampAt.bottom, this, kPanelStyle, kPanelHoverStyle,
                          6, "DEFAULT", "DEFAULT", 1);
    m_pLampButton->SetClickMode(TButtonBase::CLICK_MESSAGE);
    m_pLampButton->SetCommandId(3);
    m_pLampButton->SetUserValue(kPanelValue);
    AddAnchor(m_pLampButton->GetSafeHwnd(), std::move(lampAnchor));

    m_pHeadingTab = std::make_unique<TButtonTab>();
    m_pHeadingTab->Create(GetAppString("HEADING"), m_rcHeading.left, m_rcHeading.top, m_rcHeading.right,
                          m_rcHeading.bottom, this, kHeadingStyle);
    // The heading serves as a title: drawn as selected, and without mouse input.
    m_pHeadingTab->SetMouseInput(0);
    m_pHeadingTab->SetSelected(1);
    AddAnchor(m_pHeadingTab->GetSafeHwnd(), MakeAnchor(m_rcHeading, kKeepTabSize, m_pAreaAnchor.get(), kAboveWithWidth));
}

// Handles three kinds of command: the end of the activities, commands above kExerciseCommandBase
// for the open dialog, and row indexes for the rest. The end is tested first, so it is not passed
// on to the dialog.
void CCanvasExercise::ShowActivity(unsigned command, int value) {
    if (command == kActivitiesFinished) {
        OnActivitiesFinished();
        return;
    }
    if (command > kExerciseCommandBase) {
        // With no dialog on show there is nobody to take the command.
        if (m_pActivity) m_pActivity->OnExerciseCommand(command - kExerciseCommandBase, value);
        return;
    }
    TWaitCursor wait;
    const int index = static_cast<int>(command);
    // The row is already on show, so its dialog and any progress in it are kept. Setting
    // m_nShownIndex to -1 is how the screen forces a row to open again.
    if (index == m_nShownIndex) {
        m_nCurrentIndex = index;
        return;
    }
    m_nShownIndex = index;

    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
    // With a list width of 300, a row height of 40, a button height of 30 and a client of 1000 by
    // 700, the area runs from (300, 40) to (990, 660). The panel then fills 660 to 690, leaving
    // the margin of 10 below it.
    m_rcActivity = Rect{m_nListWidth, client.top + g_nRowHeight, client.right - kAreaMargin,
                        client.bottom - kAreaMargin - g_nFlexButtonHeight};
    m_rcHeading = Rect{m_rcActivity.left, client.top, m_rcActivity.right, m_rcActivity.top};

    RemoveActivity(true);

    // The area keeps its place; the panel, its buttons and the heading tab are placed from it.
    m_pAreaAnchor = MakeAnchor(m_rcActivity, kKeepSize, nullptr, 0);
    // The area is a plain rectangle without a window, so its place is given to the anchor by hand
    // for the controls that use it as their sibling.
    m_pAreaAnchor->SetLastRect(m_rcActivity);

    // Rows wait until now because their width and height come from the activity area computed
    // above.
    if (!m_bRadioListBuilt) BuildRadioList();
    // An index outside the list, as when the list is empty, leaves the screen without an activity;
    // the previous dialog has already been removed.
    if (index < 0 || static_cast<std::size_t>(index) >= m_lstActivities.size()) return;
    const CActivityListItem& item = *m_lstActivities[static_cast<std::size_t>(index)];
    m_nCurrentIndex = index;
    SelectRow(index);

    // New buttons for each row begin with the standard commands again, even if the previous
    // activity had changed them.
    DestroyPanelControls();
    CreatePanelControls();

    // An item with neither a record nor a type is a grammar topic, whose m_nCategory names the
    // page.
    if (item.m_nKey == 0 && item.m_nType == 0)
        ShowGrammarPage(item);
    else
        ShowActivityDialog(item);
    LayoutPanel();
}

// The browser is attached for the first page and reused for later ones, so just the page changes.
// ShowPage is called on each path, including the one where no browser could be attached.
void CCanvasExercise::ShowGrammarPage(const CActivityListItem& item) {
    if (!m_pBrowser) {
        TInternetManager* internet = GetInternetManager();
        m_pBrowser = internet ? internet->AttachBrowser(this, m_rcActivity.left, m_rcActivity.top, m_rcActivity.right,
                                                        m_rcActivity.bottom)
                              : nullptr;
        if (m_pBrowser && m_pBrowser->HasWindow()) {
            const HWND browser = m_pBrowser->GetSafeHwnd();
            ui::moveWindow(browser, m_rcActivity);
            ui::showWindow(browser, ui::SW_SHOW);
            ui::setFocus(browser);
            ShowPage(item.m_nCategory);
            // Anchored once, when attached, and without a sibling; OnCanvasKillActive removes the
            // anchor again.
            AddAnchor(browser, MakeAnchor(m_rcActivity, kKeepSize, nullptr, 0));
        } else {
            ShowPage(item.m_nCategory);
        }
    } else {
        ShowPage(item.m_nCategory);
    }
    // Relies on CreatePanelControls having made the heading tab just before.
    m_pHeadingTab->SetText(GetAppString("GRAMMAR"));
    showControl(m_pHeadingTab.get(), true);
}

// Opens the dialog for a row in a fixed order: look up the type, prepare, make the object, hand
// over the buttons, create the window, then show it. Leaving early at any step keeps m_pActivity
// empty, so later exercise commands are dropped by ShowActivity.
void CCanvasExercise::ShowActivityDialog(const CActivityListItem& item) {
    m_nActivityType = item.m_nType;
    const ActivityKind* kind = FindActivityKind(item.m_nType);
    // Header rows end here, since their type 99 has no row in the table.
    if (!kind) return;
    if (kind->setup == ActivitySetup::Retired) {
        ui::messageBox(m_hWnd, kind->retiredMessage, GetAppString("TITLE"), ui::MB_OK);
        return;
    }
    // These two calls come before the maker runs, so what they set up is in place when the dialog
    // is built.
    if (kind->setup == ActivitySetup::SeeItSayIt) OnActivityPart(1);
    if (kind->setup == ActivitySetup::MultipleChoice) OnActivityPart(0);
    const ActivityDialogMaker maker = FindActivityDialogMaker(item.m_nType);
    if (!maker) return;

    ActivityRequest request;
    request.screen = this;
    request.key = item.m_nKey;
    request.type = item.m_nType;
    request.category = item.m_nCategory;
    request.templateId = kind->templateId;
    request.activityArea = m_rcActivity;
    request.preTest = m_bPreTest;
    request.background = m_clrBackground;
    std::unique_ptr<CExerciseBase> dialog = maker(request);
    if (!dialog) return;
    // Fills in the type for dialogs whose maker left it at 0; a type the maker did set is kept.
    if (dialog->m_nActivityType == 0) dialog->m_nActivityType = item.m_nType;

    TButtonFlex* second = m_pButton2.get();
    if (kind->setup == ActivitySetup::Lamp) second = m_pLampButton.get();
    // The buttons are handed over before Create, so they are available while the dialog's window
    // is being made. They must outlive the dialog.
    dialog->SetButtons(m_pButton1.get(), second, m_pButton3.get());
    // On failure the local pointer deletes the dialog on return, and the screen stays without an
    // activity.
    if (!dialog->Create()) {
        LogError("CCanvasExercise: the dialog of activity type %d could not be made", item.m_nType);
        return;
    }
    const HWND window = dialog->GetSafeHwnd();
    // Done after Create, so these commands replace whatever was set on the two buttons during
    // creation.
    if (kind->setup == ActivitySetup::ListenAndClick) {
        m_pButton1->SetCommandId(kListenAndClickCommand1);
        m_pButton2->SetCommandId(kListenAndClickCommand2);
    }
    if (kind->setup == ActivitySetup::DragAndMatch)
        ui::Desktop::current()->setStyle(window, ui::getStyle(window) | ui::WS_CLIPCHILDREN);
    // From here the screen owns the dialog, and RemoveActivity is what closes it.
    m_pActivity = std::move(dialog);

    m_pHeadingTab->SetText(item.m_strText);
    showControl(m_pHeadingTab.get(), true);
    ui::moveWindow(window, m_rcActivity);
    m_pActivity->SetPlacement(m_rcActivity);
    ui::showWindow(window, ui::SW_SHOW);
    ui::setFocus(window);
    // m_nIndex is the record's place in the map, unlike the row's place in the sorted list, and
    // m_anOrdinal is indexed the same way. The ordinal is set after creation, so code that runs
    // during Create cannot use it yet.
    if (item.m_nIndex >= 0 && static_cast<std::size_t>(item.m_nIndex) < m_anOrdinal.size())
        m_pActivity->m_nActivityOrdinal = m_anOrdinal[static_cast<std::size_t>(item.m_nIndex)];
    AddAnchor(window, MakeAnchor(m_rcActivity, kKeepSize, nullptr, 0));
    ShowInstructions(item);
}

// Prefers the record's own text and falls back to the general text of its activity type. Answers
// an empty string when the data, the record or the type entry is missing. ListRowHeight measures
// the same text, so the row height and the label agree.
std::string CCanvasExercise::InstructionsOf(const CActivityListItem& item) const {
    std::string text;
    if (InfoManager* info = infoManager()) {
        if (const SortedDataMap* records = info->m_ChapterDataManager.m_dlChapterActivitiesManager.GetMap()) {
            const auto* record = dynamic_cast<const CDATACActivitiesManager*>(
                records->Lookup(static_cast<std::uint32_t>(item.m_nKey)));
            if (record) {
                text = record->m_strText1;
                if (text.empty()) {
                    const SortedDataMap* kinds = info->m_GlobalDataManager.m_dlChapterActivitiesImplementations.GetMap();
                    const auto* kind = kinds ? dynamic_cast<const CDATAGActivitiesImplementation*>(
                                                   kinds->Lookup(record->m_nActivityType))
                                             : nullptr;
                    if (kind) text = kind->m_strText2;
                }
            }
        }
    }
    return text;
}

void CCanvasExercise::ShowInstructions(const CActivityListItem& item) {
    // Matches ListRowHeight, which reserves no room for instructions in this mode.
    if (m_nMode & EXERCISE_PRETEST) return;
    const std::string text = InstructionsOf(item);
    m_strInstructions = text;
    // Assigning the new label destroys the one of the previous row.
    m_pInstructionLabel = std::make_unique<TButtonText>(kWordBreak);
    m_pInstructionLabel->CreateLabel(kInstructionStyle, text, m_rcInstructions.left, m_rcInstructions.top,
                                     m_rcInstructions.right, m_rcInstructions.bottom, this);
    showControl(m_pInstructionLabel.get(), true);
}

// Stretches the panel from the left edge of the content to the leftmost visible button. It reads
// the windows' present places, so it has to run after they have been created or moved.
void CCanvasExercise::LayoutPanel() {
    // Position messages can arrive before the panel exists or after it is gone.
    if (!m_pPanel || !m_pPanel->HasWindow() || !HasWindow()) return;
    // Window rectangles come in screen coordinates, while the panel is placed in the screen
    // window's client coordinates.
    auto childRect = [this](const TWnd& child) {
        return ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(child.GetSafeHwnd()));
    };
    // With neither a browser nor a dialog the panel spans the strip under the activity area.
    Rect reference = m_rcActivity;
    // The browser is preferred over a dialog when both have a window.
    if (m_pBrowser && m_pBrowser->HasWindow())
        reference = childRect(*m_pBrowser);
    else if (m_pActivity && m_pActivity->HasWindow())
        reference = childRect(*m_pActivity);
    const Rect panel = childRect(*m_pPanel);
    int right = reference.right;
    // Goes from the leftmost place to the rightmost and stops at the first button shown. With
    // content from 300 to 990, BUTTON3 hidden and BUTTON2 starting at 790, the panel is 490 wide;
    // with none of the three shown it reaches 990.
    for (const TButtonFlex* button : {m_pButton3.get(), m_pButton2.get(), m_pButton1.get()}) {
        if (isShown(button)) {
            right = childRect(*button).left;
            break;
        }
    }
    const HWND window = m_pPanel->GetSafeHwnd();
    ui::showWindow(window, ui::SW_SHOW);
    // The panel goes to the bottom of the window order so that it does not cover the buttons, and
    // it does not take the activation.
    ui::setWindowPos(window, ui::HWND_BOTTOM, reference.left, panel.top, right - reference.left, panel.height(),
                     ui::SWP_NOACTIVATE);
}

// Starts the screen afresh: the old controls go first, then the list is rebuilt from the current
// chapter. The row controls themselves are made later, by the first ShowActivity.
void CCanvasExercise::OnCanvasSetActive() {
    OpenLibrary(0);
    DestroyPanelControls();
    m_bRadioListBuilt = false;
    // The list is new: whatever row was shown before, the first one is shown again.
    m_nShownIndex = -1;
    BuildActivityList();
    OpenLibrary(1);
    // In the pre-test no row is opened from here, and without a window there is nothing to post
    // to.
    if (m_bPreTest || !HasWindow()) return;
    // Stays 0 when no activity row is found; for an empty list ShowActivity then stops at its
    // range check.
    int first = 0;
    for (std::size_t i = 0; i < m_lstActivities.size(); ++i) {
        if (!m_lstActivities[i]->IsHeader()) {
            first = static_cast<int>(i);
            break;
        }
    }
    // Posted rather than called, so the row opens after this method has returned, through the same
    // WindowProc path as other row commands.
    ui::postMessage(m_hWnd, MSG_FLEXBUTTON_UP, static_cast<WPARAM>(first), 0);
}

// Takes everything down when the screen is left. Unlike RemoveActivity, it tells the dialog
// through OnHide while its window and the buttons still exist.
void CCanvasExercise::OnCanvasKillActive() {
    if (m_pActivity) {
        if (m_pActivity->HasWindow() && HasWindow()) RemoveAnchor(m_pActivity->GetSafeHwnd());
        m_pActivity->OnHide();
        m_pActivity->DestroyWindow();
        m_pActivity.reset();
    }
    DestroyPanelControls();
    if (m_pBrowser) {
        if (m_pBrowser->HasWindow() && HasWindow()) RemoveAnchor(m_pBrowser->GetSafeHwnd());
        // The browser is handed back and the pointer cleared, so the next grammar page attaches it
        // again.
        if (TInternetManager* internet = GetInternetManager()) internet->DetachBrowser();
        m_pBrowser = nullptr;
    }
    // Makes the next request for any row count as new, even for the row that was open last.
    m_nShownIndex = -1;
    DeleteItems();
}

ui::LRESULT CCanvasExercise::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP: ShowActivity(static_cast<unsigned>(wParam), static_cast<int>(lParam)); return 0;
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class handles the move first; LayoutPanel then measures the controls where that
        // left them.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        LayoutPanel();
        return result;
    }
    case ui::WM_DESTROY:
        // The dialog is closed while the screen's window still exists, so its anchor can be
        // removed and its own window destroyed in order.
        RemoveActivity(false);
        return TCanvas::WindowProc(message, wParam, lParam);
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}

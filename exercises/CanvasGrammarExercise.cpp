/*
 * Fills the list on the left of the exercise screen from the open chapter's grammar records and
 * sends the browser to a topic's page. Activation rebuilds the items and then posts the message
 * that opens row 1. BuildActivityList filters the records by the screen's mode, notes an ordinal
 * for each counted exercise and sorts the rows by topic. BuildRadioList then turns the items into
 * buttons whose command ids are their places in the sorted list, so the sort has to come first.
 */
#include "exercises/CanvasGrammarExercise.h"

#include <algorithm>
#include <utility>

#include "data/ChapterRecords.h"
#include "data/DictionaryRecords.h"
#include "data/InfoManager.h"
#include "exercises/ActivityTable.h"
#include "exercises/ExerciseBase.h"
#include "exercises/GrammarPages.h"
#include "exercises/IntToString.h"
#include "framework/ButtonText.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/StringTable.h"
#include "framework/WebBrowser.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The first record's position; the positions before it are never given to a record.
constexpr int kFirstPosition = 2;
// The rows' and the instructions' distance from the activity area.
constexpr int kRowGap = 5;
// Row looks, as on the exercise screen; activity rows wrap at word boundaries.
constexpr std::uint16_t kGrammarHeaderStyle = 48;
constexpr std::uint16_t kGrammarRowStyle = 46;
constexpr std::uint16_t kGrammarRowHover = 47;
constexpr unsigned kWrapped = 16;
constexpr int kGrammarListLeft = 20;
// The types whose records are counted here, one counter each.
constexpr int kGrammarCounted[] = {4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

InfoManager* grammarExerciseInfo() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

// Gives the type's index in kGrammarCounted, which is also its counter's index: type 8 gives 2,
// and a type outside the table, such as 18, gives -1.
int countedSlot(int type) {
    for (std::size_t i = 0; i < std::size(kGrammarCounted); ++i)
        if (kGrammarCounted[i] == type) return static_cast<int>(i);
    return -1;
}

// The walk has no early end, so the test of `found` is what makes the first record with the key
// win over a later duplicate. Null means that no topic has the key.
const CDATAGGrammar* findTopic(InfoManager& info, int key) {
    const CDATAGGrammar* found = nullptr;
    info.m_GlobalDataManager.m_dlGrammar.ForEach([&](CDATABase* base) {
        const auto* topic = dynamic_cast<const CDATAGGrammar*>(base);
        if (!found && topic && static_cast<int>(topic->m_nID) == key) found = topic;
    });
    return found;
}

} // namespace

std::string CCanvasGrammarExercise::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("GrammSound"); }

// The header takes row 0, so row 1 is the first one that can be opened. Its opening is posted
// rather than called, and so runs only after this activation has returned.
void CCanvasGrammarExercise::OnCanvasSetActive() {
    CCanvasExercise::OnCanvasSetActive();
    OpenLibrary(1);
    DeleteItems();
    BuildActivityList();
    m_nCurrentIndex = 1;
    if (HasWindow()) ui::postMessage(m_hWnd, MSG_FLEXBUTTON_UP, 1, 0);
}

void CCanvasGrammarExercise::OnCanvasKillActive() {
    // The exercise screen's deactivation tells a dialog on show that it is hidden (a typing dialog
    // gives up the character bar and its speech client) before it destroys and deletes it, once.
    CCanvasExercise::OnCanvasKillActive();
}

// Positions count every record of the chapter, also those the mode filters out, so m_anOrdinal can
// be indexed by a record's position whatever the list shows. With three records the positions are
// 2, 3 and 4 and the array holds five entries, each -1 until an exercise claims it.
void CCanvasGrammarExercise::BuildActivityList() {
    DeleteItems();
    m_anOrdinal.clear();
    int counters[std::size(kGrammarCounted)];
    for (int& c : counters) c = -1;

    InfoManager* info = grammarExerciseInfo();
    if (!info) return;
    const SortedDataMap* activities = info->m_ChapterDataManager.m_dlChapterActivitiesManager.GetMap();
    const bool exercises = (m_nMode & EXERCISE_GRAMMAR_BASIC) != 0;
    const std::string header = GetAppString(exercises ? "GRAMMAR_EX_TITLE" : "GRAMMAR_PT_TITLE");
    m_anOrdinal.assign(static_cast<std::size_t>(info->m_ChapterDataManager.m_dlChapterGrammarManager.GetCount() +
                                                kFirstPosition),
                       -1);

    int position = kFirstPosition - 1;
    bool headed = false;
    info->m_ChapterDataManager.m_dlChapterGrammarManager.ForEach([&](CDATABase* base) {
        ++position;
        const auto* record = dynamic_cast<const CDATACGrammarManager*>(base);
        if (!record) return;
        const int activityKey = static_cast<int>(record->m_nValue1);
        const int topicKey = static_cast<int>(record->m_nValue2);
        const auto* activity = activities ? dynamic_cast<const CDATACActivitiesManager*>(
                                                activities->Lookup(record->m_nValue1))
                                          : nullptr;
        const int type = activity ? static_cast<int>(activity->m_nActivityType) : 0;
        // The exercise list drops type 0 and the page list drops types above 0. A record without a
        // matching activity has type 0 and therefore counts as a page.
        if (exercises ? type == 0 : type > 0) return;
        if (!headed) {
            // Added only when a record passes the filter, so a chapter with nothing to show gets
            // an empty list, not a lone header. Its topic key of 0 sorts it above topics with
            // positive keys.
            AddItem(header, activityKey, 0, CActivityListItem::kHeaderType, 0, 0, position);
            headed = true;
        }
        if (type == 0) {
            // A page, also when its activity key names no activity: shown by its topic.
            const CDATAGGrammar* topic = findTopic(*info, topicKey);
            AddItem(topic ? topic->m_strText1 : std::string(), 0, topicKey, 0, 0, 0, position);
            return;
        }
        AddItem(GetAppString("Implementation" + IntToString(type)), activityKey, topicKey, type, 0, 0, position);
        const int slot = countedSlot(type);
        if (slot >= 0) {
            // Numbers the exercises of one type from 0 in record order, before the rows are
            // sorted. Types 4, 8, 4 at positions 2, 3, 4 get ordinals 0, 0, 1.
            m_anOrdinal[static_cast<std::size_t>(position)] = ++counters[slot];
        } else if (type == 18) {
            m_anOrdinal[static_cast<std::size_t>(position)] = 0;
        } else {
            // A type without a counter is reported to the user, but its row stays in the list and
            // its ordinal stays -1.
            const std::string text = framework::ProgramStringTable().Find(kIdsUnknownActivity).value_or(std::string());
            ui::messageBox(HasWindow() ? m_hWnd : ui::HWND{}, text, GetAppString("TITLE"), ui::MB_OK);
        }
    });

    // Topics in key order, each topic's pages before its exercises; equal rows keep their order.
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (std::size_t i = 0; i + 1 < m_lstActivities.size(); ++i) {
            const CActivityListItem& first = *m_lstActivities[i];
            const CActivityListItem& second = *m_lstActivities[i + 1];
            // Both comparisons are strict, so equal neighbours are not exchanged; that keeps the
            // order stable and lets the loop end. Topic keys 7, 3, 7 become 3, 7, 7 with the two
            // 7s in their first order.
            if (second.m_nCategory < first.m_nCategory ||
                (second.m_nCategory == first.m_nCategory && second.m_nType == 0 && first.m_nType > 0)) {
                std::swap(m_lstActivities[i], m_lstActivities[i + 1]);
                exchanged = true;
            }
        }
    }
}

void CCanvasGrammarExercise::BuildRadioList() {
    OpenLibrary(1);
    const int height = g_nFlexButtonHeight;
    const int right = m_rcActivity.left - kRowGap;
    int top = m_rcActivity.top;
    int index = 0;
    for (const auto& item : m_lstActivities) {
        if (item->IsHeader()) {
            item->m_btnRow = std::make_unique<TButtonText>();
            item->m_btnRow->Create(kGrammarHeaderStyle, item->m_strText, kGrammarListLeft, top, right, top + height, this,
                                   1, kGrammarRowHover, 0, "");
        } else {
            const auto make = [&](int rowHeight) {
                item->m_btnRow = std::make_unique<TButtonText>(kWrapped);
                item->m_btnRow->Create(kGrammarRowStyle, item->m_strText, kGrammarListLeft, top, right, top + rowHeight,
                                       this, 6, kGrammarRowHover, 1, "ANI_RADIO");
            };
            // The wrapped height is known only once a button exists, so the row is made at normal
            // height, measured, and replaced by a taller one if needed. With a height of 24 and
            // text of 40, the second button is 40 high.
            make(height);
            // A caption that wraps onto more lines than a row holds gets a row as tall as its lines.
            if (const int wrapped = item->m_btnRow->GetTextRect().height(); wrapped > height) make(wrapped);
            item->m_btnRow->SetClickMode(TButtonBase::CLICK_MESSAGE);
        }
        // Headers use up an index too, which keeps a command id equal to the item's index in
        // m_lstActivities.
        item->m_btnRow->SetCommandId(index++);
        if (item->m_btnRow->HasWindow()) ui::showWindow(item->m_btnRow->GetSafeHwnd(), ui::SW_SHOW);
        top += std::max(height, ui::getWindowRect(item->m_btnRow->GetSafeHwnd()).height());
    }
    // The instructions get whatever height the rows leave above the bottom of the activity area.
    m_rcInstructions = Rect{kGrammarListLeft, top, right, m_rcActivity.bottom};
    m_bRadioListBuilt = true;
    m_nCurrentIndex = 1;
    SelectRow(1);
}

// An unknown key or a topic without a page address leaves the browser on the page it already
// shows.
void CCanvasGrammarExercise::ShowPage(int topicKey) {
    InfoManager* info = grammarExerciseInfo();
    const CDATAGGrammar* topic = info ? findTopic(*info, topicKey) : nullptr;
    if (!topic) return;
    if (const std::optional<std::string> page = GrammarPageAddress(*topic)) NavigateTo(*page);
}

void CCanvasGrammarExercise::NavigateTo(const std::string& address) {
    if (m_pBrowser) m_pBrowser->Navigate(address);
}

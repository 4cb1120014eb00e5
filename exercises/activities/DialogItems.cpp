/*
 * Turns the chapter's dialog rows into the questions of an activity. CollectItems walks the rows
 * once, opens an item for each new pair of question and group, and keeps the answers in a parallel
 * list; LoadDialogItems then trims those lists and deals them into the items in random order.
 * CountDialogItems stops after collecting, so it draws no random numbers and logs nothing. The
 * answers point into the chapter's records, so the items must not be used after that data is gone.
 */
#include "exercises/activities/DialogItems.h"

#include <algorithm>
#include <cstdio>

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "framework/FrameworkApp.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"

namespace {

const CDATACVocabulary* vocabulary(InfoManager& info, std::uint32_t key) {
    const DataList& list = info.m_ChapterDataManager.m_dlVocabulary;
    // A keyed list is answered by its map alone, even when that finds nothing; the scan below
    // serves lists without a map, where the first record with the id wins.
    if (const SortedDataMap* map = list.GetMap()) return dynamic_cast<const CDATACVocabulary*>(map->Lookup(key));
    const CDATACVocabulary* found = nullptr;
    list.ForEach([&](CDATABase* record) {
        const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
        if (!found && word && word->m_nID == key) found = word;
    });
    return found;
}

} // namespace

bool DialogAnswer::IsRight() const { return row && row->m_bFlag != 0; }

std::uint32_t FirstActivityKey(InfoManager& info, int type, int category) {
    std::uint32_t key = 0;
    info.m_ChapterDataManager.m_dlChapterActivitiesManager.ForEach([&](CDATABase* record) {
        const auto* activity = dynamic_cast<const CDATACActivitiesManager*>(record);
        // A key of 0 doubles as "not found yet", since the walk cannot be broken off: once a
        // record has matched, later ones are passed over.
        if (key == 0 && activity && activity->m_nActivityType == static_cast<std::uint32_t>(type) &&
            activity->m_nCategory == static_cast<std::uint32_t>(category))
            key = activity->m_nID;
    });
    return key;
}

namespace {

// The items of activity `key` in load order, each with its answers in load order (`loaded`), before
// any trimming and dealing; the log tells of each item and of each row skipped unless `quiet`.
std::vector<DialogItem> CollectItems(InfoManager& info, std::uint32_t key, std::vector<std::vector<DialogAnswer>>& loaded,
                                     bool quiet) {
    std::vector<DialogItem> items;
    info.m_ChapterDataManager.m_dlDialogManager.ForEach([&](CDATABase* record) {
        const auto* row = dynamic_cast<const CDATACDialogManager*>(record);
        if (!row || row->m_nActivityID != key) return;
        auto it = std::find_if(items.begin(), items.end(), [&](const DialogItem& item) {
            // The group is part of the identity: the same question word in two groups makes two
            // items.
            return item.question == row->m_nQuestionID && item.group == row->m_nValue5;
        });
        if (it == items.end()) {
            const CDATACVocabulary* question = vocabulary(info, row->m_nQuestionID);
            if (!question) {
                if (!quiet)
                    LogError("Exercise items: row %u names no word %u for its question; skipped", row->m_nID,
                             row->m_nQuestionID);
                return;
            }
            DialogItem item;
            item.question = row->m_nQuestionID;
            item.group = row->m_nValue5;
            item.sound = question->m_strSound;
            item.word = question->m_strText2;
            item.nativeWord = question->m_strText4;
            item.picture = question->m_strPicture;
            if (!quiet) LogInfo("q : %s", item.word.c_str());
            items.push_back(std::move(item));
            // `loaded` grows together with `items`, so that one index serves both. A row without
            // its question word returns before either has grown.
            loaded.emplace_back();
            // push_back may have moved the elements, so the iterator is taken afresh.
            it = items.end() - 1;
        }
        DialogAnswer answer;
        answer.row = row;
        answer.answer = vocabulary(info, row->m_nAnswerID);
        if (!answer.answer) {
            if (!quiet)
                LogError("Exercise items: row %u names no word %u for its answer; skipped", row->m_nID, row->m_nAnswerID);
            // The item opened above stays, so one whose rows all lack their answer word is still
            // returned and counted, with no answers.
            return;
        }
        // The second word is optional: an id that finds no word leaves it null without a log line,
        // and the answer is still used.
        if (row->m_nAnswerID2 != 0) answer.second = vocabulary(info, row->m_nAnswerID2);
        loaded[static_cast<std::size_t>(it - items.begin())].push_back(answer);
    });
    return items;
}

} // namespace

std::size_t CountDialogItems(InfoManager& info, std::uint32_t key) {
    std::vector<std::vector<DialogAnswer>> loaded;
    return CollectItems(info, key, loaded, true).size();
}

std::vector<DialogItem> LoadDialogItems(InfoManager& info, std::uint32_t key, std::size_t rows) {
    // The rows of each item in load order, before the deal.
    std::vector<std::vector<DialogAnswer>> loaded;
    std::vector<DialogItem> items = CollectItems(info, key, loaded, false);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::vector<DialogAnswer>& answers = loaded[i];
        if (answers.size() > rows) {
            LogError("Exercise items: \"%s\" has %zu answers for %zu rows; the right ones and the first wrong ones are shown",
                     items[i].word.c_str(), answers.size(), rows);
            std::vector<DialogAnswer> kept;
            const std::size_t right = static_cast<std::size_t>(
                std::count_if(answers.begin(), answers.end(), [](const DialogAnswer& a) { return a.IsRight(); }));
            // With 4 rows and 6 answers, 2 of them right, there is room for 2 wrong ones. With 5
            // right answers the room is 0 and the first 4 right ones are kept. The subtraction is
            // guarded because the counts are unsigned.
            std::size_t wrongRoom = rows > right ? rows - right : 0;
            for (const DialogAnswer& a : answers) {
                if (a.IsRight() ? kept.size() < rows : wrongRoom > 0) {
                    if (!a.IsRight()) --wrongRoom;
                    kept.push_back(a);
                }
            }
            answers = std::move(kept);
        }
        for (const DialogAnswer& a : answers) {
            auto& dealt = items[i].answers;
            // Each answer goes to the back on an even draw and to the front on an odd one: A, B, C
            // with even, odd, even end up as B, A, C.
            if (platform::crtRand() % 2 == 0)
                dealt.push_back(a);
            else
                dealt.insert(dealt.begin(), a);
            LogInfo("q: %d, a %d\n", static_cast<int>(a.row->m_nQuestionID), static_cast<int>(a.row->m_nAnswerID));
        }
    }
    return items;
}

// The percentage is rounded down: 2 of 3 gives 66.
int ScorePercent(int right, int total) { return total > 0 ? right * 100 / total : 0; }

std::string CounterText(int shown, int total) {
    return std::to_string(shown) + " " + GetAppString("OF") + " " + std::to_string(total);
}

std::string ScoreText(int right, int total) {
    return GetAppString("PretestScore") + ": " + std::to_string(ScorePercent(right, total)) + " %";
}

/*
 * Turns dialog rows into question groups for the communication lesson. BuildComGroups finds the
 * activity key, then walks the dialog rows in one pass: a row of a new question and number opens a
 * group at its sorted place, and the row's answer then joins the group at a random end. Groups
 * belong to the returned vector, while the rows and words inside them are borrowed from the data
 * lists, which must outlive the groups.
 */
#include "lessons/ComGroup.h"

#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"

#include <unordered_map>

namespace {

constexpr std::uint32_t kCommunicationType = 27;
constexpr std::uint32_t kCommunicationCategory = 3;

// Key 0 doubles as "none found": the test on it keeps the first match while ForEach runs on
// through the rest.
std::uint32_t CommunicationActivity(const DataList* activities) {
    std::uint32_t key = 0;
    if (!activities) return key;
    activities->ForEach([&](CDATABase* record) {
        const auto* a = dynamic_cast<const CDATACActivitiesManager*>(record);
        if (key == 0 && a && a->m_nActivityType == kCommunicationType && a->m_nCategory == kCommunicationCategory)
            key = a->m_nID;
    });
    return key;
}

const CDATACVocabulary* FindWord(const DataList* vocabulary, std::uint32_t key) {
    const SortedDataMap* map = vocabulary ? vocabulary->GetMap() : nullptr;
    return map ? dynamic_cast<const CDATACVocabulary*>(map->Lookup(key)) : nullptr;
}

} // namespace

std::vector<std::unique_ptr<CComGroup>> BuildComGroups(const DataList* activities, const DataList* dialogs,
                                                       const DataList* vocabulary, bool downloaded,
                                                       std::string* firstPicture) {
    std::vector<std::unique_ptr<CComGroup>> groups;
    const std::uint32_t activity = CommunicationActivity(activities);
    if (!dialogs) return groups;
    // The row that opened each group: it stands for the group while the group has no answer.
    std::vector<const CDATACDialogManager*> firstRows;
    std::unordered_map<std::uint64_t, CComGroup*> byQuestion;
    // Looks the row up afresh at each call, because an answer put at the front changes the row
    // that a later group is compared with.
    const auto firstRow = [&](std::size_t at) {
        return groups[at]->answers.empty() ? firstRows[at] : groups[at]->answers.front().row;
    };
    dialogs->ForEach([&](CDATABase* record) {
        const auto* row = dynamic_cast<const CDATACDialogManager*>(record);
        if (!row || row->m_nActivityID != activity) return;
        // Every row of a group has the group's question and number.
        const std::uint64_t id = (std::uint64_t{row->m_nQuestionID} << 32) | static_cast<std::uint32_t>(row->m_nValue5);
        // Question 5 with number 2 gives 0x0000000500000002, so the two halves of the key cannot
        // run into each other.
        const auto known = byQuestion.find(id);
        CComGroup* found = known == byQuestion.end() ? nullptr : known->second;
        if (!found) {
            const CDATACVocabulary* question = FindWord(vocabulary, row->m_nQuestionID);
            if (!question) {
                LogError("Cannot find %d in voc map", static_cast<int>(row->m_nQuestionID));
                return;
            }
            auto group = std::make_unique<CComGroup>();
            group->m_strSound = question->m_strSound;
            group->m_strText = question->m_strText2;
            group->m_strNative = question->m_strText4;
            // Stops at the first group with a larger key: with groups at 3 and 7, a row with key 5
            // goes in at index 1.
            std::size_t at = 0;
            while (at < groups.size() && firstRow(at)->m_nID <= row->m_nID) ++at;
            found = group.get();
            // The map's plain pointer stays good when the vector shifts, since only the owning
            // pointers move.
            byQuestion.emplace(id, found);
            groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(at), std::move(group));
            // Must use the same index as the insertion into groups, or firstRow would pair a group
            // with another group's row.
            firstRows.insert(firstRows.begin() + static_cast<std::ptrdiff_t>(at), row);
            LogInfo("q : %s", question->m_strText2.c_str());
        }
        CComGroup& group = *found;
        const CDATACVocabulary* answer = FindWord(vocabulary, row->m_nAnswerID);
        // A group opened by this row stays in the result even if none of its answers is found.
        if (!answer) {
            LogError("Cannot find %d in voc map", static_cast<int>(row->m_nAnswerID));
            return;
        }
        const std::string& picture = downloaded ? answer->m_strPicture : row->m_strPicture;
        // The group keeps the last picture named by its rows, while firstPicture keeps the first
        // of the whole pass.
        if (!picture.empty()) {
            group.m_strPicture = picture;
            if (firstPicture && firstPicture->empty()) *firstPicture = picture;
        }
        CComAnswer entry{row, answer, row->m_nAnswerID2 != 0 ? FindWord(vocabulary, row->m_nAnswerID2) : nullptr};
        if (platform::crtRand() % 2 == 0)
            group.answers.push_back(entry);
        else
            group.answers.insert(group.answers.begin(), entry);
    });
    return groups;
}

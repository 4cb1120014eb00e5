// How chapter records compare, and the order the Shell sort leaves records that compare equal in.
#include "TestSupport.h"

#include "data/ChapterRecords.h"
#include "data/StoryRecords.h"

#include <gtest/gtest.h>

namespace {

// One comparison: the sign of mine.Compare(theirs) that is wanted.
template <class Record>
struct CompareCase {
    Record mine, theirs;
    int want;
};

template <class Record, std::size_t N>
void expectCompares(const CompareCase<Record> (&cases)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        const int got = cases[i].mine.Compare(&cases[i].theirs);
        EXPECT_EQ((got > 0) - (got < 0), cases[i].want) << "case " << i;
    }
}

CDATACActivitiesManager activity(std::uint32_t id, std::uint32_t category, std::int32_t order) {
    CDATACActivitiesManager a;
    a.m_nID = id;
    a.m_nCategory = category;
    a.m_nOrder = order;
    return a;
}

TEST(RecordCompare, ActivitiesByCategoryThenOrderOrId) {
    const CompareCase<CDATACActivitiesManager> cases[] = {
        {activity(1, 1, 9), activity(2, 2, 1), -1}, // the category decides first
        {activity(1, 3, 5), activity(2, 3, 3), 1},  // then the order
        {activity(4, 3, 0), activity(2, 3, 3), 1},  // order 0 stands for the id
        {activity(2, 3, 0), activity(9, 3, 2), 0},  // id 2 against order 2: equal
    };
    expectCompares(cases);
}

TEST(RecordCompare, DialogAnswersByActivityQuestionAnswer) {
    auto answer = [](std::uint32_t activityId, std::uint32_t question, std::uint32_t answerId) {
        CDATACDialogManager d;
        d.m_nActivityID = activityId;
        d.m_nQuestionID = question;
        d.m_nAnswerID = answerId;
        return d;
    };
    const CompareCase<CDATACDialogManager> cases[] = {
        {answer(1, 9, 9), answer(2, 1, 1), -1},
        {answer(2, 3, 9), answer(2, 4, 1), -1},
        {answer(2, 4, 2), answer(2, 4, 1), 1},
        {answer(2, 4, 1), answer(2, 4, 1), 0},
    };
    expectCompares(cases);
}

// Segments follow the sorted place of their activity, then their order (id when the order is 0).
TEST(RecordCompare, StorySegmentsByTheirActivitysPlaceThenOrder) {
    CDATACActivitiesManager::Index().Clear();
    CDATACActivitiesManager::Index().SetEntry(70, 0); // activity 70 sorted first, 50 second
    CDATACActivitiesManager::Index().SetEntry(50, 1);
    auto segment = [](std::uint32_t id, std::uint32_t activityId, std::int32_t order) {
        CDATACStoryAndAction s;
        s.m_nID = id;
        s.m_nActivityID = activityId;
        s.m_nOrder = order;
        return s;
    };
    const CompareCase<CDATACStoryAndAction> cases[] = {
        {segment(1, 50, 1), segment(2, 70, 9), 1},  // by the activity's place, not its id
        {segment(1, 50, 4), segment(2, 50, 6), -1}, // same activity: by order
        {segment(8, 50, 0), segment(2, 50, 6), 1},  // order 0 stands for the id
        {segment(1, 99, 3), segment(2, 70, 3), 0},  // an activity out of the index is at place 0
    };
    expectCompares(cases);
    CDATACActivitiesManager::Index().Clear();
}

// Nine headings sort with the gaps 4 and 1 (4 x 1/2.2 truncates to 1): headings of equal order come
// out in the order those two passes leave them, which halving the gap (4, 2, 1) or a stable sort would
// not give.
TEST(Sorting, TheGapSequenceDecidesTheOrderOfEqualRecords) {
    DataList list;
    list.SetMode(DataList::Ordered);
    list.m_pRecordClass = RUNTIME_CLASS(CDATACHeadings);
    const std::int32_t orders[] = {1, 3, 1, 2, 2, 3, 1, 1, 3};
    for (std::uint32_t i = 0; i < 9; ++i) {
        auto h = std::make_unique<CDATACHeadings>();
        h->m_nID = i + 1;
        h->m_nOrder = orders[i];
        list.Add(std::move(h));
    }
    list.Sort();
    std::vector<std::uint32_t> ids;
    list.ForEach([&ids](CDATABase* r) { ids.push_back(static_cast<CDATACHeadings*>(r)->m_nID); });
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3, 8, 7, 5, 4, 2, 6, 9}));
    CDATACHeadings::Index().Clear();
}

} // namespace

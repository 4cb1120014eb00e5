/*
 * Checks how a learner's results are stored and how a lesson's completion is worked out from them.
 * RecordProgress is the program's own way in, and the fixture's Result puts entries straight into
 * the same list with a chosen date. Activities fills the course's activity list, which
 * GetLessonName and WalkLessonActivities read. GetLessonName answers with the date of the
 * completing result, or an empty text while the lesson is open, so the dates in these tests serve
 * as labels.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "LearnerFixture.h"
#include "shell/Progress.h"

namespace {

using namespace learner_test;

class ProgressTest : public LearnerTest {
protected:
    // The pointers belong to the progress list, not to the caller, so tests fetch them again after
    // each new record.
    std::vector<const CDATAUsrProgress*> Results() {
        std::vector<const CDATAUsrProgress*> out;
        frame.info.m_UserDataManager.m_dlProgress.ForEach(
            [&](CDATABase* r) { out.push_back(dynamic_cast<const CDATAUsrProgress*>(r)); });
        return out;
    }
    // A result with a date that tells it apart.
    void Result(const char* lesson, int category, int activity, int index, int score, const char* date) {
        // Goes round RecordProgress, so nothing is capped or dated here and the course keeps its
        // default.
        ProgressResult r;
        r.m_strLesson = lesson;
        r.m_nSection = static_cast<std::uint32_t>(category);
        r.m_nActivity = static_cast<std::uint32_t>(activity);
        r.m_nItem = static_cast<std::uint32_t>(index);
        r.m_nScore = static_cast<std::uint32_t>(score);
        r.m_strDateTime = date;
        frame.info.m_UserDataManager.AddProgress(r);
    }
    // Row order matters: it sets which rows form a lesson's block and which of two equal rows is
    // occurrence 0.
    void Activities(std::initializer_list<std::tuple<const char*, int, int>> rows) {
        for (const auto& [lesson, category, activity] : rows)
            frame.info.m_GlobalDataManager.m_dlAllChaptersActivities.Add(Activity(lesson, category, activity));
    }
};

TEST_F(ProgressTest, AResultIsCappedAndReplacedEvenByALowerScore) {
    // 250 is stored as 100. The date is checked for its form only, since the time of the run
    // varies.
    RecordProgress(8, 28, 250, 0, true, "05", 2);
    auto results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->m_nScore, 100u);
    EXPECT_EQ(results[0]->m_nCourse, 2u);
    EXPECT_TRUE(std::regex_match(results[0]->m_strDateTime, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d)")))
        << results[0]->m_strDateTime;
    // The latest attempt wins, not the best: 40 takes the place of 100 and the count stays at one.
    RecordProgress(8, 28, 40, 0, true, "05", 2);
    results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->m_nScore, 40u);
    // Saved at once: another run reads it.
    EXPECT_EQ(ReadBack()->m_UserDataManager.m_dlProgress.GetCount(), 1);
    // Another occurrence, lesson or course is a result of its own.
    RecordProgress(8, 28, 50, 1, true, "05", 2);
    // Lesson ids are compared as text, so "5" and "05" are two lessons.
    RecordProgress(8, 28, 50, 0, true, "5", 2);
    RecordProgress(8, 28, 50, 0, true, "05", 3);
    EXPECT_EQ(Results().size(), 4u);
}

TEST_F(ProgressTest, AnEmptyLessonIsTheOpenChapter) {
    frame.SetCurrentChapterId("07");
    RecordProgress(9, 18, 60, 0, true, "", 0);
    ASSERT_EQ(Results().size(), 1u);
    EXPECT_EQ(Results()[0]->m_strLesson, "07");
    // Without the frame's info the result for lesson 08 is dropped, and the count stays at one.
    frame.withInfo = false;
    RecordProgress(9, 18, 60, 0, true, "08", 0);
    frame.withInfo = true;
    EXPECT_EQ(Results().size(), 1u);
}

TEST_F(ProgressTest, LessonsOneToThirtyAreCompletedByTheirConversation) {
    struct Case {
        const char* lesson;
        int activity, score;
        const char* expected;
    };
    // The pass mark lies between 33 and 34. Conversation parts 18 and 31 each complete the lesson
    // alone, while activity 4 does not even with 100. Each case has its own lesson, so no result
    // helps another case.
    const Case cases[] = {
        {"30", 18, 34, "d18"}, {"29", 18, 33, ""}, {"28", 31, 34, "d31"}, {"27", 4, 100, ""}, {"01", 18, 100, "d18"},
    };
    for (const Case& c : cases) {
        std::string date = "d" + std::to_string(c.activity);
        Result(c.lesson, 9, c.activity, 0, c.score, date.c_str());
        EXPECT_EQ(GetLessonName(c.lesson), c.expected) << c.lesson;
    }
    // A lesson of that range with a passed activity list but no conversation is not completed.
    Activities({{"02", 2, 4}});
    Result("02", 2, 4, 0, 100, "d4");
    EXPECT_EQ(GetLessonName("02"), "");
}

TEST_F(ProgressTest, OtherLessonsNeedEveryNamedActivity) {
    // Lesson 31: a conversation needs both its parts; 6, 7 and 17 have no name and are not asked for.
    Activities({{"31", 9, 18}, {"31", 2, 4}, {"31", 2, 6}, {"31", 8, 17}, {"31", 2, 4}});
    EXPECT_EQ(GetLessonName("31"), "");
    // The rows ask for four results, as category:activity:occurrence: 2:4:0, 2:4:1, 9:18:0 and
    // 9:31:0. The lesson stays open until the last is there, and no pass mark applies: scores of 0
    // and 5 count.
    Result("31", 2, 4, 0, 10, "a");
    Result("31", 9, 18, 0, 90, "b");
    EXPECT_EQ(GetLessonName("31"), "");
    Result("31", 2, 4, 1, 0, "c"); // the second listening, occurrence 1, a score of 0 counts
    EXPECT_EQ(GetLessonName("31"), "");
    Result("31", 9, 31, 0, 5, "d");
    // The date of the last one looked up: category 9 comes last, its part two after part one.
    EXPECT_EQ(GetLessonName("31"), "d");
}

TEST_F(ProgressTest, OnlyTheLessonsFirstBlockOfActivitiesCounts) {
    // The row of lesson 41 ends lesson 40's block, so activity 28 after it is not asked for and
    // one result is enough.
    Activities({{"40", 2, 4}, {"41", 2, 5}, {"40", 2, 28}, {"42", 2, 6}, {"42", 8, 7}});
    Result("40", 2, 4, 0, 80, "x");
    EXPECT_EQ(GetLessonName("40"), "x");
    // Only nameless activities: never completed by the list.
    EXPECT_EQ(GetLessonName("42"), "");
    // No activities at all.
    EXPECT_EQ(GetLessonName("43"), "");
}

TEST_F(ProgressTest, TheWalkGoesByCategoryWithOccurrences) {
    Activities({{"50", 9, 18}, {"50", 7, 4}, {"50", 2, 4}, {"50", 8, 5}, {"50", 2, 4}, {"50", 2, 5}, {"50", 5, 28}});
    std::vector<std::string> walked;
    WalkLessonActivities(frame.info, "50", [&](const LessonActivity& a) {
        walked.push_back(std::to_string(a.category) + ":" + std::to_string(a.activity) + ":" + std::to_string(a.index) +
                         " " + a.name);
    });
    // Categories come in the order 2, 8, 5, 7, 9, not by number. Occurrences count within one
    // category and activity: the second 2:4 row gets index 1, while 8:5 starts again at 0. The
    // single 9:18 row yields both conversation parts.
    const std::vector<std::string> expected = {
        "2:4:0 Listen", "2:4:1 Listen", "2:5:0 Look and say", "8:5:0 Look and say", "5:28:0 See it, say it",
        "7:4:0 Listen", "9:18:0 Conversation", "9:31:0 Conversation, part two",
    };
    EXPECT_EQ(walked, expected);
}

TEST_F(ProgressTest, LookupsFindTheFirstResultOfThatIdentity) {
    Result("60", 2, 4, 0, 70, "first");
    Result("60", 8, 4, 0, 20, "other category");
    Result("60", 2, 7, 0, 30, "same bucket");
    const LessonBuckets buckets(frame.info, "60");
    EXPECT_EQ(buckets.Lookup(2, 4, 0).score, 70);
    EXPECT_EQ(buckets.Lookup(2, 4, 0).date, "first");
    EXPECT_EQ(buckets.Lookup(8, 4, 0).score, 20);
    // A score of -1 means no result, which keeps it apart from a real score of 0.
    EXPECT_EQ(buckets.Lookup(2, 4, 1).score, -1);
    EXPECT_EQ(buckets.Lookup(2, 4, 1).date, "");
    EXPECT_EQ(LessonBuckets(frame.info, "61").Lookup(2, 4, 0).score, -1);
}

} // namespace

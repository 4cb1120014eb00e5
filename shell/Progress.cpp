/*
 * Stores activity results for the user and works out from them whether a lesson is complete.
 * RecordProgress writes a result under lesson, category, activity and index, and LessonBuckets
 * finds it again by the same four keys. WalkLessonActivities lists what a lesson expects,
 * numbering repeats so that they match the recorded index. GetLessonName joins the two and returns
 * a completion date, or an empty string while something is missing.
 */
#include "shell/Progress.h"

#include <algorithm>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/TimeText.h"
#include "shell/UserPreferences.h"

namespace {

// A conversation's score that completes one of the lessons "01" to "30".
constexpr int kConversationPass = 34;

// The cast to unsigned keeps the remainder within 0 to 2 even for a negative activity. Activity 18
// goes to list 0 and 31 to list 1.
std::size_t bucketOf(int activity) { return static_cast<std::size_t>(static_cast<unsigned>(activity) % 3); }

} // namespace

void RecordProgress(int category, int activity, unsigned score, int index, bool saveNow, std::string lesson,
                    int course) {
    if (lesson.empty()) lesson = GetCurrentChapterId();
    InfoManager* info = GetUserInfoManager();
    if (!info) return;
    const platform::LocalTime now = platform::currentLocalTime();
    const std::string time = platform::formatTime("%H:%M:%S", now);
    ProgressResult result;
    result.m_strLesson = lesson;
    result.m_nCourse = static_cast<std::uint32_t>(course);
    result.m_nSection = static_cast<std::uint32_t>(category);
    result.m_nActivity = static_cast<std::uint32_t>(activity);
    // Scores are capped at 100, so 130 is stored as 100.
    result.m_nScore = std::min(score, 100u);
    // Dropping the last three characters removes the seconds: "14:05:09" becomes "14:05".
    result.m_strDateTime = platform::formatTime("%m/%d/%y", now) + " " + time.substr(0, time.size() - 3);
    result.m_nItem = static_cast<std::uint32_t>(index);
    result.m_bForce = saveNow;
    info->m_UserDataManager.AddProgress(result);
}

// The lists point into the user's progress records and own nothing, so a LessonBuckets must not be
// used after those records are removed.
LessonBuckets::LessonBuckets(InfoManager& info, const std::string& lesson) {
    info.m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
        const auto* result = dynamic_cast<const CDATAUsrProgress*>(record);
        if (result && result->m_strLesson == lesson) m_lists[bucketOf(static_cast<int>(result->m_nActivity))].push_back(result);
    });
}

LessonBuckets::Found LessonBuckets::Lookup(int category, int activity, int index) const {
    // A bucket mixes activities that share a remainder, such as 18 and 21, so the activity is
    // compared again. With several matches the first in list order wins.
    for (const CDATAUsrProgress* result : m_lists[bucketOf(activity)]) {
        if (static_cast<int>(result->m_nActivity) == activity && static_cast<int>(result->m_nSection) == category &&
            static_cast<int>(result->m_nItem) == index)
            return {static_cast<int>(result->m_nScore), result->m_strDateTime};
    }
    // GetLessonName reads a negative score as no record, so the default Found has to carry one.
    return {};
}

std::string ActivityName(int activity) {
    // An empty name makes WalkLessonActivities skip the activity, so these three never count
    // towards completing a lesson.
    if (activity == 6 || activity == 7 || activity == 17) return {};
    return GetAppString("Implementation" + std::to_string(activity));
}

void WalkLessonActivities(InfoManager& info, const std::string& lesson,
                          const std::function<void(const LessonActivity&)>& visit) {
    const OwningObList* list = info.m_GlobalDataManager.m_dlAllChaptersActivities.GetList();
    if (!list) return;
    // The lesson's block: from its first record to the first record of another lesson after it.
    std::vector<const CDATAGAllChaptersActivities*> block;
    bool inBlock = false;
    for (CDATABase* record : *list) {
        const auto* activity = dynamic_cast<const CDATAGAllChaptersActivities*>(record);
        if (!activity) continue;
        if (activity->m_strChapter == lesson) {
            inBlock = true;
            block.push_back(activity);
        } else if (inBlock) {
            // Records of one lesson are expected to stand together; any that follow another
            // lesson's record are not read.
            break;
        }
    }
    for (const int category : kProgressCategories) {
        std::vector<int> seen; // activity types met so far in this category, one entry per meeting
        const auto meet = [&](int activity) {
            std::string name = ActivityName(activity);
            if (name.empty()) return;
            // Counting earlier meetings gives repeats their own index: activities 18, 5, 18 in one
            // category get 0, 0 and 1. The count starts again for each category.
            const int index = static_cast<int>(std::count(seen.begin(), seen.end(), activity));
            seen.push_back(activity);
            visit(LessonActivity{category, activity, index, std::move(name)});
        };
        for (const CDATAGAllChaptersActivities* record : block) {
            if (static_cast<int>(record->m_nCategory) != category) continue;
            const int activity = static_cast<int>(record->m_nActivityType);
            meet(activity);
            // In category 9 a single record of type 18 stands for two activities, so 31 is visited
            // right after it with its own index.
            if (category == 9 && activity == 18) meet(31);
        }
    }
}

std::string GetLessonName(const std::string& lesson) {
    InfoManager* info = GetUserInfoManager();
    if (!info) return {};
    const LessonBuckets buckets(*info, lesson);
    // This compares text, not numbers: "07" is inside the range, while "7" sorts after "30" and
    // takes the walk below.
    if (lesson >= "01" && lesson <= "30") {
        // One pass is enough. A score of 34 in activity 18 returns its date at once, and 31 is
        // tried only if 18 falls short.
        for (const int activity : {18, 31}) {
            const LessonBuckets::Found found = buckets.Lookup(9, activity, 0);
            if (found.score >= kConversationPass) return found.date;
        }
        return {};
    }
    std::string date;
    bool complete = true;
    bool any = false;
    WalkLessonActivities(*info, lesson, [&](const LessonActivity& a) {
        // The walk cannot be stopped from here, so once an activity is missing the remaining
        // visits do nothing.
        if (!complete) return;
        any = true;
        const LessonBuckets::Found found = buckets.Lookup(a.category, a.activity, a.index);
        if (found.score < 0) {
            complete = false;
            return;
        }
        // Each visit overwrites the date, so the result belongs to the last activity in walk
        // order, which need not be the most recent one. Any score from 0 up counts as done here.
        date = found.date;
    });
    // Without `any`, a lesson with no activities to visit would pass as complete.
    return complete && any ? date : std::string();
}

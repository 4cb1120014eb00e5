#pragma once
// The learner's progress results: the one entry point that records them, the lesson buckets that
// look them up, the walk over a lesson's activities that the progress report and the completion
// rule share, and the completion date of a lesson.
#include <array>
#include <functional>
#include <string>
#include <vector>

class CDATAUsrProgress;
class InfoManager;

// Records one result of the signed-in learner: an empty lesson means the current chapter; a score
// above 100 is stored as 100. Nothing without an InfoManager.
void RecordProgress(int category, int activity, unsigned score, int index, bool saveNow, std::string lesson,
                    int course);

// The date and time of the result that completes the lesson, or an empty text when it is not
// completed: lessons "01" to "30" by their conversation's score, any other by its activity list.
std::string GetLessonName(const std::string& lesson);

// The learner's results of one lesson, sorted into three lists by activity number so that a lookup
// walks about a third of them.
class LessonBuckets {
public:
    LessonBuckets(InfoManager& info, const std::string& lesson);

    struct Found {
        int score = -1;
        std::string date;
    };
    // The first result with that activity, category and occurrence index; score -1 and an empty
    // date when none.
    Found Lookup(int category, int activity, int index) const;

private:
    std::array<std::vector<const CDATAUsrProgress*>, 3> m_lists;
};

// One named activity of a lesson, as the walk meets it.
struct LessonActivity {
    int category = 0;
    int activity = 0;
    int index = 0; // occurrence of the activity type within its category
    std::string name;
};
// The categories in the order the report lists them.
inline constexpr std::array<int, 5> kProgressCategories{2, 8, 5, 7, 9};
// Every named activity of the lesson, category by category (2, 8, 5, 7, 9), over the lesson's block
// of the AllChaptersActivities list; a conversation (category 9, activity 18) is followed by its
// second part (activity 31).
void WalkLessonActivities(InfoManager& info, const std::string& lesson,
                          const std::function<void(const LessonActivity&)>& visit);
// The name of an activity type: empty for the types 6, 7 and 17, else the "Implementation" text.
std::string ActivityName(int activity);

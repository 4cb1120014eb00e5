#pragma once
// Where the story screen's sentences go: which records of the chapter's story list belong to the
// movie, their segments, the pages they fall on and the rectangles they take in the pane, and the
// hot phrases each one carries. Pure work on the records, so its rules can be checked without windows;
// the screen makes the sentence windows from the plan.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/DataList.h"
#include "platform/ui/Geometry.h"

class CDATACStoryAndAction;
class CDATACWordByWord;

// Movie time per frame of a time code: the lesson movies count 600 units a second, 30 frames.
inline constexpr int kStoryTimeScale = 20;
// The speaker button's command of a sentence spoken nowhere in the movie.
inline constexpr unsigned kNoMovieSoundCommand = 9999;
// Room kept free under the last sentence of a page.
inline constexpr int kStoryPageFooter = 50;
// Gap between the speaker button and its text; margin of the pane.
inline constexpr int kStoryTextGap = 5;
inline constexpr int kStoryPaneMargin = 5;

struct StorySentencePlan {
    const CDATACStoryAndAction* record = nullptr;
    std::string shown;      // the text after the first "::" when there is one
    bool noMovieSound = false;
    unsigned command = 0;   // the record key, or kNoMovieSoundCommand
    platform::ui::Rect rect; // button and text together, in pane coordinates
    int buttonWidth = 0;    // the artwork's width (0 when it is missing)
    int page = 1;
    int start = 0, end = 0; // movie time
    std::vector<std::pair<std::string, std::string>> hotPhrases; // first tip of a phrase, in list order
};

struct StoryPlan {
    std::vector<StorySentencePlan> sentences;
    int pageCount = 1;
    int firstStart = 0, firstEnd = 0;
    int storyStart = 0, storyEnd = 0;
};

struct StoryLayoutInput {
    std::vector<const CDATACStoryAndAction*> records; // in map order
    std::vector<const CDATACWordByWord*> words;       // in list order
    std::uint32_t activityKey = 0;
    platform::ui::Rect paneClient;      // the pane's client rectangle
    int speakerWidth = 0;               // "ANI_BUTTONS_SPEAKER", 0 when missing
    int noSoundWidth = 0;               // "ANI_STORY_NO_MOVIE_SOUND", 0 when missing
    int lineHeight = 0;                 // one line of the sentence font
    bool hotWords = true;               // false when the foreign language is the learner's own
    // The height of a text wrapped at a width, in the sentence font.
    std::function<int(std::string_view text, int width)> measure;
};

StoryPlan PlanStory(const StoryLayoutInput& input);

// The text shown and whether the sentence has no movie sound ("A::" prefix).
std::pair<std::string, bool> SplitStoryText(std::string_view text);

// The records of one class in a data list, in display order.
template <class Record>
std::vector<const Record*> StoryRecordsOf(const DataList& list) {
    std::vector<const Record*> out;
    list.ForEach([&out](CDATABase* r) {
        if (auto* record = dynamic_cast<const Record*>(r)) out.push_back(record);
    });
    return out;
}

/*
 * Lays out the story sentences of one activity in a single pass over the records. Each kept record
 * is split into its text and its sound mark, measured, placed under the sentence before it or at
 * the top of a new page, and given its hot phrases. The vertical position, the page number and the
 * page-empty flag carry over from sentence to sentence, so the order of the records decides the
 * layout.
 */
#include "lessons/StoryLayout.h"

#include "data/StoryRecords.h"
#include "platform/core/Log.h"
#include "framework/Utility.h"

std::pair<std::string, bool> SplitStoryText(std::string_view text) {
    // Whatever stands before the first mark is dropped: "A::Hello" gives "Hello" and true,
    // "A::b::c" gives "b::c".
    const std::size_t mark = text.find("::");
    if (mark == std::string_view::npos) return {std::string(text), false};
    return {std::string(text.substr(mark + 2)), true};
}

StoryPlan PlanStory(const StoryLayoutInput& in) {
    StoryPlan plan;
    const platform::ui::Rect box{in.paneClient.left + kStoryPaneMargin, in.paneClient.top + kStoryPaneMargin,
                                 in.paneClient.right - kStoryPaneMargin, in.paneClient.bottom - kStoryPaneMargin};
    int y = box.top;
    int page = 1;
    bool pageEmpty = true;
    for (const CDATACStoryAndAction* record : in.records) {
        if (!record || record->m_nActivityID != in.activityKey) continue;
        // A record without text is not laid out, and its phrases go with it.
        if (record->m_strText.empty()) continue;

        StorySentencePlan s;
        s.record = record;
        std::tie(s.shown, s.noMovieSound) = SplitStoryText(record->m_strText);
        s.command = s.noMovieSound ? kNoMovieSoundCommand : record->m_nID;
        s.buttonWidth = s.noMovieSound ? in.noSoundWidth : in.speakerWidth;
        s.start = ParseTimecode(record->m_strStartTime, kStoryTimeScale);
        s.end = ParseTimecode(record->m_strEndTime, kStoryTimeScale);

        // Measured at the width the text is drawn at, right of its button.
        const int textWidth = box.right - (box.left + s.buttonWidth + kStoryTextGap);
        // Without a measure function every text counts as 20 high.
        const int h = in.measure ? in.measure(s.shown, textWidth) : 20;
        // A page's first sentence stays on it however tall it is.
        if (!pageEmpty && y + h + in.lineHeight > box.bottom - kStoryPageFooter) {
            // With a pane bottom of 400 the box ends at 395 and the limit is 345. At y 300 and
            // line height 16, a text 30 high reaches 346 and opens a page; one 29 high stays.
            ++page;
            plan.pageCount = page;
            y = box.top;
        }
        s.page = page;
        s.rect = {box.left, y, box.right, y + h};
        y = s.rect.bottom + in.lineHeight;
        pageEmpty = false;

        if (in.hotWords) {
            for (const CDATACWordByWord* w : in.words) {
                if (!w || w->m_nSegmentID != record->m_nID) continue;
                bool known = false;
                // Exact comparison: phrases that differ only in case both stay.
                for (const auto& [phrase, tip] : s.hotPhrases) known = known || phrase == w->m_strWord;
                if (!known) s.hotPhrases.emplace_back(w->m_strWord, w->m_strGloss);
            }
        }

        if (plan.sentences.empty()) {
            plan.firstStart = s.start;
            plan.firstEnd = s.end;
            LogInfo("Story:  Movie Segment First Coordinates %d End %d", s.start, s.end);
        }
        plan.storyStart = 0;
        // Overwritten by each sentence, so the story ends where the last one laid out ends.
        plan.storyEnd = s.end;
        plan.sentences.push_back(std::move(s));
    }
    return plan;
}

// The story's sentences from chapter data: each record "activity|key|text|start|end" laid out on the
// pane's pages as the story screen lays them out (the text split at its "::", the time codes read),
// with the hot words of the word-by-word records "segment|word|gloss".
#include "data/StoryRecords.h"
#include "lessons/StoryLayout.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto records = fuzzfields::records(data, size);
    std::vector<std::unique_ptr<CDATACStoryAndAction>> sentences;
    std::vector<std::unique_ptr<CDATACWordByWord>> words;
    StoryLayoutInput in;
    for (const fuzzfields::Record& r : records) {
        SplitStoryText(r.text(2));
        auto s = std::make_unique<CDATACStoryAndAction>();
        s->m_nActivityID = r.number(0) % 4;
        s->m_nID = r.number(1);
        s->m_strText = r.text(2);
        s->m_strStartTime = r.text(3);
        s->m_strEndTime = r.text(4);
        in.records.push_back(s.get());
        sentences.push_back(std::move(s));
        auto w = std::make_unique<CDATACWordByWord>();
        w->m_nSegmentID = r.number(1);
        w->m_strWord = r.text(5);
        w->m_strGloss = r.text(6);
        in.words.push_back(w.get());
        words.push_back(std::move(w));
    }
    in.activityKey = 1;
    in.paneClient = {0, 0, 400, 300};
    in.speakerWidth = 20;
    in.noSoundWidth = 20;
    in.lineHeight = 16;
    // A text's height grows with its length, as wrapped text does.
    in.measure = [](std::string_view text, int width) { return 16 * (1 + static_cast<int>(text.size()) * 7 / std::max(width, 1)); };
    const StoryPlan plan = PlanStory(in);
    for (const StorySentencePlan& s : plan.sentences)
        if (s.page < 1 || s.page > plan.pageCount) __builtin_trap();
    return 0;
}

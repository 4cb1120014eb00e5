#pragma once
// The items of the picture and choice activities, read from the open chapter: the rows of one
// activity record, grouped by question and group into items, each with its question word's sound,
// word, native word and picture, and its answers dealt to the front or the back at random.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CDATACDialogManager;
class CDATACVocabulary;
class CCanvasExercise;
class InfoManager;

struct DialogAnswer {
    const CDATACDialogManager* row = nullptr; // borrowed from the chapter's lists
    const CDATACVocabulary* answer = nullptr;
    const CDATACVocabulary* second = nullptr; // or none
    bool IsRight() const;
};

struct DialogItem {
    std::uint32_t question = 0;
    std::int32_t group = 0;
    std::string sound;
    std::string word;
    std::string nativeWord;
    std::string picture;
    std::vector<DialogAnswer> answers;
};

// The key of the first activity record of `type` and `category` in the list's order; 0 for none.
std::uint32_t FirstActivityKey(InfoManager& info, int type, int category);

// The items of activity `key`. An item holds at most `rows` answers: its right answers are kept and
// the first wrong ones in load order fill the other rows (logged once with the item's word). Rows
// whose question or answer word is missing are skipped and logged.
std::vector<DialogItem> LoadDialogItems(InfoManager& info, std::uint32_t key, std::size_t rows);
// How many items LoadDialogItems gives for activity `key`: the questions its activity asks.
std::size_t CountDialogItems(InfoManager& info, std::uint32_t key);

// What the pre-test screen gives the activities it runs.
class IPreTestScore {
public:
    virtual int GetPreTestQuestionTotal() const = 0;
    virtual void AddPreTestCorrect(int count) = 0;

protected:
    ~IPreTestScore() = default;
};

// The text of the counter ("%d %s %d") and of the score box ("%s: %d %%"); 0 percent without items.
std::string CounterText(int shown, int total);
std::string ScoreText(int right, int total);
int ScorePercent(int right, int total);

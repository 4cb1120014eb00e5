#pragma once
// The grammar points of a chapter as the grammar lesson shows them: each point's page, tab title,
// movie and number of sentences from its header record, and up to twenty sentences per point in
// slots (20 x point index + sentence number - 1) for the first three points.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDATACGrammarAction;
class DataList;

struct GrammarPoints {
    static constexpr int kSlotsPerPoint = 20;
    static constexpr int kMaxPoints = 3;
    static constexpr int kSlots = kSlotsPerPoint * kMaxPoints;

    enum class Result { Loaded, NoData, NoPoints };

    int points = 0;
    std::vector<std::string> page, title, movie;
    std::vector<int> sentences;
    std::array<std::string, kSlots> sentence{}, listText{};
    std::array<bool, kSlots> filled{}, listed{}, hasSound{};

    // Reads the chapter's list (file order). Records whose point number exceeds the list's length
    // or the last point with a header, sentences numbered 0 or above 20, of a point past the third,
    // and page or movie names that are not plain file names are left out, logged.
    Result Load(const DataList* list);

    // The movie frame of a time "hh:mm:ss:ff" (frames below 30 add nothing) at the movie's header
    // rate field: below 0 a frame lasts -field x 10 microseconds, above 0 field milliseconds; 0
    // takes `defaultRate` frames per second. 0 for an empty or short text.
    static std::int64_t TimeToFrame(const std::string& time, int defaultRate, std::int32_t headerRate);
    // A name that stays inside the folder it is joined to: no separators, drive or parent step.
    static bool IsPlainName(const std::string& name);
    // The text and the span between its first two asterisks, both removed; [-1, -1) without a pair.
    static std::string Focus(const std::string& text, int& start, int& end);
};


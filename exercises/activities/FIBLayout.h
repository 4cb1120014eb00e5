#pragma once
// The fill-in-the-blank activity's layout, kept apart from its windows: character widths, the
// reading text cut into pages, and the question pages built as a flow of labels, gap boxes and
// small buttons with a hanging indent, wrapped by words and broken into pages by the area's height.
// The dialog measures its font into `FIBMetrics` and turns the answer into controls.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/FrameworkTypes.h"

namespace fib {

using framework::Rect;

struct ButtonArt {
    int width = 0;
    int height = 0;
};

// The measurements of the exercise font in the static and edit place holders.
struct FIBMetrics {
    std::array<int, 256> staticWidths{};
    std::array<int, 256> editWidths{};
    int textHeight = 0; // the height of " "
    // The extent of one character, for a byte whose table width is not between 1 and 99.
    std::function<int(unsigned char)> extent;
    // The height of `text` drawn word-wrapped at `width`.
    std::function<int(std::string_view text, int width)> measureHeight;

    int StaticWidth(std::string_view text) const;
    int EditWidth(std::string_view text) const;
};

std::string_view Trim(std::string_view text);

// The alternatives of a gap text: split at ";" from the left, the part after a ";" trimmed before the
// next split; a ";" at the start of what is left is kept in the last part, taken whole.
std::vector<std::string> GapAlternatives(std::string_view gap);
// The text before the gap's first ";" unless that ";" opens the gap, else the whole gap.
std::string RightAnswer(std::string_view gap);
// Both with their blanks evened (none at the ends, one for a run) and upper-cased, then compared.
bool AnswerMatches(std::string_view typed, std::string_view right);
// The drop-down's order: at most 499 picks from a pool, drawn from the C runtime's sequence.
std::vector<std::string> ShuffleAlternatives(std::vector<std::string> pool);

// Splits `text` for `room` pixels into what goes on the line and the rest, cut at blanks. On a fresh
// line the first word is always placed, even when it is wider than the room.
std::pair<std::string, std::string> SplitWords(const FIBMetrics& metrics, std::string_view text, int room,
                                               bool freshLine);

struct FIBQuestion {
    int key = 0;
    int activity = 0;
    std::string text;
};

enum class PieceKind { Label, Box, Speaker };

struct FIBLayoutPiece {
    PieceKind kind = PieceKind::Label;
    int questionKey = 0;
    std::string number;
    int page = 0;
    Rect rc;
    std::string text;                // a label's text
    std::string gap;                 // a box's gap text, trimmed
    std::optional<Rect> dropDown;    // a box's drop-down button
};

struct FIBLayoutInput {
    Rect area;
    int type = 8;
    int activityKey = 0;
    bool allQuestions = false; // the command line asked for every question
    std::optional<ButtonArt> speakerArt;
    std::optional<ButtonArt> dropDownArt;
};

struct FIBLayoutResult {
    std::vector<FIBLayoutPiece> pieces;
    int blankCount = 0;
    int lastPage = 0;
    int lineHeight = 0;
    int questionsShown = 0;
    std::vector<int> skippedKeys; // keys of 1000 or more, which would collide with the drop-down ids
};

// Lays out the questions of the activity in the order given (the caller shuffles them).
FIBLayoutResult LayOutQuestions(const FIBMetrics& metrics, const FIBLayoutInput& input,
                                const std::vector<FIBQuestion>& questions);

inline constexpr int kShownQuestions = 5;
bool AllQuestionsRequested(std::string_view commandLine);

struct ReadingRecord {
    std::string text;
    std::string tip;
};
struct ReadingPage {
    std::string text;
    std::vector<std::string> hotPhrases; // "phrase:tip"
};

// The reading area: left from the layout rectangle, its height, below the client's top.
Rect ReadingArea(const Rect& client, const Rect& layout640);
// Below the reading area when there is one, else the client less 10 on every side.
Rect QuestionArea(const Rect& client, const Rect* reading);
// Cuts the reading text into pages; a page closes before the record that would pass its free height,
// and a record taller than that stands alone on its page.
std::vector<ReadingPage> BuildReadingPages(const FIBMetrics& metrics, const Rect& area,
                                           const std::vector<ReadingRecord>& records);

} // namespace fib

#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Typed answers are judged as the learner means them, whatever blanks the keyboard left: blanks at
// either end count as none and a run of blanks between words as one. Blanks are spaces, tabs and
// line ends.

// `text` without blanks at its ends, each run of blanks inside it one space.
std::string EvenBlanks(std::string_view text);

// Where the character at `index` of EvenBlanks(typed) stands in `typed` itself, so that a place told
// of the evened text is shown where the learner typed it; the evened text's end is just after its
// last character there (the start of `typed` when it holds nothing but blanks).
std::size_t TypedPlaceOf(std::string_view typed, std::size_t index);

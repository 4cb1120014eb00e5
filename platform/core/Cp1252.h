#pragma once
// Code page 1252, the single-byte encoding of every text the course data stores. Texts stay in
// cp1252 inside the program and are converted only at the edges (drawing, keyboard, file names).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::cp1252 {

// The Unicode code point of one cp1252 byte; the five unassigned bytes map to themselves (as the
// platform's "best fit" conversion does), so no byte is ever lost.
char32_t toCodePoint(unsigned char byte);

// The cp1252 byte for a code point, or `fallback` when the code page has none.
unsigned char fromCodePoint(char32_t cp, unsigned char fallback = '?');

std::string toUtf8(std::string_view cp1252);
// The length of the valid UTF-8 character that `text` starts with; 0 when it starts with none
// (a stray or missing byte, an overlong form, a surrogate, a code point past U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text);
// Invalid UTF-8 sequences and characters outside the code page become `fallback`.
std::string fromUtf8(std::string_view utf8, unsigned char fallback = '?');

} // namespace platform::cp1252

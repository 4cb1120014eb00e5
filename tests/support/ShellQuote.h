#pragma once
// Words for the command lines that tests and benchmarks hand to the shell. Free of the test
// framework: the programs the tests start use it too.
#include <string>
#include <string_view>

namespace testsupport {

// `text` as one shell word, whatever it holds (blanks, "$", quotes): in single quotes, each of its
// own apostrophes closed, escaped and opened again. Every path that comes from where the checkout or
// the build lies goes into a command line through it.
inline std::string shellQuote(std::string_view text) {
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    return out + "'";
}

} // namespace testsupport

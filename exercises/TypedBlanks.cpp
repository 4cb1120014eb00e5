#include "exercises/TypedBlanks.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

} // namespace

std::string EvenBlanks(std::string_view text) {
    std::string out;
    bool blankPending = false;
    for (const char c : text) {
        if (IsBlank(c)) {
            blankPending = !out.empty();
            continue;
        }
        if (blankPending) out += ' ';
        blankPending = false;
        out += c;
    }
    return out;
}

std::size_t TypedPlaceOf(std::string_view typed, std::size_t index) {
    std::size_t evened = 0; // the evened text's index of typed[at]
    bool started = false, inRun = false;
    for (std::size_t at = 0; at < typed.size(); ++at) {
        if (IsBlank(typed[at])) {
            // The first blank of a run after a word stands for the run (or for the end, after the last word).
            if (started && !inRun && evened++ == index) return at;
            inRun = true;
            continue;
        }
        started = true;
        inRun = false;
        if (evened++ == index) return at;
    }
    return started ? typed.size() : 0;
}

// The card game's texts from course data: the host's movie segments "m:ss:ff,m:ss:ff", the hint
// formats of the course's settings, the expected answers with their continuations, and articles
// joined to words.
#include "exercises/games/GoFishGame.h"
#include "tests/fuzz/FuzzFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const fuzzfields::Record& r : fuzzfields::records(data, size)) {
        long start = 0, end = 0;
        if (GoFishParseSegment(r.text(0), start, end) && (start < 0 || end < 0)) __builtin_trap();
        GoFishFormatHint(r.text(1), r.text(2).empty() ? 'x' : r.text(2).front(), static_cast<int>(r.number(3)));
        GoFishCutContinuation(r.text(2));
        GoFishCombine(r.text(1), r.text(2));
    }
    return 0;
}

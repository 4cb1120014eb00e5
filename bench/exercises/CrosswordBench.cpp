// One crossword generation of 99 words on squares of 10, 15 and 20 cells against std::sort of the
// same 99 words (the sorted view every generation builds is one such sort), in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "exercises/games/CrosswordGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"

namespace {

int Ignore(void*, int, int, const char*, int) { return 0; }

// 99 distinct words of 2 to 14 letters from a small alphabet, so that many cross.
std::vector<std::string> Words() {
    std::uint32_t seed = 7;
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < 99) {
        const int length = 2 + platform::crtRandStep(seed) % 13;
        std::string w;
        for (int i = 0; i < length; ++i) w += "aeioulnrst"[platform::crtRandStep(seed) % 10];
        if (seen.insert(w).second) words.push_back(w);
    }
    return words;
}

void BM_GenerateCrossword(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    platform::FakeClock clock{0, 1773483630450};
    platform::Clock* previous = platform::setClock(&clock);
    const std::vector<std::string> words = Words();
    CCrosswordGenerator generator(&Ignore, nullptr);
    char square[20 * 20];
    std::vector<std::string> sorted;
    bench::timePair(
        state,
        [&] {
            for (const std::string& w : words) generator.AddWord(w.c_str());
            generator.GenerateCrossword(square, n);
            benchmark::DoNotOptimize(square);
        },
        [&] {
            sorted = words;
            std::sort(sorted.begin(), sorted.end());
            benchmark::DoNotOptimize(sorted.data());
        },
        "std_sort");
    platform::setClock(previous);
}

} // namespace

BENCHMARK(BM_GenerateCrossword)->Arg(10)->Arg(15)->Arg(20);

// The crossword generator over a chapter's word list: the first byte picks the square's side (1 to
// 20), each line after it is a word; every placed word lies inside the square and matches its cells
// (a word holding the square's blank mark '*' may be crossed over: only its place is checked).
#include <cstring>
#include <string>
#include <vector>

#include "exercises/games/CrosswordGenerator.h"
#include "tests/fuzz/FuzzFields.h"

namespace {

struct Placed {
    int n = 0;
    const char* square = nullptr;
    std::vector<std::string> words;
    std::vector<int> x, y, across;
};

int place(void* user, int x, int y, const char* word, int across) {
    auto* p = static_cast<Placed*>(user);
    p->words.emplace_back(word);
    p->x.push_back(x);
    p->y.push_back(y);
    p->across.push_back(across);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int n = 1 + data[0] % CCrosswordGenerator::kMaxSide;
    Placed placed;
    placed.n = n;
    CCrosswordGenerator generator(&place, &placed);
    for (const fuzzfields::Record& r : fuzzfields::records(data + 1, size - 1, 120)) generator.AddWord(r.text(0).c_str());
    std::vector<char> square(static_cast<std::size_t>(n * n), '\0');
    generator.GenerateCrossword(square.data(), n);
    for (std::size_t i = 0; i < placed.words.size(); ++i) {
        const int length = static_cast<int>(placed.words[i].size());
        const int x = placed.x[i], y = placed.y[i];
        const bool across = placed.across[i] != 0;
        if (x < 0 || y < 0 || (across ? x + length : x + 1) > n || (across ? y + 1 : y + length) > n) __builtin_trap();
        if (placed.words[i].find('*') != std::string::npos) continue;
        for (int k = 0; k < length; ++k) {
            const int cx = across ? x + k : x, cy = across ? y : y + k;
            if (square[static_cast<std::size_t>(cx * n + cy)] != placed.words[i][static_cast<std::size_t>(k)]) __builtin_trap();
        }
    }
    return 0;
}

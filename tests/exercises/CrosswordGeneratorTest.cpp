// The crossword generator on fixed clocks and random sequences: its placements, the square it hands
// back, its refusals, and the invariants of large layouts over many seeds.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "exercises/games/CrosswordGenerator.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CROSSWORD_NO_NEW_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CROSSWORD_NO_NEW_COUNT 1
#endif

#ifndef CROSSWORD_NO_NEW_COUNT
// Counts every allocation of the process, so a test can see that a stretch of code made none.
namespace {
std::atomic<long> g_allocations{0};
}
void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {

struct Placement {
    int x = 0, y = 0, across = 0;
    char word[64] = {};
    bool operator==(const Placement& o) const {
        return x == o.x && y == o.y && across == o.across && std::strcmp(word, o.word) == 0;
    }
};

// Keeps the placements in room reserved beforehand, so recording allocates nothing.
struct Recorder {
    Recorder() { placed.reserve(128); }
    static int Callback(void* user, int x, int y, const char* word, int across) {
        Placement p;
        p.x = x;
        p.y = y;
        p.across = across;
        std::strncpy(p.word, word, sizeof p.word - 1);
        static_cast<Recorder*>(user)->placed.push_back(p);
        return 0;
    }
    std::vector<Placement> placed;
};

Placement P(int x, int y, const char* word, int across) {
    Placement p;
    p.x = x;
    p.y = y;
    p.across = across;
    std::strncpy(p.word, word, sizeof p.word - 1);
    return p;
}

// Always the top of the range: the shuffle then leaves the list in the order the words were added.
struct TopRand final : platform::RandSource {
    int next() override { return platform::CRT_RAND_MAX; }
};

class CrosswordGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { previousClock = platform::setClock(&clock); }
    void TearDown() override {
        platform::setRandSource(previousRand);
        platform::setClock(previousClock);
    }
    // The words keep the order in which they are added.
    void KeepOrder() { previousRand = platform::setRandSource(&topRand); }
    // Generates a square of side n from `words`; the output starts filled with '?'.
    std::string Generate(const std::vector<std::string>& words, int n) {
        for (const std::string& w : words) generator.AddWord(w.c_str());
        std::string out(static_cast<std::size_t>(n * n), '?');
        generator.GenerateCrossword(out.data(), n);
        return out;
    }
    // Row by row, for readable comparisons.
    static std::string Rows(const std::string& square, int n) {
        std::string rows;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) rows += square[static_cast<std::size_t>(x * n + y)];
            rows += '|';
        }
        return rows;
    }

    platform::FakeClock clock{0, 1773483630450};
    platform::Clock* previousClock = nullptr;
    TopRand topRand;
    platform::RandSource* previousRand = nullptr;
    Recorder recorder;
    CCrosswordGenerator generator{&Recorder::Callback, &recorder};
};

TEST_F(CrosswordGeneratorTest, AddWordRefusesEmptyTextsAndTheHundredthWord) {
    EXPECT_EQ(generator.AddWord(""), 0);
    EXPECT_EQ(generator.AddWord(nullptr), 0);
    for (int i = 0; i < 99; ++i) ASSERT_EQ(generator.AddWord(("w" + std::to_string(i)).c_str()), 1);
    EXPECT_EQ(generator.AddWord("extra"), 0);
    EXPECT_EQ(generator.GetWordCount(), 99);
    generator.ClearWords();
    EXPECT_EQ(generator.GetWordCount(), 0);
    EXPECT_EQ(generator.AddWord("again"), 1);
}

TEST_F(CrosswordGeneratorTest, AnEmptyListLeavesTheOutputAloneAndAGenerationEmptiesTheList) {
    std::string out(25, '?');
    generator.GenerateCrossword(out.data(), 5);
    EXPECT_EQ(out, std::string(25, '?'));
    EXPECT_TRUE(recorder.placed.empty());

    EXPECT_EQ(Rows(Generate({"abc"}, 5), 5), "abc**|*****|*****|*****|*****|");
    EXPECT_EQ(generator.GetWordCount(), 0);
    generator.GenerateCrossword(out.data(), 5);
    EXPECT_EQ(out, std::string(25, '?'));
    EXPECT_EQ(recorder.placed.size(), 1u);
}

TEST_F(CrosswordGeneratorTest, SmallSquaresAndLongWords) {
    const struct {
        std::vector<std::string> words;
        int n;
        const char* rows;
        std::vector<Placement> placed;
    } cases[] = {
        {{"abc"}, 3, "abc|***|***|", {P(0, 0, "abc", 1)}},
        {{"ab"}, 2, "**|**|", {}},
        {{"abc"}, 1, "*|", {}},
        {{"abcd"}, 3, "***|***|***|", {}},
        // Exactly N letters fills the first row.
        {{"abcdefghij"}, 10, nullptr, {P(0, 0, "abcdefghij", 1)}},
        // Words longer than the exclusion table has rows are passed over, at every start cell.
        {{"taxi (el coche de alquiler)", "abcdefghijklmnopqrstuvwxy"}, 20, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front() + " on " + std::to_string(c.n));
        recorder.placed.clear();
        const std::string out = Generate(c.words, c.n);
        if (c.rows) {
            EXPECT_EQ(Rows(out, c.n), c.rows);
        }
        EXPECT_EQ(recorder.placed, c.placed);
    }
}

TEST_F(CrosswordGeneratorTest, WordsCrossOnLettersOfTheSameCaseOnly) {
    KeepOrder();
    EXPECT_EQ(Rows(Generate({"ABC", "BAx"}, 3), 3), "ABC|*A*|*x*|");
    EXPECT_EQ(recorder.placed, (std::vector<Placement>{P(0, 0, "ABC", 1), P(1, 0, "BAx", 0)}));
    recorder.placed.clear();
    // "bax" cannot go down from the B: it finds a row of its own.
    EXPECT_EQ(Rows(Generate({"ABC", "bax"}, 3), 3), "ABC|***|bax|");
    EXPECT_EQ(recorder.placed, (std::vector<Placement>{P(0, 0, "ABC", 1), P(0, 2, "bax", 1)}));
}

TEST_F(CrosswordGeneratorTest, AWordLyingOnLettersAlreadyThereIsPlacedAndEveryCellStartsOneTryPerDirection) {
    KeepOrder();
    // "CD" is made by the two down words and is then found across, covering no blank cell.
    EXPECT_EQ(Rows(Generate({"AB", "AC", "BD", "CD"}, 3), 3), "AB*|CD*|***|");
    EXPECT_EQ(recorder.placed,
              (std::vector<Placement>{P(0, 0, "AB", 1), P(0, 0, "AC", 0), P(1, 0, "BD", 0), P(0, 1, "CD", 1)}));
}

TEST_F(CrosswordGeneratorTest, AccentedLettersCrossLikeAnyOther) {
    // (The large layouts below draw on an accented letter too, so exclusions see bytes above 127.)
    KeepOrder();
    EXPECT_EQ(Rows(Generate({"caf\xE9", "\xE9t\xE9"}, 4), 4), "caf\xE9|***t|***\xE9|****|");
    EXPECT_EQ(recorder.placed, (std::vector<Placement>{P(0, 0, "caf\xE9", 1), P(3, 0, "\xE9t\xE9", 0)}));
}

TEST_F(CrosswordGeneratorTest, TheSameClockReplaysTheSameLayout) {
    const std::vector<std::string> words = {"casa", "perro", "gato", "mesa", "silla", "coche", "agua", "tren"};
    const std::string first = Generate(words, 10);
    const auto placed = recorder.placed;
    recorder.placed.clear();
    EXPECT_EQ(Generate(words, 10), first);
    EXPECT_EQ(recorder.placed, placed);
    bool differs = false;
    for (int ms = 1; ms < 40 && !differs; ++ms) {
        clock.setWallMs(1773483630450 + ms * 1001);
        recorder.placed.clear();
        differs = Generate(words, 10) != first;
    }
    EXPECT_TRUE(differs) << "no other clock gave another layout";
}

// 99 distinct words from a small alphabet, so that they share many letters; a few are longer than
// the smaller squares.
std::vector<std::string> ManyWords(std::uint32_t seed) {
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < 99) {
        const int length = 2 + platform::crtRandStep(seed) % 13;
        std::string w;
        for (int i = 0; i < length; ++i) w += "aeioulnrst\xE1"[platform::crtRandStep(seed) % 11];
        if (seen.insert(w).second) words.push_back(w);
    }
    return words;
}

TEST_F(CrosswordGeneratorTest, LargeLayoutsKeepTheirInvariantsWithoutAllocating) {
    for (int n : {10, 15, 20}) {
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("side " + std::to_string(n) + ", seed " + std::to_string(seed));
            clock.setWallMs(1773483630000 + seed * 1037);
            const std::vector<std::string> words = ManyWords(seed);
            const std::set<std::string> list(words.begin(), words.end());
            recorder.placed.clear();
            for (const std::string& w : words) generator.AddWord(w.c_str());
            std::string out(static_cast<std::size_t>(n * n), '?');
#ifndef CROSSWORD_NO_NEW_COUNT
            const long before = g_allocations.load();
#endif
            generator.GenerateCrossword(out.data(), n);
#ifndef CROSSWORD_NO_NEW_COUNT
            EXPECT_EQ(g_allocations.load(), before) << "the generation allocated";
#endif
            auto at = [&](int x, int y) -> char {
                return x < 0 || y < 0 || x >= n || y >= n ? '*' : out[static_cast<std::size_t>(x * n + y)];
            };
            ASSERT_FALSE(recorder.placed.empty());
            std::set<std::string> reported;
            for (const Placement& p : recorder.placed) {
                EXPECT_TRUE(reported.insert(p.word).second) << p.word << " reported twice";
                EXPECT_TRUE(list.count(p.word));
                const int dx = p.across ? 1 : 0, dy = 1 - dx;
                const int length = static_cast<int>(std::strlen(p.word));
                for (int i = 0; i < length; ++i) {
                    ASSERT_LT(p.x + dx * i, n);
                    ASSERT_LT(p.y + dy * i, n);
                    EXPECT_EQ(at(p.x + dx * i, p.y + dy * i), p.word[i]) << p.word;
                }
            }
            // Every run of two or more letters, both ways, is a word of the list.
            for (int across = 0; across < 2; ++across) {
                for (int line = 0; line < n; ++line) {
                    std::string run;
                    for (int pos = 0; pos <= n; ++pos) {
                        const char c = across ? at(pos, line) : at(line, pos);
                        if (c != '*') {
                            run += c;
                            continue;
                        }
                        if (run.size() >= 2) {
                            EXPECT_TRUE(list.count(run)) << "stray run " << run;
                        }
                        run.clear();
                    }
                }
            }
        }
    }
}

} // namespace

#pragma once
// Lays a list of words out as a crossword on a square of N x N cells: words cross on shared letters,
// every placed word is reported with its start cell and direction through a callback, and the finished
// square is handed back as N x N bytes in which '*' marks a block. All work tables are fixed arrays
// inside the object; a generation allocates nothing.

#include <cstddef>
#include <memory>

// (user value, column, row, word, 1 across / 0 down); the result is ignored.
using PlaceWordCallback = int (*)(void* user, int x, int y, const char* word, int across);

class CCrosswordGenerator {
public:
    static constexpr int kMaxSide = 20;
    static constexpr int kMaxWords = 99;

    CCrosswordGenerator(PlaceWordCallback callback, void* user);
    virtual ~CCrosswordGenerator();
    CCrosswordGenerator(const CCrosswordGenerator&) = delete;
    CCrosswordGenerator& operator=(const CCrosswordGenerator&) = delete;

    // 1 when stored; 0 for an empty text or when 99 words are already held.
    int AddWord(const char* text);
    void ClearWords();
    int GetWordCount() const { return m_nWords; }
    // Writes N x N bytes to `output`, cell (x, y) at x * N + y, then empties the word list. Does
    // nothing at all while the list is empty.
    void GenerateCrossword(char* output, int n);

private:
    enum Kind { kLetters, kBlanks };
    char& Cell(int x, int y) { return m_square[x][y]; }
    void Shuffle();
    void Scan(bool across, Kind kind);
    bool TryPlace(int x, int y, bool across);
    bool RunIsUnplacedWord(int x, int y, bool across);

    PlaceWordCallback m_callback;
    void* m_user;
    int m_n = 0;
    int m_nWords = 0;
    std::unique_ptr<char[]> m_storage[kMaxWords];
    std::size_t m_lengths[kMaxWords] = {};
    char* m_words[kMaxWords] = {};  // the shuffled order
    char* m_sorted[kMaxWords] = {}; // the same storage in ascending byte order
    bool m_placed = false;
    char m_square[kMaxSide][kMaxSide] = {};
    bool m_acrossVisited[kMaxSide][kMaxSide] = {};
    bool m_downVisited[kMaxSide][kMaxSide] = {};
    bool m_excluded[kMaxSide][256] = {};
    char m_pattern[kMaxSide + 1] = {};
};

/*
 * Builds the layout greedily: one word goes down on free cells, then words that cross existing
 * letters are tried until none fits, and only then is another free start used. GenerateCrossword
 * drives repeated Scan passes, Scan picks the start cells, and TryPlace tests the words there,
 * with RunIsUnplacedWord checking the crossing runs. m_words and m_sorted point at the same
 * storage, so emptying a placed word's first byte retires it in both tables at once.
 */
#include "exercises/games/CrosswordGenerator.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"

namespace {

constexpr char kBlank = '*';

bool ByteLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0; // strcmp compares as unsigned char
}

} // namespace

CCrosswordGenerator::CCrosswordGenerator(PlaceWordCallback callback, void* user) : m_callback(callback), m_user(user) {}

CCrosswordGenerator::~CCrosswordGenerator() { ClearWords(); }

int CCrosswordGenerator::AddWord(const char* text) {
    if (!text || !*text || m_nWords >= kMaxWords) return 0;
    const std::size_t length = std::strlen(text);
    // The list needs its own writable copy, because a word is emptied in place once it is on the
    // square.
    m_storage[m_nWords] = std::make_unique<char[]>(length + 1);
    std::memcpy(m_storage[m_nWords].get(), text, length + 1);
    m_words[m_nWords] = m_storage[m_nWords].get();
    ++m_nWords;
    return 1;
}

void CCrosswordGenerator::ClearWords() {
    for (int i = 0; i < m_nWords; ++i) {
        m_storage[i].reset();
        m_words[i] = m_sorted[i] = nullptr;
    }
    m_nWords = 0;
}

void CCrosswordGenerator::Shuffle() {
    const int n = m_nWords;
    // A single word would make `last` 0, and the modulo below would divide by zero.
    if (n < 2) return;
    const std::int64_t wall = platform::processClock().wallMs();
    // The second modulo keeps a negative clock value in 0..999: -1 becomes 999.
    const auto millis = static_cast<std::uint32_t>(((wall % 1000) + 1000) % 1000);
    const auto last = static_cast<std::uint32_t>(n - 1);
    platform::crtSrand((millis % last) * last * 32767u);
    int r = platform::crtRand() * (n - 1) / 32767;
    std::swap(m_words[r], m_words[n - 1]);
    platform::crtSrand(static_cast<std::uint32_t>(wall / 1000));
    for (int k = n - 1; k >= 1; --k) {
        r = platform::crtRand() * k / 32767;
        // Takes the word at r out, closes the gap and puts it at k: with A B C D E, k = 4 and r =
        // 1 the order becomes A C D E B. Positions above k are final.
        char* taken = m_words[r];
        std::memmove(&m_words[r], &m_words[r + 1], sizeof(char*) * static_cast<std::size_t>(k - r));
        m_words[k] = taken;
    }
}

void CCrosswordGenerator::GenerateCrossword(char* output, int n) {
    if (m_nWords == 0) return;
    m_n = std::clamp(n, 0, kMaxSide);
    Shuffle();
    // Lengths follow the shuffled order, so the fit test need not measure.
    for (int i = 0; i < m_nWords; ++i) m_lengths[i] = std::strlen(m_words[i]);
    std::copy(m_words, m_words + m_nWords, m_sorted);
    std::sort(m_sorted, m_sorted + m_nWords, ByteLess);
    std::memset(m_acrossVisited, 0, sizeof m_acrossVisited);
    std::memset(m_downVisited, 0, sizeof m_downVisited);
    std::memset(m_square, kBlank, sizeof m_square);

    Scan(true, kBlanks);
    // Crossings are exhausted before a free start is used, which keeps the words connected where
    // possible. The loop ends because every pass that places something uses up a word.
    for (;;) {
        m_placed = false;
        Scan(false, kLetters);
        Scan(true, kLetters);
        if (m_placed) continue;
        Scan(false, kBlanks);
        if (m_placed) continue;
        Scan(true, kBlanks);
        if (!m_placed) break;
    }
    for (int x = 0; x < m_n; ++x)
        for (int y = 0; y < m_n; ++y) output[x * m_n + y] = m_square[x][y];
    ClearWords();
}

void CCrosswordGenerator::Scan(bool across, Kind kind) {
    auto& visited = across ? m_acrossVisited : m_downVisited;
    for (int x = 0; x < m_n; ++x) {
        for (int y = 0; y < m_n; ++y) {
            // A cell is tried once per direction in a whole generation, whether or not a word
            // fitted.
            if (visited[x][y]) continue;
            const bool blank = Cell(x, y) == kBlank;
            if (blank != (kind == kBlanks)) continue;
            const int along = across ? x : y;
            // A word may start only at the edge or after a blank, otherwise it would lengthen the
            // run before it.
            const bool start = along == 0 || (across ? Cell(x - 1, y) : Cell(x, y - 1)) == kBlank;
            // At least three cells must remain: on a side of 20, position 17 is the last one
            // tried.
            const bool placed = start && along < m_n - 2 && TryPlace(x, y, across);
            visited[x][y] = true;
            // One word on free cells is enough for a pass; its letters are offered for crossings
            // before the next free start.
            if (placed && kind == kBlanks) return;
        }
    }
}

bool CCrosswordGenerator::TryPlace(int x, int y, bool across) {
    const int room = m_n - (across ? x : y);
    for (int i = 0; i < room; ++i) m_pattern[i] = across ? Cell(x + i, y) : Cell(x, y + i);
    m_pattern[room] = '\0';
    std::memset(m_excluded, 0, sizeof m_excluded);

    bool written[kMaxSide];
    for (int w = 0; w < m_nWords; ++w) {
        char* word = m_words[w];
        const auto length = static_cast<int>(m_lengths[w]);
        // Placed words are emptied; a word longer than the room left is never looked at further (the
        // exclusion table only has rows for positions on the square).
        if (!*word || length > room) continue;
        bool skip = false;
        // A letter that already failed at this position rules the word out without writing it.
        for (int i = 0; i < length && !skip; ++i) skip = m_excluded[i][static_cast<unsigned char>(word[i])];
        for (int i = 0; i < length && !skip; ++i) skip = m_pattern[i] != kBlank && m_pattern[i] != word[i];
        if (skip || (length < room && m_pattern[length] != kBlank)) continue;

        for (int i = 0; i < length; ++i) {
            // Remembers which cells this word filled, so that only those are cross-checked and, on
            // failure, blanked again; letters of crossing words stay.
            written[i] = m_pattern[i] == kBlank;
            if (written[i]) (across ? Cell(x + i, y) : Cell(x, y + i)) = word[i];
        }
        int failed = -1;
        for (int i = 0; i < length && failed < 0; ++i)
            if (written[i] && !RunIsUnplacedWord(across ? x + i : x, across ? y : y + i, !across)) failed = i;
        if (failed < 0) {
            // The callback must come before the word is emptied, since it receives the same
            // storage.
            m_callback(m_user, x, y, word, across ? 1 : 0);
            m_placed = true;
            word[0] = '\0';
            return true;
        }
        // The crossing run depends only on this cell's letter, so the failure holds for later
        // words too: if CAT fails on its A, BAR is skipped.
        m_excluded[failed][static_cast<unsigned char>(word[failed])] = true;
        for (int i = 0; i < length; ++i)
            if (written[i]) (across ? Cell(x + i, y) : Cell(x, y + i)) = kBlank;
    }
    return false;
}

// Whether the run of letters through (x, y) in the given direction is one letter long or spells a
// word of the list that is not yet placed.
bool CCrosswordGenerator::RunIsUnplacedWord(int x, int y, bool across) {
    int from = across ? x : y;
    int to = from;
    auto at = [&](int p) { return across ? Cell(p, y) : Cell(x, p); };
    while (from > 0 && at(from - 1) != kBlank) --from;
    while (to < m_n - 1 && at(to + 1) != kBlank) ++to;
    const int length = to - from + 1;
    if (length == 1) return true;
    char run[kMaxSide + 1];
    for (int i = 0; i < length; ++i) run[i] = at(from + i);
    run[length] = '\0';
    // Placed words start with '\0' and so cannot match a run, which begins with a letter.
    for (int w = 0; w < m_nWords; ++w)
        if (m_sorted[w][0] == run[0] && std::strcmp(m_sorted[w], run) == 0) return true;
    return false;
}

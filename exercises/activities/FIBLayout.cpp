/*
 * Turns fill-in-the-gap questions into positioned pieces (labels, answer boxes, an optional
 * speaker) spread over pages, and cuts a reading text into pages of its own. LayOutQuestions hands
 * the work to a QuestionLayouter, which walks each question's text with a pen position, sends
 * plain text to PlaceRun and bracketed gaps to PlaceBox, and appends the pieces to the shared
 * result. A question that runs past the bottom is taken back and laid out again on the next page.
 * All measuring goes through FIBMetrics, so no drawing happens here. The free functions split,
 * shuffle and compare the alternatives of a gap.
 */
#include "exercises/activities/FIBLayout.h"

#include <algorithm>

#include "exercises/IntToString.h"
#include "exercises/TypedBlanks.h"
#include "framework/Utility.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/TextCase.h"

namespace fib {

namespace {

// A table entry counts only from 1 to 99; for other values the byte is measured through extent,
// and without extent it adds nothing to the sum.
int SumWidths(const std::array<int, 256>& table, const std::function<int(unsigned char)>& extent,
              std::string_view text) {
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const int w = table[byte];
        if (w >= 1 && w <= 99)
            width += w;
        else if (extent)
            width += extent(byte);
    }
    return width;
}

constexpr int kMissingButtonWidth = 20;
constexpr int kMaxPicks = 499;

} // namespace

int FIBMetrics::StaticWidth(std::string_view text) const { return SumWidths(staticWidths, extent, text); }
int FIBMetrics::EditWidth(std::string_view text) const { return SumWidths(editWidths, extent, text); }

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "go; went;gone" gives "go", "went" and "gone". Blanks are trimmed only from what follows a
// semicolon, so the start of the gap stays as written. A rest that begins with a semicolon is
// taken whole, and an empty gap gives one empty string, so the list is never empty.
std::vector<std::string> GapAlternatives(std::string_view gap) {
    std::vector<std::string> alternatives;
    std::string_view rest = gap;
    for (;;) {
        const auto semicolon = rest.find(';');
        if (semicolon == std::string_view::npos || semicolon == 0) {
            alternatives.emplace_back(rest);
            return alternatives;
        }
        alternatives.emplace_back(rest.substr(0, semicolon));
        rest = Trim(rest.substr(semicolon + 1));
    }
}

// Must cut the gap just as GapAlternatives does, so that the right answer equals the first entry
// of its list.
std::string RightAnswer(std::string_view gap) {
    const auto semicolon = gap.find(';');
    if (semicolon == std::string_view::npos || semicolon == 0)
        return std::string(gap);
    return std::string(gap.substr(0, semicolon));
}

// Both sides get the same blank and upper-case treatment, so case makes no difference; code page
// 1252 rules cover accented letters too.
bool AnswerMatches(std::string_view typed, std::string_view right) {
    return platform::cp1252::compare(platform::cp1252::toUpper(EvenBlanks(typed)),
                                     platform::cp1252::toUpper(EvenBlanks(right))) == 0;
}

// Draws from the pool until it is empty or kMaxPicks draws are used up. A draw may miss: with
// three alternatives the first index runs from 0 to 3, and 3 takes nothing but still costs a draw.
std::vector<std::string> ShuffleAlternatives(std::vector<std::string> pool) {
    std::vector<std::string> order;
    const int count = static_cast<int>(pool.size());
    for (int pick = 0; pick < kMaxPicks && !pool.empty(); ++pick) {
        const int size = static_cast<int>(pool.size());
        // The product is formed in long long so that it cannot overflow int. A random number equal
        // to CRT_RAND_MAX gives index == size, which the test below turns into a miss.
        const int index = pick == 0 ? platform::crtRand() % (count + 1)
                                    : static_cast<int>((static_cast<long long>(size) * platform::crtRand()) /
                                                       platform::CRT_RAND_MAX);
        if (index < size) {
            order.push_back(std::move(pool[static_cast<std::size_t>(index)]));
            pool.erase(pool.begin() + index);
        }
    }
    return order;
}

// Returns what fits into room and what is left for later lines. At 6 units a character and a room
// of 50, "one two three" gives "one two" (42) and "three". With freshLine the first word is taken
// even when too wide, which guarantees progress to a caller that loops over the rest.
std::pair<std::string, std::string> SplitWords(const FIBMetrics& metrics, std::string_view text, int room,
                                               bool freshLine) {
    if (text.empty() || (room > 0 && metrics.StaticWidth(text) <= room))
        return {std::string(text), {}};
    // Words are cut at every blank after the first byte, so a leading blank stays with the first word.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == ' ') {
            words.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    words.push_back(text.substr(start));
    std::string first;
    std::string rest;
    bool full = room <= 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string candidate = i == 0 ? std::string(words[i]) : first + " " + std::string(words[i]);
        if (!full && metrics.StaticWidth(candidate) <= room) {
            first = candidate;
            continue;
        }
        if (i == 0 && freshLine) {
            first = candidate; // alone on its line, clipped
            continue;
        }
        // Once one word has failed, all later ones go to the rest, even short ones that would fit;
        // otherwise the word order would change.
        full = true;
        if (!rest.empty())
            rest += ' ';
        rest += words[i];
    }
    return {first, rest};
}

namespace {

class QuestionLayouter {
public:
    QuestionLayouter(const FIBMetrics& metrics, const FIBLayoutInput& input, FIBLayoutResult& result)
        : m_metrics(metrics), m_input(input), m_result(result), m_area(input.area) {}

    void Run(const std::vector<FIBQuestion>& questions) {
        int page = 0;
        int number = 0;
        m_top = m_area.top;
        for (const FIBQuestion& question : questions) {
            if (question.activity != m_input.activityKey)
                continue;
            // Skipped questions are reported by key and use up no number, so the numbers shown
            // stay consecutive.
            if (question.key >= 1000 || question.key < 0) {
                m_result.skippedKeys.push_back(question.key);
                continue;
            }
            m_bottom = m_top + FirstLineHeight();
            if (m_bottom > m_area.bottom) {
                ++page;
                StartPageTop();
            }
            ++number;
            const std::string text = IntToString(number);
            // These two values are the state to return to if the question overflows its page.
            const std::size_t first = m_result.pieces.size();
            const int blanks = m_result.blankCount;
            LayOut(question, page, text);
            if (m_overflow) {
                // Takes back the pieces and blanks of the failed try. The measured line height and
                // button width are kept, so the second try already works with them.
                m_result.pieces.resize(first);
                m_result.blankCount = blanks;
                ++page;
                StartPageTop();
                m_overflow = false;
                // Taller than the whole area: kept as laid out here, its last lines clipped.
                LayOut(question, page, text);
                m_overflow = false;
            }
            if (!m_input.allQuestions && number == kShownQuestions)
                break;
            // Leaves one empty line between questions: with a bottom of 118 and a line height of
            // 18 the next one starts at 136. While no height has been measured the gap is zero.
            m_top = m_bottom + m_lineHeight;
        }
        m_result.lastPage = page;
        m_result.lineHeight = m_lineHeight;
        m_result.questionsShown = number;
    }

private:
    int FirstLineHeight() const { return m_lineHeight != 0 ? m_lineHeight : m_metrics.textHeight + 5; }

    void StartPageTop() {
        m_top = m_area.top;
        m_bottom = m_top + m_metrics.textHeight + 5;
    }

    // Later lines start at the indent, under the question's text and not under its number.
    void NewLine() {
        m_top = m_bottom;
        m_bottom = m_top + FirstLineHeight();
        m_x = m_area.left + m_indent;
    }

    // Also true while the pen stands before the number, since the indent includes the number's
    // width.
    bool AtLineStart() const { return m_x <= m_area.left + m_indent; }

    void LayOut(const FIBQuestion& question, int page, const std::string& number) {
        m_page = page;
        m_key = question.key;
        m_number = number;
        m_x = m_area.left;
        // The indent must be measured from the same number and blanks that begin the line below.
        m_indent = number.empty() ? 0 : m_metrics.StaticWidth(number + ".  ");
        const std::string line = number + ".  " + question.text;
        if (m_input.type == 9 || m_input.type == 11) {
            int width = kMissingButtonWidth;
            if (m_input.speakerArt) {
                width = m_input.speakerArt->width;
                m_buttonWidth = width;
                FIBLayoutPiece piece = NewPiece(PieceKind::Speaker);
                piece.rc = {m_x, m_top, m_x + width, m_top + m_input.speakerArt->height};
                m_result.pieces.push_back(std::move(piece));
            }
            const int gap = m_metrics.EditWidth("   ");
            m_x += width + gap;
            m_indent += width + gap;
        }
        std::string pending;
        // "1.  He [go;went] home" becomes the run "1.  He", the box "go;went" and the run " home".
        // The last run is not trimmed, so its leading blank stays with its first word. A lone
        // blank between two gaps trims to nothing and only moves the pen.
        for (const char c : line) {
            if (c == '[') {
                PlaceRun(Trim(pending));
                pending.clear();
            } else if (c == ']') {
                PlaceBox(Trim(pending));
                pending.clear();
            } else {
                pending += c;
            }
        }
        if (!pending.empty())
            PlaceRun(pending);
    }

    FIBLayoutPiece NewPiece(PieceKind kind) const {
        FIBLayoutPiece piece;
        piece.kind = kind;
        piece.questionKey = m_key;
        piece.number = m_number;
        piece.page = m_page;
        return piece;
    }

    void PlaceLabel(const std::string& text) {
        if (!text.empty()) {
            FIBLayoutPiece piece = NewPiece(PieceKind::Label);
            int right = m_x + m_metrics.StaticWidth(text);
            if (right > m_area.right && AtLineStart())
                right = std::max(m_x, m_area.right); // a word wider than the line, clipped
            piece.rc = {m_x, m_top, right, m_bottom};
            piece.text = text;
            // Overflow is only noted here; Run decides after the whole question whether to repeat
            // it.
            if (piece.rc.bottom > m_area.bottom)
                m_overflow = true;
            m_x = piece.rc.right;
            m_result.pieces.push_back(std::move(piece));
            // Measured once, after the first label, and then used for each new line; until then
            // lines are textHeight + 5 high.
            if (m_lineHeight == 0 && m_metrics.measureHeight)
                m_lineHeight = m_metrics.measureHeight("ABCDEF", m_area.width());
        }
        // Done for empty text as well, so a run that yields no label still moves the pen by a
        // blank.
        m_x += m_metrics.StaticWidth(" ");
    }

    void PlaceRun(std::string_view text) {
        auto [first, rest] = SplitWords(m_metrics, text, m_area.right - m_x, AtLineStart());
        PlaceLabel(first);
        // Ends because each fresh line takes at least one word. SplitWords returns copies, so rest
        // may be replaced although its own text was the input.
        while (!rest.empty()) {
            NewLine();
            auto next = SplitWords(m_metrics, Trim(rest), m_area.right - m_x, true);
            PlaceLabel(next.first);
            rest = std::move(next.second);
        }
    }

    void PlaceBox(std::string_view gap) {
        ++m_result.blankCount;
        const bool dropDown = m_input.type == 8 || m_input.type == 9;
        int widest = 0;
        // A drop-down box shows one alternative at a time, so the widest sets the size; a typed
        // box is sized by the whole gap text.
        if (dropDown) {
            for (const std::string& alternative : GapAlternatives(gap))
                widest = std::max(widest, m_metrics.EditWidth(alternative));
        } else {
            widest = m_metrics.EditWidth(gap);
        }
        const int width = widest + m_metrics.EditWidth("      ");
        const int reserve = dropDown ? (m_buttonWidth != 0 ? m_buttonWidth : kMissingButtonWidth) : 0;
        // With 5 units a character, "go;went" needs 20 for "went", 30 for padding and 20 reserved
        // for the button. At a right edge of 300, a pen at 230 reaches 300 and wraps. A box
        // already at the line start stays, as a new line would give no more room.
        if (m_x + width + reserve >= m_area.right && !AtLineStart())
            NewLine();
        FIBLayoutPiece piece = NewPiece(PieceKind::Box);
        piece.rc = {m_x, m_top, m_x + width, m_bottom};
        piece.gap = std::string(gap);
        if (piece.rc.bottom > m_area.bottom)
            m_overflow = true;
        m_x = piece.rc.right;
        int lineRight = m_x;
        if (dropDown) {
            if (m_input.dropDownArt) {
                m_buttonWidth = m_input.dropDownArt->width;
                piece.dropDown = Rect{m_x, m_top, m_x + m_buttonWidth, m_top + m_input.dropDownArt->height};
                lineRight = m_x + m_buttonWidth;
            } else {
                lineRight = m_x + kMissingButtonWidth;
            }
        }
        m_result.pieces.push_back(std::move(piece));
        m_x = lineRight + m_metrics.EditWidth(" ");
    }

    const FIBMetrics& m_metrics;
    const FIBLayoutInput& m_input;
    FIBLayoutResult& m_result;
    Rect m_area;
    int m_x = 0;
    int m_top = 0;
    int m_bottom = 0;
    int m_indent = 0;
    // Zero means not measured yet.
    int m_lineHeight = 0;
    // Zero until speaker or drop-down art supplies a width; PlaceBox then reserves
    // kMissingButtonWidth instead.
    int m_buttonWidth = 0;
    bool m_overflow = false;
    int m_page = 0;
    int m_key = 0;
    std::string m_number;
};

} // namespace

FIBLayoutResult LayOutQuestions(const FIBMetrics& metrics, const FIBLayoutInput& input,
                                const std::vector<FIBQuestion>& questions) {
    FIBLayoutResult result;
    QuestionLayouter(metrics, input, result).Run(questions);
    return result;
}

// Matches the switch anywhere in the command line, with case respected.
bool AllQuestionsRequested(std::string_view commandLine) {
    return commandLine.find("/FIBDebug") != std::string_view::npos;
}

// Keeps the left edge and height of the 640 layout but follows the client's right edge: a client
// 800 wide from 0, 0 and a layout with left 20 and height 200 give 20, 5, 760, 205.
Rect ReadingArea(const Rect& client, const Rect& layout640) {
    const int top = client.top + 5;
    return {layout640.left, top, client.right - 40, top + layout640.height()};
}

// A null reading means there is no reading text, and the questions get the whole client less its
// margin.
Rect QuestionArea(const Rect& client, const Rect* reading) {
    if (reading != nullptr)
        return {client.left + 10, reading->bottom + 10, client.right - 10, client.bottom - 10};
    return client.inflate(-10, -10);
}

// Records are never split: one that no longer fits opens a new page, and one taller than a page
// still gets its own. Without measureHeight all heights are 0 and the text is not divided by
// height.
std::vector<ReadingPage> BuildReadingPages(const FIBMetrics& metrics, const Rect& area,
                                           const std::vector<ReadingRecord>& records) {
    std::vector<ReadingPage> pages;
    const auto height = [&](std::string_view text) {
        return metrics.measureHeight ? metrics.measureHeight(text, area.width()) : 0;
    };
    // One line's height is held back from each page.
    const int freeHeight = area.height() - height("Line Test");
    ReadingPage page;
    for (const ReadingRecord& record : records) {
        std::string candidate = ::ConvertLineBreaks(page.text + record.text + " ");
        if (!page.text.empty() && height(candidate) > freeHeight) {
            pages.push_back(std::move(page));
            page = ReadingPage{};
            // The candidate was built on the old page's text, so it must be rebuilt from this
            // record alone.
            candidate = ::ConvertLineBreaks(record.text + " ");
        }
        page.text = std::move(candidate);
        page.hotPhrases.push_back(record.text + ":" + record.tip);
    }
    if (!page.text.empty())
        pages.push_back(std::move(page));
    return pages;
}

} // namespace fib

// The fill-in-the-blank layout over fake font measurements: widths and their fallback, gap texts and
// their answers, the drop-down order, word splitting, question pages and reading pages.
#include <gtest/gtest.h>

#include "exercises/activities/FIBLayout.h"
#include "platform/core/CrtRandom.h"

namespace fib_layout_test {

using fib::FIBLayoutInput;
using fib::FIBQuestion;
using fib::PieceKind;
using framework::Rect;

// Static text 5 pixels a byte, edit text 6, lines 16 high (text 14).
fib::FIBMetrics FakeMetrics() {
    fib::FIBMetrics m;
    m.staticWidths.fill(5);
    m.editWidths.fill(6);
    m.textHeight = 14;
    m.extent = [](unsigned char) { return 9; };
    m.measureHeight = [m](std::string_view text, int width) {
        const int w = m.StaticWidth(text);
        return 16 * std::max(1, (w + width - 1) / std::max(1, width));
    };
    return m;
}

class FixedRand : public platform::RandSource {
public:
    explicit FixedRand(std::vector<int> values) : m_values(std::move(values)) {}
    ~FixedRand() { platform::setRandSource(m_old); }
    int next() override { return m_values[m_at++ % m_values.size()]; }
    std::size_t drawn() const { return m_at; }

private:
    std::vector<int> m_values;
    std::size_t m_at = 0;
    platform::RandSource* m_old = platform::setRandSource(this);
};

TEST(FIBLayout, WidthsFallBackToTheExtentOutsideOneTo99) {
    auto m = FakeMetrics();
    m.staticWidths['a'] = 0;
    m.staticWidths['b'] = 100;
    m.staticWidths['c'] = 99;
    m.editWidths['x'] = 1;
    EXPECT_EQ(m.StaticWidth("abc d"), 9 + 9 + 99 + 5 + 5);
    EXPECT_EQ(m.EditWidth("xa"), 1 + 6);
}

TEST(FIBLayout, GapTextsGiveAlternativesAndAnswers) {
    struct Case {
        const char* gap;
        std::vector<std::string> alternatives;
        const char* right;
    } cases[] = {
        {"went;goes;gone", {"went", "goes", "gone"}, "went"},
        {"went ; goes ;gone", {"went ", "goes ", "gone"}, "went "},
        {";went;goes", {";went;goes"}, ";went;goes"},
        {"a;;b", {"a", ";b"}, "a"},
        {"", {""}, ""},
        {";", {";"}, ";"},
        {"single", {"single"}, "single"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fib::GapAlternatives(c.gap), c.alternatives) << c.gap;
        EXPECT_EQ(fib::RightAnswer(c.gap), c.right) << c.gap;
    }
    const struct {
        const char* typed;
        const char* right;
        bool matches;
    } answers[] = {
        {"WENT ", "went", true},
        {" \xe9t\xe9", "\xc9T\xc9", true},
        {"gone", "went", false},
        {"", "", true},
        // A run of blanks between words is one blank, in the typed text and in the gap's answer.
        {"went  home", "went home", true},
        {" \tWent \t home ", "went home", true},
        {"went home", "went   home", true},
        {"wenthome", "went home", false},
        {"we nt", "went", false},
    };
    for (const auto& a : answers) EXPECT_EQ(fib::AnswerMatches(a.typed, a.right), a.matches) << a.typed << " | " << a.right;
}

TEST(FIBLayout, DropDownOrderFollowsThePicks) {
    {
        // First pick rand % (3 + 1); later ones size * rand / 32767; a pick equal to the size takes nothing.
        FixedRand rand({6, 32767, 0, 16384, 0});
        EXPECT_EQ(fib::ShuffleAlternatives({"a", "b", "c"}), (std::vector<std::string>{"c", "a", "b"}));
        EXPECT_EQ(rand.drawn(), 4u);
    }
    {
        // Picks that keep taking nothing stop after 499 draws, and what is left is not offered.
        FixedRand rand({32767});
        EXPECT_TRUE(fib::ShuffleAlternatives({"a", "b", "c"}).empty());
        EXPECT_EQ(rand.drawn(), 499u);
    }
}

TEST(FIBLayout, WordSplitKeepsWordsWholeAndPlacesAWordOnAFreshLine) {
    const auto m = FakeMetrics();
    struct Case {
        const char* text;
        int room;
        bool fresh;
        const char* first;
        const char* rest;
    } cases[] = {
        {"one two three", 100, false, "one two three", ""},
        {"one two three", 40, false, "one two", "three"},
        {"one two three", 10, false, "", "one two three"},
        {"one two three", 0, false, "", "one two three"},
        {"one two three", 0, true, "one", "two three"},
        {"extraordinary word", 20, true, "extraordinary", "word"},
        {"", 0, false, "", ""},
        {" lead two", 30, false, " lead", "two"},
        {" lead two", 20, false, "", " lead two"},
    };
    for (const Case& c : cases) {
        const auto [first, rest] = fib::SplitWords(m, c.text, c.room, c.fresh);
        EXPECT_EQ(first, c.first) << c.text << " / " << c.room;
        EXPECT_EQ(rest, c.rest) << c.text << " / " << c.room;
    }
}

FIBLayoutInput Input(int type, Rect area = {10, 10, 410, 310}) {
    FIBLayoutInput input;
    input.area = area;
    input.type = type;
    input.activityKey = 801;
    input.speakerArt = fib::ButtonArt{20, 18};
    input.dropDownArt = fib::ButtonArt{16, 16};
    return input;
}

TEST(FIBLayout, AGapSitsBetweenItsLabelsWithItsDropDown) {
    const auto m = FakeMetrics();
    const auto r = fib::LayOutQuestions(m, Input(8), {{1, 801, "I [walked;go;ran] home."}});
    ASSERT_EQ(r.pieces.size(), 3u);
    const auto& before = r.pieces[0];
    EXPECT_EQ(before.kind, PieceKind::Label);
    EXPECT_EQ(before.text, "1.  I");
    EXPECT_EQ(before.rc, (Rect{10, 10, 35, 29}));
    const auto& box = r.pieces[1];
    EXPECT_EQ(box.kind, PieceKind::Box);
    EXPECT_EQ(box.gap, "walked;go;ran");
    EXPECT_EQ(box.rc, (Rect{40, 10, 40 + 36 + 36, 29}));
    EXPECT_EQ(box.dropDown, (Rect{112, 10, 128, 26}));
    const auto& after = r.pieces[2];
    EXPECT_EQ(after.text, " home.");
    EXPECT_EQ(after.rc.left, 128 + 6);
    EXPECT_EQ(after.rc.top, 10);
    EXPECT_EQ(r.blankCount, 1);
    EXPECT_EQ(r.lastPage, 0);
    EXPECT_EQ(r.lineHeight, 16);
}

TEST(FIBLayout, LongQuestionsHangUnderTheirNumberAndBehindTheSpeaker) {
    const auto m = FakeMetrics();
    const std::string text = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn oooo pppp qqqq rrrr ssss tttt uuuu vvvv wwww";
    for (int type : {10, 11}) {
        const auto r = fib::LayOutQuestions(m, Input(type, {0, 0, 200, 300}), {{1, 801, text}});
        const int indent = 20 + (type == 11 ? 20 + 18 : 0); // "1.  " (+ speaker and three blanks)
        int lines = 0;
        for (const auto& piece : r.pieces) {
            if (piece.kind != PieceKind::Label)
                continue;
            EXPECT_LE(piece.rc.right, 200);
            if (lines++ > 0) {
                EXPECT_EQ(piece.rc.left, indent) << type;
            }
        }
        EXPECT_GE(lines, 3) << type;
        if (type == 11) {
            EXPECT_EQ(r.pieces[0].kind, PieceKind::Speaker);
            EXPECT_EQ(r.pieces[0].rc, (Rect{0, 0, 20, 18}));
            EXPECT_EQ(r.pieces[1].rc.left, 38);
        }
    }
}

std::vector<FIBQuestion> Eight(int activity = 801) {
    std::vector<FIBQuestion> questions;
    for (int k = 1; k <= 8; ++k)
        questions.push_back({800 + k, activity, "Word [gap] end."});
    return questions;
}

TEST(FIBLayout, FiveQuestionsUnlessEveryOneIsAsked) {
    const auto m = FakeMetrics();
    auto questions = Eight();
    questions.insert(questions.begin() + 2, {870, 802, "Another [one]."});
    questions.insert(questions.begin(), {1000, 801, "Too [high]."});
    auto input = Input(10);
    auto r = fib::LayOutQuestions(m, input, questions);
    EXPECT_EQ(r.questionsShown, 5);
    EXPECT_EQ(r.blankCount, 5);
    EXPECT_EQ(r.skippedKeys, std::vector<int>{1000});
    // Each question one empty line below the one before.
    EXPECT_EQ(r.pieces[0].rc.top, 10);
    EXPECT_EQ(r.pieces[3].rc.top, 10 + 19 + 16); // the first line before the line height is measured
    EXPECT_EQ(r.pieces[3].number, "2");
    EXPECT_EQ(r.pieces[3].questionKey, 802);
    input.allQuestions = true;
    r = fib::LayOutQuestions(m, input, questions);
    EXPECT_EQ(r.questionsShown, 8);
    EXPECT_TRUE(fib::AllQuestionsRequested("parlavo /FIBDebug"));
    EXPECT_FALSE(fib::AllQuestionsRequested("parlavo /fibdebug"));
}

TEST(FIBLayout, AQuestionThatDoesNotFitStartsTheNextPageWithItsNumber) {
    const auto m = FakeMetrics();
    // Three lines per question with its empty line: the area holds two questions and part of a third.
    auto input = Input(10, {0, 0, 400, 80});
    input.allQuestions = true;
    std::vector<FIBQuestion> questions(3, {0, 801, "Word [gap] end. More words make [two] lines long here, surely."});
    for (int k = 0; k < 3; ++k)
        questions[static_cast<std::size_t>(k)].key = 801 + k;
    const auto r = fib::LayOutQuestions(m, input, questions);
    EXPECT_EQ(r.lastPage, 1);
    EXPECT_EQ(r.blankCount, 6); // the gaps laid out twice count once
    for (const auto& piece : r.pieces) {
        if (piece.questionKey == 803) {
            EXPECT_EQ(piece.page, 1);
            EXPECT_EQ(piece.number, "3");
            EXPECT_LE(piece.rc.bottom, 80);
        } else {
            EXPECT_EQ(piece.page, 0);
        }
    }
    const auto first = std::find_if(r.pieces.begin(), r.pieces.end(), [](auto& p) { return p.questionKey == 803; });
    EXPECT_EQ(first->rc.top, 0);
}

TEST(FIBLayout, OversizeWordsQuestionsAndMissingArtStillLayOut) {
    const auto m = FakeMetrics();
    // A word wider than the line goes alone on its own line, clipped at the right edge.
    auto r = fib::LayOutQuestions(m, Input(10, {0, 0, 100, 300}),
                                  {{1, 801, "a Supercalifragilisticexpialidocious b"}});
    ASSERT_GE(r.pieces.size(), 3u);
    EXPECT_EQ(r.pieces[1].text, "Supercalifragilisticexpialidocious");
    EXPECT_EQ(r.pieces[1].rc.right, 100);
    EXPECT_EQ(r.pieces[2].text, "b");
    // A question taller than the area is laid out once more at the top of a page and kept.
    std::string tall;
    for (int k = 0; k < 40; ++k)
        tall += "word [gap] ";
    r = fib::LayOutQuestions(m, Input(10, {0, 0, 100, 60}), {{1, 801, tall}, {2, 801, "next [one]"}});
    EXPECT_EQ(r.blankCount, 41);
    EXPECT_EQ(r.pieces.front().page, 1);
    EXPECT_EQ(r.pieces.back().page, 2);
    EXPECT_EQ(r.lastPage, 2);
    // Missing button art makes no button and counts 20 pixels.
    auto input = Input(9);
    input.speakerArt.reset();
    input.dropDownArt.reset();
    r = fib::LayOutQuestions(m, input, {{1, 801, "I [go] home."}});
    ASSERT_EQ(r.pieces.size(), 3u);
    EXPECT_EQ(r.pieces[0].rc.left, 10 + 20 + 18);
    EXPECT_FALSE(r.pieces[1].dropDown);
    EXPECT_EQ(r.pieces[2].rc.left, r.pieces[1].rc.right + 20 + 6);
    // Empty gaps and a text without questions.
    r = fib::LayOutQuestions(m, Input(8), {{1, 801, "[] and [;]"}});
    EXPECT_EQ(r.blankCount, 2);
    r = fib::LayOutQuestions(m, Input(8), {});
    EXPECT_TRUE(r.pieces.empty());
    EXPECT_EQ(r.lastPage, 0);
}

TEST(FIBLayout, ReadingPagesCloseBeforeTheRecordThatWouldNotFit) {
    const auto m = FakeMetrics();
    const Rect client{0, 0, 600, 400};
    const Rect reading = fib::ReadingArea(client, {9, 64, 322, 183});
    EXPECT_EQ(reading, (Rect{9, 5, 560, 124}));
    EXPECT_EQ(fib::QuestionArea(client, &reading), (Rect{10, 134, 590, 390}));
    EXPECT_EQ(fib::QuestionArea(client, nullptr), (Rect{10, 10, 590, 390}));
    // 551 wide: 110 bytes a line; 119 high less one line leaves six lines.
    const std::string line(100, 'x');
    auto pages = fib::BuildReadingPages(m, reading, {{"One record.", "Un registro."}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].text, "One record. ");
    EXPECT_EQ(pages[0].hotPhrases, std::vector<std::string>{"One record.:Un registro."});
    std::vector<fib::ReadingRecord> records;
    for (int k = 0; k < 8; ++k)
        records.push_back({line, "tip" + std::to_string(k)});
    pages = fib::BuildReadingPages(m, reading, records);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].hotPhrases.size(), 6u);
    EXPECT_EQ(pages[1].hotPhrases.front(), line + ":tip6");
    EXPECT_LE(m.measureHeight(pages[0].text, reading.width()), 119 - 16);
    // A record taller than a page stands alone on its page.
    pages = fib::BuildReadingPages(m, reading, {{"short", "a"}, {std::string(1000, 'y'), "b"}, {"tail", "c"}});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].hotPhrases.size(), 1u);
}

} // namespace fib_layout_test

// Text layout (words, wrapping, hot phrases, measuring) and the hypertext static (hover, leave,
// double click, tips), with cp1252 texts of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "framework/HyperStatic.h"
#include "framework/TextLayout.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

// Builds a fresh Arial font for each call. The height comes from the point size through
// heightFromPoints, so tests can think in points while the LOGFONT holds the converted value.
ui::FontPtr arial(int points = 12) {
    ui::LOGFONT lf;
    lf.lfHeight = ui::heightFromPoints(points);
    lf.lfFaceName = "Arial";
    return ui::Font::create(lf);
}

// Font and box are in place before the text arrives, and the finished layout is handed back by
// value. The default width of 1000 keeps the short texts of these tests on one line, so only a
// test that passes a width, such as 90, meets wrapping.
TextLayout layoutOf(const std::string& text, int width = 1000) {
    TextLayout layout;
    layout.SetFont(arial());
    layout.SetBox(0, 0, width, 400);
    layout.SetText(text);
    return layout;
}

// Copies the word texts in layout order, so that a whole split can be compared in one expectation
// and a failure prints every word.
std::vector<std::string> words(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const auto& w : layout.GetWords()) out.push_back(w.text);
    return out;
}

// The start values are offsets into the text: "A," takes 0 and 1, the blank is 2, so "b." starts
// at 3. The blank belongs to neither word. GetText gives back six characters for the five passed
// in, because the layout appends a blank.
TEST(TextLayout, ACommaStaysWithItsWordAndAFullStopEndsOne) {
    const TextLayout layout = layoutOf("A, b.");
    EXPECT_EQ(words(layout), (std::vector<std::string>{"A,", "b."}));
    ASSERT_EQ(layout.GetWords().size(), 2u);
    EXPECT_EQ(layout.GetWords()[0].start, 0);
    EXPECT_EQ(layout.GetWords()[1].start, 3);
    EXPECT_EQ(layout.GetText(), "A, b. ") << "one blank added";
}

TEST(TextLayout, EachBreakCharacterEndsAWordAndOthersDoNot) {
    struct Case {
        char c;
        std::vector<std::string> words;
    };
    // A line break and a blank vanish from the words, while the other breaking characters stay at
    // the end of the word they close. The last six leave one single word. The literal with \xBF is
    // split in two because a hex escape takes every hex digit after it and would swallow the "cd".
    const Case cases[] = {
        {'\n', {"ab", "cd"}}, {' ', {"ab", "cd"}},    {'!', {"ab!", "cd"}},  {'"', {"ab\"", "cd"}},
        {'-', {"ab-", "cd"}}, {'.', {"ab.", "cd"}},   {':', {"ab:", "cd"}},  {'?', {"ab?", "cd"}},
        {',', {"ab,cd"}},     {';', {"ab;cd"}},       {'\'', {"ab'cd"}},     {'\xBF', {"ab\xBF" "cd"}},
        {'\t', {"ab\tcd"}},   {'/', {"ab/cd"}},
    };
    for (const Case& c : cases) {
        const TextLayout layout = layoutOf(std::string("ab") + c.c + "cd");
        // The detour through unsigned char makes a failure print 0xBF as 191 even where char is
        // signed.
        EXPECT_EQ(words(layout), c.words) << "character " << static_cast<int>(static_cast<unsigned char>(c.c));
    }
    // A line break starts a new line even where the words would fit.
    const TextLayout lines = layoutOf("ab\ncd");
    EXPECT_EQ(lines.GetWords()[1].rect.top, lines.GetLineHeight());
    EXPECT_EQ(lines.GetWords()[1].rect.left, 0);
}

// Wrapping is seen from the word rectangles alone: a top greater than the one before means a new
// line, and that word must then begin at 0. The right edge may pass the box by one pixel. The
// demand for at least three lines keeps the loop from passing on a text that never wrapped.
TEST(TextLayout, WordsWrapIntoTheBox) {
    TextLayout layout = layoutOf("one two three four five six seven eight", 90);
    const int line = layout.GetLineHeight();
    ASSERT_GT(line, 10);
    int lines = 1;
    for (std::size_t i = 0; i < layout.GetWords().size(); ++i) {
        const auto& w = layout.GetWords()[i];
        EXPECT_LE(w.rect.right, 90 + 1) << w.text;
        EXPECT_EQ(w.rect.height(), line);
        if (i > 0 && w.rect.top > layout.GetWords()[i - 1].rect.top) {
            EXPECT_EQ(w.rect.left, 0) << w.text << " starts its line";
            ++lines;
        }
    }
    EXPECT_GE(lines, 3);
    layout.SetBox(0, 0, 2000, 400); // a wider box lays the same words out again, on one line
    EXPECT_EQ(layout.GetWords().back().rect.top, 0);
}

// Counting from 0, "the" is word 0, 3 and 6, and "dog," is word 4. Entries keep the order in which
// they were added and not that of the text, so "dog" becomes entry 3 although its word stands
// before the last "the". An empty phrase must add nothing.
TEST(TextLayout, HotPhrasesLieOnTheirWords) {
    TextLayout layout = layoutOf("the cat saw the dog, and the end.");
    layout.AddHotPhrase("the", "el");
    ASSERT_EQ(layout.GetHotEntries().size(), 3u) << "three occurrences";
    EXPECT_EQ(layout.GetHotEntries()[0].firstWord, 0);
    EXPECT_EQ(layout.GetHotEntries()[1].firstWord, 3);
    EXPECT_EQ(layout.GetHotEntries()[2].firstWord, 6);
    for (const auto& e : layout.GetHotEntries()) {
        EXPECT_EQ(e.wordCount, 1);
        EXPECT_EQ(e.tip, "el");
    }
    // The word one longer than its phrase with a comma; a phrase inside no word adds nothing.
    layout.AddHotPhrase("dog", "perro");
    ASSERT_EQ(layout.GetHotEntries().size(), 4u);
    EXPECT_EQ(layout.GetHotEntries()[3].firstWord, 4);
    layout.AddHotPhrase("", "nothing");
    EXPECT_EQ(layout.GetHotEntries().size(), 4u);

    // An inverted question mark before the word (cp1252 0xBF).
    TextLayout question = layoutOf("\xBF" "D\xF3nde est\xE1 el taxi?");
    question.AddHotPhrase("D\xF3nde", "where");
    ASSERT_EQ(question.GetHotEntries().size(), 1u);
    EXPECT_EQ(question.GetHotEntries()[0].firstWord, 0);
    question.AddHotPhrase("taxi", "cab");
    ASSERT_EQ(question.GetHotEntries().size(), 2u);
    EXPECT_EQ(question.GetHotEntries()[1].firstWord, 3) << "the word with its question mark";
}

TEST(TextLayout, PhraseListsAndTheWidestEntryUnderAWord) {
    TextLayout layout = layoutOf("The taxi is over there, next to the bus.");
    // Each item is split at its colon into phrase and tip. The items "bus" and "" have none and
    // are skipped, which leaves three entries in list order: "next", "next to" and "taxi".
    layout.AddHotPhrases({"next:siguiente", "next to:al lado de", "bus", "", "taxi:taxi"});
    ASSERT_EQ(layout.GetHotEntries().size(), 3u) << "an entry without a colon adds nothing";
    EXPECT_EQ(layout.GetHotEntries()[1].phrase, "next to");
    EXPECT_EQ(layout.GetHotEntries()[1].tip, "al lado de");
    EXPECT_EQ(layout.GetHotEntries()[1].wordCount, 2);
    int index = -1;
    // Word 5 is covered by entry 0 with one word and entry 1 with two, and the wider one wins. The
    // index passed out is that of the entry, not of the word. The last argument makes the found
    // entry the current one, and a selecting call that finds nothing leaves no current entry and
    // sets the index to -1.
    EXPECT_EQ(layout.HotAt(5, index, true)->phrase, "next to") << "the widest entry over \"next\"";
    EXPECT_EQ(index, 1);
    EXPECT_EQ(layout.GetCurrentHot(), &layout.GetHotEntries()[1]);
    EXPECT_EQ(layout.HotAt(6, index, false)->phrase, "next to");
    EXPECT_EQ(layout.HotAt(2, index, true), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(layout.GetCurrentHot(), nullptr) << "selecting clears the current entry first";
    EXPECT_EQ(layout.HotAt(1, index, false)->tip, "taxi");

    // A new text drops the words' entries.
    layout.SetText("Another text.");
    EXPECT_TRUE(layout.GetHotEntries().empty());
}

// Word rectangles count from the corner of the box, while WordAt takes points in the coordinates
// the box itself is given in. With the box at (10, 5), adding 12 and 7 therefore lands 2 pixels
// inside the word. The point (400, 90) is within the box but beyond the words; a miss must clear
// the text and set the index to -1, so no old result survives.
TEST(TextLayout, WordAtFindsTheWordUnderAPoint) {
    TextLayout layout = layoutOf("Good morning!");
    layout.SetBox(10, 5, 500, 100);
    std::string text;
    int index = 7;
    const ui::Rect second = layout.GetWords()[1].rect;
    EXPECT_TRUE(layout.WordAt({second.left + 12, second.top + 7}, text, index)) << "box coordinates";
    EXPECT_EQ(text, "morning!");
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(layout.WordAt({400, 90}, text, index));
    EXPECT_EQ(text, "");
    EXPECT_EQ(index, -1);
}

// The expected heights follow the text's width divided by the given width, rounded up. If the
// forty letters took 320 pixels, a width of 320 gives one line, 319 gives two, and (320 + 2) / 3 =
// 107 gives three. An empty text still counts as one line, and zero or negative widths give 0. The
// line height is read after a text was set, and measuring works without a device context.
TEST(TextLayout, MeasureHeightCountsLinesAndRefusesAZeroWidth) {
    TextLayout layout;
    layout.SetFont(arial());
    const std::string text(40, 'x');
    const int lineHeight = [&] {
        layout.SetText("x");
        return layout.GetLineHeight();
    }();
    const int total = arial()->textExtent(text).cx;
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, total), lineHeight) << "not wider than the width";
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, total + 50), lineHeight);
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, total - 1), 2 * lineHeight);
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, (total + 2) / 3), 3 * lineHeight);
    EXPECT_EQ(layout.MeasureHeight(nullptr, "", 10), lineHeight);
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, 0), 0) << "no width holds a text";
    EXPECT_EQ(layout.MeasureHeight(nullptr, text, -5), 0);
}

TEST(TextLayout, PaintsNormalAndHotColours) {
    TextLayout layout = layoutOf("next to the bus");
    layout.SetTextColour(ui::RGB(0, 0, 0));
    layout.SetBackColour(ui::RGB(255, 255, 255));
    layout.SetHotFillColour(ui::RGB(0, 0, 128));
    layout.SetHotTextColour(ui::RGB(255, 255, 0));
    layout.AddHotPhrase("next to", "al lado de");
    ui::Bitmap bitmap(300, 60);
    ui::DeviceContext dc(bitmap);
    layout.PaintAll(dc);
    const auto& w = layout.GetWords();
    // The bottom left pixel of a word shows its fill, since none of these words has a letter
    // reaching below the baseline. The box starts at (0, 0), so word rectangles serve directly as
    // bitmap coordinates.
    const auto corner = [&](int i) { return bitmap.at(w[i].rect.left, w[i].rect.bottom - 1); };
    EXPECT_EQ(corner(0), ui::pixelFromRgb(255, 255, 255));
    layout.PaintHot(dc, &layout.GetHotEntries()[0], true);
    EXPECT_EQ(corner(0), ui::pixelFromRgb(0, 0, 128));
    EXPECT_EQ(corner(1), ui::pixelFromRgb(0, 0, 128)) << "both words of the phrase";
    EXPECT_EQ(corner(2), ui::pixelFromRgb(255, 255, 255));
    bool yellow = false;
    // One pixel in the exact hot colour is enough, so blended letter edges do not matter.
    for (int x = w[0].rect.left; x < w[0].rect.right; ++x)
        for (int y = w[0].rect.top; y < w[0].rect.bottom; ++y) yellow |= bitmap.at(x, y) == ui::pixelFromRgb(255, 255, 0);
    EXPECT_TRUE(yellow) << "the text in the hot colour";
    layout.PaintHot(dc, &layout.GetHotEntries()[0], false);
    EXPECT_EQ(corner(0), ui::pixelFromRgb(255, 255, 255));
}

// ---- the hypertext static ----

using controls_test::ControlsTest;
using controls_test::kNormalStyle;

class HyperStatic : public ControlsTest {
protected:
    HyperStatic() : ControlsTest(nullptr) {}
    // The order counts. The base class comes first because Create needs the parent window, and the
    // phrases come after SetText because a new text drops them. The window is 300 by 100. If
    // Create fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        ControlsTest::SetUp();
        text.SetHyperTextMode(true);
        text.SetDoubleClickCode(77);
        ASSERT_TRUE(text.Create("", ui::WS_VISIBLE, {10, 10, 310, 110}, &parent, 500));
        text.SetText("The taxi is over there, next to the bus.");
        text.GetLayout().AddHotPhrases({"taxi:taxi", "next to:al lado de"});
        Pump();
    }
    // The middle of word `i`, on the screen.
    ui::Point Word(int i) {
        const ui::Rect r = text.GetLayout().GetWords()[static_cast<std::size_t>(i)].rect;
        return Screen(text, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Pumps after the injected move, so the control has handled it and its messages have reached
    // the parent before the test looks.
    void Move(ui::Point p) {
        desk.injectMouseMove(p);
        Pump();
    }
    // What the parent got since the last call.
    std::vector<std::pair<ui::WPARAM, ui::LPARAM>> Posted() {
        std::vector<std::pair<ui::WPARAM, ui::LPARAM>> out;
        for (const auto& r : parent.received)
            if (r.message == MSG_HYPERTEXT) out.emplace_back(r.wParam, r.lParam);
        // Clears every message, not just the ones returned, so each call covers only what happened
        // since the last.
        parent.received.clear();
        return out;
    }
    ui::Pixel CornerOf(int i) {
        const ui::Rect r = text.GetLayout().GetWords()[static_cast<std::size_t>(i)].rect;
        return At(text, {r.left, r.bottom - 1});
    }

    THyperStatic text{framework::PALETTERGB(0, 0, 0), framework::PALETTERGB(255, 255, 255), kNormalStyle};
};

TEST_F(HyperStatic, TakesItsStyleFontIntoTheLayout) {
    ASSERT_NE(text.GetLayout().GetFont(), nullptr);
    EXPECT_EQ(text.GetLayout().GetFont()->logFont(), app.GetTextManager()->GetStyle(kNormalStyle)->GetFont()->logFont());
    EXPECT_EQ(text.GetLayout().GetBox(), (ui::Rect{0, 0, 300, 100})) << "the client rectangle";
}

// The parent hears only of changes: moving from "next" to "to" stays in one phrase and posts
// nothing, and going straight to "taxi" posts one message, not two. Reaching a word without a
// phrase still counts as HYPERTEXT_CHANGED; HYPERTEXT_LEFT is for leaving the control. That exit
// is noticed because the capture brings in moves outside the window, and the capture must be given
// up afterwards.
TEST_F(HyperStatic, HoverHighlightsAPhraseAndLeavingClearsIt) {
    const ui::LPARAM self = text.GetSafeHwnd().toParam();
    const ui::Pixel normal = CornerOf(5);
    Move(Word(0)); // "The": no phrase
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(ui::getCapture(), text.GetSafeHwnd()) << "held to see the mouse leave";

    Move(Word(5)); // "next"
    EXPECT_EQ(Posted(), (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{HYPERTEXT_CHANGED, self}}));
    EXPECT_EQ(text.GetTip(), "al lado de");
    EXPECT_EQ(CornerOf(5), ui::pixelFromRgb(0, 0, 0)) << "inverted";
    EXPECT_EQ(CornerOf(6), ui::pixelFromRgb(0, 0, 0));

    Move(Word(6)); // "to", the same phrase
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(text.GetTip(), "al lado de");

    Move(Word(1)); // "taxi": another phrase
    EXPECT_EQ(Posted().size(), 1u);
    EXPECT_EQ(text.GetTip(), "taxi");
    EXPECT_EQ(CornerOf(5), normal);

    Move(Word(2)); // "is": no phrase
    EXPECT_EQ(Posted(), (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{HYPERTEXT_CHANGED, self}}));
    EXPECT_EQ(text.GetTip(), "");
    EXPECT_EQ(text.GetCurrentHot(), nullptr);

    Move(Word(5));
    // Drops the message of the renewed highlight, so the next check sees only the one for leaving.
    Posted();
    Move(Screen(text, {-5, -5})); // out of the control
    EXPECT_EQ(Posted(), (std::vector<std::pair<ui::WPARAM, ui::LPARAM>>{{HYPERTEXT_LEFT, self}}));
    EXPECT_EQ(text.GetTip(), "");
    EXPECT_EQ(CornerOf(5), normal) << "the highlight is gone";
    EXPECT_NE(ui::getCapture(), text.GetSafeHwnd());
}

// Both clicks hit the same point without a move between them, as a double click needs. The code 77
// from SetUp arrives as wParam with a zero lParam. Only the last message is compared, so earlier
// ones are left open.
TEST_F(HyperStatic, ADoubleClickPostsItsCode) {
    const ui::Point at = Word(2);
    desk.injectMouseMove(at);
    for (int i = 0; i < 2; ++i) {
        desk.injectMouseDown(at);
        desk.injectMouseUp(at);
    }
    Pump();
    const auto posted = Posted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back(), (std::pair<ui::WPARAM, ui::LPARAM>{77, 0}));
}

TEST_F(HyperStatic, SaysWhereItsWordsLieAndWhatRoomTheyHave) {
    std::vector<ui::ShownText> shown = ui::shownTexts(text.GetSafeHwnd());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The taxi is over there, next to the bus.");
    EXPECT_EQ(shown[0].room, (ui::Rect{0, 0, 300, 100}));
    EXPECT_EQ(shown[0].needed.top, 0);
    EXPECT_EQ(shown[0].needed.bottom, text.GetLayout().GetLineHeight()) << "one line";
    EXPECT_LE(shown[0].needed.right, 300);
    EXPECT_EQ(shown[0].ink, ui::pixelFromRgb(0, 0, 0));

    // Wrapped into a narrow box, the lines run past a box one line high.
    const int line = text.GetLayout().GetLineHeight();
    ui::moveWindow(text.GetSafeHwnd(), {10, 10, 90, 10 + line});
    // Matches the box to the moved window, 90 - 10 = 80 wide and one line high. The room then
    // stays at that size while the needed rectangle grows with the wrapped lines, which is how a
    // text too tall for its place shows up.
    text.GetLayout().SetBox(0, 0, 80, line);
    shown = ui::shownTexts(text.GetSafeHwnd());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].room, (ui::Rect{0, 0, 80, line}));
    EXPECT_GT(shown[0].needed.bottom, shown[0].room.bottom);

    THyperStatic empty(framework::PALETTERGB(0, 0, 0), framework::PALETTERGB(255, 255, 255), kNormalStyle);
    empty.SetHyperTextMode(true);
    ASSERT_TRUE(empty.Create("", ui::WS_VISIBLE, {10, 150, 310, 200}, &parent, 502));
    EXPECT_TRUE(ui::shownTexts(empty.GetSafeHwnd()).empty()) << "no words, nothing shown";
}

// The text stays in the window and the layout gets no words. This control lies at 150 to 200,
// below the fixture's own at 10 to 110, so the clicks reach it alone. Even a double click must
// post no hypertext message and leave no capture behind.
TEST_F(HyperStatic, OutsideHypertextModeItIsAnOrdinaryStatic) {
    THyperStatic plain(framework::PALETTERGB(0, 0, 0), framework::PALETTERGB(255, 255, 255), kNormalStyle);
    plain.SetDoubleClickCode(0);
    ASSERT_TRUE(plain.Create("", ui::WS_VISIBLE, {10, 150, 310, 200}, &parent, 501));
    plain.SetText("taxi taxi");
    EXPECT_EQ(ui::getWindowText(plain.GetSafeHwnd()), "taxi taxi");
    EXPECT_TRUE(plain.GetLayout().GetWords().empty());
    const std::vector<ui::ShownText> shown = ui::shownTexts(plain.GetSafeHwnd());
    ASSERT_EQ(shown.size(), 1u) << "the static's own answer";
    EXPECT_EQ(shown[0].text, "taxi taxi");
    const auto* font = reinterpret_cast<const ui::Font*>(ui::sendMessage(plain.GetSafeHwnd(), ui::WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->logFont(), app.GetTextManager()->GetStyle(kNormalStyle)->GetFont()->logFont());
    const ui::Point at = Screen(plain, {20, 10});
    desk.injectMouseMove(at);
    desk.injectMouseDown(at);
    desk.injectMouseUp(at);
    desk.injectMouseDown(at);
    desk.injectMouseUp(at);
    Pump();
    EXPECT_TRUE(Posted().empty());
    EXPECT_NE(ui::getCapture(), plain.GetSafeHwnd());
}

} // namespace

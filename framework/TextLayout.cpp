/*
 * Splits a text into words, places them in lines and maps phrases to runs of those words. SetText
 * stores the text and runs Layout, which measures the font and records the word rectangles; hot
 * phrases are added after that, because they refer to words by index. A mouse position goes
 * through WordAt to a word index, through HotAt to an entry, and on to PaintHot. Word breaks
 * depend on the text alone, so a new box or font moves the words but leaves the indices in the hot
 * entries valid.
 */
#include "framework/TextLayout.h"

#include <algorithm>
#include <memory>

#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"

namespace ui = platform::ui;
using framework::COLORREF;
using framework::Rect;

namespace {

constexpr char kBlank = ' ';

std::string_view trimRight(std::string_view s) {
    const auto end = s.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

std::string_view trimLeft(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r\n");
    return begin == std::string_view::npos ? std::string_view{} : s.substr(begin);
}

// A word ending in one of these may be one character longer than the phrase it stands for.
bool endsPhrase(char c) {
    return c == '?' || c == '.' || c == ',' || c == '"' || c == '!' || c == ':' || c == '-' || c == '\n';
}

// The phrase found at `found` lies on the word starting at `start` of `length` characters.
bool wordMatches(std::size_t found, std::size_t start, const std::string& word, std::size_t phraseLength) {
    // With "tree" as the phrase, "tree." matches by the last rule (5 == 4 + 1 and a closing dot),
    // while "trees" does not, as 's' ends no phrase. The first rule accepts a phrase of several
    // words by the word it begins with.
    const std::size_t length = word.size();
    if (found == start && phraseLength >= length) return true;
    if (found == start + 1) return true; // a leading "¿" or quote
    if (start <= found && found <= start + length && length == phraseLength) return true;
    return found == start && length == phraseLength + 1 && endsPhrase(word.back());
}

} // namespace

TextLayout::TextLayout()
    : m_crText(GetAppColor("BLACK_TEXT")), m_crBack(GetAppColor("WHITE_BACKGROUND")),
      m_crHotFill(GetAppColor("BLACK_TEXT")), m_crHotText(GetAppColor("WHITE_TEXT")) {}

// The comma is absent although endsPhrase has it: "red,blue" stays one word, and "red, blue" gives
// "red," and "blue".
bool TextLayout::IsBreak(char c) {
    return c == '\n' || c == ' ' || c == '!' || c == '"' || c == '-' || c == '.' || c == ':' || c == '?';
}

// Words already placed keep the old font's widths until Layout runs again. A null font makes the
// next measuring fall back on the context's font.
void TextLayout::SetFont(const ui::FontPtr& font) { m_font = font ? ui::Font::create(font->logFont()) : nullptr; }

void TextLayout::SetBox(int left, int top, int right, int bottom) {
    m_rcBox = {left, top, right, bottom};
    if (!m_strText.empty()) Layout();
}

void TextLayout::SetText(std::string_view text) {
    // The comparison leaves out the added blank. Setting the same text again keeps the hot phrases
    // and the current entry, and does not lay out anew.
    if (!m_strText.empty() && std::string_view(m_strText).substr(0, m_strText.size() - 1) == text) return;
    m_words.clear();
    m_hotEntries.clear();
    m_nCurrentHot = -1;
    m_strText.assign(text);
    // Layout stores a word only when it meets a break character, so without this blank the last
    // word of "a cat" would be lost.
    m_strText += kBlank;
    m_nTextLength = static_cast<int>(m_strText.size());
    Layout();
}

// Selects the font into a scratch context, so the caller's context is only asked for its font. The
// widths, the line height and m_measured are set together and must stay in step, since painting
// uses m_measured.
void TextLayout::measureFont(ui::DeviceContext* dc) {
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext memory(scratch);
    if (m_font) memory.selectFont(m_font);
    else if (dc) memory.selectFont(dc->font());
    const std::vector<int> widths = memory.getCharWidths(0, 255);
    std::copy_n(widths.begin(), std::min(widths.size(), m_charWidths.size()), m_charWidths.begin());
    const ui::TEXTMETRIC tm = memory.getTextMetrics();
    m_nLineHeight = tm.tmHeight + tm.tmExternalLeading;
    m_measured = memory.font() ? memory.font() : ui::Font::defaultGui();
}

int TextLayout::widthOf(std::string_view text) const {
    int width = 0;
    for (const char c : text) {
        // The cast keeps cp1252 characters above 127 from becoming negative indices where char is
        // signed.
        const int w = m_charWidths[static_cast<unsigned char>(c)];
        // A table width outside 1 to 99 is not used; the character is measured by its extent
        // instead.
        if (w >= 1 && w <= 99) width += w;
        else if (m_measured) width += m_measured->textExtent(std::string_view(&c, 1)).cx;
    }
    return width;
}

void TextLayout::Layout(ui::DeviceContext* dc) {
    measureFont(dc);
    const int blank = widthOf(" ");
    const int boxWidth = m_rcBox.right - m_rcBox.left;
    // The blank behind a word may hang over the edge. With a box of 100 and a blank of 4, a word
    // ending at 103 stays on the line and its rectangle is cut back to 99; one ending at 104
    // wraps.
    const int available = boxWidth + blank;
    m_words.clear();
    int x = 0, y = 0;
    std::string current;
    for (std::size_t i = 0; i < m_strText.size(); ++i) {
        const char c = m_strText[i];
        current += c;
        if (!IsBreak(c)) continue;
        const int w = widthOf(current);
        // Repeated blanks make no word but still move the next one to the right.
        if (trimRight(current).empty()) {
            x += w;
        } else {
            Word word;
            word.text = std::string(trimLeft(trimRight(current)));
            // A blank is trimmed off the word, but closing punctuation stays in it, hence the 1:
            // in "a cat. " the dot is at 5 and "cat." has 4 characters, so the start is 5 - 4 + 1
            // = 2.
            word.start = static_cast<int>(i) - static_cast<int>(word.text.size()) + (c == kBlank ? 0 : 1);
            if (x + w < available) {
                word.rect = {std::max(x, 0), y, x + w, y + m_nLineHeight};
                if (x + w > boxWidth) word.rect.right -= blank;
                x += w;
            } else {
                // A word wider than the box also comes here and keeps its full width, reaching
                // past the right edge.
                y += m_nLineHeight;
                word.rect = {0, y, w, y + m_nLineHeight};
                x = w;
            }
            m_words.push_back(std::move(word));
        }
        current.clear();
        // Done after the word is placed, so the word before a line feed still belongs to the line
        // it ends.
        if (c == '\n') {
            y += m_nLineHeight;
            x = 0;
        }
    }
    m_nLastWord = static_cast<int>(m_words.size()) - 1;
}

void TextLayout::AddHotPhrase(std::string_view phrase, std::string_view tip) {
    phrase = trimLeft(phrase);
    // An empty phrase would be found in any text.
    if (phrase.empty()) return;
    int wordCount = 1;
    for (std::size_t i = 0; i < phrase.size(); ++i)
        if (phrase[i] == kBlank && (i == 0 || phrase[i - 1] != kBlank)) ++wordCount;
    const std::string& text = m_strText;
    std::size_t found = text.find(phrase);
    // The word index carries over between occurrences, so two of them cannot claim the same word.
    std::size_t w = 0;
    while (found != std::string::npos && w < m_words.size()) {
        for (; w < m_words.size(); ++w) {
            const Word& word = m_words[w];
            if (!wordMatches(found, static_cast<std::size_t>(word.start), word.text, phrase.size())) continue;
            m_hotEntries.push_back({std::string(phrase), std::string(tip), static_cast<int>(w), wordCount});
            ++w;
            break;
        }
        found = text.find(phrase, found + phrase.size());
    }
}

void TextLayout::AddHotPhrases(const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        // Only the first colon separates: "a:b:c" gives the phrase "a" and the tip "b:c". An entry
        // starting with the colon has an empty phrase, which AddHotPhrase drops.
        const auto colon = entry.find(':');
        if (entry.empty() || colon == std::string::npos) continue;
        AddHotPhrase(std::string_view(entry).substr(0, colon), std::string_view(entry).substr(colon + 1));
    }
}

int TextLayout::MeasureHeight(ui::DeviceContext* dc, std::string_view text, int width) {
    if (width < 1) {
        LogError("TextLayout::MeasureHeight: no text fits a width of %d", width);
        return 0;
    }
    // This replaces the stored widths, line height and measured font, but not the words already
    // placed.
    measureFont(dc);
    const long long total = widthOf(text);
    if (total <= width) return m_nLineHeight;
    // A total of 250 at width 100 gives (250 + 99) / 100 = 3 lines. Line feeds and word boundaries
    // play no part, and an empty text counts as one line.
    return static_cast<int>((total + width - 1) / width) * m_nLineHeight;
}

bool TextLayout::WordAt(ui::Point point, std::string& text, int& index) const {
    // Word rectangles are relative to the box, so the point is moved into the same coordinates.
    const ui::Point inBox{point.x - m_rcBox.left, point.y - m_rcBox.top};
    for (std::size_t i = 0; i < m_words.size(); ++i) {
        if (!m_words[i].rect.contains(inBox)) continue;
        text = m_words[i].text;
        index = static_cast<int>(i);
        return true;
    }
    text.clear();
    index = -1;
    return false;
}

// An index of -1, as WordAt gives for no word, is covered by no entry, so selecting with it clears
// the current one. The returned pointer points into m_hotEntries and is valid only until phrases
// are added or the text changes.
const TextLayout::HotEntry* TextLayout::HotAt(int wordIndex, int& index, bool select) {
    if (select) m_nCurrentHot = -1;
    index = -1;
    const HotEntry* best = nullptr;
    for (std::size_t i = 0; i < m_hotEntries.size(); ++i) {
        const HotEntry& entry = m_hotEntries[i];
        if (wordIndex < entry.firstWord || wordIndex >= entry.firstWord + entry.wordCount) continue;
        if (best && entry.wordCount <= best->wordCount) continue;
        best = &entry;
        index = static_cast<int>(i);
    }
    if (select) m_nCurrentHot = index;
    return best;
}

void TextLayout::paintWord(ui::DeviceContext& dc, const Word& word, COLORREF fill, COLORREF text) {
    const Rect rect = word.rect.offset(m_rcBox.left, m_rcBox.top);
    dc.fillSolidRect(rect, fill);
    // The rectangle is already filled, so the text needs no background of its own.
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(text);
    Rect box = rect;
    dc.drawText(word.text, box, ui::DT_SINGLELINE | ui::DT_NOPREFIX);
}

void TextLayout::prepare(ui::DeviceContext& dc) const {
    if (ui::Palette* palette = GetCanvasPalette()) {
        // The shared pointer has an empty owner, so releasing it never deletes the palette.
        dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette)); // borrowed
        dc.realizePalette();
    }
    // Painting with the font that was measured keeps the glyphs in line with the word rectangles.
    dc.selectFont(m_measured ? m_measured : m_font);
}

void TextLayout::PaintAll(ui::DeviceContext& dc) {
    ui::DcStateSaver saver(dc);
    prepare(dc);
    for (const Word& word : m_words) paintWord(dc, word, m_crBack, m_crText);
}

void TextLayout::PaintHot(ui::DeviceContext& dc, const HotEntry* entry, bool hot) {
    if (!entry) return;
    ui::DcStateSaver saver(dc);
    prepare(dc);
    // The word count comes from the blanks in the phrase and may run past the last word.
    const int end = std::min<int>(entry->firstWord + entry->wordCount, static_cast<int>(m_words.size()));
    for (int i = std::max(entry->firstWord, 0); i < end; ++i)
        paintWord(dc, m_words[static_cast<std::size_t>(i)], hot ? m_crHotFill : m_crBack, hot ? m_crHotText : m_crText);
}

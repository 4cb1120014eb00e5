#pragma once
// Lays a text out in a box with one font: breaks it into words at a fixed set of break characters,
// wraps the words into lines, and keeps the hot phrases, occurrences of given phrases with a tip
// each, whose words are painted inverted while the mouse is over them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
class DeviceContext;
}

class TextLayout {
public:
    struct Word {
        framework::Rect rect; // relative to the box's top-left corner
        std::string text;     // without blanks on either side
        int start = 0;        // index of the word in the text
    };
    struct HotEntry {
        std::string phrase;
        std::string tip;
        int firstWord = 0;
        int wordCount = 0;
    };

    TextLayout();
    virtual ~TextLayout() = default;

    // The layout keeps its own font made from the given one's description.
    void SetFont(const platform::ui::FontPtr& font);
    const platform::ui::FontPtr& GetFont() const { return m_font; }
    void SetBox(int left, int top, int right, int bottom);
    const framework::Rect& GetBox() const { return m_rcBox; }
    // A new text clears the words and the hot phrases; it is kept with one blank added and laid out.
    void SetText(std::string_view text);
    const std::string& GetText() const { return m_strText; }

    void SetTextColour(framework::COLORREF colour) { m_crText = colour; }
    void SetBackColour(framework::COLORREF colour) { m_crBack = colour; }
    void SetHotFillColour(framework::COLORREF colour) { m_crHotFill = colour; }
    void SetHotTextColour(framework::COLORREF colour) { m_crHotText = colour; }
    framework::COLORREF GetTextColour() const { return m_crText; }
    framework::COLORREF GetBackColour() const { return m_crBack; }

    // Every occurrence of the phrase in the text that lies on a word becomes a hot entry.
    void AddHotPhrase(std::string_view phrase, std::string_view tip);
    // Entries "phrase:tip"; an entry without ":" adds nothing.
    void AddHotPhrases(const std::vector<std::string>& entries);

    // The height the text takes at `width`: its lines (the widths of its characters summed and
    // divided by the width, rounded up) times the line height; 0 for a width below 1, which no
    // text fits.
    int MeasureHeight(platform::ui::DeviceContext* dc, std::string_view text, int width);
    // The first word whose rectangle holds the point (box coordinates of the layout's window);
    // false with "" and -1 when none does.
    bool WordAt(platform::ui::Point point, std::string& text, int& index) const;
    // Of the hot entries covering the word, the one covering the most words (the first of equal
    // ones), and its index (-1 for none); `select` makes it the current entry.
    const HotEntry* HotAt(int wordIndex, int& index, bool select);
    const HotEntry* GetCurrentHot() const {
        return m_nCurrentHot >= 0 ? &m_hotEntries[static_cast<std::size_t>(m_nCurrentHot)] : nullptr;
    }
    void ClearCurrentHot() { m_nCurrentHot = -1; }

    void PaintAll(platform::ui::DeviceContext& dc);
    // The entry's words in the hot colours, or in the normal ones.
    void PaintHot(platform::ui::DeviceContext& dc, const HotEntry* entry, bool hot);

    // Measures the font and places the words in the box; with no context, a scratch one.
    void Layout(platform::ui::DeviceContext* dc = nullptr);

    const std::vector<Word>& GetWords() const { return m_words; }
    const std::vector<HotEntry>& GetHotEntries() const { return m_hotEntries; }
    int GetLineHeight() const { return m_nLineHeight; }

    // Characters that end a word.
    static bool IsBreak(char c);

private:
    void measureFont(platform::ui::DeviceContext* dc);
    // The screen's palette and the font on the context.
    void prepare(platform::ui::DeviceContext& dc) const;
    int widthOf(std::string_view text) const;
    void paintWord(platform::ui::DeviceContext& dc, const Word& word, framework::COLORREF fill,
                   framework::COLORREF text);

    framework::COLORREF m_crText;
    framework::COLORREF m_crBack;
    framework::COLORREF m_crHotFill;
    framework::COLORREF m_crHotText;
    int m_nCurrentHot = -1; // index into m_hotEntries
    int m_nLastWord = -1;
    int m_nTextLength = 0;
    std::vector<Word> m_words;
    std::vector<HotEntry> m_hotEntries;
    std::array<int, 256> m_charWidths{};
    std::string m_strText;
    framework::Rect m_rcBox{0, 0, 180, 180};
    platform::ui::FontPtr m_font;
    platform::ui::FontPtr m_measured; // the font the widths came from: the own one, else the context's
    int m_nLineHeight = 0;
};

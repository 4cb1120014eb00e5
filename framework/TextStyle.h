#pragma once
// A text style: a font with its text and background colours (and their palette indices), registered
// with the text manager under a 16-bit id. A double-size style also has a font at twice the point
// size, with which the text manager renders smooth text before halving it.
#include <cstdint>
#include <mutex>
#include <string>

#include "framework/FrameworkTypes.h"
#include "platform/ui/Font.h"

class TTextStyle {
public:
    // The point size changes with the layout mode when `scaleByLayout` is set: -2 in the 640 layout,
    // +1 in the 800 layout, +2 above. Colours start as "WHITE_TEXT" on "BLACK_TEXT".
    TTextStyle(int points, const std::string& faceName, int weight, bool doubleSize, bool transparent,
               bool italic = false, bool underline = false, bool scaleByLayout = true, std::uint8_t charSet = 0);
    virtual ~TTextStyle() = default;
    TTextStyle(const TTextStyle&) = delete;
    TTextStyle& operator=(const TTextStyle&) = delete;

    // A font of `points` at 96 pixels per inch (the face cut to 31 characters), stored in `font`
    // when one is given; with `lineHeight` the height of "M" in one line is measured into it.
    static platform::ui::FontPtr CreateFont(platform::ui::FontPtr* font, int points, const std::string& faceName,
                                            int weight, bool italic, bool underline, std::uint8_t charSet,
                                            int* lineHeight = nullptr);

    // The fonts are made the first time any of them (or the line height) is asked for, from any
    // thread: most of the styles made at start-up are not drawn with until much later, or never.
    const platform::ui::FontPtr& GetFont() const {
        MakeFonts();
        return m_font;
    }
    // The double-size font, or null for a style without double size.
    const platform::ui::FontPtr& GetDoubleFont() const {
        MakeFonts();
        return m_doubleFont;
    }
    // The font smooth text is rendered with before it is halved: the double-size font, or for a
    // style without one a font at twice its size, so that its text keeps its size too.
    const platform::ui::FontPtr& GetSmoothFont() const {
        MakeFonts();
        return m_doubleFont ? m_doubleFont : m_smoothFont;
    }

    framework::COLORREF GetTextColor() const { return m_crText; }
    framework::COLORREF GetBackColor() const { return m_crBack; }
    void SetTextColor(framework::COLORREF colour) { m_crText = colour; }
    void SetBackColor(framework::COLORREF colour) { m_crBack = colour; }
    std::uint8_t GetTextIndex() const { return m_nTextIndex; }
    std::uint8_t GetBackIndex() const { return m_nBackIndex; }
    void SetIndices(std::uint8_t text, std::uint8_t back) {
        m_nTextIndex = text;
        m_nBackIndex = back;
    }

    bool IsTransparent() const { return m_bTransparent; }
    bool IsDoubleSize() const { return m_bDoubleSize; }
    int GetPointSize() const { return m_nPoints; }
    int GetWeight() const { return m_nWeight; }
    const std::string& GetFaceName() const { return m_strFace; }
    int GetCharacterExtra() const { return m_nCharExtra; }
    void SetCharacterExtra(int extra) { m_nCharExtra = extra; }
    int GetLineHeight() const {
        MakeFonts();
        return m_nLineHeight;
    }

private:
    void MakeFonts() const;

    framework::COLORREF m_crBack;
    std::uint8_t m_nBackIndex = 0;
    framework::COLORREF m_crText;
    std::uint8_t m_nTextIndex = 0;
    bool m_bTransparent;
    bool m_bDoubleSize;
    bool m_bItalic;
    bool m_bUnderline;
    bool m_bScaleByLayout;
    std::uint8_t m_nCharSet;
    // Made once by MakeFonts; the flag orders the first use on any thread after the making.
    mutable std::once_flag m_fontsMade;
    mutable platform::ui::FontPtr m_font;
    mutable platform::ui::FontPtr m_doubleFont;
    mutable platform::ui::FontPtr m_smoothFont;
    mutable int m_nLineHeight = 0;
    int m_nPoints;
    int m_nWeight;
    std::string m_strFace;
    int m_nCharExtra = 0;
};

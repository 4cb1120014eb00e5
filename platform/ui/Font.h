#pragma once
// Fonts by face, height, weight, italic and underline, rasterised with FreeType from faces that
// fontconfig finds. The platform's faces map to metric-compatible ones: Arial and MS Sans Serif to
// Liberation Sans, Times New Roman to Liberation Serif, Courier New to Liberation Mono; a face that is
// not installed falls back to Liberation Sans. Texts are cp1252 bytes; every byte has a glyph.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Types.h"

struct FT_FaceRec_; // FreeType's face

namespace platform::ui {

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

struct LOGFONT {
    // Negative: character height in pixels; positive: cell height (ascent + descent); 0: default.
    int lfHeight = 0;
    int lfWeight = FW_NORMAL;
    bool lfItalic = false;
    bool lfUnderline = false;
    bool lfStrikeOut = false;
    BYTE lfCharSet = 0;
    std::string lfFaceName; // at most 31 characters are kept
    friend bool operator==(const LOGFONT&, const LOGFONT&) = default;
};

// The font height for a point size at 96 pixels per inch, as fonts are asked for by points.
constexpr int heightFromPoints(int points) { return -((points * 96 + 36) / 72); }

struct TEXTMETRIC {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 0;
    bool tmItalic = false;
    bool tmUnderlined = false;
};

// The font file and family a face (a Windows name is mapped first) resolves to. Faces are looked
// for in the font folders first and through the system's full fontconfig configuration when not
// found there by name; FullConfiguration asks the full configuration alone (tests compare the two).
enum class FontLookup { Usual, FullConfiguration };
struct FontFile {
    std::string file;
    std::string family;
    bool operator==(const FontFile&) const = default;
};
FontFile resolveFontFile(const std::string& face, bool bold, bool italic, FontLookup lookup = FontLookup::Usual);

// Why faces can be found only in the list kept from an earlier start (fontconfig cannot be loaded,
// the library named); empty when fontconfig is there. Where it is missing, a face the list lacks is
// the nearest one it holds, and with no list no face is found at all: Font::create answers null.
std::string fontLookupProblem();

// What the font folders gave is kept for the next start in the user's cache folder
// ($XDG_CACHE_HOME/parlavo, ~/.cache/parlavo when unset) and used while the folders and the font
// files named are unchanged. For tests: forgetFontFolderLookups makes this process look up every face
// again, as a new start would (the kept file stays); fontFolderReads counts the times the font
// folders were read through fontconfig.
void forgetFontFolderLookups();
int fontFolderReads();

// A font file's bytes, read-only, shared by every font made from it.
struct FontFileBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

class Font {
public:
    struct Glyph {
        int left = 0; // from the pen position
        int top = 0;  // rows above the baseline
        int width = 0;
        int height = 0;
        int advance = 0;
        std::vector<std::uint8_t> coverage; // width x height, 0..255
    };

    // Fonts are shared and immutable; equal requests answer the same font.
    static std::shared_ptr<const Font> create(const LOGFONT& request);
    // The stock fonts: the default GUI font (MS Sans Serif 8 pt) and the fixed ANSI font.
    static std::shared_ptr<const Font> defaultGui();
    static std::shared_ptr<const Font> ansiFixed();

    // A font's glyphs are hinted and rasterised the first time they are asked for (from any thread):
    // most fonts made at start-up draw a few characters or none.
    const LOGFONT& logFont() const { return logFont_; }
    const TEXTMETRIC& metrics() const;
    // The vertical measures are fixed when the font is made: reading them loads no glyph, where
    // metrics() first measures every character for the widths.
    int height() const { return metrics_.tmHeight; }
    int ascent() const { return metrics_.tmAscent; }
    int descent() const { return metrics_.tmDescent; }
    int externalLeading() const { return metrics_.tmExternalLeading; }
    const std::string& fileName() const { return file_; }
    const std::string& family() const { return family_; }
    int charWidth(unsigned char byte) const;
    const Glyph& glyph(unsigned char byte) const;
    Size textExtent(std::string_view text, int charExtra = 0) const;
    // Measures every character and renders every one that draws, now: a font loaded ahead (on a
    // thread of its own, say) draws its first text without hinting or rendering any glyph.
    void loadAhead() const;
    // Whether every character is measured and every one that draws is rendered: drawing in the font
    // loads nothing more.
    bool fullyLoaded() const;
    int underlinePosition() const { return underlinePos_; } // rows below the baseline
    int underlineThickness() const { return underlineThickness_; }

    Font(const LOGFONT& request, std::string file, std::string family);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    // All with faceLock_ held.
    // Measures a character, and renders it unless `render` is false.
    void loadAdvance(unsigned char byte, bool render = true) const;
    // Keeps the rendering the face's slot holds for `byte`.
    void keepRendered(unsigned char byte) const;
    void loadWidths() const;

    LOGFONT logFont_;
    std::string file_;
    std::string family_;
    // The face stays open to make glyphs on first use. faceLock_ guards it and everything below that
    // is made late: the advances, the pictures and the metrics' character widths.
    mutable TEXTMETRIC metrics_;
    mutable bool widthsKnown_ = false;
    mutable std::array<Glyph, 256> glyphs_;
    mutable std::array<bool, 256> advanceKnown_{};
    mutable std::array<bool, 256> rendered_{};
    mutable std::mutex faceLock_;
    std::shared_ptr<const FontFileBytes> bytes_; // outlives face_, which reads it
    ::FT_FaceRec_* face_ = nullptr;
    int underlinePos_ = 1;
    int underlineThickness_ = 1;
};

using FontPtr = std::shared_ptr<const Font>;

} // namespace platform::ui

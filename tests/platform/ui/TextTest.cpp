#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/ui/DeviceContext.h"

using namespace platform::ui;

namespace {

FontPtr font(const char* face, int points, int weight = FW_NORMAL) {
    LOGFONT lf;
    lf.lfHeight = heightFromPoints(points);
    lf.lfWeight = weight;
    lf.lfFaceName = face;
    return Font::create(lf);
}

// The rows of `b` inside `r` that hold any pixel other than white.
std::vector<int> inkRows(const Bitmap& b, const Rect& r) {
    std::vector<int> rows;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (b.at(x, y) != 0xFFFFFF) {
                rows.push_back(y);
                break;
            }
    return rows;
}

} // namespace

TEST(Text, FacesMapToMetricCompatibleFonts) {
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {{"Arial", "Liberation Sans"},       {"Times New Roman", "Liberation Serif"},
                          {"Courier New", "Liberation Mono"}, {"MS Sans Serif", "Liberation Sans"},
                          {"IndexFont", "Liberation Sans"},   {"", "Liberation Sans"}};
    for (const Case& c : cases) {
        const FontPtr f = font(c.face, 12);
        ASSERT_TRUE(f) << c.face;
        EXPECT_EQ(f->family(), c.family) << c.face;
    }
    // Points convert at 96 pixels per inch; a positive height asks for the cell height.
    const FontPtr arial12 = font("Arial", 12);
    EXPECT_EQ(arial12->logFont().lfHeight, -16);
    EXPECT_EQ(arial12->metrics().tmHeight - arial12->metrics().tmInternalLeading, 16);
    LOGFONT cell;
    cell.lfHeight = 20;
    cell.lfFaceName = "Arial";
    EXPECT_NEAR(Font::create(cell)->metrics().tmHeight, 20, 1);
    // Monospaced stays monospaced; bold is wider than regular.
    const FontPtr mono = font("Courier New", 10);
    EXPECT_EQ(mono->charWidth('i'), mono->charWidth('W'));
    EXPECT_GT(font("Arial", 20, FW_BOLD)->textExtent("Wide words").cx, font("Arial", 20)->textExtent("Wide words").cx);
}

// Faces are first looked for in the font folders alone, skipping the system's rules; the answer must
// be the file the full configuration gives, for the program's faces and for any other.
TEST(Text, FacesResolveToTheFilesOfTheFullFontConfiguration) {
    const char* faces[] = {"Arial",          "Times New Roman", "Courier New", "MS Sans Serif", "System",
                           "Liberation Sans", "liberation serif", "Liberation Mono", "DejaVu Sans", "Noto Sans",
                           "IndexFont",      "sans-serif",      "monospace",   "Tahoma"};
    for (const char* face : faces) {
        for (const bool bold : {false, true}) {
            for (const bool italic : {false, true}) {
                const FontFile usual = resolveFontFile(face, bold, italic);
                EXPECT_FALSE(usual.file.empty()) << face;
                EXPECT_EQ(usual, resolveFontFile(face, bold, italic, FontLookup::FullConfiguration))
                    << face << (bold ? " bold" : "") << (italic ? " italic" : "") << ": " << usual.file;
            }
        }
    }
}

// The sizes of one face read one file; each keeps its own size whichever was made or drawn first.
TEST(Text, SizesOfOneFaceShareTheFileAndKeepTheirSize) {
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        const FontPtr small = font(face, 9), large = font(face, 27), bold = font(face, 27, FW_BOLD);
        EXPECT_EQ(small->fileName(), large->fileName()) << face;
        EXPECT_NE(large->fileName(), bold->fileName()) << face;
        // Drawn out of order: the large glyph first, then the small one, then the large again.
        const int largeHeight = large->glyph('M').height;
        const int smallHeight = small->glyph('M').height;
        EXPECT_EQ(large->glyph('H').height, largeHeight) << face;
        EXPECT_NEAR(largeHeight, 3 * smallHeight, 3) << face;
        EXPECT_NEAR(large->charWidth('M'), 3 * small->charWidth('M'), 3) << face;
        EXPECT_EQ(font(face, 9), small) << face;
    }
}

TEST(Text, PrintableCp1252BytesHaveWidths) {
    Bitmap b(1, 1);
    DeviceContext dc(b);
    for (const char* face : {"Arial", "Times New Roman", "Courier New"}) {
        dc.selectFont(font(face, 12));
        const std::vector<int> widths = dc.getCharWidths(0, 255);
        ASSERT_EQ(widths.size(), 256u);
        for (int c = 0x80; c <= 0xFF; ++c) {
            if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue; // unassigned
            EXPECT_GT(widths[c], 0) << face << " byte " << c;
        }
        EXPECT_GT(widths['A'], 0);
        EXPECT_EQ(dc.getTextExtent("\x80\xE9").cx, widths[0x80] + widths[0xE9]);
    }
}

// A font loaded ahead measures and draws every character as one loaded as it draws: two fonts made
// from the same request, one loaded ahead on a thread of its own while this one draws in it (as the
// program's init thread does), the other asked character by character.
TEST(Text, AFontLoadedAheadDrawsAsOneLoadedOnDemand) {
    const std::string sentence = "Good morning! Welcome to New York.";
    for (const char* face : {"Times New Roman", "Arial"}) {
        const FontPtr shared = font(face, 16);
        ASSERT_TRUE(shared) << face;
        const Font ahead(shared->logFont(), shared->fileName(), shared->family());
        const Font onDemand(shared->logFont(), shared->fileName(), shared->family());
        EXPECT_FALSE(ahead.fullyLoaded()) << face;
        std::thread loader([&] { ahead.loadAhead(); });
        const int drawnMeanwhile = ahead.textExtent(sentence).cx;
        for (unsigned char c : sentence) (void)ahead.glyph(c);
        loader.join();
        EXPECT_TRUE(ahead.fullyLoaded()) << face;
        EXPECT_EQ(drawnMeanwhile, onDemand.textExtent(sentence).cx) << face;
        int differing = 0;
        for (int c = 0x20; c < 256; ++c) {
            const auto byte = static_cast<unsigned char>(c);
            const Font::Glyph& a = ahead.glyph(byte);
            const Font::Glyph& b = onDemand.glyph(byte);
            differing += a.advance != b.advance || a.left != b.left || a.top != b.top || a.width != b.width ||
                         a.height != b.height || a.coverage != b.coverage;
        }
        EXPECT_EQ(differing, 0) << face;
        EXPECT_EQ(ahead.metrics().tmAveCharWidth, onDemand.metrics().tmAveCharWidth) << face;
        EXPECT_EQ(ahead.metrics().tmMaxCharWidth, onDemand.metrics().tmMaxCharWidth) << face;
    }
}

TEST(Text, WrappedParagraphBreaksLikeItsMeasure) {
    const std::string paragraph =
        "El estudiante practica la pronunciaci\xF3n de cada palabra antes de grabar su voz, "
        "y el programa compara la grabaci\xF3n con la del hablante nativo.";
    Bitmap b(400, 400, 0xFFFFFF);
    DeviceContext dc(b);
    dc.selectFont(font("Times New Roman", 14));
    const int lineHeight = dc.getTextMetrics().tmHeight;
    for (int width : {120, 200, 333}) {
        Rect calc{10, 10, 10 + width, 10};
        const int measured = dc.drawText(paragraph, calc, DT_WORDBREAK | DT_CALCRECT);
        EXPECT_EQ(measured, calc.height());
        EXPECT_LE(calc.width(), width);
        const int lines = measured / lineHeight;
        EXPECT_GT(lines, 1);

        dc.fillSolidRect({0, 0, 400, 400}, RGB(255, 255, 255));
        Rect box{10, 10, 10 + width, 400};
        EXPECT_EQ(dc.drawText(paragraph, box, DT_WORDBREAK), measured);
        // Ink appears in exactly `lines` line slots, and nothing below the measured height.
        const std::vector<int> rows = inkRows(b, {0, 0, 400, 400});
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.back(), 10 + measured);
        int slots = 0;
        for (int i = 0; i < lines; ++i) {
            const int top = 10 + i * lineHeight;
            slots += std::any_of(rows.begin(), rows.end(), [&](int y) { return y >= top && y < top + lineHeight; });
        }
        EXPECT_EQ(slots, lines) << width;
        // Nothing is drawn right of the measured width.
        EXPECT_TRUE(inkRows(b, {calc.right + 1, 0, 400, 400}).empty()) << width;
    }
}

TEST(Text, AlignmentFlagsAndClipping) {
    Bitmap b(200, 40, 0xFFFFFF);
    DeviceContext dc(b);
    dc.selectFont(font("Arial", 10));
    const int w = dc.getTextExtent("Hi").cx;
    struct Case {
        UINT flags;
        int expectedLeft; // leftmost ink column, within a pixel or two of the pen start
    };
    const Case cases[] = {{DT_LEFT | DT_SINGLELINE, 0}, {DT_CENTER | DT_SINGLELINE, (200 - w) / 2},
                          {DT_RIGHT | DT_SINGLELINE, 200 - w}};
    for (const Case& c : cases) {
        dc.fillSolidRect({0, 0, 200, 40}, RGB(255, 255, 255));
        Rect r{0, 0, 200, 40};
        dc.setTextColor(RGB(0, 0, 0));
        dc.drawText("Hi", r, c.flags | DT_VCENTER);
        int left = -1, top = -1;
        for (int x = 0; x < 200 && left < 0; ++x)
            for (int y = 0; y < 40; ++y)
                if (b.at(x, y) != 0xFFFFFF) {
                    left = x;
                    break;
                }
        const std::vector<int> rows = inkRows(b, {0, 0, 200, 40});
        ASSERT_FALSE(rows.empty());
        top = rows.front();
        EXPECT_NEAR(left, c.expectedLeft, 2) << c.flags;
        EXPECT_NEAR((top + rows.back()) / 2, 20, 4) << c.flags; // vertically centred
    }
    // Text wider than its box stays inside the box.
    dc.fillSolidRect({0, 0, 200, 40}, RGB(255, 255, 255));
    Rect narrow{50, 0, 60, 40};
    dc.drawText("Wide text here", narrow, DT_CENTER | DT_SINGLELINE);
    EXPECT_TRUE(inkRows(b, {0, 0, 50, 40}).empty());
    EXPECT_TRUE(inkRows(b, {60, 0, 200, 40}).empty());
    // "&" marks the next character; "&&" is one ampersand; DT_NOPREFIX keeps them.
    Rect m{0, 0, 0, 0};
    const int prefixed = (dc.drawText("A&&B", m, DT_CALCRECT | DT_SINGLELINE), m.width());
    EXPECT_EQ(prefixed, dc.getTextExtent("A&B").cx);
    Rect n{0, 0, 0, 0};
    dc.drawText("A&&B", n, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(n.width(), dc.getTextExtent("A&&B").cx);
}

TEST(Text, OpaqueBackgroundAndTransparentMode) {
    Bitmap b(100, 30, 0x00FF00);
    DeviceContext dc(b);
    dc.selectFont(font("Arial", 10));
    dc.setBkColor(RGB(0, 0, 255));
    dc.textOut(0, 0, "ab");
    EXPECT_EQ(b.at(1, 1), 0x0000FFu); // the cell is filled with the background colour
    Bitmap t(100, 30, 0x00FF00);
    DeviceContext tdc(t);
    tdc.selectFont(font("Arial", 10));
    tdc.setBkMode(TRANSPARENT);
    tdc.textOut(0, 0, "ab");
    EXPECT_EQ(t.at(1, 1), 0x00FF00u);
}

// Where a text is drawn, as the screen check reads it: the bounds hold every inked pixel (drawn with
// DT_NOCLIP so that what runs past the box shows too) but for the smoothing of a glyph's edge, and
// are the lines' advances, no wider.
TEST(Text, BoundsHoldTheInkWhereverTheFormatPutsIt) {
    struct Case {
        const char* name;
        const char* text;
        Rect box;
        UINT format;
    };
    const Case cases[] = {
        {"left, one line", "Escuchar", {20, 20, 200, 60}, DT_SINGLELINE},
        {"centred and in the middle", "Escuchar", {20, 20, 200, 60}, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"right and at the bottom", "Escuchar", {20, 20, 200, 60}, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
        {"wider than its box, centred", "Arrastrar junto a la imagen", {150, 20, 200, 60}, DT_SINGLELINE | DT_CENTER},
        {"wrapped, taller than its box", "Escuche y ponga cada palabra junto a su imagen", {20, 20, 120, 30}, DT_WORDBREAK},
        {"wrapped, a word wider than the box", "Ocultar respuestas", {20, 20, 50, 200}, DT_WORDBREAK | DT_CENTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap b(400, 300, 0xFFFFFF);
        DeviceContext dc(b);
        dc.selectFont(font("Arial", 12));
        const Rect bounds = dc.textBounds(c.text, c.box, c.format);
        Rect box = c.box;
        dc.drawText(c.text, box, c.format | DT_NOCLIP);
        Rect ink{400, 300, 0, 0};
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                if (b.at(x, y) != 0xFFFFFF) ink = ink.empty() ? Rect{x, y, x + 1, y + 1} : ink.unite({x, y, x + 1, y + 1});
        ASSERT_FALSE(ink.empty());
        EXPECT_EQ(bounds.inflate(1, 0).intersect(ink), ink) << "ink outside the bounds";
        EXPECT_LE(ink.left - bounds.left, 5) << "a side bearing at most";
        EXPECT_LE(bounds.right - ink.right, 5);
        Rect calc = c.box;
        dc.drawText(c.text, calc, c.format | DT_CALCRECT);
        EXPECT_EQ(bounds.height(), calc.height());
        EXPECT_EQ(bounds.width(), calc.width());
    }
    Bitmap b(10, 10);
    DeviceContext dc(b);
    EXPECT_TRUE(dc.textBounds("", {0, 0, 10, 10}, 0).empty());
}

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "framework/BackDrop.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "platform/core/Log.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace {

namespace ui = platform::ui;

// 5-bit grey k widened back to 8 bits: exactly what the lookup table's entry (k, k, k) stands for.
std::uint8_t widen(unsigned k) { return static_cast<std::uint8_t>((k << 3) | (k >> 2)); }

// Index k (0..31) is grey widen(k); the rest repeat black, so the nearest match is always a grey.
std::array<std::uint32_t, 256> greyRamp() {
    std::array<std::uint32_t, 256> p{};
    for (unsigned k = 0; k < 32; ++k) p[k] = widen(k) * 0x010101u;
    return p;
}

constexpr std::uint8_t kDark = 3, kLight = 28;

class App : public TFrameworkApp {
public:
    App() {
        // One library per test: CTest runs the cases of this binary side by side.
        const auto root = std::filesystem::path(PARLAVO_TEST_TMP) /
                          ("text_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        resources::LibraryWriter w(root);
        std::array<resources::Rgb, 256> palette{};
        const auto ramp = greyRamp();
        for (std::size_t i = 0; i < 256; ++i) palette[i] = {std::uint8_t(ramp[i]), std::uint8_t(ramp[i]), std::uint8_t(ramp[i])};
        resources::FrameSource f;
        f.width = 4;
        f.height = 4;
        f.pixels.assign(16, 0);
        w.addAnimation(RES_BACKDROP, "BCK_MEDIA", 50, "Media", palette, {f}, resources::TafCompression::None);
        w.finish();
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(root.string(), 1, 0x40, 1);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

TEST(ColourFilter, NearestColourTableOfASmallPalette) {
    std::array<std::uint32_t, 256> palette{};
    palette[1] = 0xFFFFFF;
    palette[2] = 0xFF0000;
    palette[3] = 0x000080;
    palette[4] = 0x808080;
    const auto table = ColourReductionFilter::NearestColourTable(palette);
    struct Case {
        unsigned r, g, b;
        std::uint8_t index;
    };
    const Case cases[] = {
        {0, 0, 0, 0},    {31, 31, 31, 1}, {31, 0, 0, 2},   {30, 2, 1, 2},   {0, 0, 16, 3},
        {16, 16, 16, 4}, {20, 20, 20, 4}, {24, 24, 24, 1}, {0, 0, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table[(c.r << 10) | (c.g << 5) | c.b], c.index) << c.r << "," << c.g << "," << c.b;
}

// The nearest entry to 15-bit colour c searched entry by entry, the lowest index on a tie.
std::uint8_t entryByEntry(const std::array<std::uint32_t, 256>& palette, unsigned c) {
    const int r = widen(c >> 10), g = widen((c >> 5) & 31), b = widen(c & 31);
    int best = -1, bestIndex = 0;
    for (int i = 0; i < 256; ++i) {
        const int dr = static_cast<int>((palette[i] >> 16) & 0xFF) - r;
        const int dg = static_cast<int>((palette[i] >> 8) & 0xFF) - g;
        const int db = static_cast<int>(palette[i] & 0xFF) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best) {
            best = d;
            bestIndex = i;
        }
    }
    return static_cast<std::uint8_t>(bestIndex);
}

TEST(ColourFilter, NearestColourTableMatchesTheEntryByEntrySearch) {
    // Palettes with repeated entries and equal distances: the lowest index of the nearest entry
    // must win exactly as a search through the entries in order finds it.
    std::mt19937 rng(3);
    for (int round = 0; round < 4; ++round) {
        std::array<std::uint32_t, 256> palette{};
        for (auto& p : palette) {
            const std::uint32_t levels[] = {0, 0x33, 0x66, 0x80, 0x99, 0xCC, 0xFF};
            p = round % 2 == 0 ? (rng() & 0xFFFFFF)
                               : (levels[rng() % 7] << 16) | (levels[rng() % 7] << 8) | levels[rng() % 7];
        }
        const auto table = ColourReductionFilter::NearestColourTable(palette);
        for (unsigned c = 0; c < 32768; c += (round < 2 ? 1 : 7))
            ASSERT_EQ(table[c], entryByEntry(palette, c)) << "round " << round << ", colour " << c;
    }
}

// Text filters work out the table's entries as they are looked up: the same entries as the whole
// table and the entry-by-entry search of the palette they were given, whatever the palette becomes
// afterwards. Palettes
// where the nearest entries are the first and the last, where every entry ties, and where a few
// levels repeat all over.
TEST(ColourFilter, EntriesWorkedOutOnLookupAreTheWholeTables) {
    std::mt19937 rng(5);
    std::vector<std::array<std::uint32_t, 256>> palettes(4);
    for (auto& e : palettes[0]) e = rng() & 0xFFFFFF;
    palettes[0][7] = palettes[0][3]; // a tie: the lower index wins
    palettes[1].fill(0x808080);
    palettes[1][0] = 0x000000;
    palettes[1][255] = 0xFFFFFF;
    palettes[2].fill(0x405060);
    for (auto& e : palettes[3]) e = (rng() % 3) * 0x7F0000 + (rng() % 2) * 0xFF00 + (rng() % 3) * 0x7F;
    for (std::size_t p = 0; p < palettes.size(); ++p) {
        ColourReductionFilter filter;
        filter.SetPalette(palettes[p]);
        filter.UseNearestColours();
        const ColourReductionFilter copy = filter;
        filter.SetPalette(greyRamp());
        for (unsigned c = 0; c < 32768; c += 97)
            ASSERT_EQ(filter.Lookup(c >> 10, (c >> 5) & 31, c & 31), entryByEntry(palettes[p], c)) << p << ": " << c;
        const auto whole = copy.GetLookupTable();
        for (unsigned c = 0; c < 32768; ++c) ASSERT_EQ(whole[c], entryByEntry(palettes[p], c)) << p << ": " << c;
        EXPECT_EQ(filter.GetLookupTable(), whole);
        EXPECT_EQ(ColourReductionFilter::NearestColourTable(palettes[p]), whole);
    }
    EXPECT_EQ(entryByEntry(palettes[1], 0), 0);
    EXPECT_EQ(entryByEntry(palettes[1], 32767), 255);
    ColourReductionFilter filter;
    filter.SetPalette(palettes[0]);
    filter.UseNearestColours();
    filter.SetLookupTable(ColourReductionFilter::NearestColourTable(greyRamp()));
    EXPECT_EQ(filter.GetLookupTable(), ColourReductionFilter::NearestColourTable(greyRamp())) << "a table set replaces the searched entries";
}

TEST(ColourFilter, ReduceAveragesBlocksAndClipsWithoutShifting) {
    ColourReductionFilter filter;
    filter.SetPalette(greyRamp());
    filter.SetLookupTable(ColourReductionFilter::NearestColourTable(filter.GetPalette()));
    // Source columns: two white, one white and one black, two black: blocks of 255, 127 and 0.
    std::vector<std::uint32_t> source{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0,
                                      0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    const TrueColourPixels from{source.data(), 6, 2};
    std::vector<std::uint8_t> dest(8, 99);
    const IndexedPixels to{dest.data(), 8, 1, 8};
    filter.SetClipRect({0, 0, 8, 1});
    filter.Reduce({2, 0, 5, 1}, {0, 0}, to, from);
    EXPECT_EQ((std::vector<std::uint8_t>{99, 99, 31, 15, 0, 99, 99, 99}), dest);

    std::fill(dest.begin(), dest.end(), 99);
    filter.SetClipRect({3, 0, 8, 1});
    filter.Reduce({2, 0, 5, 1}, {0, 0}, to, from);
    EXPECT_EQ((std::vector<std::uint8_t>{99, 99, 99, 15, 0, 99, 99, 99}), dest) << "clipping keeps each pixel's source";
}

// Runs of like blocks reuse the index of the block before; a block that differs from it in any one
// of its four pixels, a source at odd or negative offsets, blocks cut by the source's edges, and
// clips at each edge all give what averaging each block on its own gives.
TEST(ColourFilter, ReduceGivesEachBlockItsOwnAverageInRunsAndAtEveryEdge) {
    constexpr int kW = 22, kH = 12; // the doubled source
    std::mt19937 rng(11);
    const std::uint32_t inks[] = {0xFFFFFF, 0x102030, 0xF0E0D0};
    std::vector<std::uint32_t> source(static_cast<std::size_t>(kW) * kH);
    for (auto& p : source) p = inks[rng() % 3];
    // Every other block repeats the one to its left, less one pixel in turn on some rows.
    for (int y = 0; y + 1 < kH; y += 2)
        for (int x = 2; x + 1 < kW; x += 4) {
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) source[(y + dy) * kW + x + dx] = source[(y + dy) * kW + x - 2 + dx];
            if (y % 4 == 0) {
                const int at = (x / 4) % 4;
                source[(y + at / 2) * kW + x + at % 2] = 0x7F7F7F;
            }
        }
    const TrueColourPixels from{source.data(), kW, kH};
    ColourReductionFilter filter;
    std::vector<std::uint32_t> entries(256);
    for (auto& e : entries) e = rng() & 0xFFFFFF;
    filter.SetPalette(entries);
    filter.UseNearestColours();
    struct Case {
        framework::Rect dest;
        ui::Point source;
        framework::Rect clip;
    };
    const framework::Rect all{0, 0, 16, 9};
    const Case cases[] = {
        {{0, 0, 11, 6}, {0, 0}, all},         {{1, 1, 13, 8}, {0, 0}, all},      {{0, 0, 11, 6}, {1, 1}, all},
        {{0, 0, 12, 7}, {-3, -2}, all},       {{2, 1, 16, 9}, {-1, -3}, all},    {{0, 0, 16, 9}, {5, 3}, all},
        {{0, 0, 11, 6}, {0, 0}, {1, 0, 16, 9}}, {{0, 0, 11, 6}, {0, 0}, {0, 2, 16, 9}},
        {{0, 0, 11, 6}, {0, 0}, {0, 0, 10, 9}}, {{0, 0, 11, 6}, {0, 0}, {0, 0, 16, 5}},
        {{-2, -1, 20, 12}, {0, 0}, {-5, -5, 30, 30}}, {{3, 2, 8, 5}, {2, 2}, {4, 3, 7, 4}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(16 * 9, 0xEE);
        filter.SetClipRect(c.clip);
        filter.Reduce(c.dest, c.source, IndexedPixels{out.data(), 16, 9, 16}, from);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 16; ++x) {
                const int sx = c.source.x + 2 * (x - c.dest.left), sy = c.source.y + 2 * (y - c.dest.top);
                std::uint8_t expected = 0xEE;
                if (c.dest.contains({x, y}) && c.clip.contains({x, y}) && sx >= 0 && sy >= 0 && sx + 1 < kW && sy + 1 < kH) {
                    unsigned sum[3] = {};
                    for (const int at : {sy * kW + sx, sy * kW + sx + 1, (sy + 1) * kW + sx, (sy + 1) * kW + sx + 1})
                        for (int ch = 0; ch < 3; ++ch) sum[ch] += (source[at] >> (16 - 8 * ch)) & 0xFF;
                    expected = filter.Lookup(sum[0] >> 5, sum[1] >> 5, sum[2] >> 5);
                }
                ASSERT_EQ(out[y * 16 + x], expected) << "dest " << c.dest.left << "," << c.dest.top << " source "
                                                     << c.source.x << "," << c.source.y << " at " << x << "," << y;
            }
    }
}

TEST(ColourFilter, StretchesBetweenPaletteAndTrueColour) {
    ColourReductionFilter filter;
    filter.SetPalette(greyRamp());
    std::vector<std::uint8_t> indices{kDark, kLight, 31, 0};
    const IndexedPixels surface{indices.data(), 2, 2, 2};
    std::vector<std::uint32_t> doubled(16, 0x123456);
    const TrueColourPixels big{doubled.data(), 4, 4};
    filter.SetClipRect({1, 0, 2, 2}); // only the right column of the surface may be read
    filter.StretchFromPalette({0, 0, 4, 4}, {0, 0, 2, 2}, big, surface);
    EXPECT_EQ(doubled[0], 0x123456u);
    EXPECT_EQ(doubled[2], widen(kLight) * 0x010101u);
    EXPECT_EQ(doubled[3], widen(kLight) * 0x010101u);
    EXPECT_EQ(doubled[15], 0u);

    std::vector<std::uint8_t> back(4, 99);
    filter.SetClipRect({0, 0, 2, 2});
    const std::vector<std::uint32_t> colours{0xFFFFFF, 0x0A0A0A, 0x000000, 0x7F7F7F};
    filter.StretchToPalette({0, 0, 2, 2}, {0, 0, 2, 2}, IndexedPixels{back.data(), 2, 2, 2},
                            TrueColourPixels{const_cast<std::uint32_t*>(colours.data()), 2, 2});
    EXPECT_EQ((std::vector<std::uint8_t>{31, 1, 0, 15}), back);
}

class Text : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(manager.InitializeFilter("BCK_MEDIA")); }

    static std::unique_ptr<TTextStyle> style(bool transparent, std::uint8_t text, std::uint8_t back,
                                             bool doubleSize = true) {
        auto s = std::make_unique<TTextStyle>(14, "Arial", 700, doubleSize, transparent, false, false, false);
        s->SetTextColor(ui::RGB(widen(text), widen(text), widen(text)));
        s->SetBackColor(ui::RGB(widen(back), widen(back), widen(back)));
        return s;
    }

    App app;
    TTextManager manager;
};

TEST_F(Text, DefaultStylesAndRegistration) {
    for (std::uint16_t id = 1; id <= 8; ++id) {
        ASSERT_NE(manager.GetStyle(id), nullptr) << id;
        EXPECT_EQ(manager.GetStyle(id)->GetTextIndex(), 0) << "registered before any table: " << id;
    }
    EXPECT_EQ(manager.GetStyle(9), nullptr);
    EXPECT_EQ(manager.GetStyle(0), nullptr);
    EXPECT_EQ(manager.GetStyle(7)->GetFaceName(), "Arial");
    EXPECT_NE(manager.GetStyle(7)->GetDoubleFont(), nullptr);
    EXPECT_EQ(manager.GetStyle(8)->GetDoubleFont(), nullptr);

    manager.AddStyle(style(true, kLight, kDark), 10);
    EXPECT_EQ(manager.GetStyle(10)->GetTextIndex(), kLight);
    EXPECT_EQ(manager.GetStyle(10)->GetBackIndex(), kDark);
    manager.AddStyle(style(true, kDark, kLight), 10);
    EXPECT_EQ(manager.GetStyle(10)->GetTextIndex(), kDark) << "a second style replaces the first";
}

TEST_F(Text, OtherLookupTablesChangeNothing) {
    const auto before = manager.GetFilter().GetLookupTable();
    EXPECT_EQ(before[(kLight << 10) | (kLight << 5) | kLight], kLight);
    manager.GetFilter().SetPalette({});
    manager.SelectLookupTable(2);
    EXPECT_EQ(manager.GetFilter().GetLookupTable(), before);
    manager.SelectLookupTable(-1);
    EXPECT_EQ(manager.GetFilter().GetLookupTable(), before);
}

// The pixels of `box` by kind: the background grey, the text grey, greys between them, others.
// Every pixel outside `box` must still be `outside`.
struct Census {
    int back = 0, text = 0, between = 0, other = 0;
};

Census census(const TBackDrop& s, const ui::Rect& box, std::uint8_t outside, std::uint8_t back, std::uint8_t text) {
    Census c;
    const std::uint8_t lo = std::min(back, text), hi = std::max(back, text);
    for (int y = 0; y < s.GetHeight(); ++y) {
        for (int x = 0; x < s.GetWidth(); ++x) {
            const std::uint8_t p = s.Pixel(x, y);
            if (!box.contains({x, y})) {
                EXPECT_EQ(p, outside) << "outside the box at " << x << "," << y;
            } else if (p == back) {
                ++c.back;
            } else if (p == text) {
                ++c.text;
            } else if (p > lo && p < hi) {
                ++c.between;
            } else {
                ++c.other;
            }
        }
    }
    return c;
}

TEST_F(Text, SmoothTextInTwoStyles) {
    struct Case {
        const char* name;
        bool transparent;
        std::uint8_t text, back, surface;
        bool doubleSize = true;
    };
    // Transparent: light text over a dark picture. Opaque: dark text on a light background, drawn
    // over a surface of a third grey that must vanish under the background. A style without double
    // size keeps its size as well.
    const Case cases[] = {{"transparent", true, kLight, kDark, kDark},
                          {"opaque", false, kDark, kLight, 30},
                          {"single size", false, kDark, kLight, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBackDrop surface(120, 40, c.surface);
        const ui::Rect box{10, 5, 110, 35};
        manager.AddStyle(style(c.transparent, c.text, c.back, c.doubleSize), 20);
        manager.DrawText(&surface, manager.GetStyle(20), "Mow", box.left, box.top, box.right, box.bottom, 0);
        // The text takes exactly its measured size at the box's top-left corner.
        const ui::Size size = manager.MeasureText(manager.GetStyle(20), "Mow", 0);
        const ui::Rect drawn = ui::Rect::fromSize(box.left, box.top, size.cx, size.cy);
        if (!c.doubleSize) {
            // Measured with the font itself, drawn with one of twice its size halved: the two may
            // differ by the rounding of the larger font's metrics, never by half.
            ui::Rect changed{box.right, box.bottom, box.left, box.top};
            for (int y = 0; y < surface.GetHeight(); ++y)
                for (int x = 0; x < surface.GetWidth(); ++x)
                    if (surface.Pixel(x, y) != c.surface)
                        changed = {std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                                   std::max(changed.bottom, y + 1)};
            EXPECT_EQ(changed.topLeft(), box.topLeft());
            EXPECT_NEAR(changed.width(), size.cx, 2);
            EXPECT_NEAR(changed.height(), size.cy, 2);
            continue;
        }
        const Census inside = census(surface, drawn, c.surface, c.back, c.text);
        EXPECT_GT(inside.text, 20) << "glyph cores";
        EXPECT_GT(inside.back, 100) << "background between the glyphs";
        EXPECT_GT(inside.between, 10) << "anti-aliased edges take in-between greys";
        EXPECT_EQ(inside.other, 0);
    }
}

TEST_F(Text, CentredTextWiderThanItsBoxIsClippedAtTheBox) {
    manager.AddStyle(style(true, kLight, kDark), 20);
    const ui::Size size = manager.MeasureText(manager.GetStyle(20), "A long line of text", 0);
    ASSERT_GT(size.cx, 40);
    TBackDrop surface(200, 40, kDark);
    const ui::Rect box{80, 5, 120, 35};
    manager.DrawText(&surface, manager.GetStyle(20), "A long line of text", box.left, box.top, box.right, box.bottom,
                     TM_CENTER);
    const Census c = census(surface, box, kDark, kDark, kLight);
    EXPECT_GT(c.text + c.between, 0) << "the middle of the line shows in the box";
    EXPECT_EQ(c.other, 0);
    // The same line in a box wide enough, centred on the same point: inside the narrow box both
    // show exactly the same pixels.
    TBackDrop whole(200, 40, kDark);
    manager.DrawText(&whole, manager.GetStyle(20), "A long line of text", 0, 5, 200, 35, TM_CENTER);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ASSERT_EQ(surface.Pixel(x, y), whole.Pixel(x, y)) << x << "," << y;
}

TEST_F(Text, TransparentTextKeepsThePictureBetweenGlyphs) {
    // Left half one grey, right half another: both show between the glyphs, exactly.
    TBackDrop surface(100, 30, 10);
    const TBackDrop right(50, 30, 20);
    surface.Blit(50, 0, &right, {0, 0, 50, 30}, TBackDrop::DefaultSettings());
    manager.AddStyle(style(true, 31, 0), 20);
    manager.DrawText(&surface, manager.GetStyle(20), "Hi all", 0, 0, 100, 30, TM_CENTER);
    EXPECT_EQ(surface.Pixel(1, 1), 10);
    EXPECT_EQ(surface.Pixel(98, 28), 20);
    int blendedLeft = 0, blendedRight = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            const std::uint8_t p = surface.Pixel(x, y);
            if (x < 50 && p > 10 && p < 31) ++blendedLeft;
            if (x >= 50 && p > 20 && p < 31) ++blendedRight;
            EXPECT_TRUE(p >= (x < 50 ? 10 : 20)) << "nothing darker than the picture at " << x << "," << y;
        }
    EXPECT_GT(blendedLeft, 0);
    EXPECT_GT(blendedRight, 0);
}

TEST_F(Text, TransparentTextGivesBackEveryPixelItDoesNotInk) {
    // A one-pixel checkerboard under a text of spaces placed off the origin: the picture under it is
    // taken to twice the size and reduced back, and must come out as it was, pixel for pixel.
    TBackDrop surface(60, 30, 10);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            if ((x + y) % 2) surface.GetBits()[y * surface.GetPitch() + x] = 20;
    const std::vector<std::uint8_t> before(surface.GetBits(), surface.GetBits() + surface.GetPitch() * 30);
    manager.AddStyle(style(true, 31, 0), 20);
    const ui::Rect drawn = manager.TextBounds(manager.GetStyle(20), "        ", 3, 1, 57, TM_CENTER);
    ASSERT_FALSE(drawn.empty()) << "the spaces take room";
    manager.DrawText(&surface, manager.GetStyle(20), "        ", 3, 1, 57, 29, TM_CENTER);
    const std::vector<std::uint8_t> after(surface.GetBits(), surface.GetBits() + surface.GetPitch() * 30);
    EXPECT_EQ(after, before);
}

TEST_F(Text, RightAlignedTextEndsAtTheRightEdge) {
    manager.AddStyle(style(false, kDark, kLight), 20);
    const ui::Size size = manager.MeasureText(manager.GetStyle(20), "Hi", 0);
    TBackDrop surface(100, 30, 12);
    manager.DrawText(&surface, manager.GetStyle(20), "Hi", 0, 0, 100, 30, TM_RIGHT);
    EXPECT_EQ(surface.Pixel(99, 0), kLight);
    EXPECT_EQ(surface.Pixel(100 - size.cx - 1, 0), 12);
    EXPECT_EQ(surface.Pixel(100 - size.cx, 0), kLight);
}

TEST_F(Text, MeasuringInABoxWrapsAndReportsTheFinalSize) {
    TTextStyle* s = manager.GetStyle(7);
    const ui::Size line = manager.MeasureText(s, "two words", 0);
    ui::Rect box{0, 0, line.cx / 2 + 4, 100};
    const ui::Size wrapped = manager.MeasureTextInBox(s, "two words", box, TM_WORDBREAK);
    EXPECT_GT(wrapped.cy, line.cy) << "two lines";
    EXPECT_LT(wrapped.cx, line.cx);
    EXPECT_LE(box.width(), wrapped.cx);
    EXPECT_GE(box.width(), wrapped.cx - 1);
    EXPECT_EQ(manager.MeasureText(nullptr, "x", 0), ui::Size{});
}

// The rendering buffer is reused from text to text without being cleared: a short text drawn after
// longer, inked ones of both kinds comes out exactly as from a manager that drew nothing before.
TEST_F(Text, ATextAfterLargerOnesDrawsAsTheFirstWould) {
    const auto draw = [](TTextManager& m, const char* text, int width) {
        TBackDrop surface(width, 40, kDark);
        m.DrawText(&surface, m.GetStyle(20), text, 2, 2, width - 2, 38, TM_CENTER);
        return std::vector<std::uint8_t>(surface.GetBits(), surface.GetBits() + surface.GetPitch() * 40);
    };
    for (const bool transparent : {true, false}) {
        SCOPED_TRACE(transparent);
        manager.AddStyle(style(transparent, kLight, 20), 20);
        TTextManager fresh;
        ASSERT_TRUE(fresh.InitializeFilter("BCK_MEDIA"));
        fresh.AddStyle(style(transparent, kLight, 20), 20);
        draw(manager, "WWWWWWWWWWWW", 300);
        manager.AddStyle(style(!transparent, kLight, 20), 20);
        draw(manager, "MMMMMMMMMMMMMMMMMM", 400);
        manager.AddStyle(style(transparent, kLight, 20), 20);
        EXPECT_EQ(draw(manager, "Mi", 60), draw(fresh, "Mi", 60));
    }
}

TEST_F(Text, EmptyTextDrawsNothing) {
    TBackDrop surface(10, 10, 5);
    manager.DrawText(&surface, manager.GetStyle(7), "", 0, 0, 10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(surface.Pixel(x, y), 5);
}

} // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/ui/DeviceContext.h"

using namespace platform::ui;

namespace {

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kRed = 0xFF0000;

} // namespace

TEST(Drawing, FillsStayInsideClipAndOrigin) {
    Bitmap b(20, 20, kWhite);
    DeviceContext dc(b, {5, 5}, Region(Rect{5, 5, 15, 15}));
    dc.fillSolidRect({-10, -10, 100, 100}, RGB(255, 0, 0));
    EXPECT_EQ(b.at(5, 5), kRed);
    EXPECT_EQ(b.at(14, 14), kRed);
    EXPECT_EQ(b.at(4, 5), kWhite);
    EXPECT_EQ(b.at(15, 15), kWhite);
    // The user clip only narrows the device clip.
    Bitmap c(20, 20, kWhite);
    DeviceContext dc2(c, {0, 0}, Region(Rect{0, 0, 10, 10}));
    const Region user(Rect{5, 5, 20, 20});
    dc2.selectClipRgn(&user);
    dc2.fillSolidRect({0, 0, 20, 20}, RGB(255, 0, 0));
    EXPECT_EQ(c.at(6, 6), kRed);
    EXPECT_EQ(c.at(12, 12), kWhite);
    EXPECT_EQ(c.at(2, 2), kWhite);
}

TEST(Drawing, SavedStateComesBack) {
    Bitmap b(10, 10, kWhite);
    DeviceContext dc(b);
    dc.setTextColor(RGB(1, 2, 3));
    {
        DcStateSaver saver(dc);
        dc.setTextColor(RGB(9, 9, 9));
        dc.setBkMode(TRANSPARENT);
        dc.intersectClipRect({0, 0, 2, 2});
        EXPECT_EQ(dc.getClipBox(), (Rect{0, 0, 2, 2}));
    }
    EXPECT_EQ(dc.getTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(dc.getBkMode(), OPAQUE);
    EXPECT_EQ(dc.getClipBox(), (Rect{0, 0, 10, 10}));
    EXPECT_FALSE(dc.restoreDC(5));
}

TEST(Drawing, FramesLinesAnd3dRectangles) {
    Bitmap b(10, 10, kWhite);
    DeviceContext dc(b);
    dc.draw3dRect({0, 0, 10, 10}, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(b.at(0, 0), kWhite);
    EXPECT_EQ(b.at(9, 0), 0u); // the top-right corner belongs to the dark edge
    EXPECT_EQ(b.at(0, 9), 0u);
    EXPECT_EQ(b.at(5, 5), kWhite);
    Bitmap l(10, 10, kWhite);
    DeviceContext ldc(l);
    ldc.setPen(RGB(255, 0, 0));
    ldc.moveTo({0, 5});
    ldc.lineTo({9, 5});
    EXPECT_EQ(l.at(0, 5), kRed);
    EXPECT_EQ(l.at(8, 5), kRed);
    EXPECT_EQ(l.at(9, 5), kWhite); // the end point is not drawn
    ldc.frameRect({2, 2, 4, 4}, RGB(0, 0, 255));
    EXPECT_EQ(l.at(3, 3), 0x0000FFu);
}

TEST(Drawing, RasterOperations) {
    // (pattern, source, destination) -> result, for the codes the program uses.
    struct Case {
        DWORD rop;
        Pixel p, s, d, expected;
    };
    const Case cases[] = {
        {SRCCOPY, 0, 0x123456, 0xFFFFFF, 0x123456},
        {BLACKNESS, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0},
        {WHITENESS, 0, 0, 0, 0xFFFFFF},
        {SRCAND, 0, 0xF0F0F0, 0x3C3C3C, 0x303030},
        {SRCPAINT, 0, 0xF00000, 0x00000F, 0xF0000F},
        {SRCINVERT, 0, 0xFF00FF, 0x0F0F0F, 0xF00FF0},
        {DSTINVERT, 0, 0, 0x0000FF, 0xFFFF00},
        {PATCOPY, 0xABCDEF, 0, 0, 0xABCDEF},
        // The emboss operation: where the source is set the destination stays, elsewhere the pattern.
        {0x00B8074A, 0x808080, 0xFFFFFF, 0x123456, 0x123456},
        {0x00B8074A, 0x808080, 0x000000, 0x123456, 0x808080},
    };
    for (const Case& c : cases) EXPECT_EQ(applyRop3(c.rop, c.p, c.s, c.d), c.expected) << std::hex << c.rop;
}

TEST(Drawing, IndexedImageThroughColourTableStretchedAndClipped) {
    const std::uint8_t pixels[4] = {1, 2, 3, 4}; // 2x2
    ColourTable colours{};
    colours[1] = 0x110000;
    colours[2] = 0x002200;
    colours[3] = 0x000033;
    colours[4] = 0x444444;
    Bitmap b(8, 8, kWhite);
    DeviceContext dc(b);
    dc.stretchDIBits({0, 0, 4, 4}, IndexedImage{pixels, 2, 2, 2, false}, {0, 0, 2, 2}, colours);
    EXPECT_EQ(b.at(0, 0), 0x110000u);
    EXPECT_EQ(b.at(3, 0), 0x002200u);
    EXPECT_EQ(b.at(1, 3), 0x000033u);
    EXPECT_EQ(b.at(3, 3), 0x444444u);
    EXPECT_EQ(b.at(4, 4), kWhite);
    // A bottom-up image stores its last row first.
    Bitmap u(2, 2, kWhite);
    DeviceContext udc(u);
    udc.stretchDIBits({0, 0, 2, 2}, IndexedImage{pixels, 2, 2, 2, true}, {0, 0, 2, 2}, colours);
    EXPECT_EQ(u.at(0, 0), 0x000033u);
    // Keyed drawing leaves the key's pixels alone.
    Bitmap k(2, 2, kWhite);
    DeviceContext kdc(k);
    kdc.drawIndexedKeyed({0, 0}, IndexedImage{pixels, 2, 2, 2, false}, {0, 0, 2, 2}, colours, 2);
    EXPECT_EQ(k.at(0, 0), 0x110000u);
    EXPECT_EQ(k.at(1, 0), kWhite);
}

// Unstretched images convert eight pixels at a time (the larger ones around the cache); every row
// length and start, inside a clip of two rectangles, gives the table's colours and nothing else.
TEST(Drawing, UnstretchedIndexedImageGivesItsTableColoursAtEveryWidthAndOffset) {
    constexpr int kSide = 520; // 32-bit, more than a megabyte: converted past the cache
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kSide) * kSide);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    ColourTable colours{};
    for (int i = 0; i < 256; ++i) colours[i] = static_cast<Pixel>(0x010307 * i + 5);
    const IndexedImage image{pixels.data(), kSide, kSide, kSide, false};
    struct Case {
        Rect dst, src;
    };
    // Whole, moved by an odd amount, a button-sized part (stored around the cache too), then rows of
    // every short length at every alignment.
    std::vector<Case> cases{{{0, 0, kSide, kSide}, {0, 0, kSide, kSide}},
                            {{1, 2, kSide + 1, kSide + 2}, {0, 0, kSide, kSide}},
                            {Rect::fromSize(3, 5, 101, 90), Rect::fromSize(1, 2, 101, 90)}};
    for (int width = 1; width <= 19; ++width)
        for (int at = 0; at < 4; ++at) cases.push_back({Rect::fromSize(at, 3 + width, width, 2), Rect::fromSize(5 + at, 7, width, 2)});
    for (const Case& c : cases) {
        Bitmap b(kSide + 8, kSide + 8, kWhite);
        const Region clip = Region(Rect{0, 0, kSide + 8, 20}).unite(Region(Rect{0, 24, kSide + 8, kSide + 8}));
        DeviceContext dc(b, {0, 0}, clip);
        dc.stretchDIBits(c.dst, image, c.src, colours);
        // The drawn rectangle and a margin past it, where a wide store running over would show.
        const Rect checked = Rect{c.dst.left - 2, c.dst.top - 1, c.dst.right + 9, c.dst.bottom + 1}.intersect(
            Rect{0, 0, b.width(), b.height()});
        int wrong = 0;
        for (int y = checked.top; y < checked.bottom; ++y)
            for (int x = checked.left; x < checked.right; ++x) {
                const bool drawn = c.dst.contains({x, y}) && clip.contains({x, y});
                const int sx = c.src.left + x - c.dst.left, sy = c.src.top + y - c.dst.top;
                const Pixel expected = drawn ? colours[pixels[static_cast<std::size_t>(sy) * kSide + sx]] : kWhite;
                wrong += b.at(x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << c.dst.width() << " wide at " << c.dst.left << "," << c.dst.top;
    }
}

// Text ink four pixels at a time: every coverage from 0 to 255 over pixels of every channel value
// (top bytes too), runs of no and full coverage at every alignment, every row length and start,
// give what mixing each pixel on its own gives, and nothing past the row changes.
TEST(Drawing, InkedRowsMixEachPixelAsAlone) {
    std::vector<std::uint8_t> coverage;
    for (int a = 0; a < 256; ++a) coverage.push_back(static_cast<std::uint8_t>(a));
    for (int run = 1; run <= 9; ++run) {
        coverage.insert(coverage.end(), static_cast<std::size_t>(run), 0);
        coverage.push_back(static_cast<std::uint8_t>(17 * run));
        coverage.insert(coverage.end(), static_cast<std::size_t>(run), 255);
    }
    const auto alone = [](Pixel d, unsigned a, Pixel c) -> Pixel {
        if (a == 0) return d;
        if (a == 255) return c;
        const auto mix = [&](int shift) {
            return static_cast<int>((((c >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 127) / 255);
        };
        return pixelFromRgb(mix(16), mix(8), mix(0));
    };
    const int n = static_cast<int>(coverage.size());
    for (const Pixel colour : {Pixel{0}, Pixel{0xFFFFFF}, Pixel{0x12AB7F}}) {
        std::vector<Pixel> ground(static_cast<std::size_t>(n) + 8);
        for (std::size_t i = 0; i < ground.size(); ++i) ground[i] = static_cast<Pixel>(i * 2654435761u) | (i % 3 == 0 ? 0xFF000000u : 0);
        for (int start = 0; start < 4; ++start)
            for (const int count : {1, 3, 4, 5, 7, 8, 13, n - start}) {
                std::vector<Pixel> row = ground;
                inkRow(row.data() + 2 + start, coverage.data() + start, count, colour);
                for (int i = 0; i < static_cast<int>(row.size()); ++i) {
                    const int at = i - 2 - start;
                    const Pixel expected = at >= 0 && at < count ? alone(ground[i], coverage[start + at], colour) : ground[i];
                    ASSERT_EQ(row[i], expected) << "colour " << colour << ", start " << start << ", count " << count
                                                << ", pixel " << i << ", coverage " << (at >= 0 && at < count ? coverage[start + at] : -1);
                }
            }
    }
}

TEST(Drawing, BlitMirrorsWithNegativeExtent) {
    Bitmap src(3, 1);
    src.set(0, 0, 1);
    src.set(1, 0, 2);
    src.set(2, 0, 3);
    Bitmap dst(3, 1);
    DeviceContext dc(dst);
    dc.stretchBlt({3, 0, 0, 1}, src, {0, 0, 3, 1}, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), 3u);
    EXPECT_EQ(dst.at(2, 0), 1u);
}

TEST(Drawing, PalettesAnswerNearestIndexAndRealiseCounts) {
    Palette p = Palette::systemDefault();
    EXPECT_EQ(p.nearestIndex(RGB(250, 1, 1)), 249u);
    EXPECT_EQ(p.nearestIndex(RGB(255, 255, 255)), 255u);
    resetSystemPalette();
    PALETTEENTRY e{10, 20, 30, PC_NOCOLLAPSE};
    p.setEntries(100, std::span(&e, 1));
    EXPECT_EQ(realizeIntoSystemPalette(p), 1u);
    EXPECT_EQ(realizeIntoSystemPalette(p), 0u);
    // Palette-index colours draw through the selected palette.
    Bitmap b(1, 1);
    DeviceContext dc(b);
    dc.selectPalette(std::make_shared<Palette>(p));
    dc.fillSolidRect({0, 0, 1, 1}, PALETTEINDEX(100));
    EXPECT_EQ(b.at(0, 0), pixelFromRgb(10, 20, 30));
    dc.fillSolidRect({0, 0, 1, 1}, PALETTERGB(1, 2, 3));
    EXPECT_EQ(b.at(0, 0), pixelFromRgb(1, 2, 3));
}

// Every pixel comes back, a small picture's and one large enough for a store of the zeroed kind,
// loaded twice so that the second lands on memory the first gave back.
TEST(Drawing, PngRoundTrip) {
    std::filesystem::create_directories(PARLAVO_TEST_TMP);
    const std::filesystem::path path = std::filesystem::path(PARLAVO_TEST_TMP) / "roundtrip.png";
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{300, 100}}) {
        SCOPED_TRACE(w);
        Bitmap b(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) b.set(x, y, pixelFromRgb((x * 50) & 0xFF, (y * 80) & 0xFF, (7 + x * y) & 0xFF));
        ASSERT_TRUE(savePng(b, path));
        for (int load = 0; load < 2; ++load) {
            const auto back = loadPng(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(*back, b);
        }
    }
    EXPECT_FALSE(loadPng(std::filesystem::path(PARLAVO_TEST_TMP) / "missing.png"));
}

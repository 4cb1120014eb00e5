#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "framework/BackDrop.h"

namespace {

using framework::Rect;

// A frame image whose pixel at (x, y) is (x + 16 * y) & 0xFF, so every placement is visible.
struct Frame {
    int w, h;
    std::vector<std::uint8_t> pixels;
    Frame(int width, int height) : w(width), h(height), pixels(static_cast<std::size_t>(width * height)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>((x + 16 * y) & 0xFF);
    }
    FrameImage image() const { return {pixels.data(), w}; }
};

BlitSettings settings(int mode, int mirror, const std::uint8_t* key = nullptr, int clip = 1) {
    BlitSettings s = TBackDrop::DefaultSettings();
    s.mode = mode;
    s.mirror = mirror;
    s.key = key;
    s.clip = clip;
    return s;
}

// What a blit must leave, pixel by pixel: each destination pixel of the placed rectangle that lies in
// the clip takes the source pixel mirrored within the source rectangle, unless it is the key.
std::vector<std::uint8_t> expected(const TBackDrop& before, const Rect& clip, int x, int y, const Frame& f,
                                   const Rect& s, int mode, int mirror, std::uint8_t key) {
    std::vector<std::uint8_t> out(before.GetBits(), before.GetBits() + before.GetPitch() * before.GetHeight());
    for (int dy = 0; dy < s.height(); ++dy)
        for (int dx = 0; dx < s.width(); ++dx) {
            const int tx = x + dx, ty = y + dy;
            if (tx < std::max(clip.left, 0) || ty < std::max(clip.top, 0) || tx >= std::min(clip.right, before.GetWidth()) ||
                ty >= std::min(clip.bottom, before.GetHeight()))
                continue;
            const int sx = (mirror & 1) ? s.right - 1 - dx : s.left + dx;
            const int sy = (mirror & 2) ? s.bottom - 1 - dy : s.top + dy;
            const std::uint8_t p = f.pixels[static_cast<std::size_t>(sy * f.w + sx)];
            if (mode == 1 && p == key) continue;
            out[static_cast<std::size_t>(ty * before.GetPitch() + tx)] = p;
        }
    return out;
}

std::vector<std::uint8_t> bits(const TBackDrop& b) {
    return {b.GetBits(), b.GetBits() + b.GetPitch() * b.GetHeight()};
}

class BlitColumns : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ChooseBlitters(8, GetParam()); }
    void TearDown() override { ChooseBlitters(8, false); }
};

TEST_P(BlitColumns, MirrorThreeRotatesTheRectangle) {
    const Frame f(5, 3);
    const std::uint8_t key[8] = {200, 200, 200, 200, 200, 200, 200, 200};
    for (int mode : {0, 1}) {
        TBackDrop d(5, 3, 0);
        ASSERT_TRUE(d.BlitFrame(0, 0, f.image(), {0, 0, 5, 3}, settings(mode, 3, key)));
        EXPECT_EQ(d.Pixel(0, 0), f.pixels[14]); // bottom-right lands top-left
        EXPECT_EQ(d.Pixel(4, 2), f.pixels[0]);
    }
}

TEST_P(BlitColumns, MatchesTheReferenceUnderClippingAndMirroring) {
    // Random placements, source rectangles away from the origin, and clip rectangles, for every mode
    // and mirror: the clipped part of a mirrored blit comes from the mirrored part of its own rectangle.
    std::mt19937 rng(7);
    const Frame f(40, 30);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 400; ++round) {
        TBackDrop d(37, 23, 9);
        const Rect clip{pick(-5, 10), pick(-5, 10), pick(20, 45), pick(12, 30)};
        d.SetClipRect(&clip);
        const int l = pick(0, 30), t = pick(0, 20);
        const Rect s{l, t, pick(l, 40), pick(t, 30)};
        const int x = pick(-20, 40), y = pick(-20, 30);
        const int mode = pick(0, 1), mirror = pick(0, 3);
        const std::uint8_t keyByte = static_cast<std::uint8_t>(pick(0, 255));
        const std::uint8_t key[8] = {keyByte, keyByte, keyByte, keyByte, keyByte, keyByte, keyByte, keyByte};
        const auto want = expected(d, clip, x, y, f, s, mode, mirror, keyByte);
        ASSERT_TRUE(d.BlitFrame(x, y, f.image(), s, settings(mode, mirror, key)));
        ASSERT_EQ(bits(d), want) << "round " << round;
    }
}

TEST_P(BlitColumns, KeyedBlitOfAllKeyPixelsChangesNothing) {
    std::vector<std::uint8_t> allKey(64 * 4, 77);
    const std::uint8_t key[8] = {77, 77, 77, 77, 77, 77, 77, 77};
    TBackDrop d(64, 4, 3);
    const auto before = bits(d);
    ASSERT_TRUE(d.BlitFrame(0, 0, {allKey.data(), 64}, {0, 0, 64, 4}, settings(1, 0, key)));
    EXPECT_EQ(bits(d), before);
}

INSTANTIATE_TEST_SUITE_P(PlainAndWide, BlitColumns, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Wide" : "Plain"; });

TEST(BackDrop, BlankSurfacesPadRowsToFourBytes) {
    TBackDrop one(1, 3, 5);
    EXPECT_EQ(one.GetPitch(), 4);
    EXPECT_EQ(one.Pixel(0, 2), 5);
    EXPECT_EQ((one.GetClipRect()), (Rect{0, 0, 1, 3}));
    TBackDrop zero(0, 0);
    EXPECT_EQ(zero.GetPitch(), 0);
}

// A blank surface holds its colour in every byte, rows' padding included, whatever the memory held:
// made again on the same surface (smaller, larger), or on a heap block a dirty surface just gave
// back. Sizes below the zeroed stores' threshold, from the heap, and a screen's.
TEST(BackDrop, BlankSurfacesHoldTheirColourWhateverTheMemoryHeld) {
    const auto holds = [](const TBackDrop& d, std::uint8_t colour) {
        const std::size_t bytes = static_cast<std::size_t>(d.GetPitch()) * static_cast<std::size_t>(d.GetHeight());
        return static_cast<std::size_t>(std::count(d.GetBits(), d.GetBits() + bytes, colour)) == bytes;
    };
    const struct {
        int w, h;
    } sizes[] = {{61, 40}, {401, 200}, {1024, 768}, {2048, 1100}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.w);
        auto d = std::make_unique<TBackDrop>(s.w, s.h, 0xEE);
        ASSERT_TRUE(holds(*d, 0xEE));
        ASSERT_TRUE(d->Create(s.w / 2, s.h / 2, 0));
        EXPECT_TRUE(holds(*d, 0));
        std::fill_n(d->GetBits(), d->GetPitch() * d->GetHeight(), std::uint8_t{0xEE});
        ASSERT_TRUE(d->Create(s.w, s.h, 0));
        EXPECT_TRUE(holds(*d, 0));
        std::fill_n(d->GetBits(), d->GetPitch() * d->GetHeight(), std::uint8_t{0xEE});
        d.reset(); // gives the dirty block back
        const TBackDrop again(s.w, s.h, 0);
        EXPECT_TRUE(holds(again, 0));
        const TBackDrop coloured(s.w, s.h, 9);
        EXPECT_TRUE(holds(coloured, 9));
    }
}

// A fill covers what an opaque blit of a blank surface of the same size covers: the clip rectangle
// inside the surface, never the rows' padding; a view of a resource frame is left alone.
TEST(BackDrop, FillCoversWhatABlitOfABlankSurfaceCovers) {
    const Rect clips[] = {{0, 0, 37, 20}, {3, 4, 30, 9}, {-5, 15, 50, 40}, {40, 0, 60, 20}};
    for (const Rect& clip : clips) {
        SCOPED_TRACE(clip.left);
        TBackDrop filled(37, 20, 3), blitted(37, 20, 3);
        for (TBackDrop* d : {&filled, &blitted}) {
            for (int i = 0; i < d->GetPitch() * d->GetHeight(); ++i) d->GetBits()[i] = static_cast<std::uint8_t>(i * 7);
            d->SetClipRect(&clip);
        }
        filled.Fill(200);
        const TBackDrop blank(37, 20, 200);
        blitted.Blit(0, 0, &blank, {0, 0, 37, 20}, TBackDrop::DefaultSettings());
        EXPECT_EQ(bits(filled), bits(blitted));
    }
    const std::vector<std::uint8_t> frame(16, 5);
    TBackDrop view(frame.data(), 4, 4);
    view.Fill(9);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(16, 5));
}

TEST(BackDrop, NothingIsDrawnOutsideTheClipOrFromEmptyRectangles) {
    const Frame f(8, 8);
    TBackDrop d(16, 16, 1);
    const auto before = bits(d);
    EXPECT_TRUE(d.BlitFrame(20, 20, f.image(), {0, 0, 8, 8}, settings(0, 0)));
    EXPECT_TRUE(d.BlitFrame(-8, 0, f.image(), {0, 0, 8, 8}, settings(0, 0)));
    EXPECT_TRUE(d.BlitFrame(0, 0, f.image(), {3, 0, 3, 8}, settings(0, 0)));
    EXPECT_TRUE(d.BlitFrame(0, 0, f.image(), {0, 4, 8, 4}, settings(0, 0)));
    EXPECT_TRUE(d.BlitFrame(0, 0, f.image(), {0, 0, 8, 8}, settings(2, 0))); // an unknown mode draws nothing
    EXPECT_EQ(bits(d), before);
}

TEST(BackDrop, ReversedRectanglesBetweenSurfaces) {
    TBackDrop src(8, 8, 4), d(8, 8, 1);
    const auto before = bits(d);
    EXPECT_FALSE(d.Blit(0, 0, &src, {6, 0, 2, 8}, settings(0, 0, nullptr, 0))); // clip off: refused
    EXPECT_TRUE(d.Blit(0, 0, &src, {6, 0, 2, 8}, settings(0, 0)));               // clip on: empty
    EXPECT_FALSE(d.Blit(0, 0, nullptr, {0, 0, 8, 8}, settings(0, 0)));
    EXPECT_EQ(bits(d), before);
}

TEST(BackDrop, SurfaceCopiesStayInsideBothSurfaces) {
    TBackDrop src(4, 4, 7), d(6, 6, 1);
    // Clip off and a rectangle larger than both surfaces: what lies inside is copied, nothing more.
    EXPECT_TRUE(d.Blit(2, 2, &src, {-2, -2, 10, 10}, settings(0, 0, nullptr, 0)));
    EXPECT_EQ(d.Pixel(5, 5), 7);
    EXPECT_EQ(d.Pixel(3, 3), 1);
    TBackDrop view(src.GetBits(), 4, 4);
    EXPECT_FALSE(view.Blit(0, 0, &d, {0, 0, 2, 2}, settings(0, 0))); // a view is never drawn into
}

// The tile's pixel at (x, y) is x + 10 * y for a 4x5 tile.
TBackDrop makeTile(std::vector<std::uint8_t>& store) {
    store.resize(20);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x) store[static_cast<std::size_t>(y * 4 + x)] = static_cast<std::uint8_t>(x + 10 * y);
    return TBackDrop(store.data(), 4, 5);
}

TEST(TileBackdrop, CoversTheTargetForEveryOffset) {
    std::vector<std::uint8_t> store;
    const TBackDrop tile = makeTile(store);
    // Targets that are and are not whole multiples of the tile; offsets 0, inside, equal to and past
    // the tile height (where rows are h - offset apart) must all cover every pixel.
    for (int H : {5, 10, 12}) {
        for (int offset : {0, 2, 4, 5, 7}) {
            TBackDrop target(10, H, 255);
            TileBackdrop(target, tile, offset);
            const int off = offset % 5;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < 10; ++x)
                    ASSERT_EQ(target.Pixel(x, y), (x % 4) + 10 * ((y + off) % 5)) << H << " " << offset << " " << x << "," << y;
        }
    }
}

TEST(TileBackdrop, ScreenSizedTileCount) {
    std::vector<std::uint8_t> pixels(640 * 480, 3);
    const TBackDrop tile(pixels.data(), 640, 480);
    TBackDrop target(800, 600, 0);
    TileBackdrop(target, tile, 0);
    EXPECT_EQ(target.Pixel(799, 599), 3);
    EXPECT_EQ(target.Pixel(640, 480), 3);
}

TEST(Blitters, ChoiceFollowsTheSwitch) {
    ChooseBlitters(8, false);
    EXPECT_EQ(GetBlitter().frameKeyed, PlainBlitters().frameKeyed);
    ChooseBlitters(8, true);
    EXPECT_EQ(GetBlitter().frameKeyed, WideBlitters().frameKeyed);
    ChooseBlitters(16, false); // only the 8-bit choice exists
    EXPECT_EQ(GetBlitter().frameKeyed, WideBlitters().frameKeyed);
    ChooseBlitters(8, false);
}

// The keyed kernels as they were: a byte loop with one key, and the wide column's 8-byte blocks
// that compare each byte with the key byte of its lane (only the lead and tail use the first).
void referenceKeyed(std::uint8_t* dst, int pitch, const std::uint8_t* src, std::ptrdiff_t step, int w, int h,
                    bool rightToLeft, std::uint8_t key) {
    const int dir = rightToLeft ? -1 : 1;
    for (int row = 0; row < h; ++row, dst += pitch, src += step)
        for (int i = 0; i < w; ++i)
            if (src[i * dir] != key) dst[i] = src[i * dir];
}

void referenceWideKeyed(std::uint8_t* dst, int pitch, const std::uint8_t* src, std::ptrdiff_t step, int w, int h,
                        bool rightToLeft, const std::uint8_t* key8) {
    if (rightToLeft || w < 8) return referenceKeyed(dst, pitch, src, step, w, h, rightToLeft, key8[0]);
    for (int row = 0; row < h; ++row, dst += pitch, src += step) {
        int i = 0;
        const int lead = static_cast<int>((8 - (reinterpret_cast<std::uintptr_t>(dst) & 7)) & 7);
        for (; i < lead; ++i)
            if (src[i] != key8[0]) dst[i] = src[i];
        for (; i + 8 <= w; i += 8)
            for (int j = 0; j < 8; ++j)
                if (src[i + j] != key8[j]) dst[i + j] = src[i + j];
        for (; i < w; ++i)
            if (src[i] != key8[0]) dst[i] = src[i];
    }
}

TEST(Blitters, KeyedKernelsGiveTheBytewisePixels) {
    std::mt19937 rng(9);
    constexpr int kPitch = 900;
    constexpr int kRows = 6;
    // Widths around the 16-pixel block, destinations at every alignment, keys none, rare, common and
    // at both ends of the rows, mirrored rows, a surface drawn onto itself, and a wide-column key whose bytes differ.
    for (const int w : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 47, 64, 100, 800}) {
        for (int offset = 0; offset < 16; offset += (w > 100 ? 5 : 1)) {
            // keyShare -1: the key only in the first and last pixel of each row.
            for (const int keyShare : {0, 1, 4, 16, -1}) {
                for (const bool rightToLeft : {false, true}) {
                    std::vector<std::uint8_t> source(kPitch * kRows + 64), target(kPitch * kRows + 64);
                    for (auto& v : source) v = keyShare > 0 && rng() % keyShare == 0 ? 0 : static_cast<std::uint8_t>(rng());
                    if (keyShare < 0 && w > 0)
                        for (int r = 0; r < kRows; ++r) source[8 + r * kPitch] = source[8 + r * kPitch + w - 1] = 0;
                    for (auto& v : target) v = static_cast<std::uint8_t>(rng());
                    const std::uint8_t* src = source.data() + 8 + (rightToLeft ? w - 1 : 0);
                    const std::uint8_t uniform[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                    const std::uint8_t mixed[8] = {0, 3, 0, 7, 0, 0, 250, 0};
                    for (const Blitter8* column : {&PlainBlitters(), &WideBlitters()}) {
                        for (const BlitKernel kernel : {column->frameKeyed, column->surfaceKeyed}) {
                            for (const std::uint8_t* key8 : {uniform, mixed}) {
                                auto got = target, want = target;
                                kernel(got.data() + offset, kPitch, src, kPitch, w, kRows, rightToLeft, key8[0], key8);
                                if (kernel == WideBlitters().frameKeyed)
                                    referenceWideKeyed(want.data() + offset, kPitch, src, kPitch, w, kRows, rightToLeft, key8);
                                else
                                    referenceKeyed(want.data() + offset, kPitch, src, kPitch, w, kRows, rightToLeft, key8[0]);
                                ASSERT_EQ(got, want) << "w " << w << " offset " << offset << " 1 key in " << keyShare
                                                     << (rightToLeft ? " mirrored" : "") << (key8 == mixed ? " mixed key" : "");
                            }
                        }
                    }
                }
            }
        }
    }
    // A surface keyed onto itself, one row down and a few pixels right: each pixel reads the source
    // as the byte loop had left it.
    for (const int shift : {1, 5, 16, 40}) {
        std::vector<std::uint8_t> got(kPitch * kRows);
        for (auto& v : got) v = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng());
        auto want = got;
        PlainBlitters().surfaceKeyed(got.data() + kPitch + shift, kPitch, got.data(), kPitch, 200, kRows - 1, false, 0, nullptr);
        referenceKeyed(want.data() + kPitch + shift, kPitch, want.data(), kPitch, 200, kRows - 1, false, 0);
        ASSERT_EQ(got, want) << "self blit shifted by " << shift;
        PlainBlitters().surfaceKeyed(got.data() + shift, 0, got.data(), 0, 100, 1, false, 0, nullptr);
        referenceKeyed(want.data() + shift, 0, want.data(), 0, 100, 1, false, 0);
        ASSERT_EQ(got, want) << "self blit in one row shifted by " << shift;
    }
}

TEST(BackDrop, PaletteTablesFollowTheDisplay) {
    std::array<PaletteEntry, 256> entries{};
    entries[1] = {10, 20, 30, 0};
    TBackDrop a(2, 2);
    a.SetPalette(entries);
    EXPECT_EQ(a.GetColourTable()[1], (RgbQuad{30, 20, 10, 0}));
    TBackDrop b(2, 2); // new surfaces start with the shared table
    EXPECT_EQ(b.GetColourTable()[1], (RgbQuad{30, 20, 10, 0}));
    framework::SetPaletteIndexedDisplay(true);
    entries[1] = {1, 1, 1, 0};
    a.SetPalette(entries);
    EXPECT_EQ(a.GetColourTable()[1], (RgbQuad{30, 20, 10, 0}));
    framework::SetPaletteIndexedDisplay(false);
}

} // namespace

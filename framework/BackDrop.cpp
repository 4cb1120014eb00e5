/*
 * Holds 8-bit pixel surfaces, owned or borrowed, and copies rectangles between them through a
 * table of kernels. Blit and BlitFrame both lead to the private template blit, which clips,
 * mirrors, finds the first source pixel and calls one kernel; the kernels do no bounds checks of
 * their own. Colours sit beside the pixels and come into play when Draw sends a surface to a
 * device context. The kernel table, the palette-indexed flag and the shared colours are globals
 * without locking, so ChooseBlitters and SetPaletteIndexedDisplay belong before the first surface
 * is made.
 */
#include "framework/BackDrop.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/core/PrefaultedStore.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Palette.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace {

// ---- kernels -------------------------------------------------------------------------------------

void plainOpaque(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
                 bool rightToLeft, std::uint8_t, const std::uint8_t*) {
    for (int row = 0; row < h; ++row, dst += dstPitch, src += srcStep) {
        if (!rightToLeft) {
            std::memcpy(dst, src, static_cast<std::size_t>(w));
        } else {
            // src points at the rightmost pixel here, so pixel i lies i bytes before it: with w =
            // 3 the row is read as src[0], src[-1], src[-2].
            for (int i = 0; i < w; ++i) dst[i] = src[-i];
        }
    }
}

void plainKeyed(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
                bool rightToLeft, std::uint8_t key, const std::uint8_t*) {
    const int dir = rightToLeft ? -1 : 1;
    for (int row = 0; row < h; ++row, dst += dstPitch, src += srcStep) {
        for (int i = 0; i < w; ++i) {
            const std::uint8_t p = src[i * dir];
            if (p != key) dst[i] = p;
        }
    }
}

std::uint64_t load8(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// Bytes before the destination's next 8-byte boundary, singly; then 8-byte blocks; then the rest.
void wideOpaque(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
                bool rightToLeft, std::uint8_t key, const std::uint8_t* key8) {
    if (rightToLeft) return plainOpaque(dst, dstPitch, src, srcStep, w, h, true, key, key8);
    for (int row = 0; row < h; ++row, dst += dstPitch, src += srcStep) {
        int i = 0;
        if (w >= 8) {
            // Bytes up to the next multiple of 8: low address bits of 3 give lead 5, and an
            // aligned address gives (8 - 0) & 7 = 0. Lead is at most 7, so with w >= 8 it stays
            // inside the row.
            const int lead = static_cast<int>((8 - (reinterpret_cast<std::uintptr_t>(dst) & 7)) & 7);
            for (; i < lead; ++i) dst[i] = src[i];
            const int blocks = (w - i) / 8 * 8;
            std::memcpy(dst + i, src + i, static_cast<std::size_t>(blocks));
            i += blocks;
        }
        for (; i < w; ++i) dst[i] = src[i];
    }
}

void wideKeyed(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
               bool rightToLeft, std::uint8_t key, const std::uint8_t* key8) {
    if (rightToLeft || w < 8) return plainKeyed(dst, dstPitch, src, srcStep, w, h, rightToLeft, key, key8);
    const std::uint64_t keys = key8 ? load8(key8) : 0x0101010101010101ull * key;
    // Pixels handled singly are compared with the low key byte; the eight separate key bytes count
    // just in the block loop.
    const std::uint8_t k = static_cast<std::uint8_t>(keys & 0xFF);
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    for (int row = 0; row < h; ++row, dst += dstPitch, src += srcStep) {
        int i = 0;
        const int lead = static_cast<int>((8 - (reinterpret_cast<std::uintptr_t>(dst) & 7)) & 7);
        for (; i < lead; ++i)
            if (src[i] != k) dst[i] = src[i];
        for (; i + 8 <= w; i += 8) {
            const std::uint64_t s = load8(src + i);
            // A byte of x is zero where source and key agree. Below, adding 0x7F to its low seven
            // bits carries into bit 7 if any of them is set, and the OR covers bit 7 itself. For
            // key 0x05, pixel 0x05 gives 0x7F (bit 7 clear), 0x04 gives 0x81 and 0x85 gives 0xFF.
            // The largest sum is 0xFE, so no byte carries into its neighbour.
            const std::uint64_t x = s ^ keys;
            // High bit of each byte set exactly where the byte differs from the key.
            const std::uint64_t differs = (((x & low7) + low7) | x) & ~low7;
            // The shift turns 0x80 into 0x01 and the product widens that to 0xFF: bytes of ones
            // take the source, bytes of zeros keep the destination.
            const std::uint64_t mask = (differs >> 7) * 0xFF;
            store8(dst + i, (s & mask) | (load8(dst + i) & ~mask));
        }
        for (; i < w; ++i)
            if (src[i] != k) dst[i] = src[i];
    }
}

// Whether a blit reads bytes it also writes (a surface drawn onto itself); block kernels would
// then read bytes already written, so such blits go byte by byte.
bool overlaps(const std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h) {
    // The span runs from the lowest byte touched to one past the highest, whichever way the rows
    // step: step -8, h 3 and w 4 give p - 16 up to p + 4.
    auto span = [w, h](const std::uint8_t* p, std::ptrdiff_t step) {
        const std::ptrdiff_t last = step * (h - 1);
        return std::pair{reinterpret_cast<std::uintptr_t>(p + std::min<std::ptrdiff_t>(0, last)),
                         reinterpret_cast<std::uintptr_t>(p + std::max<std::ptrdiff_t>(0, last) + w)};
    };
    const auto [d0, d1] = span(dst, dstPitch);
    const auto [s0, s1] = span(src, srcStep);
    // Half-open ranges meet when each starts before the other ends. Gaps between rows count as
    // covered, so side-by-side rectangles of one surface can be reported too; that costs speed,
    // not correctness.
    return d0 < s1 && s0 < d1;
}

// The colour-keyed copy of 16 pixels at a time: compare with the key, keep the destination where
// they match, store. Both columns use it; the result is the byte loop's.
void blockKeyed(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
                bool rightToLeft, std::uint8_t key, const std::uint8_t* key8) {
    if (rightToLeft || w < 16 || overlaps(dst, dstPitch, src, srcStep, w, h)) {
        return plainKeyed(dst, dstPitch, src, srcStep, w, h, rightToLeft, key, key8);
    }
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi8(static_cast<char>(key));
    auto block = [keys](std::uint8_t* d, const std::uint8_t* s) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i keep = _mm_cmpeq_epi8(p, keys);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, p)));
    };
#else
    const std::uint64_t keys = 0x0101010101010101ull * key;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    auto half = [keys](std::uint8_t* d, const std::uint8_t* s) {
        const std::uint64_t p = load8(s);
        const std::uint64_t x = p ^ keys;
        const std::uint64_t mask = (((((x & low7) + low7) | x) & ~low7) >> 7) * 0xFF;
        store8(d, (p & mask) | (load8(d) & ~mask));
    };
    auto block = [half](std::uint8_t* d, const std::uint8_t* s) {
        half(d, s);
        half(d + 8, s + 8);
    };
#endif
    for (int row = 0; row < h; ++row, dst += dstPitch, src += srcStep) {
        // With w = 37, blocks start at 0 and 16, then one at 21 covers pixels 21 to 36. That last
        // start, w - 16, is why narrower rows were sent to the byte loop.
        int i = 0;
        for (; i + 16 <= w; i += 16) block(dst + i, src + i);
        // The last block overlaps the one before; keying the same pixels twice gives the same result.
        if (i < w) block(dst + w - 16, src + w - 16);
    }
}

// The wide column honours each byte of the 8-byte key for the pixels aligned to it; when the key
// bytes are all the same, that is the plain keyed copy.
void wideKeyedBlocks(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep, int w, int h,
                     bool rightToLeft, std::uint8_t key, const std::uint8_t* key8) {
    const std::uint64_t keys = key8 ? load8(key8) : 0x0101010101010101ull * key;
    // The product repeats the low byte eight times, so this holds when the key bytes are not all
    // alike. Only then does a pixel's place in its aligned group of eight matter.
    if (keys != 0x0101010101010101ull * (keys & 0xFF)) {
        return wideKeyed(dst, dstPitch, src, srcStep, w, h, rightToLeft, key, key8);
    }
    blockKeyed(dst, dstPitch, src, srcStep, w, h, rightToLeft, static_cast<std::uint8_t>(keys & 0xFF), key8);
}

constexpr Blitter8 kPlain{plainOpaque, blockKeyed, plainOpaque, blockKeyed};
// Surface copies use the plain pair in both columns.
constexpr Blitter8 kWide{plainOpaque, blockKeyed, wideOpaque, wideKeyedBlocks};

const Blitter8* g_blitter = &kPlain;   // chosen once at start-up, before any drawing
bool g_paletteIndexed = false;         // likewise
std::array<RgbQuad, 256> g_sharedColours{}; // user-interface thread only

framework::Rect intersect(const framework::Rect& a, const framework::Rect& b) {
    framework::Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
    return r.empty() ? framework::Rect{} : r;
}

} // namespace

void ChooseBlitters(int bitsPerPixel, bool useWide) {
    if (bitsPerPixel != 8) return;
    LogInfo("Assigning 8bit ASM Blitters");
    if (useWide) {
        LogInfo("MMX Detected");
        g_blitter = &kWide;
    } else {
        LogInfo("MMX Not Detected");
        g_blitter = &kPlain;
    }
}

const Blitter8& GetBlitter() { return *g_blitter; }
const Blitter8& PlainBlitters() { return kPlain; }
const Blitter8& WideBlitters() { return kWide; }

namespace framework {
void SetPaletteIndexedDisplay(bool indexed) { g_paletteIndexed = indexed; }
bool IsPaletteIndexedDisplay() { return g_paletteIndexed; }
} // namespace framework

TBackDrop::TBackDrop(int width, int height, std::uint8_t colourIndex, int bitsPerPixel) {
    Create(width, height, colourIndex, bitsPerPixel);
}

// The pointer is kept and the pixels are not copied, so the image must outlive this surface.
// Negative sizes become 0.
TBackDrop::TBackDrop(const std::uint8_t* framePixels, int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pitch_(std::max(width, 0)),
      borrowedPixels_(framePixels), borrowed_(true), clip_{0, 0, width_, height_} {}

// borrowed_ is set before anything can fail, so each early return leaves an empty view that
// refuses drawing.
TBackDrop::TBackDrop(const std::string& name) : borrowed_(true) {
    TResourceManager* manager = GetResourceManager();
    if (!manager) return;
    resource_ = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_BACKDROP, name, 0, 1, 0));
    // resource_ stays set when a later step fails, so the destructor still gives the reference
    // back.
    if (!resource_ || resource_->GetLastError() != 0) return;
    if (!resource_->LoadFrames(0, 1, 1)) {
        LogError("TBackDrop: Could not Load Frames- %d", resource_->GetId());
        return;
    }
    if (resource_->GetLastError() != 0 || resource_->GetFrames(0).empty()) return;
    const TFrame& frame = resource_->GetFrames(0).front();
    if (frame.m_pixels.empty()) return;
    width_ = std::max(frame.m_nWidth, 0);
    height_ = std::max(frame.m_nHeight, 0);
    // The pitch is the frame's own row length (the width for the TAF frames backdrops are made of).
    pitch_ = static_cast<int>(frame.m_nRowLength ? frame.m_nRowLength : static_cast<std::size_t>(width_));
    borrowedPixels_ = frame.m_pixels.data();
    clip_ = {0, 0, width_, height_};
    const auto& entries = resource_->GetPaletteColours();
    for (std::size_t i = 0; i < entries.size(); ++i)
        colours_[i] = {entries[i].blue, entries[i].green, entries[i].red, 0};
}

TBackDrop::~TBackDrop() {
    if (resource_) {
        if (TResourceManager* manager = GetResourceManager()) manager->ReleaseResource(resource_);
    }
}

bool TBackDrop::Create(int width, int height, std::uint8_t colourIndex, int bitsPerPixel) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Rounds up to a multiple of 4: width 5 gives pitch 8, width 8 stays 8. Row addresses must use
    // pitch_, not width_.
    const int pitch = (width + 3) & ~3;
    pixels_.clear();
    pixels_.shrink_to_fit();
    try {
        platform::assignMapped(pixels_, static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height), colourIndex);
    } catch (const std::bad_alloc&) {
        LogError("Out of memory for DIB bits");
        // Zero sizes give empty bounds, so later blits and fills into this surface stop before
        // they touch missing pixels.
        width_ = height_ = pitch_ = 0;
        clip_ = {};
        return false;
    }
    borrowed_ = false;
    borrowedPixels_ = nullptr;
    width_ = width;
    height_ = height;
    pitch_ = pitch;
    clip_ = {0, 0, width, height};
    if (!g_paletteIndexed) colours_ = g_sharedColours;
    return true;
}

// The rectangle is stored as given, even beyond the edges; Fill and clipped blits cut it to the
// surface each time. Null restores the full surface.
void TBackDrop::SetClipRect(const framework::Rect* rect) { clip_ = rect ? *rect : framework::Rect{0, 0, width_, height_}; }

const BlitSettings& TBackDrop::DefaultSettings() {
    static const BlitSettings settings{nullptr, 1, 0, 8, 0, 0, 0};
    return settings;
}

// kFrame picks the frame kernels and lets mirroring through; surface copies ignore
// settings.mirror. The result is false only for a borrowed destination: an unknown mode or a copy
// clipped away entirely counts as done. The caller answers for s lying inside the source, whose
// size is not known here.
template <bool kFrame>
bool TBackDrop::blit(int x, int y, const std::uint8_t* src, std::ptrdiff_t stride, framework::Rect s,
                     const BlitSettings& settings) {
    if (borrowed_) return false; // a view of a resource frame is never drawn into
    if (settings.mode != 0 && settings.mode != 1) return true;
    const framework::Rect original = s;
    // With clipping off the caller promises the rectangle fits; the surface bounds still hold, so a
    // wrong promise loses pixels instead of writing past the buffer.
    const framework::Rect bounds = settings.clip ? intersect(clip_, {0, 0, width_, height_})
                                                 : framework::Rect{0, 0, width_, height_};
    if (intersect({x, y, x + s.width(), y + s.height()}, bounds).empty()) return true;
    if (y < bounds.top) {
        s.top += bounds.top - y;
        y = bounds.top;
    }
    // s.top - y is the fixed distance from destination row to source row, and the cut above moves
    // both equally. With bounds.bottom 100, y 90 and rows 5 to 35, s.bottom becomes 100 + 5 - 90 =
    // 15, so ten rows remain.
    if (bounds.bottom < y + s.height()) s.bottom = bounds.bottom + s.top - y;
    if (x < bounds.left) {
        s.left += bounds.left - x;
        x = bounds.left;
    }
    if (bounds.right < x + s.width()) s.right = bounds.right + s.left - x;
    const int mirror = kFrame ? settings.mirror : 0;
    // Mirroring maps the clipped part within the source rectangle as given, wherever it lies.
    if (mirror & 1) {
        // If a left cut reduced columns 0 to 30 to 10 to 30, reflection gives 0 to 20, read from
        // column 19 down. Both new edges derive from the old ones, so l waits until s.right has
        // used the old s.left.
        const int l = original.left + original.right - s.right;
        s.right = original.left + original.right - s.left;
        s.left = l;
    }
    if (mirror & 2) {
        const int t = original.top + original.bottom - s.bottom;
        s.bottom = original.top + original.bottom - s.top;
        s.top = t;
    }
    const int w = s.width(), h = s.height();
    if (w <= 0 || h <= 0) return true;

    const bool rightToLeft = (mirror & 1) != 0;
    const bool bottomUp = (mirror & 2) != 0;
    // A mirrored read starts at the far row or column, hence the - 1 on the exclusive edges; the
    // kernel then steps backwards.
    const std::uint8_t* first = src + static_cast<std::ptrdiff_t>(bottomUp ? s.bottom - 1 : s.top) * stride +
                                (rightToLeft ? s.right - 1 : s.left);
    std::uint8_t* dst = pixels_.data() + static_cast<std::ptrdiff_t>(y) * pitch_ + x;
    // Without a key, colour-keyed mode treats index 0 as transparent. The pointer is handed on as
    // well, and the wide keyed kernel loads 8 bytes through it, so a one-byte key is not enough.
    const std::uint8_t key = settings.key ? settings.key[0] : 0;
    const Blitter8& b = *g_blitter;
    const BlitKernel kernel = settings.mode == 0 ? (kFrame ? b.frameOpaque : b.surfaceOpaque)
                                                 : (kFrame ? b.frameKeyed : b.surfaceKeyed);
    kernel(dst, pitch_, first, bottomUp ? -stride : stride, w, h, rightToLeft, key, settings.key);
    return true;
}

void TBackDrop::Fill(std::uint8_t colourIndex) {
    if (borrowed_) return;
    const framework::Rect area = intersect(clip_, {0, 0, width_, height_});
    if (area.empty()) return;
    for (int y = area.top; y < area.bottom; ++y)
        std::memset(pixels_.data() + static_cast<std::ptrdiff_t>(y) * pitch_ + area.left, colourIndex,
                    static_cast<std::size_t>(area.width()));
}

bool TBackDrop::Blit(int x, int y, const TBackDrop* from, const framework::Rect& source, const BlitSettings& settings) {
    if (!from) return false;
    if (!settings.clip && settings.mode == 0 && (source.width() < 0 || source.height() < 0)) {
        LogError("BlitRegular8AsmSS - Bad Rect!!");
        LogError("Width:%d Height:%d", source.width(), source.height());
        return false;
    }
    // Only the part of the rectangle that lies in the source surface is read.
    framework::Rect s = source;
    // Moving x by the same amount keeps the remaining pixels where they would have landed: s.left
    // = -5 moves x right by 5. x has to change before s.left is zeroed.
    if (s.left < 0) { x -= s.left; s.left = 0; }
    if (s.top < 0) { y -= s.top; s.top = 0; }
    s.right = std::min(s.right, from->width_);
    s.bottom = std::min(s.bottom, from->height_);
    if (s.empty()) return true;
    return blit<false>(x, y, from->GetBits(), from->pitch_, s, settings);
}

bool TBackDrop::BlitFrame(int x, int y, const FrameImage& frame, const framework::Rect& source,
                          const BlitSettings& settings) {
    // FrameImage has no width or height, so the rectangle is not trimmed to the image as Blit
    // does: it must already lie inside it.
    if (!frame.pixels) return true;
    return blit<true>(x, y, frame.pixels, frame.stride, source, settings);
}

void TBackDrop::SetPalette(const std::array<PaletteEntry, 256>& entries) {
    if (g_paletteIndexed) return;
    for (std::size_t i = 0; i < entries.size(); ++i)
        colours_[i] = {entries[i].blue, entries[i].green, entries[i].red, entries[i].flags};
    g_sharedColours = colours_;
}

void TBackDrop::SetPaletteFrom(const TBackDrop& other) {
    if (g_paletteIndexed || &other == this) return;
    if (other.borrowed_ && !other.resource_) return; // a plain frame view has no palette of its own
    colours_ = other.colours_;
    g_sharedColours = colours_;
}

int TBackDrop::Draw(platform::ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy, int sw,
                    int sh) const {
    const std::uint8_t* bits = GetBits();
    if (!bits || width_ <= 0 || height_ <= 0) return 0;
    const platform::ui::IndexedImage image{bits, width_, height_, pitch_, false};
    platform::ui::ColourTable table{};
    std::shared_ptr<const platform::ui::Palette> selected;
    if (g_paletteIndexed) {
        selected = dc.selectPalette(nullptr); // peek at the selected palette, then put it back
        dc.selectPalette(selected);
    }
    // A pixel can hold any index up to 255, so a palette with fewer than 256 entries is passed
    // over for the surface's own colours.
    if (selected && selected->size() >= 256) {
        table = selected->colourTable();
    } else {
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = platform::ui::pixelFromRgb(colours_[i].red, colours_[i].green, colours_[i].blue);
    }
    return dc.stretchDIBits({x, y, x + w, y + h}, image, {sx, sy, sx + sw, sy + sh}, table);
}

void TileBackdrop(TBackDrop& target, const TBackDrop& tile, int offset) {
    const int W = target.GetWidth(), H = target.GetHeight();
    const int w = tile.GetWidth(), h = tile.GetHeight();
    // A zero width or height would keep the loops from advancing, and a zero height would make the
    // remainder undefined.
    if (w <= 0 || h <= 0) return;
    // An offset of a tile height or more skips whole tiles: only its remainder matters.
    offset %= h;
    if (offset < 0) offset += h;
    const BlitSettings& opaque = TBackDrop::DefaultSettings();
    for (int x = 0; x < W; x += w) {
        target.Blit(x, 0, &tile, {0, offset, w, h}, opaque);
        // With h = 100, an offset of -30 has become 70: the copy above shows tile rows 70 to 99 on
        // rows 0 to 29, and whole tiles start at 30, 130 and so on. Copies that stick out are
        // trimmed by the clipping in the default settings.
        for (int y = h - offset; y < H; y += h) target.Blit(x, y, &tile, {0, 0, w, h}, opaque);
    }
}

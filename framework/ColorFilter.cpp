#include "framework/ColorFilter.h"

#include <algorithm>

#include "platform/ui/Palette.h"

namespace {

framework::Rect boundsOf(int width, int height) { return {0, 0, std::max(width, 0), std::max(height, 0)}; }

// 16.16 steps from a destination extent to a source extent; 0 for an empty destination.
std::int64_t stepOf(int sourceExtent, int destExtent) {
    return destExtent > 0 ? (static_cast<std::int64_t>(sourceExtent) << 16) / destExtent : 0;
}

unsigned squaredDistance(std::uint32_t a, std::uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return static_cast<unsigned>(dr * dr + dg * dg + db * db);
}

std::uint8_t nearestIn(const std::array<std::uint32_t, 256>& palette, std::uint32_t colour) {
    unsigned best = ~0u;
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const unsigned d = squaredDistance(palette[i], colour);
        if (d < best) {
            best = d;
            index = static_cast<std::uint8_t>(i);
            if (d == 0) break;
        }
    }
    return index;
}

} // namespace

void ColourReductionFilter::SetPalette(std::span<const std::uint32_t> entries) {
    palette_.fill(0);
    std::copy_n(entries.begin(), std::min(entries.size(), palette_.size()), palette_.begin());
}

ColourReductionFilter::LookupTable ColourReductionFilter::NearestColourTable(const std::array<std::uint32_t, 256>& palette) {
    LookupTable table{};
    for (unsigned r5 = 0; r5 < 32; ++r5) {
        for (unsigned g5 = 0; g5 < 32; ++g5) {
            for (unsigned b5 = 0; b5 < 32; ++b5) {
                // Widened so that 31 is 255 and an exact palette colour finds itself.
                const std::uint32_t colour = (((r5 << 3) | (r5 >> 2)) << 16) | (((g5 << 3) | (g5 >> 2)) << 8) |
                                             ((b5 << 3) | (b5 >> 2));
                table[(r5 << 10) | (g5 << 5) | b5] = nearestIn(palette, colour);
            }
        }
    }
    return table;
}

void ColourReductionFilter::Reduce(const framework::Rect& dest, platform::ui::Point source, const IndexedPixels& to,
                                   const TrueColourPixels& from) {
    if (!to.pixels || !from.pixels) return;
    const framework::Rect area = dest.intersect(clip_).intersect(boundsOf(to.width, to.height));
    for (int y = area.top; y < area.bottom; ++y) {
        const int sy = source.y + 2 * (y - dest.top);
        if (sy < 0 || sy + 1 >= from.height) continue;
        const std::uint32_t* row0 = from.pixels + static_cast<std::ptrdiff_t>(sy) * from.width;
        const std::uint32_t* row1 = row0 + from.width;
        std::uint8_t* out = to.pixels + static_cast<std::ptrdiff_t>(y) * to.pitch;
        for (int x = area.left; x < area.right; ++x) {
            const int sx = source.x + 2 * (x - dest.left);
            if (sx < 0 || sx + 1 >= from.width) continue;
            const std::uint32_t a = row0[sx], b = row0[sx + 1], c = row1[sx], d = row1[sx + 1];
            const auto channel = [&](int shift) {
                return (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF)) >> 5;
            };
            out[x] = Lookup(channel(16), channel(8), channel(0));
        }
    }
}

void ColourReductionFilter::StretchToPalette(const framework::Rect& dest, const framework::Rect& source,
                                             const IndexedPixels& to, const TrueColourPixels& from) {
    if (!to.pixels || !from.pixels) return;
    const std::int64_t stepX = stepOf(source.width(), dest.width());
    const std::int64_t stepY = stepOf(source.height(), dest.height());
    const framework::Rect area = dest.intersect(clip_).intersect(boundsOf(to.width, to.height));
    for (int y = area.top; y < area.bottom; ++y) {
        const int sy = source.top + static_cast<int>(((y - dest.top) * stepY) >> 16);
        if (sy < 0 || sy >= from.height) continue;
        std::uint8_t* out = to.pixels + static_cast<std::ptrdiff_t>(y) * to.pitch;
        for (int x = area.left; x < area.right; ++x) {
            const int sx = source.left + static_cast<int>(((x - dest.left) * stepX) >> 16);
            if (sx < 0 || sx >= from.width) continue;
            const std::uint32_t colour = from.pixels[static_cast<std::ptrdiff_t>(sy) * from.width + sx] & 0xFFFFFF;
            if (screenPalette_ && screenPalette_->size() > 0) {
                const auto bgr = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
                out[x] = static_cast<std::uint8_t>(screenPalette_->nearestIndex(bgr));
            } else {
                out[x] = nearestIn(palette_, colour);
            }
        }
    }
}

void ColourReductionFilter::StretchFromPalette(const framework::Rect& dest, const framework::Rect& source,
                                               const TrueColourPixels& to, const IndexedPixels& from) {
    if (!to.pixels || !from.pixels) return;
    const std::int64_t stepX = stepOf(source.width(), dest.width());
    const std::int64_t stepY = stepOf(source.height(), dest.height());
    const framework::Rect readable = source.intersect(clip_).intersect(boundsOf(from.width, from.height));
    const framework::Rect area = dest.intersect(boundsOf(to.width, to.height));
    for (int y = area.top; y < area.bottom; ++y) {
        const int sy = source.top + static_cast<int>(((y - dest.top) * stepY) >> 16);
        if (sy < readable.top || sy >= readable.bottom) continue;
        const std::uint8_t* in = from.pixels + static_cast<std::ptrdiff_t>(sy) * from.pitch;
        std::uint32_t* out = to.pixels + static_cast<std::ptrdiff_t>(y) * to.width;
        for (int x = area.left; x < area.right; ++x) {
            const int sx = source.left + static_cast<int>(((x - dest.left) * stepX) >> 16);
            if (sx < readable.left || sx >= readable.right) continue;
            out[x] = palette_[in[sx]];
        }
    }
}

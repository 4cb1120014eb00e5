/*
 * Turns 32-bit pixels into palette indices and palette indices back into colours, clipping as it
 * goes. Reduce averages 2x2 blocks down to 15-bit colours and looks each up, either in a fixed
 * table or in a nearest-colour cache filled on demand. The two stretches step through their source
 * in 16.16 fixed point and bypass that table. The cache works from its own copy of the palette, so
 * SetPalette has to come before UseNearestColours for the new colours to count.
 */
#include "framework/ColorFilter.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ui/Palette.h"

namespace {

// A negative extent counts as zero, so a malformed image size gives a rectangle without pixels.
framework::Rect boundsOf(int width, int height) { return {0, 0, std::max(width, 0), std::max(height, 0)}; }

// 16.16 steps from a destination extent to a source extent; 0 for an empty destination.
std::int64_t stepOf(int sourceExtent, int destExtent) {
    // Widened to 64 bits before the shift, since an extent of 32768 or more would overflow an int.
    // Source 3 over destination 2 gives 98304, which is 1.5 source pixels per step.
    return destExtent > 0 ? (static_cast<std::int64_t>(sourceExtent) << 16) / destExtent : 0;
}

unsigned squaredDistance(std::uint32_t a, std::uint32_t b) {
    // The channels become signed before subtracting, so a negative difference squares correctly.
    // The top byte is masked off and plays no part.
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
        // The strict comparison keeps the lowest index on a tie, in agreement with nearestByBlue.
        if (d < best) {
            best = d;
            index = static_cast<std::uint8_t>(i);
            // Nothing can be nearer than an exact match, and a later equal entry would lose the
            // tie anyway.
            if (d == 0) break;
        }
    }
    return index;
}

// A 5-bit channel widened back to 8 bits (31 is 255), as the lookup table's entries stand for.
unsigned widen(unsigned v5) { return (v5 << 3) | (v5 >> 2); }

// dr^2 + dg^2 of every entry from the red and green levels r, g.
void redGreenDistances(const PaletteChannels& channels, float r, float g, std::array<float, 256>& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float dr = channels.red[i] - r, dg = channels.green[i] - g;
        out[i] = dr * dr + dg * dg;
    }
}

// The index of the entry nearest to blue level b, given each entry's red and green part of the
// distance, four entries at a time: the distances are whole numbers below 2^18, exact in single
// precision, and each lane keeps its first smallest one, so the result is the entry-by-entry
// search's (lowest index on a tie).
std::uint8_t nearestByBlue(const PaletteChannels& channels, const std::array<float, 256>& redGreen, float b) {
#if defined(__SSE2__)
    const __m128 bb = _mm_set1_ps(b);
    // Larger than any possible distance, so the first four entries are taken unconditionally.
    __m128 best = _mm_set1_ps(1e30f);
    __m128i bestIndex = _mm_setzero_si128();
    // Entry numbers held by the four lanes: lane 0 sees entries 0, 4, 8 and so on, lane 1 sees 1,
    // 5, 9.
    __m128i at = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    for (std::size_t i = 0; i < 256; i += 4) {
        // These aligned loads need 16-byte addresses, so the channel arrays and every redGreen
        // array passed in must keep their alignas(16).
        const __m128 db = _mm_sub_ps(_mm_load_ps(&channels.blue[i]), bb);
        const __m128 d = _mm_add_ps(_mm_load_ps(&redGreen[i]), _mm_mul_ps(db, db));
        const __m128 closer = _mm_cmplt_ps(d, best);
        best = _mm_min_ps(d, best);
        const __m128i mask = _mm_castps_si128(closer);
        // Without a branch, takes the new entry number in lanes that came closer and keeps the old
        // one in the others.
        bestIndex = _mm_or_si128(_mm_and_si128(mask, at), _mm_andnot_si128(mask, bestIndex));
        at = _mm_add_epi32(at, four);
    }
    alignas(16) float lanes[4];
    alignas(16) std::int32_t lanesIndex[4];
    _mm_store_ps(lanes, best);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanesIndex), bestIndex);
    int pick = 0;
    for (int lane = 1; lane < 4; ++lane) {
        // Lanes interleave the entries, so a tie between them must be settled by entry number: if
        // lane 1 holds entry 5 and lane 2 holds entry 2 at the same distance, entry 2 wins.
        if (lanes[lane] < lanes[pick] || (lanes[lane] == lanes[pick] && lanesIndex[lane] < lanesIndex[pick])) pick = lane;
    }
    return static_cast<std::uint8_t>(lanesIndex[pick]);
#else
    float best = 1e30f;
    std::uint8_t index = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        const float db = channels.blue[i] - b;
        const float d = redGreen[i] + db * db;
        if (d < best) {
            best = d;
            index = static_cast<std::uint8_t>(i);
        }
    }
    return index;
#endif
}

} // namespace

void ColourReductionFilter::SetPalette(std::span<const std::uint32_t> entries) {
    // Cleared first so that a shorter list leaves no old colours behind; entries past the 256th
    // are ignored.
    palette_.fill(0);
    std::copy_n(entries.begin(), std::min(entries.size(), palette_.size()), palette_.begin());
}

void ColourReductionFilter::UseNearestColours() {
    // A new object instead of a reset of the old one: copies of this filter may share the old
    // cache, and they keep their own palette's results.
    nearest_ = std::make_shared<NearestColours>();
    nearest_->channels = PaletteChannels(palette_);
}

ColourReductionFilter::LookupTable ColourReductionFilter::GetLookupTable() const {
    if (!nearest_) return table_;
    LookupTable table{};
    // Works out whichever of the 32768 entries are still unknown, and leaves them in the cache
    // shared with copies.
    for (unsigned at = 0; at < kTableSize; ++at) table[at] = nearest_->entry(at);
    return table;
}

PaletteChannels::PaletteChannels(const std::array<std::uint32_t, 256>& palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
        red[i] = static_cast<float>((palette[i] >> 16) & 0xFF);
        green[i] = static_cast<float>((palette[i] >> 8) & 0xFF);
        blue[i] = static_cast<float>(palette[i] & 0xFF);
    }
}

// Splits the index into its 5-bit channels; red needs no mask because the index stays below 32768.
std::uint8_t ColourReductionFilter::NearestColours::workOut(unsigned at) {
    alignas(16) std::array<float, 256> redGreen;
    redGreenDistances(channels, static_cast<float>(widen(at >> 10)), static_cast<float>(widen((at >> 5) & 31)), redGreen);
    const std::uint8_t index = nearestByBlue(channels, redGreen, static_cast<float>(widen(at & 31)));
    // Index 255 is stored as 256, hence the 16-bit entries. Relaxed order is enough because no
    // other data is published through the entry.
    entries[at].store(static_cast<std::uint16_t>(index + 1), std::memory_order_relaxed);
    return index;
}

ColourReductionFilter::LookupTable ColourReductionFilter::NearestColourTable(const std::array<std::uint32_t, 256>& palette) {
    // The whole table at once, the red and green part of the distances once per red and green.
    const PaletteChannels channels(palette);
    LookupTable table{};
    alignas(16) std::array<float, 256> redGreen;
    for (unsigned r5 = 0; r5 < 32; ++r5) {
        for (unsigned g5 = 0; g5 < 32; ++g5) {
            // Done 1024 times rather than once for each of the 32768 colours; only the blue part
            // changes in the inner loop.
            redGreenDistances(channels, static_cast<float>(widen(r5)), static_cast<float>(widen(g5)), redGreen);
            for (unsigned b5 = 0; b5 < 32; ++b5)
                table[(r5 << 10) | (g5 << 5) | b5] = nearestByBlue(channels, redGreen, static_cast<float>(widen(b5)));
        }
    }
    return table;
}

void ColourReductionFilter::Reduce(const framework::Rect& dest, platform::ui::Point source, const IndexedPixels& to,
                                   const TrueColourPixels& from) {
    if (!to.pixels || !from.pixels) return;
    // Only pixels whose whole 2x2 source block lies in the source image are written: destination
    // offsets from ceil(-source / 2) up to floor((size - 2 - source) / 2).
    const auto firstWhole = [](int sourceAt) { return -(sourceAt >> 1); };
    // One past the last usable offset. With size 10 and source 3 it gives 3: offset 2 reads pixels
    // 7 and 8, while offset 3 would need pixel 10. The right shift rounds down for negative values
    // too, which both bounds rely on.
    const auto pastLastWhole = [](int sourceAt, int size) { return ((size - 2 - sourceAt) >> 1) + 1; };
    const framework::Rect whole{dest.left + firstWhole(source.x), dest.top + firstWhole(source.y),
                                dest.left + pastLastWhole(source.x, from.width),
                                dest.top + pastLastWhole(source.y, from.height)};
    // After this intersection the loops need no bounds checks of their own on either image.
    const framework::Rect area = dest.intersect(clip_).intersect(boundsOf(to.width, to.height)).intersect(whole);
    if (area.empty()) return;
    for (int y = area.top; y < area.bottom; ++y) {
        const int sy = source.y + 2 * (y - dest.top);
        const std::uint32_t* row0 = from.pixels + static_cast<std::ptrdiff_t>(sy) * from.width + source.x +
                                    2 * (area.left - dest.left);
        const std::uint32_t* row1 = row0 + from.width;
        std::uint8_t* out = to.pixels + static_cast<std::ptrdiff_t>(y) * to.pitch;
        // A block like the one before it (a run of ground or of ink) gives the same index.
        std::uint32_t a = ~row0[0], b = 0, c = 0, d = 0;
        std::uint8_t index = 0;
        for (int x = area.left; x < area.right; ++x, row0 += 2, row1 += 2) {
            // The first block of a row cannot match, because a starts as the complement of its
            // first pixel; index is therefore looked up before it is first written.
            if (row0[0] != a || row0[1] != b || row1[0] != c || row1[1] != d) {
                a = row0[0];
                b = row0[1];
                c = row1[0];
                d = row1[1];
                const auto channel = [&](int shift) {
                    // Shifting by 5 divides by four for the average and by eight to reach 5 bits:
                    // four values of 255 sum to 1020 and give 31.
                    return (((a >> shift) & 0xFF) + ((b >> shift) & 0xFF) + ((c >> shift) & 0xFF) + ((d >> shift) & 0xFF)) >> 5;
                };
                index = Lookup(channel(16), channel(8), channel(0));
            }
            out[x] = index;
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
        // Offsets count from the unclipped dest, so clipping leaves the mapping unchanged.
        // Stretching 4 rows to 3 has a step of 87381, and offsets 0, 1 and 2 read rows 0, 1 and 2.
        const int sy = source.top + static_cast<int>(((y - dest.top) * stepY) >> 16);
        // Rows and columns that map outside the image are skipped, leaving those destination
        // pixels as they were.
        if (sy < 0 || sy >= from.height) continue;
        std::uint8_t* out = to.pixels + static_cast<std::ptrdiff_t>(y) * to.pitch;
        for (int x = area.left; x < area.right; ++x) {
            const int sx = source.left + static_cast<int>(((x - dest.left) * stepX) >> 16);
            if (sx < 0 || sx >= from.width) continue;
            const std::uint32_t colour = from.pixels[static_cast<std::ptrdiff_t>(sy) * from.width + sx] & 0xFFFFFF;
            if (screenPalette_ && screenPalette_->size() > 0) {
                // The screen palette is searched with red in the low byte, so red and blue trade
                // places: 0x112233 becomes 0x332211.
                const auto bgr = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
                out[x] = static_cast<std::uint8_t>(screenPalette_->nearestIndex(bgr));
            } else {
                // Reached when there is no screen palette or it is empty.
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
    // The clip limits what may be read, while the steps still come from the full source rectangle,
    // so the pixels that remain keep their scale and place.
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

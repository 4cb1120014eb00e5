#pragma once
// The colour reduction filter of smooth text: turns true-colour pixels (0x00RRGGBB) into palette
// indices of an 8-bit surface by a 32768-entry table indexed by 15-bit RGB, and back through its
// palette. Every operation clips its destination to the clip rectangle and to the images' bounds.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "framework/FrameworkTypes.h"

namespace platform::ui {
class Palette;
}

// An 8-bit image: rows `pitch` bytes apart, top row first.
struct IndexedPixels {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// A 32-bit image of 0x00RRGGBB values, rows `width` pixels apart, top row first.
struct TrueColourPixels {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A palette's red, green and blue levels, each in an array of its own: the nearest-colour searches
// work out four entries' distances at once from them.
struct PaletteChannels {
    alignas(16) std::array<float, 256> red{};
    alignas(16) std::array<float, 256> green{};
    alignas(16) std::array<float, 256> blue{};
    PaletteChannels() = default;
    explicit PaletteChannels(const std::array<std::uint32_t, 256>& palette);
};

class ColourReductionFilter {
public:
    static constexpr std::size_t kTableSize = 32768;
    using LookupTable = std::array<std::uint8_t, kTableSize>;

    ColourReductionFilter() = default;
    virtual ~ColourReductionFilter() = default;

    // Each destination pixel becomes the table entry of the average of the 2x2 source block under
    // it; destination (x, y) reads source (source.x + 2 (x - dest.left), source.y + 2 (y - dest.top)),
    // so clipping never shifts the picture.
    virtual void Reduce(const framework::Rect& dest, platform::ui::Point source, const IndexedPixels& to,
                        const TrueColourPixels& from);
    // A nearest-colour stretch through the screen palette (the filter's own palette without one).
    virtual void StretchToPalette(const framework::Rect& dest, const framework::Rect& source, const IndexedPixels& to,
                                  const TrueColourPixels& from);
    // Stretches `source` of the 8-bit image onto `dest` of the 32-bit one as the palette's colours,
    // in 16.16 steps. The clip rectangle applies to the 8-bit side; the part of `dest` that maps to
    // the clipped-away source is left as it was.
    virtual void StretchFromPalette(const framework::Rect& dest, const framework::Rect& source,
                                    const TrueColourPixels& to, const IndexedPixels& from);

    void SetClipRect(const framework::Rect& clip) { clip_ = clip; }
    const framework::Rect& GetClipRect() const { return clip_; }

    // Entries as 0x00RRGGBB; fewer than 256 leave the rest black.
    void SetPalette(std::span<const std::uint32_t> entries);
    const std::array<std::uint32_t, 256>& GetPalette() const { return palette_; }
    void SetScreenPalette(const platform::ui::Palette* palette) { screenPalette_ = palette; }

    void SetLookupTable(const LookupTable& table) {
        table_ = table;
        nearest_.reset();
    }
    // The table becomes NearestColourTable of the palette as it is now, each entry worked out the
    // first time it is looked up: a screen's text needs a few dozen of the 32768 entries.
    void UseNearestColours();
    LookupTable GetLookupTable() const;
    // The palette index for a 5-bit-per-channel colour.
    std::uint8_t Lookup(unsigned r5, unsigned g5, unsigned b5) const {
        const unsigned at = (r5 << 10) | (g5 << 5) | b5;
        return nearest_ ? nearest_->entry(at) : table_[at];
    }

    // The table a build without table resources uses: for each 15-bit colour (each channel widened
    // back to 8 bits) the nearest of `palette` by squared RGB distance, the lowest index on a tie.
    static LookupTable NearestColourTable(const std::array<std::uint32_t, 256>& palette);

private:
    // Entries of the nearest-colour table as they are asked for. Lookups may come from any thread
    // that draws text: each entry is an atomic, 0 until worked out and then the index plus one
    // (every thread works out the same value).
    struct NearestColours {
        PaletteChannels channels;
        std::array<std::atomic<std::uint16_t>, kTableSize> entries{};
        std::uint8_t entry(unsigned at) {
            const std::uint16_t known = entries[at].load(std::memory_order_relaxed);
            return known != 0 ? static_cast<std::uint8_t>(known - 1) : workOut(at);
        }
        std::uint8_t workOut(unsigned at);
    };

    std::array<std::uint32_t, 256> palette_{};
    LookupTable table_{};
    std::shared_ptr<NearestColours> nearest_; // shared by copies: the same palette, the same entries
    framework::Rect clip_;
    const platform::ui::Palette* screenPalette_ = nullptr; // borrowed from the current screen
};

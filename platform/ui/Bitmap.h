#pragma once
// Pixel stores: a 32-bit bitmap (what windows compose into and memory device contexts draw on), and
// a read-only view of an 8-bit image with its colour table (the 8-bit surfaces stay 8-bit and are
// converted only when drawn into a 32-bit target).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/PrefaultedStore.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// Pixels of a bitmap: an ordinary allocation of their exact size, but for a frame-sized store (see
// LargeStoreAllocator).
using PixelStore = std::vector<Pixel, platform::LargeStoreAllocator<Pixel>>;

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Pixel fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    Pixel at(int x, int y) const { return row(y)[x]; }
    void set(int x, int y, Pixel p) { row(y)[x] = p; }
    PixelStore& pixels() { return pixels_; }
    const PixelStore& pixels() const { return pixels_; }
    void resize(int width, int height, Pixel fill = 0);
    // The size only, for a caller that writes every pixel before reading any: the pixels hold
    // anything until then.
    void resizeForOverwrite(int width, int height);

    friend bool operator==(const Bitmap&, const Bitmap&) = default;

private:
    int width_ = 0;
    int height_ = 0;
    PixelStore pixels_;
};

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

// 256 colours as 32-bit pixels, the form every 8-bit to 32-bit conversion looks up.
using ColourTable = std::array<Pixel, 256>;
ColourTable colourTableFrom(std::span<const RGBQUAD> quads);

// An 8-bit image owned elsewhere. Rows are `pitch` bytes apart; `bottomUp` images store their last
// row first (the platform's positive-height bitmaps).
struct IndexedImage {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool bottomUp = false;
    const std::uint8_t* rowAt(int y) const {
        const int stored = bottomUp ? height - 1 - y : y;
        return bits + static_cast<std::ptrdiff_t>(stored) * pitch;
    }
};

bool savePng(const Bitmap& bitmap, const std::filesystem::path& path);
std::optional<Bitmap> loadPng(const std::filesystem::path& path);
// The same from PNG bytes in memory (resources built into the program).
std::optional<Bitmap> loadPngFromMemory(const void* data, std::size_t size);

} // namespace platform::ui

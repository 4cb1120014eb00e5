#pragma once
// 8-bit off-screen surfaces and the blits between them. A surface is either blank (its own pixels,
// rows padded to 4 bytes) or a view of a frame image owned elsewhere (rows as the image stores them).
// Blits copy opaque or colour-keyed, in four mirror modes, clipped to the destination's clip
// rectangle. The kernels are chosen once (ChooseBlitters): the plain column, or the wide column that
// also copies opaque frames 8 bytes at a time; both key 16 pixels at a time and give the same pixels.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "platform/core/PrefaultedStore.h"

class TResourceAnimation;
namespace platform::ui {
class DeviceContext;
}

struct RgbQuad {
    std::uint8_t blue = 0, green = 0, red = 0, reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

struct BlitSettings {
    const std::uint8_t* key = nullptr; // 8 bytes, the key index repeated; the plain kernels read the first
    int clip = 1;
    int reserved1 = 0;
    int bitsPerPixel = 8;
    int mirror = 0; // 0 none, 1 horizontal, 2 vertical, 3 both
    int mode = 0;   // 0 opaque, 1 colour-keyed; other values draw nothing
    int reserved2 = 0;
};

// A source of pixels for BlitFrame: rows top first, `stride` bytes apart.
struct FrameImage {
    const std::uint8_t* pixels = nullptr;
    int stride = 0;
};

// One blit kernel: w x h pixels from `src` (already at the first pixel to read, stepping `srcStep`
// bytes per row) to `dst` (stepping `dstPitch`). Horizontal mirroring reads each row right to left.
using BlitKernel = void (*)(std::uint8_t* dst, int dstPitch, const std::uint8_t* src, std::ptrdiff_t srcStep,
                            int w, int h, bool rightToLeft, std::uint8_t key, const std::uint8_t* key8);

struct Blitter8 {
    BlitKernel surfaceOpaque;
    BlitKernel surfaceKeyed;
    BlitKernel frameOpaque;
    BlitKernel frameKeyed;
};

// Picks the kernels (only for 8 bits per pixel) and logs the choice; `useWide` is the answer of the
// application's MMX switch.
void ChooseBlitters(int bitsPerPixel, bool useWide);
const Blitter8& GetBlitter();
// The two columns, for tests and benchmarks.
const Blitter8& PlainBlitters();
const Blitter8& WideBlitters();

class TBackDrop {
public:
    // A blank surface filled with `colourIndex`.
    TBackDrop(int width, int height, std::uint8_t colourIndex = 0, int bitsPerPixel = 8);
    // A view of a frame image owned elsewhere (pitch = width).
    TBackDrop(const std::uint8_t* framePixels, int width, int height);
    // A view of frame 0 of the backdrop resource `name` (type 10) of the application's resource
    // manager; the resource is held until the surface dies. Empty (0 x 0) when it cannot be loaded.
    explicit TBackDrop(const std::string& name);
    virtual ~TBackDrop();
    TBackDrop(const TBackDrop&) = delete;
    TBackDrop& operator=(const TBackDrop&) = delete;

    bool Create(int width, int height, std::uint8_t colourIndex, int bitsPerPixel = 8);

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    int GetPitch() const { return pitch_; }
    bool IsBlank() const { return !borrowed_; }
    std::uint8_t* GetBits() { return borrowed_ ? nullptr : pixels_.data(); }
    const std::uint8_t* GetBits() const { return borrowed_ ? borrowedPixels_ : pixels_.data(); }
    std::uint8_t Pixel(int x, int y) const { return GetBits()[y * pitch_ + x]; }

    void SetClipRect(const framework::Rect* rect);
    const framework::Rect& GetClipRect() const { return clip_; }

    // Copies `source` (a rectangle of `from`) to (x, y) here with the surface kernels; mirroring is
    // not honoured. False without a source, or for a reversed rectangle when clipping is off.
    bool Blit(int x, int y, const TBackDrop* from, const framework::Rect& source, const BlitSettings& settings);
    // The same from a frame image, mirroring honoured.
    bool BlitFrame(int x, int y, const FrameImage& frame, const framework::Rect& source, const BlitSettings& settings);
    // The clip rectangle filled with one colour, as an opaque blit of a blank surface of this size
    // would fill it.
    void Fill(std::uint8_t colourIndex);

    // The colour table (blank surfaces); also copied into the shared table new surfaces start with.
    void SetPalette(const std::array<PaletteEntry, 256>& entries);
    // From the other surface's resource palette when it is a resource surface, else its colours.
    void SetPaletteFrom(const TBackDrop& other);
    TResourceAnimation* GetResource() const { return resource_; }

    // Draws (sx, sy, sw, sh) of the surface stretched to (x, y, w, h) of `dc`: through the palette
    // selected into `dc` when the display is palette-indexed, else through the colour table.
    // Answers the rows drawn.
    int Draw(platform::ui::DeviceContext& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh) const;
    const std::array<RgbQuad, 256>& GetColourTable() const { return colours_; }

    static const BlitSettings& DefaultSettings();

private:
    template <bool kFrame>
    bool blit(int x, int y, const std::uint8_t* src, std::ptrdiff_t stride, framework::Rect source,
              const BlitSettings& settings);

    int width_ = 0, height_ = 0, pitch_ = 0;
    // A new store of a frame's size holds zeros without being written (see LargeStoreAllocator).
    std::vector<std::uint8_t, platform::LargeStoreAllocator<std::uint8_t>> pixels_;
    const std::uint8_t* borrowedPixels_ = nullptr;
    bool borrowed_ = false;
    TResourceAnimation* resource_ = nullptr; // held reference, released by the destructor
    framework::Rect clip_;
    std::array<RgbQuad, 256> colours_{};
};

namespace framework {
// Whether the display is palette-indexed (exactly 8 bits per pixel); then surfaces keep no colours of
// their own. Decided at start-up.
void SetPaletteIndexedDisplay(bool indexed);
bool IsPaletteIndexedDisplay();
} // namespace framework

// Fills `target` with copies of `tile`: columns at x = i * w; row 0 at y = 0 starting `offset` rows
// into the tile, each later row at y = j * h - offset, until the target is covered.
void TileBackdrop(TBackDrop& target, const TBackDrop& tile, int offset);

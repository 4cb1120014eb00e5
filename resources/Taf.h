#pragma once
// TAF animation files: one 256-colour palette, then every frame of an animation, each stored
// uncompressed, RLE8 or LZW.

#include "resources/Dib.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace resources {

inline constexpr std::uint32_t kTafMagic = 0x434A;
inline constexpr std::size_t kTafHeaderBytes = 778;
inline constexpr std::size_t kTafFrameHeaderBytes = 18;

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct TafFrame {
    BitmapInfoHeader info;           // compression and image size describe `pixels`
    std::vector<std::uint8_t> pixels; // empty when the frame has no data
    std::uint16_t frameValue = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t rowLength = 0;
    std::uint32_t byteCount = 0; // what the frame costs: 1064 + its data, adjusted when decoded
};

struct TafFile {
    int error = 0; // 0, or the resource error code: 5 bad header, 10 frame count, 15 bad RLE data
    std::uint16_t headerValue = 0;
    std::array<Rgb, 256> palette{};
    std::vector<TafFrame> frames;
    std::size_t maxRowLength = 0;
    std::size_t maxHeight = 0;
};

// Reads a TAF file whose descriptor says `expectedFrames`. Frames are decoded when `decompress`
// (RLE8 and LZW); decoded frames end bottom-up when `keepBottomUp`, else rows from the top.
TafFile readTaf(std::span<const std::uint8_t> file, std::int64_t expectedFrames, bool keepBottomUp, bool decompress);

struct TafPalette {
    int error = 0;      // 0, or 5 bad header or first frame, 10 frame count
    bool found = false; // readTaf would give this palette with at least one frame
    std::array<Rgb, 256> colours{};
};

// The palette of a TAF file of `fileSize` bytes whose descriptor says `expectedFrames`, from the
// file's `start`: its header and its first frame's header (a file's first 796 bytes), no pixels.
TafPalette readTafPalette(std::span<const std::uint8_t> start, std::size_t fileSize, std::int64_t expectedFrames);

enum class TafCompression : std::uint32_t { None = 0, Rle8 = 1, Lzw = 33 };

struct TafSourceFrame {
    std::span<const std::uint8_t> pixels; // rows from the top, `rowLength(width)` bytes each
    std::int32_t width = 0;
    std::int32_t height = 0;
};

std::vector<std::uint8_t> writeTaf(const std::array<Rgb, 256>& palette, std::span<const TafSourceFrame> frames,
                                   TafCompression compression);

} // namespace resources

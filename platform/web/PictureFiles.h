#pragma once
// The picture kinds of pages decoded here, without the media module and the libraries it loads:
// GIF (its first image, through our own LZW reader) and PNG (through libpng). Each gives `width` x
// `height` pixels of 4 bytes in the order blue, green, red, alpha, rows top-down, and answers false
// when the bytes are damaged or the picture has more than `maxPixels` pixels.

#include <cstdint>
#include <span>
#include <vector>

namespace platform::web {

bool isGif(std::span<const std::uint8_t> bytes);
bool isPng(std::span<const std::uint8_t> bytes);

// The first image on the GIF's logical screen; what it leaves uncovered is transparent, as are
// pixels of the colour its graphic control names. Image data cut short leaves the rest transparent.
bool decodeGif(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
               std::vector<std::uint8_t>& bgra);

bool decodePng(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
               std::vector<std::uint8_t>& bgra);

} // namespace platform::web

#pragma once
// Still pictures (PNG, JPEG, GIF's first frame, BMP) decoded by the media module (see
// MediaDecoder.h), which is loaded the first time a picture or a movie is decoded: a program run
// that shows neither never loads FFmpeg.

#include <cstdint>
#include <span>
#include <vector>

namespace platform::media {

// Decodes `bytes`, recognised by their first bytes, into `width` x `height` pixels of 4 bytes in
// the order blue, green, red, alpha, rows top-down. False when the bytes are no picture of those
// kinds, do not decode, have more than `maxPixels` pixels, or the module is missing.
bool decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                   std::vector<std::uint8_t>& bgra);

} // namespace platform::media

#pragma once
// Still pictures (PNG, JPEG, GIF's first frame, BMP) decoded by the media module (see
// MediaDecoder.h), which is loaded the first time a picture or a movie is decoded, or ahead by
// loadMediaModule: a program run that does neither never loads FFmpeg.

#include <cstdint>
#include <span>
#include <vector>

namespace platform::media {

// Decodes `bytes`, recognised by their first bytes, into `width` x `height` pixels of 4 bytes in
// the order blue, green, red, alpha, rows top-down. False when the bytes are no picture of those
// kinds, do not decode, have more than `maxPixels` pixels, or the module is missing.
bool decodePicture(std::span<const std::uint8_t> bytes, std::int64_t maxPixels, int& width, int& height,
                   std::vector<std::uint8_t>& bgra);

// Loads the media module now, on the calling thread, unless it is loaded; false when it cannot be.
// Loading it on a thread of its own spares the first movie or picture the wait (the libraries take
// tens of milliseconds to load, and a thread started meanwhile waits for them too).
bool loadMediaModule();

} // namespace platform::media

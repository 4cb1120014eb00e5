#pragma once
// Pictures of pages: PNG, JPEG, GIF (its first frame) and BMP files, recognised by their first
// bytes, decoded to 32-bit pixels with a coverage byte per pixel where the file has transparency.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/ui/Bitmap.h"

namespace platform::web {

struct Picture {
    ui::Bitmap pixels;               // 0x00RRGGBB
    std::vector<std::uint8_t> alpha; // one byte per pixel, 255 opaque; empty when all are opaque
};

// The largest picture taken, in pixels; a larger one is not a picture for a page.
inline constexpr std::int64_t kMaxPicturePixels = 16 << 20;

// Null when the bytes are not a picture of a known kind or do not decode.
std::shared_ptr<const Picture> decodePicture(std::span<const std::uint8_t> bytes);

} // namespace platform::web

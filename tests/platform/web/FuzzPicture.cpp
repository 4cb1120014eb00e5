// GIF and PNG pictures read without the media module: any bytes give a picture of the size it says,
// or none.
#include "platform/web/Picture.h"
#include "platform/web/PictureFiles.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra;
    // Small pictures only, so the fuzzer spends its time on the data and not on clearing canvases.
    constexpr std::int64_t kMaxPixels = 1 << 16;
    const bool ok = size > 0 && (data[0] & 1) ? platform::web::decodeGif(bytes.subspan(1), kMaxPixels, width, height, bgra)
                                              : platform::web::decodePng(bytes.subspan(size > 0 ? 1 : 0), kMaxPixels, width, height, bgra);
    if (ok && (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxPixels ||
               bgra.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)) {
        std::abort();
    }
    return 0;
}

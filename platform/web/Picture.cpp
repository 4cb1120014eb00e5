/*
 * Picks a decoder by the first bytes of the data and splits its four-byte pixels into a colour
 * bitmap and a separate list of alpha bytes, which is kept only if some pixel is not fully opaque.
 */
#include "platform/web/Picture.h"

#include "platform/media/PictureDecoder.h"
#include "platform/web/PictureFiles.h"

namespace platform::web {

std::shared_ptr<const Picture> decodePicture(std::span<const std::uint8_t> bytes) {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> bgra;
    // GIF and PNG, the pages' usual kinds, are read here; the rest loads the media module.
    const bool decoded = isGif(bytes)   ? decodeGif(bytes, kMaxPicturePixels, w, h, bgra)
                         : isPng(bytes) ? decodePng(bytes, kMaxPicturePixels, w, h, bgra)
                                        : media::decodePicture(bytes, kMaxPicturePixels, w, h, bgra);
    if (!decoded) return nullptr;
    auto picture = std::make_shared<Picture>();
    picture->pixels = ui::Bitmap(w, h);
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * h);
    bool transparent = false;
    // The decoders give blue, green, red, alpha, so bytes 10, 20, 30, 255 become red 30, green 20,
    // blue 10 and leave `transparent` unchanged.
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        const std::uint8_t* p = &bgra[i * 4];
        picture->pixels.pixels()[i] = ui::pixelFromRgb(p[2], p[1], p[0]);
        alpha[i] = p[3];
        transparent = transparent || p[3] != 255;
    }
    if (transparent) picture->alpha = std::move(alpha);
    return picture;
}

} // namespace platform::web

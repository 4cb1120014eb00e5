#include "platform/ui/Bitmap.h"

#include "platform/core/PrefaultedStore.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform::ui {

Bitmap::Bitmap(int width, int height, Pixel fill) { resize(width, height, fill); }

void Bitmap::resize(int width, int height, Pixel fill) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    const std::size_t count = static_cast<std::size_t>(width_) * height_;
    platform::assignMapped(pixels_, count, fill);
}

void Bitmap::resizeForOverwrite(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    platform::resizeForOverwrite(pixels_, static_cast<std::size_t>(width_) * height_);
}

ColourTable colourTableFrom(std::span<const RGBQUAD> quads) {
    ColourTable t{};
    for (std::size_t i = 0; i < quads.size() && i < t.size(); ++i)
        t[i] = pixelFromRgb(quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue);
    return t;
}

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
} // namespace

bool savePng(const Bitmap& bitmap, const std::filesystem::path& path) {
    File file(std::fopen(path.c_str(), "wbe"));
    if (!file || bitmap.width() == 0 || bitmap.height() == 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(static_cast<std::size_t>(bitmap.width()) * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, bitmap.width(), bitmap.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < bitmap.height(); ++y) {
        const Pixel* src = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            row[3 * x] = static_cast<png_byte>(src[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fflush(file.get()) == 0;
}

namespace {

std::optional<Bitmap> readPng(std::FILE* stream) {
    File file(stream);
    if (!file) return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    Bitmap out;
    std::vector<png_byte> row;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // Normalise every PNG flavour to 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    // Both written whole below: every row is read into the buffer, every pixel set from it.
    out.resizeForOverwrite(w, h);
    std::vector<png_bytep> rows(h);
    const auto data = std::make_unique_for_overwrite<png_byte[]>(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) rows[y] = data.get() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const png_byte* p = rows[y] + 4 * x;
            out.set(x, y, pixelFromRgb(p[0], p[1], p[2]));
        }
    return out;
}

} // namespace

std::optional<Bitmap> loadPng(const std::filesystem::path& path) { return readPng(std::fopen(path.c_str(), "rbe")); }

std::optional<Bitmap> loadPngFromMemory(const void* data, std::size_t size) {
    if (!data || size == 0) return std::nullopt;
    // The stream only reads, so the bytes stay as they are.
    return readPng(fmemopen(const_cast<void*>(data), size, "rb"));
}

} // namespace platform::ui

#include "resources/Dib.h"

#include "resources/Rle8.h"

#include <algorithm>
#include <cstring>

namespace resources {
namespace {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool has(std::size_t n) const { return bytes_.size() - at_ >= n; }
    std::uint16_t u16() {
        const std::uint16_t v = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return v;
    }
    std::uint32_t u32() {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes_[at_]) | (static_cast<std::uint32_t>(bytes_[at_ + 1]) << 8) |
                                (static_cast<std::uint32_t>(bytes_[at_ + 2]) << 16) |
                                (static_cast<std::uint32_t>(bytes_[at_ + 3]) << 24);
        at_ += 4;
        return v;
    }
    std::span<const std::uint8_t> take(std::size_t n) {
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

} // namespace

void reverseRows(std::span<std::uint8_t> pixels, std::size_t rowLength, std::size_t height) {
    if (rowLength == 0 || height < 2 || pixels.size() < rowLength * height) {
        return;
    }
    for (std::size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowLength),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowLength),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowLength));
    }
}

BmpFrame readBmp8(std::span<const std::uint8_t> file, bool keepBottomUp, bool decompress) {
    BmpFrame frame;
    ByteReader in(file);
    if (!in.has(2) || (frame.fileHeader.type = in.u16()) != 0x4D42) {
        frame.error = 11;
        return frame;
    }
    if (!in.has(12 + 40)) {
        frame.error = 11;
        return frame;
    }
    frame.fileHeader.size = in.u32();
    frame.fileHeader.reserved1 = in.u16();
    frame.fileHeader.reserved2 = in.u16();
    frame.fileHeader.pixelOffset = in.u32();
    BitmapInfoHeader& h = frame.info;
    h.size = in.u32();
    h.width = static_cast<std::int32_t>(in.u32());
    h.height = static_cast<std::int32_t>(in.u32());
    h.planes = in.u16();
    h.bitCount = in.u16();
    h.compression = in.u32();
    h.sizeImage = in.u32();
    h.xPelsPerMeter = static_cast<std::int32_t>(in.u32());
    h.yPelsPerMeter = static_cast<std::int32_t>(in.u32());
    h.clrUsed = in.u32();
    h.clrImportant = in.u32();
    if (h.compression != kBiRgb && h.compression != kBiRle8) {
        frame.error = 12;
        return frame;
    }
    if (h.size != 40) {
        frame.error = 14;
        return frame;
    }
    if (h.planes != 1 || h.bitCount != 8) {
        frame.error = 13;
        return frame;
    }
    if (h.clrUsed == 0) {
        h.clrUsed = 256;
    }
    if (h.clrUsed > 256 || !in.has(static_cast<std::size_t>(h.clrUsed) * 4)) {
        frame.error = 11;
        return frame;
    }
    frame.colours.resize(h.clrUsed);
    for (RgbQuad& q : frame.colours) {
        const auto b = in.take(4);
        q = {b[0], b[1], b[2], b[3]};
    }
    const std::int64_t storedHeight = h.height;
    frame.height = static_cast<std::size_t>(storedHeight < 0 ? -storedHeight : storedHeight);
    frame.rowLength = rowLength(h.width);
    const std::size_t decodedBytes = frame.rowLength * frame.height;
    if (h.width < 0 || (frame.height != 0 && decodedBytes / frame.height != frame.rowLength) ||
        decodedBytes > kMaxFrameBytes) {
        frame.error = 14;
        return frame;
    }
    std::size_t byteCount = h.sizeImage;
    if (byteCount == 0) {
        if (h.compression == kBiRle8) {
            frame.error = 14;
            return frame;
        }
        byteCount = decodedBytes;
    }
    if (byteCount > in.left()) {
        frame.error = 14; // the file ends inside the pixels
        return frame;
    }
    // A header claiming more rows than its data can hold is not a picture to fill with zeros: a
    // short image size may leave out row padding, never pixels, and RLE8 data (which has no delta
    // escape) ends every row but the last with a two-byte escape.
    const std::size_t leastBytes = h.compression == kBiRgb ? static_cast<std::size_t>(h.width) * frame.height
                                                           : 2 * (frame.height > 0 ? frame.height - 1 : 0);
    if (byteCount < leastBytes) {
        frame.error = 14;
        return frame;
    }
    const auto stored = in.take(byteCount);
    if (h.compression == kBiRle8 && decompress) {
        std::vector<std::uint8_t> pixels(decodedBytes, 0);
        if (decodeRle8(stored, pixels, frame.rowLength) != Rle8Result::Ok) {
            frame.error = 15;
            frame.pixels.assign(stored.begin(), stored.end());
            return frame;
        }
        frame.pixels = std::move(pixels);
        h.compression = kBiRgb;
        h.sizeImage = static_cast<std::uint32_t>(decodedBytes);
    } else {
        frame.pixels.assign(stored.begin(), stored.end());
        if (h.compression == kBiRgb && frame.pixels.size() < decodedBytes) {
            frame.pixels.resize(decodedBytes, 0); // without the last padding, still whole rows
        }
    }
    // Rows come bottom-up in a BMP with positive height. Compressed data has no rows to turn.
    frame.bottomUp = storedHeight >= 0;
    if (h.compression == kBiRgb && frame.bottomUp != keepBottomUp) {
        reverseRows(frame.pixels, frame.rowLength, frame.height);
        frame.bottomUp = keepBottomUp;
    }
    return frame;
}

std::vector<std::uint8_t> writeBmp8(std::span<const std::uint8_t> pixels, std::size_t width, std::size_t height,
                                    std::span<const RgbQuad> colours) {
    const std::size_t row = rowLength(static_cast<std::int64_t>(width));
    const std::size_t imageBytes = row * height;
    const std::size_t offset = 14 + 40 + 256 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(offset + imageBytes);
    put16(out, 0x4D42);
    put32(out, static_cast<std::uint32_t>(offset + imageBytes));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(offset));
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(width));
    put32(out, static_cast<std::uint32_t>(height));
    put16(out, 1);
    put16(out, 8);
    put32(out, kBiRgb);
    put32(out, static_cast<std::uint32_t>(imageBytes));
    put32(out, 0);
    put32(out, 0);
    put32(out, 256);
    put32(out, 256);
    for (std::size_t i = 0; i < 256; ++i) {
        const RgbQuad q = i < colours.size() ? colours[i] : RgbQuad{};
        out.insert(out.end(), {q.blue, q.green, q.red, 0});
    }
    for (std::size_t r = height; r > 0; --r) {
        const std::uint8_t* line = pixels.data() + (r - 1) * row;
        out.insert(out.end(), line, line + row);
    }
    return out;
}

} // namespace resources

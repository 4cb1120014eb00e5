#include "resources/Taf.h"

#include "resources/Lzw.h"
#include "resources/Rle8.h"

#include <cstring>

namespace resources {
namespace {

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void taf16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void taf32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
    }
}

} // namespace

TafFile readTaf(std::span<const std::uint8_t> file, std::int64_t expectedFrames, bool keepBottomUp, bool decompress) {
    TafFile taf;
    if (file.size() < kTafHeaderBytes || le32(file.data()) != kTafMagic) {
        taf.error = 5;
        return taf;
    }
    taf.headerValue = le16(file.data() + 4);
    const std::uint32_t count = le32(file.data() + 6);
    if (static_cast<std::int64_t>(count) != expectedFrames) {
        taf.error = 10;
        return taf;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        taf.palette[i] = {file[10 + 3 * i], file[11 + 3 * i], file[12 + 3 * i]};
    }
    std::size_t at = kTafHeaderBytes;
    for (std::uint32_t f = 0; f < count; ++f) {
        if (file.size() - at < kTafFrameHeaderBytes) {
            taf.error = 5; // the file ends before this frame
            return taf;
        }
        const std::uint8_t* h = file.data() + at;
        TafFrame frame;
        frame.frameValue = le16(h);
        frame.width = static_cast<std::int32_t>(le32(h + 2));
        frame.height = static_cast<std::int32_t>(le32(h + 6));
        const std::uint32_t dataSize = le32(h + 10);
        const std::uint32_t compression = le32(h + 14);
        at += kTafFrameHeaderBytes;
        frame.rowLength = rowLength(frame.width);
        const std::size_t decodedBytes = frame.rowLength * static_cast<std::size_t>(frame.height < 0 ? 0 : frame.height);
        if (frame.width < 0 || frame.height < 0 || decodedBytes > kMaxFrameBytes || dataSize > file.size() - at) {
            taf.error = 5; // a frame no picture can have, or data past the end of the file
            return taf;
        }
        BitmapInfoHeader& info = frame.info;
        info.width = frame.width;
        info.height = frame.height;
        info.compression = compression;
        info.sizeImage = dataSize;
        info.clrUsed = 256;
        info.clrImportant = 256;
        const auto data = file.subspan(at, dataSize);
        at += dataSize;
        frame.byteCount = 1064 + dataSize;
        taf.maxRowLength = std::max(taf.maxRowLength, frame.rowLength);
        taf.maxHeight = std::max(taf.maxHeight, static_cast<std::size_t>(frame.height));
        if (dataSize == 0) {
            taf.frames.push_back(std::move(frame)); // a frame without data has no pixels
            continue;
        }
        bool decoded = false;
        if (decompress && (compression == kBiRle8 || compression == kTafLzw)) {
            std::vector<std::uint8_t> pixels(decodedBytes, 0);
            if (compression == kBiRle8) {
                decoded = decodeRle8(data, pixels, frame.rowLength) == Rle8Result::Ok;
                if (!decoded) {
                    taf.error = 15;
                }
            } else {
                decodeLzw(data, pixels);
                decoded = true;
            }
            if (decoded) {
                frame.byteCount = frame.byteCount - dataSize + static_cast<std::uint32_t>(decodedBytes);
                frame.pixels = std::move(pixels);
                info.compression = kBiRgb;
                info.sizeImage = static_cast<std::uint32_t>(decodedBytes);
            }
        }
        if (!decoded) {
            frame.pixels.assign(data.begin(), data.end()); // kept as stored
        }
        if (info.compression == kBiRgb && frame.pixels.size() < decodedBytes) {
            frame.pixels.resize(decodedBytes, 0); // short data still gives whole rows
        }
        // Only decoded rows can be turned; compressed data keeps its order.
        if (keepBottomUp && info.compression == kBiRgb) {
            reverseRows(frame.pixels, frame.rowLength, static_cast<std::size_t>(frame.height));
        }
        taf.frames.push_back(std::move(frame));
    }
    return taf;
}

std::vector<std::uint8_t> writeTaf(const std::array<Rgb, 256>& palette, std::span<const TafSourceFrame> frames,
                                   TafCompression compression) {
    std::vector<std::uint8_t> out;
    taf32(out, kTafMagic);
    taf16(out, 0);
    taf32(out, static_cast<std::uint32_t>(frames.size()));
    for (const Rgb& c : palette) {
        out.insert(out.end(), {c.red, c.green, c.blue});
    }
    for (const TafSourceFrame& frame : frames) {
        const std::size_t row = rowLength(frame.width);
        const std::size_t height = static_cast<std::size_t>(frame.height);
        std::vector<std::uint8_t> data;
        switch (compression) {
        case TafCompression::None: data.assign(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(row * height)); break;
        case TafCompression::Rle8: data = encodeRle8(frame.pixels, static_cast<std::size_t>(frame.width), height, row); break;
        case TafCompression::Lzw: data = encodeLzw(frame.pixels.subspan(0, row * height)); break;
        }
        taf16(out, 0);
        taf32(out, static_cast<std::uint32_t>(frame.width));
        taf32(out, static_cast<std::uint32_t>(frame.height));
        taf32(out, static_cast<std::uint32_t>(data.size()));
        taf32(out, static_cast<std::uint32_t>(compression));
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

} // namespace resources

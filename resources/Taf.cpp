#include "resources/Taf.h"

#include "resources/Lzw.h"
#include "resources/Rle8.h"

#include "platform/core/PrefaultedStore.h"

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

// The file's header: 0, or 5 (too short or not a TAF file) or 10 (another frame count than expected).
// `file` holds at least the header when `fileSize` does.
int readHead(std::span<const std::uint8_t> file, std::size_t fileSize, std::int64_t expectedFrames,
             std::uint16_t& value, std::array<Rgb, 256>& palette) {
    if (fileSize < kTafHeaderBytes || file.size() < kTafHeaderBytes || le32(file.data()) != kTafMagic) {
        return 5;
    }
    value = le16(file.data() + 4);
    if (static_cast<std::int64_t>(le32(file.data() + 6)) != expectedFrames) {
        return 10;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        palette[i] = {file[10 + 3 * i], file[11 + 3 * i], file[12 + 3 * i]};
    }
    return 0;
}

struct FrameHead {
    std::uint16_t value = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t dataSize = 0;
    std::uint32_t compression = 0;
    std::size_t rowLength = 0;
    std::size_t decodedBytes = 0;
};

// A frame's header from `bytes`, which start with it; `left` counts the file's bytes from there.
// False when the file ends inside the header, the frame is one no picture can have, or its data
// runs past the end of the file.
bool readFrameHead(std::span<const std::uint8_t> bytes, std::size_t left, FrameHead& head) {
    if (left < kTafFrameHeaderBytes || bytes.size() < kTafFrameHeaderBytes) {
        return false;
    }
    const std::uint8_t* h = bytes.data();
    head.value = le16(h);
    head.width = static_cast<std::int32_t>(le32(h + 2));
    head.height = static_cast<std::int32_t>(le32(h + 6));
    head.dataSize = le32(h + 10);
    head.compression = le32(h + 14);
    head.rowLength = rowLength(head.width);
    head.decodedBytes = head.rowLength * static_cast<std::size_t>(head.height < 0 ? 0 : head.height);
    return head.width >= 0 && head.height >= 0 && head.decodedBytes <= kMaxFrameBytes &&
           head.dataSize <= left - kTafFrameHeaderBytes;
}

} // namespace

TafPalette readTafPalette(std::span<const std::uint8_t> start, std::size_t fileSize, std::int64_t expectedFrames) {
    TafPalette palette;
    std::uint16_t value = 0;
    palette.error = readHead(start, fileSize, expectedFrames, value, palette.colours);
    if (palette.error != 0) {
        return palette;
    }
    FrameHead first;
    if (expectedFrames > 0 && !readFrameHead(start.subspan(kTafHeaderBytes), fileSize - kTafHeaderBytes, first)) {
        palette.error = 5;
        return palette;
    }
    palette.found = true;
    return palette;
}

TafFile readTaf(std::span<const std::uint8_t> file, std::int64_t expectedFrames, bool keepBottomUp, bool decompress) {
    TafFile taf;
    taf.error = readHead(file, file.size(), expectedFrames, taf.headerValue, taf.palette);
    if (taf.error != 0) {
        return taf;
    }
    const std::uint32_t count = static_cast<std::uint32_t>(expectedFrames);
    std::size_t at = kTafHeaderBytes;
    for (std::uint32_t f = 0; f < count; ++f) {
        FrameHead head;
        if (!readFrameHead(file.subspan(at), file.size() - at, head)) {
            taf.error = 5; // the file ends in or before this frame, or the frame is no picture
            return taf;
        }
        at += kTafFrameHeaderBytes;
        TafFrame frame;
        frame.frameValue = head.value;
        frame.width = head.width;
        frame.height = head.height;
        frame.rowLength = head.rowLength;
        const std::uint32_t dataSize = head.dataSize;
        const std::uint32_t compression = head.compression;
        const std::size_t decodedBytes = head.decodedBytes;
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
            std::vector<std::uint8_t> pixels;
            platform::assignMapped(pixels, decodedBytes, std::uint8_t{0});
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

#include "resources/Dib.h"
#include "resources/Rle8.h"

#include <gtest/gtest.h>

#include <vector>

using namespace resources;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A 3-row picture whose row y is filled with y + 1.
Bytes picture(std::size_t width) {
    const std::size_t row = rowLength(static_cast<std::int64_t>(width));
    Bytes pixels(row * 3, 0);
    for (std::size_t y = 0; y < 3; ++y) {
        std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(y * row), width, static_cast<std::uint8_t>(y + 1));
    }
    return pixels;
}

void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

} // namespace

TEST(Bmp, ReadsAnUncompressedFrameInBothRowOrders) {
    std::vector<RgbQuad> colours(256);
    colours[1] = {10, 20, 30, 0};
    const Bytes file = writeBmp8(picture(30), 30, 3, colours);
    const BmpFrame up = readBmp8(file, true, true);
    ASSERT_EQ(up.error, 0);
    EXPECT_EQ(up.rowLength, 32U);
    EXPECT_EQ(up.height, 3U);
    EXPECT_EQ(up.colours.size(), 256U);
    EXPECT_EQ(up.colours[1].red, 30);
    EXPECT_EQ(up.pixels[0], 3); // bottom row first
    const BmpFrame down = readBmp8(file, false, true);
    EXPECT_EQ(down.pixels[0], 1);
    EXPECT_EQ(down.pixels[2 * 32], 3);

    // A negative height stores the rows from the top: keepBottomUp turns them.
    Bytes topDown = file;
    set32(topDown, 22, static_cast<std::uint32_t>(-3));
    EXPECT_EQ(readBmp8(topDown, true, true).pixels[0], 1);
    EXPECT_EQ(readBmp8(topDown, false, true).pixels[0], 3);
}

TEST(Bmp, ExpandsRle8) {
    Bytes file = writeBmp8(picture(4), 4, 3, {});
    // Replace the pixels with RLE8 data: rows 1, 2, 3 from the bottom.
    const Bytes rle = {4, 1, 0, 0, 4, 2, 0, 0, 2, 3, 0, 1};
    file.resize(14 + 40 + 1024);
    file.insert(file.end(), rle.begin(), rle.end());
    set32(file, 30, kBiRle8);
    set32(file, 34, static_cast<std::uint32_t>(rle.size()));
    const BmpFrame frame = readBmp8(file, true, true);
    ASSERT_EQ(frame.error, 0);
    EXPECT_EQ(frame.info.compression, kBiRgb);
    EXPECT_EQ(frame.info.sizeImage, 12U);
    EXPECT_EQ(frame.pixels, (Bytes{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 0, 0}));
    const BmpFrame kept = readBmp8(file, false, false); // compressed data is never turned
    EXPECT_EQ(kept.pixels, rle);

    // The same 12 bytes cannot end the rows of 8 (nor of 7,340,032) rows.
    for (std::uint32_t rows : {8u, 7340032u}) {
        Bytes tall = file;
        set32(tall, 22, rows);
        EXPECT_EQ(readBmp8(tall, true, true).error, 14) << rows;
    }
}

TEST(Bmp, RefusesWhatIsNotAnEightBitFrame) {
    const Bytes good = writeBmp8(picture(4), 4, 3, {});
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        int bytes; // 2 or 4
        int error;
    };
    const Case cases[] = {
        {"not BM", 0, 0x4141, 2, 11},
        {"16 bits per pixel", 28, 16, 2, 13},
        {"two planes", 26, 2, 2, 13},
        {"RLE4 compression", 30, 2, 4, 12},
        {"core header size", 14, 12, 4, 14},
        {"RLE8 without image size", 30, 1, 4, 14},
        {"image size past the end", 34, 100000, 4, 14},
        {"more than 256 colours", 46, 300, 4, 11},
        {"absurd width", 18, 0x7FFFFFF0, 4, 14},
        // 5 x 7,340,032 pixels declared, with an image size the file holds: 58 MB of nothing.
        {"height the image size cannot hold", 22, 7340032, 4, 14},
        {"image size short of the pixels", 34, 11, 4, 14},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        if (c.bytes == 2) {
            file[c.at] = static_cast<std::uint8_t>(c.value);
            file[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
        } else {
            set32(file, c.at, c.value);
        }
        if (std::string(c.name) == "RLE8 without image size") {
            set32(file, 34, 0);
        }
        EXPECT_EQ(readBmp8(file, true, true).error, c.error) << c.name;
    }
    EXPECT_EQ(readBmp8(Bytes(good.begin(), good.begin() + 30), true, true).error, 11) << "truncated header";

    // An image size that leaves out only the padding of the rows still reads, as whole rows.
    Bytes unpadded = writeBmp8(picture(3), 3, 3, {});
    set32(unpadded, 34, 9);
    const BmpFrame frame = readBmp8(unpadded, false, true);
    ASSERT_EQ(frame.error, 0);
    EXPECT_EQ(frame.pixels.size(), 12U);
}

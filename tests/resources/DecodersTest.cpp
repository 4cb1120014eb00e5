// The pure decoders of frames and sound blocks, checked against the formats' worked examples.
#include "resources/Dib.h"
#include "resources/ImaAdpcm.h"
#include "resources/Lzw.h"
#include "resources/Rle8.h"
#include "ReferenceDecoders.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace resources;
using Bytes = std::vector<std::uint8_t>;

TEST(Rle8, DecodesTheFormatCases) {
    struct Case {
        const char* name;
        Bytes data;
        std::size_t rowLength;
        std::size_t height;
        Bytes expected;
        Rle8Result result;
    };
    const Case cases[] = {
        {"runs and end of line", {3, 7, 0, 0, 2, 9, 0, 1}, 4, 2, {7, 7, 7, 0, 9, 9, 0, 0}, Rle8Result::Ok},
        {"odd literal is padded", {0, 3, 1, 2, 3, 0xEE, 1, 5, 0, 1}, 4, 1, {1, 2, 3, 5}, Rle8Result::Ok},
        {"even literal has no pad", {0, 4, 1, 2, 3, 4, 0, 1}, 4, 1, {1, 2, 3, 4}, Rle8Result::Ok},
        {"delta escape is invalid", {1, 5, 0, 2, 1, 1}, 4, 1, {5, 0, 0, 0}, Rle8Result::DeltaEscape},
        {"run past the end is cut", {200, 4, 0, 1}, 4, 2, {4, 4, 4, 4, 4, 4, 4, 4}, Rle8Result::Ok},
        {"literal past the data end", {0, 9, 1, 2}, 4, 1, {1, 2, 0, 0}, Rle8Result::Ok},
        {"lines past the last row", {0, 0, 0, 0, 0, 0, 5, 5}, 4, 1, {0, 0, 0, 0}, Rle8Result::Ok},
        {"no end marker", {2, 3}, 4, 1, {3, 3, 0, 0}, Rle8Result::Ok},
    };
    for (const Case& c : cases) {
        Bytes out(c.rowLength * c.height, 0);
        EXPECT_EQ(decodeRle8(c.data, out, c.rowLength), c.result) << c.name;
        if (c.result == Rle8Result::Ok) {
            EXPECT_EQ(out, c.expected) << c.name;
        }
    }
}

TEST(Rle8, EncoderRoundTrips) {
    const std::size_t width = 30;
    const std::size_t row = rowLength(width);
    ASSERT_EQ(row, 32U);
    Bytes pixels(row * 5, 0);
    for (std::size_t y = 0; y < 5; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            pixels[y * row + x] = static_cast<std::uint8_t>(x < 10 ? 7 : (x * y) % 13);
        }
    }
    const Bytes coded = encodeRle8(pixels, width, 5, row);
    Bytes out(row * 5, 0);
    ASSERT_EQ(decodeRle8(coded, out, row), Rle8Result::Ok);
    EXPECT_EQ(out, pixels);
}

TEST(Lzw, DecodesTheFormatCases) {
    // Codes of 9 bits, most significant bit first.
    auto pack = [](std::initializer_list<int> codes) {
        Bytes out;
        std::uint32_t buffer = 0;
        int bits = 0;
        for (int code : codes) {
            buffer = (buffer << 9) | static_cast<std::uint32_t>(code);
            bits += 9;
            while (bits >= 8) {
                bits -= 8;
                out.push_back(static_cast<std::uint8_t>(buffer >> bits));
            }
        }
        if (bits > 0) {
            out.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes data;
        std::size_t capacity;
        Bytes expected;
    };
    const Case cases[] = {
        {"clear, literals, entry, end", pack({256, 65, 66, 258, 257}), 16, {65, 66, 65, 66}},
        {"no end code stops at data end", pack({256, 65, 66, 258}), 16, {65, 66, 65, 66}},
        {"code not yet defined", pack({256, 65, 258, 257}), 16, {65, 65, 65}},
        {"output full keeps what fits", pack({256, 65, 66, 258, 257}), 3, {65, 66, 65}},
        {"empty data", {}, 16, {}},
    };
    for (const Case& c : cases) {
        Bytes out(c.capacity, 0);
        const std::size_t n = decodeLzw(c.data, out);
        out.resize(n);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(Lzw, EncoderRoundTripsAcrossWidthsAndClears) {
    // A 640x480 frame with smooth areas and noise grows the codes to 15 bits and clears the dictionary.
    Bytes frame(640 * 480);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        seed = seed * 1103515245U + 12345U;
        frame[i] = (i / 640) % 3 == 0 ? static_cast<std::uint8_t>(seed >> 24) : static_cast<std::uint8_t>((i % 640) / 40);
    }
    const Bytes coded = encodeLzw(frame);
    Bytes out(frame.size(), 0);
    ASSERT_EQ(decodeLzw(coded, out), frame.size());
    EXPECT_EQ(out, frame);
}

// The code width grows by the format's schedule, written out here rather than taken from either
// decoder: after a clear, 255 codes of 9 bits, 512 of 10, 1024 of 11, 2048 of 12, 4096 of 13 and
// 8192 of 14, then 15 bits for every later code. Each stream runs to just past one change and there
// names the dictionary's first entry ("AB"), which reads right only when the change came on time.
TEST(Lzw, CodesWidenOnScheduleInBothDecoders) {
    const std::pair<int, int> schedule[] = {{9, 255}, {10, 512}, {11, 1024}, {12, 2048}, {13, 4096}, {14, 8192}};
    for (std::size_t changes = 1; changes <= std::size(schedule); ++changes) {
        std::vector<std::pair<int, int>> codes{{256, 9}}; // (code, width)
        Bytes expected;
        int k = 0; // codes since the clear
        for (std::size_t s = 0; s < changes; ++s) {
            for (int i = 0; i < schedule[s].second; ++i, ++k) {
                // "A", "B", then literals cycling through 0-255.
                const int literal = k == 0 ? 'A' : k == 1 ? 'B' : (k * 7) & 0xFF;
                codes.emplace_back(literal, schedule[s].first);
                expected.push_back(static_cast<std::uint8_t>(literal));
            }
        }
        const int widened = changes < std::size(schedule) ? schedule[changes].first : 15;
        codes.emplace_back(258, widened);
        expected.insert(expected.end(), {'A', 'B'});
        codes.emplace_back(257, widened);
        Bytes data;
        std::uint64_t buffer = 0;
        int bits = 0;
        for (const auto& [code, width] : codes) {
            buffer = (buffer << width) | static_cast<std::uint64_t>(code);
            for (bits += width; bits >= 8; bits -= 8) data.push_back(static_cast<std::uint8_t>(buffer >> (bits - 8)));
        }
        if (bits > 0) data.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));

        const std::string trace = "to " + std::to_string(widened) + " bits";
        Bytes out(expected.size() + 64, 0);
        out.resize(decodeLzw(data, out));
        EXPECT_EQ(out, expected) << trace;
        Bytes slow(expected.size() + 64, 0);
        slow.resize(reference::decodeLzw(data, slow));
        EXPECT_EQ(slow, expected) << trace << ", the reference decoder";
    }
}

TEST(ImaAdpcm, BlockHeaderAndLayout) {
    EXPECT_EQ(imaAdpcmBlockBytes(1, 1017), 512U);
    EXPECT_EQ(imaAdpcmBlockBytes(2, 1017), 1024U);
    Bytes block(512, 0);
    block[0] = 0x80;
    block[1] = 0x01;
    std::vector<std::int16_t> out(1017);
    decodeImaAdpcmBlock(block, 1, 1017, out);
    EXPECT_EQ(out[0], 384);
    // Nibble 0 at step index 0 adds 7 / 8 = 0; nibble 7 adds 0 + 1 + 3 + 7 = 11.
    block[4] = 0x70;
    decodeImaAdpcmBlock(block, 1, 1017, out);
    EXPECT_EQ(out[1], 384);
    EXPECT_EQ(out[2], 395);
}

TEST(ImaAdpcm, StereoInterleavesAndStaysInsideItsBuffers) {
    Bytes block(8, 0);
    block[0] = 10;
    block[4] = 20;
    block[6] = 200; // step index above 88 is taken as 88
    std::vector<std::int16_t> out(2 * 9, -1);
    decodeImaAdpcmBlock(block, 2, 9, out); // the block is far shorter than 9 samples need
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 20);
    for (std::int16_t v : out) {
        EXPECT_NE(v, -1);
    }
    std::vector<std::int16_t> tiny(2, -1);
    decodeImaAdpcmBlock(block, 1, 2, tiny);
    EXPECT_EQ(tiny[0], 10);
    std::vector<std::int16_t> untouched(3, -1);
    decodeImaAdpcmBlock(block, 3, 1, untouched);
    EXPECT_EQ(untouched[0], -1);
}

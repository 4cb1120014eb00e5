// The fast frame and sound decoders against the decoders they replaced (ReferenceDecoders.h): on
// well-formed data of every shape and on malformed data, the output and the result must be the same
// byte for byte, including what is left untouched in the output.
#include "ReferenceDecoders.h"

#include "resources/Dib.h"
#include "resources/ImaAdpcm.h"
#include "resources/Lzw.h"
#include "resources/Rle8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where two outputs first differ, for a short failure message.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "same";
    auto at = [i](const Bytes& v) { return i < v.size() ? std::to_string(v[i]) : std::string("end"); };
    return "byte " + std::to_string(i) + ": " + at(a) + " against " + at(b);
}

Bytes randomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

// A picture with flat stretches of every length, edges and noise, `noiseShift` setting how often a
// pixel is noise (1 in 2^noiseShift).
Bytes picture(std::mt19937& rng, std::size_t width, std::size_t height, std::size_t rowLength, int noiseShift) {
    Bytes p(rowLength * height, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t r = rng();
            p[y * rowLength + x] = (r >> (32 - noiseShift)) == 0 ? static_cast<std::uint8_t>(r)
                                                                  : static_cast<std::uint8_t>((x / (1 + y % 40) + y / 7) * 3);
        }
    return p;
}

// Small changes that make a good stream malformed: a flipped bit, a dropped or repeated byte, a cut.
std::vector<Bytes> damaged(std::mt19937& rng, const Bytes& good, int count) {
    std::vector<Bytes> out;
    for (int i = 0; i < count && !good.empty(); ++i) {
        Bytes b = good;
        const std::size_t at = rng() % b.size();
        switch (i % 4) {
        case 0: b[at] ^= static_cast<std::uint8_t>(1U << (rng() % 8)); break;
        case 1: b.erase(b.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 2: b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), b[at]); break;
        default: b.resize(at); break;
        }
        out.push_back(std::move(b));
    }
    return out;
}

// ---- RLE8 -----------------------------------------------------------------------------------------

void expectSameRle8(const Bytes& data, std::size_t rowLength, std::size_t outSize, const std::string& name) {
    // A patterned output shows any byte written that the reference leaves alone.
    Bytes fast(outSize), slow(outSize);
    for (std::size_t i = 0; i < outSize; ++i) fast[i] = slow[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const auto r1 = resources::decodeRle8(data, fast, rowLength);
    const auto r2 = reference::decodeRle8(data, slow, rowLength);
    ASSERT_EQ(r1, r2) << name;
    ASSERT_TRUE(fast == slow) << name << ", " << firstDifference(fast, slow);
    // The same data from an odd address decodes the same.
    Bytes shifted(data.size() + 1);
    std::copy(data.begin(), data.end(), shifted.begin() + 1);
    Bytes odd(outSize);
    for (std::size_t i = 0; i < outSize; ++i) odd[i] = static_cast<std::uint8_t>(i * 37 + 11);
    ASSERT_EQ(resources::decodeRle8(std::span(shifted).subspan(1), odd, rowLength), r2) << name << " at an odd address";
    ASSERT_TRUE(odd == slow) << name << " at an odd address, " << firstDifference(odd, slow);
}

TEST(FastRle8, MatchesTheReferenceOnWellFormedFrames) {
    std::mt19937 rng(1);
    struct Shape {
        std::size_t width, height;
        int noiseShift;
    };
    // Widths around the 32-byte token and the row-buffer sizes, padded rows, noisy and flat pictures.
    const Shape shapes[] = {{1, 3, 1},  {3, 2, 2},  {31, 4, 2}, {32, 4, 5},  {33, 5, 1},  {63, 3, 3},
                            {64, 3, 8}, {65, 6, 4}, {255, 3, 2}, {300, 4, 6}, {640, 48, 4}, {1023, 5, 3}};
    for (const Shape& s : shapes) {
        const std::size_t row = resources::rowLength(s.width);
        const Bytes p = picture(rng, s.width, s.height, row, s.noiseShift);
        const Bytes coded = resources::encodeRle8(p, s.width, s.height, row);
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height);
        expectSameRle8(coded, row, row * s.height, name);
        // Output a row short and a row long; a row length shorter than the coded rows (they spill).
        expectSameRle8(coded, row, row * (s.height - 1) + row / 2, name + " short output");
        expectSameRle8(coded, row, row * (s.height + 1), name + " long output");
        expectSameRle8(coded, row / 2, row * s.height, name + " narrow rows");
    }
}

TEST(FastRle8, MatchesTheReferenceOnHandMadeAndMalformedData) {
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {5}},
        {"end code only", {0, 1}},
        {"delta after runs", {4, 1, 4, 2, 0, 2, 3, 3, 4, 4}},
        {"long run and literal", {200, 9, 0, 40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 0, 1}},
        {"tokens of 32 and 33", [] {
             Bytes b = {32, 7, 33, 8, 0, 33};
             for (int i = 0; i < 34; ++i) b.push_back(static_cast<std::uint8_t>(100 + i));
             b.insert(b.end(), {0, 32});
             for (int i = 0; i < 32; ++i) b.push_back(static_cast<std::uint8_t>(200 + i));
             b.insert(b.end(), {0, 0, 5, 5, 0, 1});
             return b;
         }()},
        {"longest run and literal with data after them", [] {
             Bytes b = {255, 3, 0, 255};
             for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i * 7));
             b.insert(b.end(), {0, 253});
             for (int i = 0; i < 254; ++i) b.push_back(static_cast<std::uint8_t>(i * 5));
             b.insert(b.end(), {33, 4, 0, 0, 255, 6});
             for (int i = 0; i < 300; ++i) b.push_back(static_cast<std::uint8_t>(i % 2 ? 2 : 9));
             return b;
         }()},
        {"literal past the data end", {2, 2, 0, 30, 1, 2, 3}},
        {"many line ends", Bytes(200, 0)},
        {"runs past every row", {255, 1, 255, 2, 255, 3, 0, 0, 255, 4, 0, 1}},
    };
    for (const auto& [name, data] : cases) {
        for (std::size_t row : {0, 1, 4, 32, 100, 640}) {
            expectSameRle8(data, row, row * 3 + 5, name + " row " + std::to_string(row));
        }
    }
}

TEST(FastRle8, MatchesTheReferenceOnDamagedAndRandomStreams) {
    std::mt19937 rng(2);
    const std::size_t row = resources::rowLength(97);
    const Bytes coded = resources::encodeRle8(picture(rng, 97, 30, row, 3), 97, 30, row);
    int n = 0;
    for (const Bytes& bad : damaged(rng, coded, 400)) {
        expectSameRle8(bad, row, row * 30, "damaged " + std::to_string(n++));
    }
    for (int i = 0; i < 300; ++i) {
        // Random tokens, biased to short runs and literals and row ends like real frames.
        Bytes b;
        while (b.size() < 400) {
            const std::uint32_t r = rng();
            if (r % 7 == 0) {
                b.insert(b.end(), {0, static_cast<std::uint8_t>(r % 11 == 0 ? (r >> 8) % 3 : 0)});
            } else if (r % 2 == 0) {
                b.insert(b.end(), {static_cast<std::uint8_t>(1 + (r >> 8) % 40), static_cast<std::uint8_t>(r >> 16)});
            } else {
                const std::uint8_t len = static_cast<std::uint8_t>(3 + (r >> 8) % 45);
                b.insert(b.end(), {0, len});
                const Bytes lit = randomBytes(rng, len + (len & 1U));
                b.insert(b.end(), lit.begin(), lit.end());
            }
        }
        b.resize(rng() % b.size());
        expectSameRle8(b, 64, 64 * 12, "random tokens " + std::to_string(i));
        expectSameRle8(randomBytes(rng, 300), 40, 40 * 10, "random bytes " + std::to_string(i));
    }
}

// ---- LZW ------------------------------------------------------------------------------------------

// Codes of the given widths, most significant bit first.
Bytes packCodes(const std::vector<std::pair<int, int>>& codes) {
    Bytes out;
    std::uint64_t buffer = 0;
    int bits = 0;
    for (const auto& [code, width] : codes) {
        buffer = (buffer << width) | static_cast<std::uint64_t>(code);
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(buffer >> bits));
        }
    }
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(buffer << (8 - bits)));
    return out;
}

Bytes nineBit(std::initializer_list<int> codes) {
    std::vector<std::pair<int, int>> c;
    for (int code : codes) c.emplace_back(code, 9);
    return packCodes(c);
}

// The reference leaves the output past the decoded bytes alone and the fast decoder clears it (its
// 16-byte pieces write past the end of a string): the reference's output starts cleared, the fast
// one patterned, at an odd address too, and both must come out the same.
void expectSameLzw(const Bytes& data, std::size_t capacity, const std::string& name) {
    Bytes slow(capacity, 0);
    const std::size_t n2 = reference::decodeLzw(data, slow);
    for (std::size_t offset : {0, 1, 7}) {
        Bytes fast(capacity + offset, 0xA5);
        const std::size_t n1 = resources::decodeLzw(data, std::span(fast).subspan(offset));
        ASSERT_EQ(n1, n2) << name << " at offset " << offset;
        fast.erase(fast.begin(), fast.begin() + static_cast<std::ptrdiff_t>(offset));
        ASSERT_TRUE(fast == slow) << name << " at offset " << offset << ", " << firstDifference(fast, slow);
    }
}

TEST(FastLzw, MatchesTheReferenceOnWellFormedFrames) {
    std::mt19937 rng(3);
    // Sizes that stay at 9 bits, grow to 15 and clear the dictionary several times.
    for (const auto& [w, h, noise] : std::vector<std::tuple<std::size_t, std::size_t, int>>{
             {7, 1, 1}, {40, 3, 2}, {300, 20, 3}, {640, 480, 4}, {640, 480, 1}, {800, 600, 6}}) {
        const Bytes p = picture(rng, w, h, w, noise);
        const Bytes coded = resources::encodeLzw(p);
        const std::string name = std::to_string(w) + "x" + std::to_string(h) + "/" + std::to_string(noise);
        expectSameLzw(coded, p.size(), name);
        expectSameLzw(coded, p.size() + 100, name + " roomy output");
        // The output filling up inside a string, near the end and at the start.
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, p.size() / 3 + 1, p.size() - std::min<std::size_t>(17, p.size()), p.size() - 1}) {
            expectSameLzw(coded, cut, name + " output of " + std::to_string(cut));
        }
    }
    // Long strings of one byte: entries far longer than a 16-byte piece.
    const Bytes flat(100000, 9);
    expectSameLzw(resources::encodeLzw(flat), flat.size(), "flat");
    for (std::size_t cut = 0; cut < 600; cut += 7) expectSameLzw(resources::encodeLzw(flat), cut, "flat cut");
}

TEST(FastLzw, MatchesTheReferenceAroundThePieceSizes) {
    // Frames and outputs of 0, 1 and either side of 16, 32 and 64 bytes, and strings of those
    // lengths: one byte repeated makes every length from 1 up, each a code naming the entry it
    // makes, and a repeated pattern makes strings of other codes.
    const std::size_t sizes[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100};
    std::mt19937 rng(6);
    for (std::size_t size : sizes) {
        Bytes pattern(size);
        for (std::size_t i = 0; i < size; ++i) pattern[i] = static_cast<std::uint8_t>(i % 5 == 0 ? rng() : 40 + i % 3);
        for (const Bytes& frame : {Bytes(size, 7), pattern}) {
            Bytes repeated;
            for (int r = 0; r < 40; ++r) repeated.insert(repeated.end(), frame.begin(), frame.end());
            for (const Bytes* p : {&frame, static_cast<const Bytes*>(&repeated)}) {
                const Bytes coded = resources::encodeLzw(*p);
                for (std::size_t capacity : sizes) {
                    expectSameLzw(coded, capacity, std::to_string(p->size()) + " bytes into " + std::to_string(capacity));
                }
                expectSameLzw(coded, p->size(), std::to_string(p->size()) + " bytes into its own size");
                expectSameLzw(coded, p->size() + 17, std::to_string(p->size()) + " bytes with room");
            }
        }
    }
}

TEST(FastLzw, MatchesTheReferenceOnOutOfOrderCodes) {
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"no leading clear", nineBit({65, 66, 258, 259, 257})},
        {"entry before any literal", nineBit({258, 65, 259, 257})},
        {"code past the next entry", nineBit({256, 65, 66, 300, 258, 259, 260, 261, 257})},
        {"clear then an entry code", nineBit({256, 65, 66, 258, 256, 259, 258, 260, 257})},
        {"clear then a clear", nineBit({256, 256, 65, 258, 259, 257})},
        {"stale entries after a clear", nineBit({256, 65, 66, 67, 258, 259, 256, 68, 262, 261, 263, 257})},
        {"prefix loop", nineBit({256, 65, 259, 258, 260, 259, 261, 262, 257})},
        {"end at once", nineBit({257})},
        {"one stray bit", {0x80}},
        {"clear and a cut code", {0x80, 0x40}},
        {"back in order after a clear", nineBit({65, 300, 256, 70, 71, 258, 259, 260, 257})},
    };
    for (const auto& [name, data] : cases) {
        for (std::size_t capacity : {0, 1, 3, 8, 64}) {
            expectSameLzw(data, capacity, name + " into " + std::to_string(capacity));
        }
    }
}

TEST(FastLzw, MatchesTheReferenceOnDamagedAndRandomStreams) {
    std::mt19937 rng(4);
    const Bytes p = picture(rng, 320, 200, 320, 3);
    const Bytes coded = resources::encodeLzw(p);
    int n = 0;
    for (const Bytes& bad : damaged(rng, coded, 200)) {
        expectSameLzw(bad, p.size(), "damaged " + std::to_string(n++));
    }
    for (int i = 0; i < 200; ++i) {
        // Random codes of the right widths, mostly in order, sometimes a clear or a code ahead.
        std::vector<std::pair<int, int>> codes{{256, 9}};
        int next = 258, width = 9;
        for (int k = 0; k < 1500; ++k) {
            const std::uint32_t r = rng();
            int code = r % 20 == 0 ? 256 : r % 2 ? static_cast<int>((r >> 8) % 256) : 258 + static_cast<int>((r >> 8) % (next - 257));
            if (r % 97 == 0) code = next + 1 + static_cast<int>((r >> 8) % 5);
            codes.emplace_back(code, width);
            if (code == 256) {
                next = 258;
                width = 9;
                codes.emplace_back(static_cast<int>((r >> 12) % (r % 13 == 0 ? 300 : 256)), width);
                continue;
            }
            if (next < 32768) ++next;
            if (next >= (1 << width) && width < 15) ++width;
        }
        expectSameLzw(packCodes(codes), 40000, "random codes " + std::to_string(i));
        expectSameLzw(randomBytes(rng, 500), 4000, "random bytes " + std::to_string(i));
    }
}

TEST(FastLzw, MatchesTheReferenceOnceTheDictionaryIsFull) {
    // No clear after the first: the dictionary fills at entry 32768 and later 15-bit codes make no
    // entries. Codes name entries old and new, the entry being made, and the last entries made.
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> codes{{256, 9}, {65, 9}};
    int next = 258, width = 9;
    for (int k = 0; k < 36000; ++k) {
        const std::uint32_t r = rng();
        const int top = std::min(next, 32768);
        int code = r % 3 == 0 ? static_cast<int>((r >> 8) % 256) : 258 + static_cast<int>((r >> 8) % (top - 258 + 1));
        if (r % 50 == 0) code = std::min(next, 32767);
        if (code == 256 || code == 257) code = 66;
        codes.emplace_back(code, width);
        if (next <= 32768) ++next;
        if (next >= (1 << width) && width < 15) ++width;
    }
    codes.emplace_back(257, width);
    const Bytes data = packCodes(codes);
    Bytes all(1 << 22, 0);
    const std::size_t n = reference::decodeLzw(data, all);
    ASSERT_GT(n, 36000U);
    ASSERT_LT(n, all.size());
    for (std::size_t capacity : {n, n + 40, n - 1, n / 2}) {
        expectSameLzw(data, capacity, "full dictionary into " + std::to_string(capacity));
    }
}

// ---- IMA ADPCM ------------------------------------------------------------------------------------

TEST(FastImaAdpcm, MatchesTheReferenceForEveryStepIndexAndNibble) {
    std::mt19937 rng(5);
    // Every header step index (and some past 88), blocks of every layout, blocks short and long,
    // outputs full and short: the samples and what is left untouched must match.
    for (int channels : {1, 2, 3}) {
        for (int perBlock : {1, 2, 3, 8, 9, 16, 17, 505, 1017}) {
            const std::size_t full = resources::imaAdpcmBlockBytes(channels, perBlock) + 8;
            for (int index = 0; index < 100; index += (perBlock > 100 ? 1 : 7)) {
                Bytes block = randomBytes(rng, full);
                for (int c = 0; c < channels; ++c) block[static_cast<std::size_t>(4 * c + 2)] = static_cast<std::uint8_t>(index);
                for (std::size_t blockSize : {full, full - 8, full / 2, std::size_t{3}}) {
                    for (std::size_t outSize : {std::size_t(perBlock * channels), std::size_t(perBlock * channels / 2)}) {
                        std::vector<std::int16_t> fast(outSize + 4, -7), slow(outSize + 4, -7);
                        const std::span<const std::uint8_t> in(block.data(), blockSize);
                        resources::decodeImaAdpcmBlock(in, channels, perBlock, {fast.data(), outSize});
                        reference::decodeImaAdpcmBlock(in, channels, perBlock, {slow.data(), outSize});
                        ASSERT_EQ(fast, slow) << channels << " channels, " << perBlock << " per block, index " << index
                                              << ", " << blockSize << " bytes, " << outSize << " values";
                    }
                }
            }
        }
    }
}

} // namespace

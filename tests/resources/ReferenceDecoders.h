#pragma once
// The frame and sound decoders as they were before they were made fast, kept verbatim as the
// reference the fast ones must match byte for byte, malformed input included.

#include "resources/Rle8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace reference {

using resources::Rle8Result;

inline Rle8Result decodeRle8(std::span<const std::uint8_t> data, std::span<std::uint8_t> out, std::size_t rowLength) {
    std::size_t row = 0;
    std::size_t column = 0;
    std::size_t at = 0;
    const std::size_t size = out.size();
    // How many of `count` bytes at the current row and column still fit in the output.
    auto room = [&](std::size_t count) -> std::size_t {
        const std::size_t start = row * rowLength + column;
        return start >= size ? 0 : std::min(count, size - start);
    };
    while (at + 1 < data.size()) {
        const std::uint8_t a = data[at];
        const std::uint8_t b = data[at + 1];
        at += 2;
        if (a > 0) {
            if (const std::size_t n = room(a); n > 0) {
                std::memset(out.data() + row * rowLength + column, b, n);
            }
            column += a;
        } else if (b == 0) {
            ++row;
            column = 0;
        } else if (b == 1) {
            break;
        } else if (b == 2) {
            return Rle8Result::DeltaEscape;
        } else {
            const std::size_t available = std::min<std::size_t>(b, data.size() - at);
            if (const std::size_t n = room(available); n > 0) {
                std::memcpy(out.data() + row * rowLength + column, data.data() + at, n);
            }
            column += b;
            at += b + (b & 1U);
            if (available < b) {
                break;
            }
        }
    }
    return Rle8Result::Ok;
}

namespace lzw {

constexpr int kClear = 256;
constexpr int kEnd = 257;
constexpr int kFirstEntry = 258;
constexpr std::size_t kTableSize = 34003;
constexpr int kMaxWidth = 15;

class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

    // The next code of `width` bits; the end code when the data runs out (a partial code is dropped).
    int read(int width) {
        while (bits_ < width) {
            if (at_ >= data_.size()) {
                return kEnd;
            }
            buffer_ = (buffer_ << 8) | data_[at_++];
            bits_ += 8;
        }
        bits_ -= width;
        return static_cast<int>((buffer_ >> bits_) & ((1U << width) - 1U));
    }

private:
    std::span<const std::uint8_t> data_;
    std::size_t at_ = 0;
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
};

struct CodeSpace {
    int next = kFirstEntry;
    int width = 9;
    int limit = 512;
    void reset() {
        next = kFirstEntry;
        width = 9;
        limit = 512;
    }
    // Returns whether an entry was made at `next` (before advancing).
    bool advance() {
        if (next > limit) {
            return false;
        }
        ++next;
        if (next >= limit && width < kMaxWidth) {
            ++width;
            limit = 1 << width;
        }
        return true;
    }
};

} // namespace lzw

inline std::size_t decodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> out) {
    auto prefix = std::make_unique<std::int32_t[]>(lzw::kTableSize);
    auto suffix = std::make_unique<std::uint8_t[]>(lzw::kTableSize);
    auto stack = std::make_unique<std::uint8_t[]>(lzw::kTableSize);
    lzw::BitReader reader(data);
    lzw::CodeSpace space;
    std::size_t written = 0;
    int previous = -1;
    std::uint8_t previousFirst = 255;

    // Expands `code` onto the stack (last byte at the bottom); returns the length, 0 when too long.
    auto expand = [&](int code, std::size_t depth) -> std::size_t {
        while (code > lzw::kEnd) {
            if (depth >= lzw::kTableSize) {
                return 0;
            }
            stack[depth++] = suffix[static_cast<std::size_t>(code)];
            code = prefix[static_cast<std::size_t>(code)];
        }
        if (depth >= lzw::kTableSize) {
            return 0;
        }
        stack[depth++] = static_cast<std::uint8_t>(code & 0xFF);
        return depth;
    };

    int code = reader.read(space.width);
    while (code != lzw::kEnd) {
        if (code == lzw::kClear) {
            space.reset();
            code = reader.read(space.width);
            if (code == lzw::kEnd) {
                break;
            }
            if (written >= out.size()) {
                break;
            }
            out[written++] = static_cast<std::uint8_t>(code & 0xFF);
            previousFirst = static_cast<std::uint8_t>(code & 0xFF);
        } else {
            std::size_t length = 0;
            if (code < space.next) {
                length = expand(code, 0);
            } else {
                // Not yet in the dictionary: the previous string plus its own first byte.
                stack[0] = previousFirst;
                length = expand(previous, 1);
            }
            if (length == 0) {
                break;
            }
            const std::uint8_t first = stack[length - 1];
            // The string lies reversed on the stack; what does not fit ends decoding.
            const std::size_t fits = std::min(length, out.size() - written);
            std::uint8_t* to = out.data() + written;
            for (std::size_t i = 0; i < fits; ++i) {
                to[i] = stack[length - 1 - i];
            }
            written += fits;
            if (fits < length) {
                break;
            }
            previousFirst = first;
            if (space.next <= space.limit) {
                prefix[static_cast<std::size_t>(space.next)] = previous;
                suffix[static_cast<std::size_t>(space.next)] = first;
                space.advance();
            }
        }
        previous = code;
        code = reader.read(space.width);
    }
    return written;
}

namespace ima {

constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 8> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

struct Channel {
    int predictor = 0;
    int index = 0;

    std::int16_t decode(unsigned nibble) {
        const int step = kStepTable[static_cast<std::size_t>(index)];
        int difference = step >> 3;
        if (nibble & 1U) {
            difference += step >> 2;
        }
        if (nibble & 2U) {
            difference += step >> 1;
        }
        if (nibble & 4U) {
            difference += step;
        }
        if (nibble & 8U) {
            difference = -difference;
        }
        predictor = std::clamp(predictor + difference, -32768, 32767);
        index = std::clamp(index + kIndexTable[nibble & 7U], 0, 88);
        return static_cast<std::int16_t>(predictor);
    }
};

} // namespace ima

inline void decodeImaAdpcmBlock(std::span<const std::uint8_t> block, int channels, int samplesPerBlock,
                         std::span<std::int16_t> out) {
    if ((channels != 1 && channels != 2) || samplesPerBlock <= 0) {
        return;
    }
    const auto ch = static_cast<std::size_t>(channels);
    const auto perChannel = static_cast<std::size_t>(samplesPerBlock);
    const std::size_t capacity = std::min(out.size() / ch, perChannel);
    auto byteAt = [&](std::size_t i) -> std::uint8_t { return i < block.size() ? block[i] : 0; };

    std::array<ima::Channel, 2> state{};
    std::array<std::size_t, 2> written{};
    for (std::size_t c = 0; c < ch; ++c) {
        const std::size_t header = c * 4;
        state[c].predictor = static_cast<std::int16_t>(byteAt(header) | (byteAt(header + 1) << 8));
        // Indexes above 88 are outside the format; the nearest valid step keeps decoding sane.
        state[c].index = std::min<int>(byteAt(header + 2), 88);
        if (capacity > 0) {
            out[c] = static_cast<std::int16_t>(state[c].predictor);
            written[c] = 1;
        }
    }
    std::size_t at = 4 * ch;
    const std::size_t groups = (perChannel + 6) / 8;
    for (std::size_t g = 0; g < groups; ++g) {
        for (std::size_t c = 0; c < ch; ++c) {
            for (std::size_t b = 0; b < 4; ++b) {
                const std::uint8_t byte = byteAt(at++);
                for (unsigned nibble : {byte & 0x0FU, static_cast<unsigned>(byte >> 4)}) {
                    const std::int16_t sample = state[c].decode(nibble);
                    if (written[c] < capacity) {
                        out[written[c] * ch + c] = sample;
                        ++written[c];
                    }
                }
            }
        }
    }
}

} // namespace reference

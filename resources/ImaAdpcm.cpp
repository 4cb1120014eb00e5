#include "resources/ImaAdpcm.h"

#include <algorithm>
#include <array>

namespace resources {
namespace {

constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 8> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8};

// What each nibble does at each step index: the signed difference it adds to the predictor and the
// step index it leads to. Built at compile time, so no start-up order can leave it empty.
struct NibbleTables {
    std::array<std::int32_t, 89 * 16> difference{};
    std::array<std::uint8_t, 89 * 16> nextIndex{};
};

constexpr NibbleTables makeNibbleTables() {
    NibbleTables t;
    for (int index = 0; index < 89; ++index) {
        const int step = kStepTable[static_cast<std::size_t>(index)];
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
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
            const std::size_t at = static_cast<std::size_t>(index) * 16 + nibble;
            t.difference[at] = difference;
            t.nextIndex[at] = static_cast<std::uint8_t>(std::clamp(index + kIndexTable[nibble & 7U], 0, 88));
        }
    }
    return t;
}

constexpr NibbleTables kNibbles = makeNibbleTables();

struct Channel {
    int predictor = 0;
    int index = 0;

    std::int16_t decode(unsigned nibble) {
        const std::size_t at = static_cast<std::size_t>(index) * 16 + nibble;
        predictor = std::clamp(predictor + kNibbles.difference[at], -32768, 32767);
        index = kNibbles.nextIndex[at];
        return static_cast<std::int16_t>(predictor);
    }
};

// Eight samples of one channel from four bytes, low nibble first, `stride` values apart.
inline void decodeGroup(Channel& c, const std::uint8_t* bytes, std::int16_t* out, std::size_t stride) {
    for (int b = 0; b < 4; ++b) {
        out[0] = c.decode(bytes[b] & 0x0FU);
        out[stride] = c.decode(static_cast<unsigned>(bytes[b] >> 4));
        out += 2 * stride;
    }
}

} // namespace

std::size_t imaAdpcmBlockBytes(int channels, int samplesPerBlock) {
    if (channels <= 0 || samplesPerBlock <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(channels) * ((static_cast<std::size_t>(samplesPerBlock) + 7) / 2);
}

void decodeImaAdpcmBlock(std::span<const std::uint8_t> block, int channels, int samplesPerBlock,
                         std::span<std::int16_t> out) {
    if ((channels != 1 && channels != 2) || samplesPerBlock <= 0) {
        return;
    }
    const auto ch = static_cast<std::size_t>(channels);
    const auto perChannel = static_cast<std::size_t>(samplesPerBlock);
    // A whole block into room for all of it: no per-sample checks, both channels in one pass.
    const std::size_t fullGroups = (perChannel - 1) / 8;
    const std::size_t tail = (perChannel - 1) % 8;
    const std::size_t needed = 4 * ch * (1 + fullGroups + (tail > 0 ? 1 : 0));
    if (block.size() >= needed && out.size() >= perChannel * ch) {
        std::array<Channel, 2> state{};
        const std::uint8_t* in = block.data();
        for (std::size_t c = 0; c < ch; ++c) {
            state[c].predictor = static_cast<std::int16_t>(in[4 * c] | (in[4 * c + 1] << 8));
            state[c].index = std::min<int>(in[4 * c + 2], 88);
            out[c] = static_cast<std::int16_t>(state[c].predictor);
        }
        in += 4 * ch;
        std::int16_t* to = out.data() + ch;
        for (std::size_t g = 0; g < fullGroups; ++g) {
            for (std::size_t c = 0; c < ch; ++c, in += 4) {
                decodeGroup(state[c], in, to + c, ch);
            }
            to += 8 * ch;
        }
        if (tail > 0) {
            std::int16_t last[16];
            for (std::size_t c = 0; c < ch; ++c, in += 4) {
                decodeGroup(state[c], in, last + c, ch);
            }
            std::copy(last, last + tail * ch, to);
        }
        return;
    }
    const std::size_t capacity = std::min(out.size() / ch, perChannel);
    auto byteAt = [&](std::size_t i) -> std::uint8_t { return i < block.size() ? block[i] : 0; };

    std::array<Channel, 2> state{};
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

} // namespace resources

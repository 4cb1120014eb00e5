#pragma once
// IMA ADPCM, wave format tag 0x11, in blocks.

#include <cstddef>
#include <cstdint>
#include <span>

namespace resources {

// Bytes of one block: channels × ((samplesPerBlock + 7) / 2).
std::size_t imaAdpcmBlockBytes(int channels, int samplesPerBlock);

// Decodes one block of 1 or 2 channels into `out`, samplesPerBlock values per channel, channels
// interleaved (left, right). Missing block bytes count as zero; values past samplesPerBlock are
// dropped. `out` must hold samplesPerBlock × channels values.
void decodeImaAdpcmBlock(std::span<const std::uint8_t> block, int channels, int samplesPerBlock,
                         std::span<std::int16_t> out);

} // namespace resources

#pragma once
// The LZW coding of TAF frames: codes of 9 to 15 bits, most significant bit first; 256 clears the
// dictionary, 257 ends the data, 258 and up are dictionary entries.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace resources {

// Decodes into `out` and returns the number of bytes written; the rest of `out` is set to zero.
// Decoding stops at the end code, at the end of the data, when the output is full, or at a string
// longer than the dictionary allows.
std::size_t decodeLzw(std::span<const std::uint8_t> data, std::span<std::uint8_t> out);

// Encodes so that decodeLzw gives `bytes` back: a clear code first, a clear code whenever the
// dictionary fills, the end code last.
std::vector<std::uint8_t> encodeLzw(std::span<const std::uint8_t> bytes);

} // namespace resources

#include "ReferenceDecoders.h"

#include "resources/Rle8.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first two bytes choose the frame: width and height up to 255.
    const std::size_t width = data[0];
    const std::size_t row = ((width * 8 + 31) / 32) * 4;
    std::vector<std::uint8_t> out(row * data[1], 0x5A);
    const auto result = resources::decodeRle8({data + 2, size - 2}, out, row);
    // Byte for byte what the token-by-token decoder leaves, untouched bytes included.
    std::vector<std::uint8_t> reference(out.size(), 0x5A);
    if (reference::decodeRle8({data + 2, size - 2}, reference, row) != result || reference != out) {
        std::abort();
    }
    return 0;
}

#include "ReferenceDecoders.h"

#include "resources/Lzw.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The output past the decoded bytes is cleared, whatever it held.
    std::vector<std::uint8_t> out(64 * 1024, 0xA5);
    const std::size_t n = resources::decodeLzw({data, size}, out);
    if (n > out.size()) {
        std::abort();
    }
    // Malformed streams decode exactly as the chain-walking decoder decodes them.
    std::vector<std::uint8_t> reference(out.size(), 0);
    if (reference::decodeLzw({data, size}, reference) != n || reference != out) {
        std::abort();
    }
    // Whatever was decoded encodes and decodes back to itself.
    out.resize(n);
    const auto coded = resources::encodeLzw(out);
    std::vector<std::uint8_t> again(n + 1);
    if (resources::decodeLzw(coded, again) != n || !std::equal(out.begin(), out.end(), again.begin())) {
        std::abort();
    }
    return 0;
}

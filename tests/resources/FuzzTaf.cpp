#include "resources/Taf.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // The first byte chooses the descriptor's frame count and the reading flags.
    const std::int64_t expected = data[0] >> 2;
    const resources::TafFile taf = resources::readTaf({data + 1, size - 1}, expected, (data[0] & 1) != 0, (data[0] & 2) != 0);
    // The palette read from the file's first bytes alone is the one the frames come with.
    const std::span<const std::uint8_t> file{data + 1, size - 1};
    const resources::TafPalette palette = resources::readTafPalette(
        file.first(std::min(file.size(), resources::kTafHeaderBytes + resources::kTafFrameHeaderBytes)), file.size(), expected);
    const bool withPalette = (taf.error != 5 && taf.error != 10) || !taf.frames.empty();
    if (palette.found != withPalette || (palette.found && palette.colours[255].blue != taf.palette[255].blue)) {
        std::abort();
    }
    for (const resources::TafFrame& frame : taf.frames) {
        if (frame.info.compression == 0 && !frame.pixels.empty() &&
            frame.pixels.size() < frame.rowLength * static_cast<std::size_t>(frame.height)) {
            std::abort(); // decoded frames always hold whole rows
        }
    }
    return 0;
}

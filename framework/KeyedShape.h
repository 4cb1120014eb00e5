#pragma once
// The shape of a window that shows artwork with transparent pixels (round corners and the like):
// the window is cut to the pixels the artwork covers, so what lies behind it shows through the rest.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "platform/ui/Region.h"

namespace framework {

// The window (window coordinates) less the pixels that show a frame pixel for which
// `transparent(x, y)` holds: the frame drawn at the window's top-left at its own size, or with
// `stretch` over the whole window, each window pixel reading the frame pixel the stretch reads.
// None when nothing is cut, or when nothing would be left. `transparent` is asked for every pixel
// read: taken as it is (no std::function), the question costs no call.
template <typename Transparent>
std::optional<platform::ui::Region> KeyedShape(int frameWidth, int frameHeight, int windowWidth, int windowHeight,
                                               bool stretch, const Transparent& transparent) {
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return std::nullopt;
    // The frame column each window column reads (-1: past an unstretched frame, where the window
    // stays as it is), worked out once rather than per pixel.
    std::vector<int> column(static_cast<std::size_t>(windowWidth));
    for (int x = 0; x < windowWidth; ++x) {
        const int fx = stretch ? static_cast<int>(static_cast<long long>(x) * frameWidth / windowWidth) : x;
        column[static_cast<std::size_t>(x)] = fx < frameWidth ? fx : -1;
    }
    // Which window pixels show, row by row; rows reading one frame row are alike. The test is asked
    // through a copy of its own, whose captures the stores to `shows` cannot change: they stay in
    // registers rather than being read again for every pixel.
    const Transparent isTransparent = transparent;
    std::vector<std::uint8_t> shows(static_cast<std::size_t>(windowWidth) * static_cast<std::size_t>(windowHeight));
    bool cut = false;
    int previous = -2;
    for (int y = 0; y < windowHeight; ++y) {
        const int fy = stretch ? static_cast<int>(static_cast<long long>(y) * frameHeight / windowHeight) : y;
        std::uint8_t* row = shows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(windowWidth);
        if (fy == previous) {
            std::copy_n(row - windowWidth, windowWidth, row);
            continue;
        }
        previous = fy;
        if (fy >= frameHeight) { // below an unstretched frame: the window stays
            std::fill_n(row, windowWidth, std::uint8_t{1});
            continue;
        }
        const int* columns = column.data();
        for (int x = 0; x < windowWidth; ++x) {
            const int fx = columns[x];
            const bool inside = fx < 0 || !isTransparent(fx, fy);
            cut |= !inside;
            row[x] = inside ? 1 : 0;
        }
    }
    if (!cut) return std::nullopt;
    platform::ui::Region region = platform::ui::Region::fromMask(windowWidth, windowHeight, std::span<const std::uint8_t>(shows));
    if (region.empty()) return std::nullopt;
    return region;
}


} // namespace framework

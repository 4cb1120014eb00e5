#include "framework/KeyedShape.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace ui = platform::ui;

namespace framework {

std::optional<ui::Region> KeyedShape(int frameWidth, int frameHeight, int windowWidth, int windowHeight, bool stretch,
                                     const std::function<bool(int, int)>& transparent) {
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return std::nullopt;
    // The frame column each window column reads (-1: past an unstretched frame, where the window
    // stays as it is), worked out once rather than per pixel.
    std::vector<int> column(static_cast<std::size_t>(windowWidth));
    for (int x = 0; x < windowWidth; ++x) {
        const int fx = stretch ? static_cast<int>(static_cast<long long>(x) * frameWidth / windowWidth) : x;
        column[static_cast<std::size_t>(x)] = fx < frameWidth ? fx : -1;
    }
    // Which window pixels show, row by row; rows reading one frame row are alike.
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
        for (int x = 0; x < windowWidth; ++x) {
            const int fx = column[static_cast<std::size_t>(x)];
            const bool inside = fy >= frameHeight || fx < 0 || !transparent(fx, fy);
            cut = cut || !inside;
            row[x] = inside ? 1 : 0;
        }
    }
    if (!cut) return std::nullopt;
    ui::Region region = ui::Region::fromMask(windowWidth, windowHeight, std::span<const std::uint8_t>(shows));
    if (region.empty()) return std::nullopt;
    return region;
}

} // namespace framework

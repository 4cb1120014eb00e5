#include "framework/KeyedShape.h"

namespace ui = platform::ui;

namespace framework {

std::optional<ui::Region> KeyedShape(int frameWidth, int frameHeight, int windowWidth, int windowHeight, bool stretch,
                                     const std::function<bool(int, int)>& transparent) {
    if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return std::nullopt;
    bool cut = false;
    auto shows = [&](int x, int y) {
        int fx = x, fy = y;
        if (stretch) {
            fx = static_cast<int>(static_cast<long long>(x) * frameWidth / windowWidth);
            fy = static_cast<int>(static_cast<long long>(y) * frameHeight / windowHeight);
        }
        // Past an unstretched frame the window stays as it is.
        const bool inside = fx >= frameWidth || fy >= frameHeight || !transparent(fx, fy);
        cut = cut || !inside;
        return inside;
    };
    ui::Region region = ui::Region::fromMask(windowWidth, windowHeight, shows);
    if (!cut || region.empty()) return std::nullopt;
    return region;
}

} // namespace framework

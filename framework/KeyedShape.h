#pragma once
// The shape of a window that shows artwork with transparent pixels (round corners and the like):
// the window is cut to the pixels the artwork covers, so what lies behind it shows through the rest.
#include <functional>
#include <optional>

#include "framework/FrameworkTypes.h"
#include "platform/ui/Region.h"

namespace framework {

// The window (window coordinates) less the pixels that show a frame pixel for which
// `transparent(x, y)` holds: the frame drawn at the window's top-left at its own size, or with
// `stretch` over the whole window, each window pixel reading the frame pixel the stretch reads.
// None when nothing is cut, or when nothing would be left.
std::optional<platform::ui::Region> KeyedShape(int frameWidth, int frameHeight, int windowWidth, int windowHeight,
                                               bool stretch, const std::function<bool(int, int)>& transparent);

} // namespace framework

#pragma once
// The palette of a simulations screen from the frames of a named animation.
#include <functional>
#include <string>

namespace platform::ui {
class Palette;
}

namespace sims {

// Copies the colours 10 to 245 of animation `name` into `palette` from index 10. `afterFind` runs
// once the resource has been looked for (the basic screen makes its own library current again
// there). False, with the reason logged, when the animation is missing, its frames do not load or
// it has no palette: the caller then takes the framework's palette.
bool LoadGoalPalette(const std::string& name, platform::ui::Palette& palette,
                     const std::function<void()>& afterFind = {});

} // namespace sims

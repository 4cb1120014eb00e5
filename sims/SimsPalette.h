#pragma once
// The palette of a simulations screen from the frames of a named animation, and the chapter's
// simulation lists the screens hand their managers.
#include <functional>
#include <string>

namespace platform::ui {
class Palette;
}
class TCanvas;
struct SimsDataLists;

namespace sims {

// Copies the colours 10 to 245 of animation `name` into `palette` from index 10. `afterFind` runs
// once the resource has been looked for (the basic screen makes its own library current again
// there). False, with the reason logged, when the animation is missing, its frames do not load or
// it has no palette: the caller then takes the framework's palette.
bool LoadGoalPalette(const std::string& name, platform::ui::Palette& palette,
                     const std::function<void()>& afterFind = {}, int exclusive = 0);

// The screen's palette from animation `name` of the open chapter's library (the screen's own library
// current again afterwards), else, with the reason logged, the framework's.
void LoadChapterPalette(TCanvas& screen, const std::string& name, int exclusive);

// The open chapter's five simulation lists; false without an InfoManager.
bool GetChapterDataLists(SimsDataLists& lists);

} // namespace sims

#pragma once
// The program's own cursors by resource id. The program registers their images at start-up from the
// resources built into it; controls load them by id on the current desktop.
#include <memory>

#include "platform/ui/Desktop.h"

namespace framework {

// The cursor of the animation control, and the hand of the buttons.
inline constexpr unsigned kAnimationCursorId = 163;
inline constexpr unsigned kHandCursorId = 165;

// Replaces the image of `id`; null removes it.
void SetProgramCursor(unsigned id, std::shared_ptr<const platform::ui::CursorImage> image);
// The cursor of `id` on the current desktop. Without an image of that id (a program that registered
// none, or no desktop) the system cursor it stands for: the hand for 165, the arrow otherwise.
platform::ui::Cursor LoadProgramCursor(unsigned id);

} // namespace framework

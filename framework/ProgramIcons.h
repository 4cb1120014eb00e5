#pragma once
// The program's own icons by resource id. The program registers them at start-up from the resources
// built into it; windows ask for them by id.
#include <memory>

#include "platform/ui/Bitmap.h"

namespace framework {

// Replaces the icon of `id`; null removes it.
void SetProgramIcon(unsigned id, std::shared_ptr<const platform::ui::Bitmap> icon);
// Null when the program has no icon of that id.
std::shared_ptr<const platform::ui::Bitmap> LoadProgramIcon(unsigned id);

} // namespace framework

#pragma once
// The program's own bitmaps, by resource name ("IDB_NOTE") or number (162, kept as "#162"). The
// program registers them at start-up from the resources built into it; controls load them when
// they draw.
#include <memory>
#include <string>

#include "platform/ui/Bitmap.h"

namespace framework {

// The note marks of the owner-drawn list, and the edit box's frame button.
inline constexpr const char* kNoteBitmap = "IDB_NOTE";
inline constexpr const char* kNoteHoverBitmap = "IDB_NOTEH";
inline constexpr unsigned kEditFrameBitmapId = 162;

// Replaces the bitmap of `name`; null removes it.
void SetProgramBitmap(const std::string& name, std::shared_ptr<const platform::ui::Bitmap> bitmap);
// Null when the program has no bitmap of that name or number.
std::shared_ptr<const platform::ui::Bitmap> LoadProgramBitmap(const std::string& name);
std::shared_ptr<const platform::ui::Bitmap> LoadProgramBitmap(unsigned id);
// The name a bitmap number is registered under.
std::string ProgramBitmapName(unsigned id);

} // namespace framework

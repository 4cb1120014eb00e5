#include "app/ProgramResources.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "framework/ProgramBitmaps.h"
#include "framework/ProgramCursors.h"
#include "framework/ProgramIcons.h"
#include "framework/StringTable.h"
#include "platform/core/Log.h"

extern const unsigned char kProgramStrings[];
extern const std::size_t kProgramStrings_size;
extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPng_size;
extern const unsigned char kCursor163Png[];
extern const std::size_t kCursor163Png_size;
extern const unsigned char kCursor165Png[];
extern const std::size_t kCursor165Png_size;
extern const unsigned char kNotePng[];
extern const std::size_t kNotePng_size;
extern const unsigned char kNoteHoverPng[];
extern const std::size_t kNoteHoverPng_size;
extern const unsigned char kBitmap162Png[];
extern const std::size_t kBitmap162Png_size;

namespace {

// The frame's default icon and the program's own frame icon: one picture here.
constexpr unsigned kIconIds[] = {128, 167};

// The cursors: their pictures (magenta is transparent) and the pixel that points.
struct CursorResource {
    unsigned id;
    const unsigned char* png;
    std::size_t size;
    platform::ui::Point hotSpot;
};
const CursorResource kCursors[] = {
    {framework::kAnimationCursorId, kCursor163Png, kCursor163Png_size, {1, 1}},
    {framework::kHandCursorId, kCursor165Png, kCursor165Png_size, {11, 1}},
};

// The bitmaps: the list's note marks and the edit box's frame button.
struct BitmapResource {
    std::string name;
    const unsigned char* png;
    std::size_t size;
};
const BitmapResource kBitmaps[] = {
    {framework::kNoteBitmap, kNotePng, kNotePng_size},
    {framework::kNoteHoverBitmap, kNoteHoverPng, kNoteHoverPng_size},
    {framework::ProgramBitmapName(framework::kEditFrameBitmapId), kBitmap162Png, kBitmap162Png_size},
};

} // namespace

bool LoadProgramResources() {
    bool ok = true;
    const std::string_view strings(reinterpret_cast<const char*>(kProgramStrings), kProgramStrings_size);
    // A second load (a test, a restart of the framework) replaces the table rather than finding
    // every id a second time.
    framework::StringTable table;
    for (const auto& problem : table.Parse(strings)) {
        LogError("strings.txt line %d: %s", problem.line, problem.message.c_str());
        ok = false;
    }
    framework::ProgramStringTable() = std::move(table);
    auto icon = platform::ui::loadPngFromMemory(kProgramIconPng, kProgramIconPng_size);
    if (!icon) {
        LogError("The program icon cannot be read");
        return false;
    }
    auto shared = std::make_shared<const platform::ui::Bitmap>(std::move(*icon));
    for (unsigned id : kIconIds) framework::SetProgramIcon(id, shared);
    for (const CursorResource& cursor : kCursors) {
        auto image = platform::ui::loadPngFromMemory(cursor.png, cursor.size);
        if (!image) {
            LogError("Cursor %u cannot be read", cursor.id);
            ok = false;
            continue;
        }
        framework::SetProgramCursor(cursor.id, std::make_shared<const platform::ui::CursorImage>(
                                                   platform::ui::CursorImage{std::move(*image), 0xFF00FF, cursor.hotSpot}));
    }
    for (const BitmapResource& bitmap : kBitmaps) {
        auto image = platform::ui::loadPngFromMemory(bitmap.png, bitmap.size);
        if (!image) {
            LogError("Bitmap %s cannot be read", bitmap.name.c_str());
            ok = false;
            continue;
        }
        framework::SetProgramBitmap(bitmap.name, std::make_shared<const platform::ui::Bitmap>(std::move(*image)));
    }
    return ok;
}

/*
 * Keeps a table of cursor images by id and makes a cursor from one on request. Images are shared
 * and the cursor is created anew at each load, falling back to a system cursor.
 */
#include "framework/ProgramCursors.h"

#include <map>
#include <mutex>

namespace framework {
namespace {

std::mutex g_cursorsMutex; // guards the image table: the program fills it before any window exists

std::map<unsigned, std::shared_ptr<const platform::ui::CursorImage>>& images() {
    static std::map<unsigned, std::shared_ptr<const platform::ui::CursorImage>> table;
    return table;
}

} // namespace

void SetProgramCursor(unsigned id, std::shared_ptr<const platform::ui::CursorImage> image) {
    std::lock_guard lock(g_cursorsMutex);
    if (image)
        images()[id] = std::move(image);
    else
        images().erase(id);
}

platform::ui::Cursor LoadProgramCursor(unsigned id) {
    namespace ui = platform::ui;
    std::shared_ptr<const ui::CursorImage> image;
    {
        // Only the lookup is locked. The copied pointer keeps the image alive while the cursor is
        // made, even if the entry is replaced meanwhile.
        std::lock_guard lock(g_cursorsMutex);
        const auto it = images().find(id);
        if (it != images().end()) image = it->second;
    }
    ui::Desktop* desk = ui::Desktop::current();
    if (image && desk) return desk->createCursor(*image);
    return ui::loadCursor(id == kHandCursorId ? ui::SystemCursor::Hand : ui::SystemCursor::Arrow);
}

} // namespace framework

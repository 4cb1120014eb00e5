/*
 * Keeps one process-wide table of shared bitmaps keyed by name. Numbers are turned into "#" names
 * first, so both kinds of lookup end in the same table under the same lock.
 */
#include "framework/ProgramBitmaps.h"

#include <map>
#include <mutex>

namespace framework {
namespace {

std::mutex g_bitmapsMutex; // guards the table: start-up registers, controls load

// Built on the first call, so it is ready even for code that runs before main. Callers hold
// g_bitmapsMutex.
std::map<std::string, std::shared_ptr<const platform::ui::Bitmap>>& bitmaps() {
    static std::map<std::string, std::shared_ptr<const platform::ui::Bitmap>> table;
    return table;
}

} // namespace

std::string ProgramBitmapName(unsigned id) { return "#" + std::to_string(id); }

void SetProgramBitmap(const std::string& name, std::shared_ptr<const platform::ui::Bitmap> bitmap) {
    std::lock_guard lock(g_bitmapsMutex);
    if (bitmap)
        bitmaps()[name] = std::move(bitmap);
    else
        bitmaps().erase(name);
}

std::shared_ptr<const platform::ui::Bitmap> LoadProgramBitmap(const std::string& name) {
    std::lock_guard lock(g_bitmapsMutex);
    const auto it = bitmaps().find(name);
    return it == bitmaps().end() ? nullptr : it->second;
}

// Takes no lock here: the overload by name does, and std::mutex must not be locked twice by one
// thread.
std::shared_ptr<const platform::ui::Bitmap> LoadProgramBitmap(unsigned id) { return LoadProgramBitmap(ProgramBitmapName(id)); }

} // namespace framework

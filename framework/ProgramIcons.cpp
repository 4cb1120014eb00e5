/*
 * Keeps a process-wide table of shared icon bitmaps by id, with registration and lookup under one
 * mutex.
 */
#include "framework/ProgramIcons.h"

#include <map>
#include <mutex>

namespace framework {
namespace {

std::mutex g_iconsMutex;

std::map<unsigned, std::shared_ptr<const platform::ui::Bitmap>>& icons() {
    static std::map<unsigned, std::shared_ptr<const platform::ui::Bitmap>> table;
    return table;
}

} // namespace

void SetProgramIcon(unsigned id, std::shared_ptr<const platform::ui::Bitmap> icon) {
    std::lock_guard lock(g_iconsMutex);
    if (icon)
        icons()[id] = std::move(icon);
    else
        icons().erase(id);
}

std::shared_ptr<const platform::ui::Bitmap> LoadProgramIcon(unsigned id) {
    std::lock_guard lock(g_iconsMutex);
    const auto it = icons().find(id);
    // The caller gets its own share, so an icon in use outlives its replacement or removal from
    // the table.
    return it == icons().end() ? nullptr : it->second;
}

} // namespace framework

#include "app/ProgramResources.h"

#include <cstddef>
#include <memory>
#include <string_view>

#include "framework/ProgramIcons.h"
#include "framework/StringTable.h"
#include "platform/core/Log.h"

extern const unsigned char kProgramStrings[];
extern const std::size_t kProgramStrings_size;
extern const unsigned char kProgramIconPng[];
extern const std::size_t kProgramIconPng_size;

namespace {

// The frame's default icon and the program's own frame icon: one picture here.
constexpr unsigned kIconIds[] = {128, 167};

} // namespace

bool LoadProgramResources() {
    bool ok = true;
    const std::string_view strings(reinterpret_cast<const char*>(kProgramStrings), kProgramStrings_size);
    for (const auto& problem : framework::ProgramStringTable().Parse(strings)) {
        LogError("strings.txt line %d: %s", problem.line, problem.message.c_str());
        ok = false;
    }
    auto icon = platform::ui::loadPngFromMemory(kProgramIconPng, kProgramIconPng_size);
    if (!icon) {
        LogError("The program icon cannot be read");
        return false;
    }
    auto shared = std::make_shared<const platform::ui::Bitmap>(std::move(*icon));
    for (unsigned id : kIconIds) framework::SetProgramIcon(id, shared);
    return ok;
}

#include "platform/ui/FontconfigLibrary.h"

#include "platform/core/LoadableModule.h"

namespace platform::ui {
namespace {

bool loadFontconfigLibrary(FontconfigLibrary& table, std::string& error) {
    const char* name = PARLAVO_FONTCONFIG_LIBRARY;
    void* handle = openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_FONTCONFIG_FIND(call) &&findFunction(handle, name, #call, table.call, error)
    return true PARLAVO_FONTCONFIG_FUNCTIONS(PARLAVO_FONTCONFIG_FIND);
#undef PARLAVO_FONTCONFIG_FIND
}

} // namespace

const FontconfigLibrary* fontconfigLibrary(std::string* error) {
    return loadedOnFirstUse<FontconfigLibrary, loadFontconfigLibrary>(error);
}

} // namespace platform::ui

#pragma once
// Fontconfig, loaded the first time a face is looked for in the font folders or the system's
// configuration instead of with the program: a start whose faces the list kept from an earlier start
// answers never needs it (nor the XML parser it brings). Callers use the header's types and
// constants and call through the table below.
#include <fontconfig/fontconfig.h>

#include <string>

namespace platform::ui {

// Every fontconfig call made through the table, by its own name.
#define PARLAVO_FONTCONFIG_FUNCTIONS(X)                                                                                  \
    X(FcInitLoadConfigAndFonts)                                                                                          \
    X(FcConfigCreate)                                                                                                    \
    X(FcConfigParseAndLoadFromMemory)                                                                                    \
    X(FcConfigBuildFonts)                                                                                                \
    X(FcConfigGetFontDirs)                                                                                               \
    X(FcConfigSubstitute)                                                                                                \
    X(FcConfigDestroy)                                                                                                   \
    X(FcDefaultSubstitute)                                                                                               \
    X(FcFontMatch)                                                                                                       \
    X(FcPatternCreate)                                                                                                   \
    X(FcPatternAddString)                                                                                                \
    X(FcPatternAddInteger)                                                                                               \
    X(FcPatternAddBool)                                                                                                  \
    X(FcPatternGetString)                                                                                                \
    X(FcPatternDestroy)                                                                                                  \
    X(FcStrListNext)                                                                                                     \
    X(FcStrListDone)                                                                                                     \
    X(FcFini)

struct FontconfigLibrary {
#define PARLAVO_FONTCONFIG_MEMBER(call) decltype(&::call) call = nullptr;
    PARLAVO_FONTCONFIG_FUNCTIONS(PARLAVO_FONTCONFIG_MEMBER)
#undef PARLAVO_FONTCONFIG_MEMBER
};

// The library, loaded once for the life of the process (from any thread,
// platform/core/LoadableModule.h); null when it cannot be loaded, with the reason in `error`.
const FontconfigLibrary* fontconfigLibrary(std::string* error = nullptr);

} // namespace platform::ui

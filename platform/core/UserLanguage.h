#pragma once
// The language the user reads, as the C library's locale variables name it: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides. The texts the program itself shows (the
// buttons of a message box, the browser's error page) follow it.
#include <string>

namespace platform {

// The language part of that locale ("es" for "es_ES.UTF-8"); "" when none is set.
std::string userLanguage();

} // namespace platform

#include "platform/core/UserLanguage.h"

#include <cstdlib>
#include <string_view>

namespace platform {

std::string userLanguage() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string_view locale(value);
        return std::string(locale.substr(0, locale.find_first_of("_.@")));
    }
    return {};
}

} // namespace platform

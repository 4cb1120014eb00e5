#include "platform/web/WebSettings.h"

#include <mutex>

namespace platform::web {

namespace {
// Guards g_settings: the user-interface thread sets them, loads on any thread read them.
std::mutex g_settingsMutex;
WebSettings g_settings;
} // namespace

void setWebSettings(WebSettings settings) {
    std::lock_guard lock(g_settingsMutex);
    g_settings = std::move(settings);
}

WebSettings webSettings() {
    std::lock_guard lock(g_settingsMutex);
    return g_settings;
}

} // namespace platform::web

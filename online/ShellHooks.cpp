#include "online/ShellHooks.h"

namespace {
// Set once at start-up on the user-interface thread, read only there.
OnlineShellHooks g_hooks;
} // namespace

void SetOnlineShellHooks(OnlineShellHooks hooks) { g_hooks = std::move(hooks); }

InfoManager* GetShellInfoManager() { return g_hooks.getInfoManager ? g_hooks.getInfoManager() : nullptr; }

int GetShellUserPreferences(CDATAUsrPreferences& record) {
    return g_hooks.getUserPreferences ? g_hooks.getUserPreferences(record) : 0;
}

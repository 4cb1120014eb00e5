/*
 * Supplies the client id and host that identify this installation, from one client info object
 * kept for the program and made on first use.
 */
#include "online/InternetIdentity.h"

#include "framework/InternetClientInfo.h"
#include "platform/core/RegistryStore.h"

#include <memory>

namespace {
// Used on the user-interface thread only.
platform::RegistryStore* g_store = nullptr;
std::unique_ptr<InternetClientInfo> g_info;
} // namespace

void SetInternetClientStore(platform::RegistryStore* store) {
    g_store = store;
    // The next SharedInternetClientInfo call builds afresh from the new store; a reference handed
    // out before this must no longer be used.
    g_info.reset();
}

InternetClientInfo& SharedInternetClientInfo() {
    if (!g_info) {
        g_info = std::make_unique<InternetClientInfo>(g_store ? *g_store : platform::RegistryStore::user(),
                                                      ReadOnlineSettings().serverHost);
    }
    return *g_info;
}

InternetIdentity CurrentInternetIdentity(const OnlineSettings& settings) {
    InternetIdentity identity;
    identity.clientId = SharedInternetClientInfo().GetClientId();
    identity.serverHost = settings.serverHost;
    return identity;
}

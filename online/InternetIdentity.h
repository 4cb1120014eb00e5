#pragma once
// Who this installation is to the web services, and where they are: the client id and the online
// host, read on the user-interface thread. Until the framework's internet manager holds them, the
// online code keeps one InternetClientInfo of its own, made at the first use.
#include <string>

#include "online/OnlineSettings.h"

namespace platform {
class RegistryStore;
}
class InternetClientInfo;

struct InternetIdentity {
    std::string clientId = "0";
    std::string serverHost;
};

InternetIdentity CurrentInternetIdentity(const OnlineSettings& settings);

// The store that keeps the client GUID (the user's settings unless one is set; tests set theirs).
// Setting it forgets the client info made so far.
void SetInternetClientStore(platform::RegistryStore* store);
InternetClientInfo& SharedInternetClientInfo();

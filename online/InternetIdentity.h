#pragma once
// Who this installation is to the web services, and where they are: the internet manager's client
// id and online host, read on the user-interface thread.
#include <string>

#include "online/OnlineSettings.h"

struct InternetIdentity {
    std::string clientId = "0";
    std::string serverHost;
};

InternetIdentity CurrentInternetIdentity(const OnlineSettings& settings);

#include "online/InternetIdentity.h"

InternetIdentity CurrentInternetIdentity(const OnlineSettings& settings) {
    InternetIdentity identity;
    identity.serverHost = settings.serverHost;
    return identity;
}

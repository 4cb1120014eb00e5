#pragma once
// What the internet manager tells the web services about this installation: the client id (a GUID
// made once per user and kept in the settings store under "Software\Quillmark\Parlavo\ClientInfo",
// value "GUID"), the online host, and the progress export's port.
#include <string>

namespace platform {
class RegistryStore;
}

inline constexpr const char* kClientInfoKey = "Software\\Quillmark\\Parlavo\\ClientInfo";

class InternetClientInfo {
public:
    // Makes a fresh UUID, then takes the stored GUID when there is one, else stores the fresh one.
    InternetClientInfo(platform::RegistryStore& store, std::string serverHost);

    std::string GetClientId() const { return m_strClientId; }
    std::string GetServerHost() const { return m_strServerHost; }
    int GetExportPort() const { return m_nExportPort; }

    // A new random UUID in its text form (lower case, no braces), logged as the platform did; "0"
    // when none can be made (libuuid is missing), logged with the reason.
    static std::string CreateUuidText();

private:
    void LoadClientGuid(platform::RegistryStore& store);

    std::string m_strClientId = "0";
    std::string m_strServerHost;
    int m_nExportPort = 99;
};

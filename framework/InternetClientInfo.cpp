#include "framework/InternetClientInfo.h"

#include "framework/UuidLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/RegistryStore.h"

InternetClientInfo::InternetClientInfo(platform::RegistryStore& store, std::string serverHost)
    : m_strServerHost(std::move(serverHost)) {
    m_strClientId = CreateUuidText();
    LoadClientGuid(store);
}

std::string InternetClientInfo::CreateUuidText() {
    std::string why;
    const UuidLibrary* uuid = uuidLibrary(&why);
    if (!uuid) {
        // No id can be made: this run keeps "0", which the settings take as no id, and a later run
        // on a system with the library makes one.
        LogError("InternetManger: No UUID Address!!");
        LogError("InternetManger: %s", why.c_str());
        return "0";
    }
    uuid_t id;
    uuid->uuid_generate_random(id);
    char text[37];
    uuid->uuid_unparse_lower(id, text);
    LogError("InternetManger: RPC_S_OK!!");
    return text;
}

void InternetClientInfo::LoadClientGuid(platform::RegistryStore& store) {
    std::optional<std::string> stored;
    if (!store.keyExists(kClientInfoKey)) {
        if (!store.createKey(kClientInfoKey)) LogError("TInternetManager: Cannot create GUID key");
        store.setString(kClientInfoKey, "GUID", "0");
    } else {
        stored = store.getString(kClientInfoKey, "GUID");
        if (stored && (stored->empty() || stored->size() > 256 || *stored == "0")) stored.reset();
    }
    if (stored) {
        m_strClientId = *stored;
        return;
    }
    m_strClientId = CreateUuidText();
    if (m_strClientId == "0") return; // none made: "0" stands for none in the store already
    if (!store.setString(kClientInfoKey, "GUID", m_strClientId)) LogError("TInternetManager: Cannot place GUID in Registry");
}

#pragma once
// One entry of the speech server's client registry: the client, its context and whether the
// client wants the context active (active) and the engine listens to it since the last launch
// (launched).

#include "platform/speech/AsrTypes.h"

#include <cstdint>
#include <string>

class CKWSpeechClient;

class CClientInfo {
public:
    CClientInfo(CKWSpeechClient* client, std::uint16_t id) : m_pClient(client), m_nClientId(id) {}

    CKWSpeechClient* m_pClient;
    bool m_bLaunched = false;
    bool m_bActive = false;
    std::string m_strContextName;
    platform::speech::AsrHandle m_hContext = 0;
    std::uint16_t m_nClientId;
    // The context was closed by a release that kept the clients: it is opened again by name.
    bool m_bReopen = false;
};

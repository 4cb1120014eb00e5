// The speech server's clients: the registry, their contexts, which contexts the engine listens to,
// and the routing of engine states and results to the clients.
#include "speech/KWSpeechServer.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "speech/ClientInfo.h"
#include "speech/KWSpeechClient.h"
#include "speech/WaveCapture.h"

#include <cstring>

namespace speech = platform::speech;

namespace {

// Code of a launch whose wait for the engine's states reached its limit.
constexpr std::int32_t kWaitExpired = speech::kAsrWrongState;

} // namespace

// The pointer holds until the entry is erased. Any call that may dispatch messages can run a
// callback that unregisters the client, so the methods below look the id up again after such a
// call instead of keeping the pointer.
CClientInfo* CKWSpeechServer::FindClient(std::uint16_t id) const {
    const auto it = m_clients.find(id);
    return it == m_clients.end() ? nullptr : it->second.get();
}

// Returns a copy in ascending order, so a loop over it survives callbacks that add or remove
// clients.
std::vector<std::uint16_t> CKWSpeechServer::GetClientIds() const {
    std::vector<std::uint16_t> ids;
    ids.reserve(m_clients.size());
    for (const auto& [id, entry] : m_clients) ids.push_back(id);
    return ids;
}

// Ids count upward through 16 bits: after 65535 the first increment gives 0 and the second gives
// 1, which is the id handed out.
std::uint16_t CKWSpeechServer::RegisterClient(CKWSpeechClient* client) {
    // 0 means "not registered": the counter skips it when it wraps.
    if (++m_nNextClientId == 0) ++m_nNextClientId;
    const std::uint16_t id = m_nNextClientId;
    m_clients[id] = std::make_unique<CClientInfo>(client, id);
    LogInfo("KWSS: Assigned Client Instance: %d", id);
    LogInfo("KWSS: Client Address: %x", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(client)));
    return id;
}

// Deactivation comes first, so the engine is not listening to the context when it is closed, and
// the entry is looked up only after the wait inside it. It happens for an unknown id too. Nothing
// here launches the remaining clients again; they are heard after the next m_Launch.
int CKWSpeechServer::UnregisterClient(std::uint16_t id) {
    m_DeactivateContexts();
    CClientInfo* entry = FindClient(id);
    if (!entry) return 5;
    // Should the report below dispatch messages and an m_Launch run in them, this entry is already
    // left out of the new list.
    entry->m_bActive = false;
    // Nothing can reach the context once its entry is gone: the engine lets it go too.
    if (entry->m_hContext != 0)
        ReportEngineError(m_engine->asrCtxClose(entry->m_hContext, 0), "ClientCloseContext", "asrCtxClose");
    // Erasing by id, not through the pointer, does no harm if a callback has already removed the
    // entry.
    m_clients.erase(id);
    return 0;
}

int CKWSpeechServer::ClientOpenContext(std::uint16_t id, const std::string& contextName, int option) {
    LogInfo("KWSS: ClientOpenContext - Context: '%s'", contextName.c_str());
    CClientInfo* entry = FindClient(id);
    if (!entry) {
        LogInfo("KWSS: Can not find Client %d", id);
        return 5;
    }
    const speech::AsrHandle context =
        m_engine->asrCtxOpen(m_hDatabase, m_strDatabaseName.c_str(), contextName.c_str(), option);
    // Handles start at kFirstHandle; a lower value is the engine's error code and is reported as
    // one.
    if (context < speech::kFirstHandle) {
        ReportEngineError(context, "ClientOpenContext", "asrCtxOpen");
        // The report may have pumped messages: look the entry up again.
        if ((entry = FindClient(id))) entry->m_hContext = 0;
        return 6;
    }
    entry->m_hContext = context;
    // The name is kept because a handle belongs to one database: after ChangeDatabase the context
    // is opened again by name.
    entry->m_strContextName = contextName;
    // An opened context is not heard yet: it takes SetClientActive and a launch to hand it to the
    // engine.
    entry->m_bActive = false;
    entry->m_bLaunched = false;
    entry->m_bReopen = false;
    LogInfo("KWSS: Opened Context: <%s> HCTX: %d", contextName.c_str(), static_cast<int>(context));
    return 0;
}

// Closes the context but keeps the client registered. A launched context is first taken out of the
// engine's active list by a launch without it, then closed. A refused close is reported, yet the
// result is still 0.
int CKWSpeechServer::ClientCloseContext(std::uint16_t id, int option) {
    LogInfo("KWSS: ClientCloseContext(%d)", id);
    CClientInfo* entry = FindClient(id);
    if (!entry) {
        LogInfo("KWSS: Can not find Client %d", id);
        return 5;
    }
    if (entry->m_bLaunched) {
        // The other contexts stay active.
        entry->m_bActive = false;
        m_Launch();
        // The launch waits and dispatches messages. If the client was unregistered meanwhile, its
        // context was closed there and nothing is left to do.
        if (!(entry = FindClient(id))) return 0;
    }
    if (entry->m_hContext != 0)
        ReportEngineError(m_engine->asrCtxClose(entry->m_hContext, option), "ClientCloseContext", "asrCtxClose");
    if ((entry = FindClient(id))) {
        entry->m_hContext = 0;
        entry->m_bReopen = false;
    }
    return 0;
}

// Only sets the wish; the engine follows at the next m_Launch. With launch false, several clients
// can be switched and then launched together. The launch's own result is not passed on.
int CKWSpeechServer::SetClientActive(std::uint16_t id, int newState, bool launch) {
    CClientInfo* entry = FindClient(id);
    if (!entry) {
        LogInfo("KWSS: Can not find Client %d", id);
        return 5;
    }
    entry->m_bActive = newState != 0;
    LogInfo("KWSS: Activate Status Set to %d On Client: %d", newState, id);
    if (launch) m_Launch();
    return 0;
}

// Hands the engine an empty list and waits until it has no active context. The clients' flags stay
// as they are, so m_Launch can rebuild the list from them.
std::int32_t CKWSpeechServer::m_DeactivateContexts() {
    if (m_hRecognizer == 0) return 0;
    const std::int32_t code = m_engine->asrRecCtxActivate(m_hRecognizer, nullptr, 0, 0);
    ReportEngineError(code, "m_DeactivateContexts", "asrRecCtxActivate");
    // After a refusal the awaited states need not come, so waiting would only use up the limit.
    if (code != 0) return code;
    return WaitForStates({speech::kStateBoot, speech::kStateEmptyIdle, speech::kStateEmpty}) == WaitEnd::Expired
               ? kWaitExpired
               : 0;
}

// Replaces the engine's whole active list with the contexts of all active clients. With clients 1,
// 2 and 3 registered with contexts and 2 inactive, the list holds the contexts of 1 and 3, in id
// order. The result is that of the activation, not of the deactivation before it.
std::int32_t CKWSpeechServer::m_Launch() {
    if (m_hRecognizer == 0) return 0;
    m_DeactivateContexts();
    // Cleared after the deactivation, not before: a callback in that wait may launch too and fill
    // this same list, which would leave duplicates.
    m_activationList.clear();
    for (const auto& [id, entry] : m_clients) {
        if (!entry->m_bActive || entry->m_hContext == 0) continue;
        speech::ContextEntry e;
        e.context = entry->m_hContext;
        m_activationList.push_back(e);
    }
    std::int32_t code = 0;
    if (!m_activationList.empty()) {
        code = m_engine->asrRecCtxActivate(m_hRecognizer, m_activationList.data(),
                                           static_cast<std::int32_t>(m_activationList.size()), 0);
        ReportEngineError(code, "asrRecCtxActivate", "m_Launch");
        // The first context's texts, as the engine describes them.
        std::uint32_t size = 0;
        if (m_engine->asrCtxGetInfo(m_hRecognizer, m_activationList.front().context, 0, nullptr, &size) == 0 && size > 0) {
            std::string texts(size, '\0');
            if (m_engine->asrCtxGetInfo(m_hRecognizer, m_activationList.front().context, 0, texts.data(), &size) == 0)
                for (char& c : texts)
                    if (c == '\0') c = '$';
        }
        // A refused activation leaves the engine where it was: its states would never come.
        if (code == 0 && WaitForStates({speech::kStateMute, speech::kStateIdle, speech::kStateSleep}) == WaitEnd::Expired)
            code = kWaitExpired;
    } else {
        code = m_engine->asrRecCtxActivate(m_hRecognizer, nullptr, 0, 0);
        ReportEngineError(code, "asrRecCtxActivate", "m_Launch");
    }
    // OnEngineState sends only to launched clients, so states that arrive during the waits above
    // still go by the flags of the previous launch.
    for (auto& [id, entry] : m_clients) entry->m_bLaunched = entry->m_bActive && entry->m_hContext != 0;
    return code;
}

void CKWSpeechServer::SetDefaultClient(CKWSpeechClient* client) { m_pDefaultClient = client; }

void CKWSpeechServer::OnEngineState(int state, int parameter) {
    m_nLastEngineState = state;
    LogInfo("KWSS: State is %d - %s", state, SpeechStateText(state));
    // A callback may close, open or delete clients: each is looked up again before its call.
    for (const std::uint16_t id : GetClientIds()) {
        CClientInfo* entry = FindClient(id);
        if (entry && entry->m_bLaunched && entry->m_pClient) entry->m_pClient->OnState(state, parameter);
    }
}

void CKWSpeechServer::OnEngineResult(const speech::ASRResult* record) {
    const std::uint32_t started = platform::tickCount();
    // The code below reads the text and the first context handle, so a record without them is
    // dropped.
    if (!record || record->count == 0 || !record->texts || !record->contexts) return;
    CKWSpeechClient* receiver = nullptr;
    if (std::strcmp(record->texts, "###") == 0 && m_pDefaultClient) {
        receiver = m_pDefaultClient;
    } else {
        LogInfo("KWSS: Looking for HCTX: %d", static_cast<int>(record->contexts[0]));
        for (const auto& [id, entry] : m_clients) {
            // Handle 0 means no context and must not match.
            if (entry->m_hContext != 0 && entry->m_hContext == record->contexts[0]) receiver = entry->m_pClient;
        }
    }
    // Called after the loop has ended, so the callback may register or unregister clients without
    // breaking an iteration over m_clients.
    if (receiver) receiver->OnResults(record);
    LogInfo("Time %d", static_cast<int>(platform::ticksSince(started)));
}

std::int32_t CKWSpeechServer::OnWaveData(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam) {
    return m_capture->SendWaveToAlgo(*m_engine, m_hRecognizer, wParam, lParam);
}

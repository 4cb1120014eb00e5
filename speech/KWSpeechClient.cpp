/*
 * Carries a screen's requests to the speech server under a numeric id and turns the engine's
 * result records into phrase, action and score for the screen's callback. Requests go through
 * m_pServer, which is null when no server was found or after Detach; they then answer a fallback
 * code. A context must be open before it can be activated, and closing an active one deactivates
 * it first. Results travel the other way: OnResults sets up the record that GetFirstResult and
 * GetNextResult walk, and drops it when the callback returns.
 */
#include "speech/KWSpeechClient.h"

#include "platform/core/Log.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/WholeFile.h"
#include "speech/KWSpeechServer.h"

#include <cstring>
#include <filesystem>
#include <new>

namespace speech = platform::speech;

// Without a server the client is still built, with id 0; Reregister can attach it later.
CKWSpeechClient::CKWSpeechClient(bool isDefault, ResultCallback resultCallback, StateCallback stateCallback, void* user)
    : m_pServer(CKWSpeechServer::GetInstance()), m_resultCallback(std::move(resultCallback)),
      m_stateCallback(std::move(stateCallback)), m_pUser(user), m_alive(std::make_shared<bool>(true)) {
    if (m_pServer) {
        m_nClientId = m_pServer->RegisterClient(this);
        if (isDefault) m_pServer->SetDefaultClient(this);
    }
    LogInfo("KWSC: Client %d created", m_nClientId);
}

CKWSpeechClient::~CKWSpeechClient() {
    LogInfo("KWSC: ~CKWSpeechClient");
    // Copied for the last log line, because Unregister sets the member to 0.
    const std::uint16_t id = m_nClientId;
    m_fileData.clear();
    // Must come before Unregister: the server is told which context to close by the id that
    // Unregister clears.
    CloseContext(0);
    if (m_nClientId != 0) Unregister();
    // The server holds a plain pointer to its default client, which would dangle after this
    // destructor.
    if (m_pServer && m_pServer->GetDefaultClient() == this) m_pServer->SetDefaultClient(nullptr);
    *m_alive = false;
    LogInfo("KWSC: Client %d destroyed", id);
}

// Called by ServerRelease once it has closed the context and erased the registry entry, so nothing
// is sent back to the server. Clearing the id lets Reregister attach the client to another server.
void CKWSpeechClient::Detach() {
    m_pServer = nullptr;
    m_nClientId = 0;
    m_nContextState = 0;
}

int CKWSpeechClient::OpenContext(const std::string& contextName, int option) {
    // A client has one context at a time. If the new one then fails to open, the client stays
    // closed, with the old name still in m_strContextName.
    if (m_nContextState != 0) CloseContext(option);
    if (!m_pServer || m_pServer->ClientOpenContext(m_nClientId, contextName, option) != 0) return SRC_CONTEXT_FAILED;
    m_strContextName = contextName;
    m_nContextState = 1;
    LogInfo("KWSC: OpenContext - '%s'", contextName.c_str());
    return SRC_OK;
}

void CKWSpeechClient::CloseContext(int option) {
    if (m_nContextState == 0) {
        LogInfo("KWSC: CloseContext - '%s'", m_strContextName.c_str());
        return;
    }
    // An active context steps from 2 to 1 here and to 0 below. No launch is asked for.
    if (m_nContextState == 2) SetActivate(0, false);
    if (m_pServer) m_pServer->ClientCloseContext(m_nClientId, option);
    m_nContextState = 0;
    LogInfo("KWSC: CloseContext - '%s'", m_strContextName.c_str());
}

int CKWSpeechClient::SetActivate(int newState, bool launch) {
    if (m_nContextState == 0) {
        LogInfo("SRClient, SetActivate: trying to activate/deactivate closed client, NewState: %d", newState);
        return SRC_OK;
    }
    const int code = m_pServer ? m_pServer->SetClientActive(m_nClientId, newState, launch) : SRC_NOT_REGISTERED;
    // The state follows the request, not the server's answer, so IsActive tells what the screen
    // asked for even when the code is an error.
    m_nContextState = newState != 0 ? 2 : 1;
    return code;
}

int CKWSpeechClient::Launch() {
    if (!m_pServer) return SRC_ACTIVATION_FAILED;
    // The launch names no client: it is the server's, for its contexts together. Each non-zero
    // engine code becomes 7.
    return m_pServer->m_Launch() != 0 ? SRC_ACTIVATION_FAILED : SRC_OK;
}

int CKWSpeechClient::MicOn(bool force) { return m_pServer ? m_pServer->ServerSetMicOn(force) : 1; }
int CKWSpeechClient::MicOff() { return m_pServer ? m_pServer->ServerSetMicOff() : 1; }
int CKWSpeechClient::MicOnWave() { return m_pServer ? m_pServer->ServerSetMicOnWave() : 1; }
int CKWSpeechClient::MicOffWave() { return m_pServer ? m_pServer->ServerSetMicOffWave() : 1; }
int CKWSpeechClient::MicOnPass(const std::string& recordFile) {
    return m_pServer ? m_pServer->ServerSetMicOnPass(recordFile) : 1;
}
// Not forced, unlike the microphone stops in InstallSpeechServer.cpp, which pass true.
int CKWSpeechClient::MicOffPass() { return m_pServer ? m_pServer->ServerSetMicOffPass(false) : 1; }
int CKWSpeechClient::PauseMic() { return m_pServer ? m_pServer->ServerPauseMic() : 1; }
int CKWSpeechClient::ResumeMic() { return m_pServer ? m_pServer->ServerResumeMic() : 1; }

int CKWSpeechClient::RecognizeFile(const std::string& path) {
    const std::filesystem::path found = platform::readPath(path);
    m_fileData.clear();
    // Asks for the previous file's memory back before the next is read, so that two large files
    // need not be held together.
    m_fileData.shrink_to_fit();
    std::error_code error;
    try {
        // Only a regular file is read: a folder or a device is no wave file.
        error = platform::readWholeFile(found, m_fileData);
    } catch (const std::bad_alloc&) {
        m_fileData.clear();
        LogInfo("KWSC: Buffer New Failed");
        return SRC_NO_MEMORY_FOR_WAVE;
    }
    // Every read error ends here as 8, not just a missing file.
    if (error) {
        LogInfo("KWSC: Wave file '%s' does not exist", path.c_str());
        return SRC_NO_WAVE_FILE;
    }
    LogInfo("KWSC: File Recognize size: %ld", static_cast<long>(m_fileData.size()));
    if (!m_pServer) return SRC_NOTHING;
    // The server gets a pointer into m_fileData, not a temporary, so the bytes outlive this call;
    // the result comes later as a message.
    return m_pServer->ServerPassWaveBuffer(m_fileData.data(), static_cast<std::uint32_t>(m_fileData.size()));
}

std::int32_t CKWSpeechClient::SetParameter(std::int32_t id, std::int32_t value) {
    return m_pServer ? m_pServer->SetParameter(id, value) : speech::kAsrInvalidHandle;
}

int CKWSpeechClient::GetParameter(std::int32_t id, std::int32_t* value) {
    return m_pServer ? m_pServer->GetParameter(id, value) : 0;
}

std::int32_t CKWSpeechClient::SetRecMode(std::int32_t mode) {
    return m_pServer ? m_pServer->m_SetRecMode(mode) : speech::kAsrInvalidHandle;
}

int CKWSpeechClient::Unregister() {
    if (m_nClientId == 0) return SRC_NOTHING;
    const int code = m_pServer ? m_pServer->UnregisterClient(m_nClientId) : SRC_NOT_REGISTERED;
    // Cleared whatever the server answered, so a second call returns SRC_NOTHING. m_pServer stays,
    // for Reregister.
    m_nClientId = 0;
    m_nContextState = 0;
    return code;
}

int CKWSpeechClient::Reregister() {
    if (m_nClientId != 0) return SRC_NOTHING;
    // A client made before the server, or cut off from an earlier one, finds the present server.
    if (!m_pServer) m_pServer = CKWSpeechServer::GetInstance();
    if (!m_pServer) return SRC_NOTHING;
    // The context state is 0 at this point, so the screen has to open its context again.
    m_nClientId = m_pServer->RegisterClient(this);
    return SRC_OK;
}

// Example: "stop<go>" has "<" at 4 and ">" at 7, so the phrase is "stop" and the action is 7 - 4 -
// 1 = 2 characters, "go". With no "<" the whole text is the phrase and the action is empty.
void CKWSpeechClient::ParseResultText(const char* text, std::uint16_t score, SRResultRecord& record) {
    const std::string all = text ? text : "";
    const auto open = all.find('<');
    record.phrase = all.substr(0, open);
    record.action.clear();
    if (open != std::string::npos) {
        const auto close = all.find('>', open + 1);
        record.action = all.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (record.phrase.size() > kPhraseMax) record.phrase.resize(kPhraseMax);
    if (record.action.size() > kActionMax) record.action.resize(kActionMax);
    record.score = score;
}

void CKWSpeechClient::ClearResultPointers() {
    m_pText = nullptr;
    m_pScore = nullptr;
    m_pContext = nullptr;
}

int CKWSpeechClient::GetFirstResult(SRResultRecord& record) {
    if (!m_bResultAvailable || !m_pRecord || m_pRecord->count == 0) {
        ClearResultPointers();
        return SRC_NOTHING;
    }
    m_nPosition = 1;
    // The record holds parallel lists: texts is a run of zero-terminated strings, with one score
    // and one context for each.
    m_pText = m_pRecord->texts;
    m_pScore = m_pRecord->scores;
    m_pContext = m_pRecord->contexts;
    ParseResultText(m_pText, *m_pScore, record);
    LogInfo("KWSC: Get first after parse: %s, %s, %d", record.phrase.c_str(), record.action.c_str(), record.score);
    return SRC_OK;
}

int CKWSpeechClient::GetNextResult(SRResultRecord& record) {
    // m_nPosition counts the entries already delivered. With a count of 3 it goes 1, 2, 3, and the
    // next call ends the list. The cleared m_pText keeps it ended until GetFirstResult starts
    // again.
    if (!m_bResultAvailable || !m_pRecord || !m_pText || m_nPosition >= m_pRecord->count) {
        ClearResultPointers();
        return SRC_NOTHING;
    }
    // Steps over the text and its terminator: from "yes" the pointer moves 4 bytes to the next
    // string.
    m_pText += std::strlen(m_pText) + 1;
    ++m_pScore;
    ++m_pContext;
    ++m_nPosition;
    ParseResultText(m_pText, *m_pScore, record);
    LogInfo("KWSC: Get next after parse: %s, %s, %d", record.phrase.c_str(), record.action.c_str(), record.score);
    return SRC_OK;
}

int CKWSpeechClient::OnResults(const speech::ASRResult* record) {
    m_pRecord = record;
    m_bResultAvailable = true;
    // An empty or null record resets m_result, so the score test below never judges the previous
    // result.
    if (GetFirstResult(m_result) != SRC_OK) m_result = SRResultRecord{};
    LogInfo("KWSR: Client(%d) <%s>", m_nClientId, record && record->count > 0 ? record->texts : "");
    // A score of 2500 passes and 2499 does not; "###" passes with any score.
    const bool valid = m_result.score >= m_nThreshold || m_result.phrase == "###";
    // The callback may delete this client (a screen replacing it for its next phrase).
    const std::shared_ptr<bool> alive = m_alive;
    int answer = 1;
    if (valid && m_resultCallback) {
        answer = m_resultCallback(&m_result, m_pUser);
    } else {
        LogInfo("KWSR: REsults invalid %p", m_resultCallback ? static_cast<const void*>(&m_resultCallback) : nullptr);
        if (m_resultCallback) {
            // The callback is told null, but the record is still set, so GetFirstResult can read
            // the rejected entries.
            answer = m_resultCallback(nullptr, m_pUser);
        } else {
            LogInfo("KWSR: REsults invalid");
        }
    }
    // The local copy keeps the flag itself alive after a deletion; when it is false, no member may
    // be touched.
    if (*alive) {
        // The engine's record lives only as long as its message.
        m_pRecord = nullptr;
        m_bResultAvailable = false;
        ClearResultPointers();
    }
    return answer;
}

// m_nContextState is left alone: it follows the client's own calls, not the engine's states.
void CKWSpeechClient::OnState(int state, int parameter) {
    LogInfo("KWSC: Client(%d) Received State %s", m_nClientId, SpeechStateText(state));
    if (m_stateCallback) m_stateCallback(state, parameter, m_pUser);
}

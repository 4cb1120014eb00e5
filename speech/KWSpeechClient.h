#pragma once
// A screen's handle on the speech server: it opens a context (a grammar of the speech database),
// activates it, switches the one microphone of the program, and receives each recognition result
// of its context and each engine state through two callbacks, on the user-interface thread.
//
//   CKWSpeechClient client(false, OnResult, OnState, this);
//   if (client.OpenContext("EN01VCBNa", 0) == 0) { client.SetActivate(1, 0); client.Launch(); }
//   client.MicOn(1);
//   // OnResult(record or null, user): record->phrase, ->action, ->score; more with GetNextResult
//   client.MicOff(); client.CloseContext(0);

#include "platform/speech/AsrTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKWSpeechServer;

// One recognition result as a result callback sees it.
struct SRResultRecord {
    std::string phrase; // at most 255 characters
    std::string action; // the text between "<" and ">", at most 39 characters
    std::uint16_t score = 0;
};

// Return codes of the client operations.
enum SRClientCode : int {
    SRC_OK = 0,
    SRC_NOTHING = 1,
    SRC_NOT_REGISTERED = 5,
    SRC_CONTEXT_FAILED = 6,
    SRC_ACTIVATION_FAILED = 7,
    SRC_NO_WAVE_FILE = 8,
    SRC_NO_MEMORY_FOR_WAVE = 9,
    SRC_NO_MEMORY = 28,
};

class CKWSpeechClient {
public:
    // (result or null when below the threshold, user value); the answer goes back to the server.
    using ResultCallback = std::function<int(SRResultRecord* result, void* user)>;
    // (engine state, its parameter, user value).
    using StateCallback = std::function<void(int state, int parameter, void* user)>;

    static constexpr std::uint16_t kScoreThreshold = 2500;
    static constexpr std::size_t kPhraseMax = 255;
    static constexpr std::size_t kActionMax = 39;

    // Registers with the server when there is one; with `isDefault` the client also receives the
    // results in which nothing of the grammars was heard ("###").
    CKWSpeechClient(bool isDefault, ResultCallback resultCallback, StateCallback stateCallback, void* user);
    ~CKWSpeechClient();
    CKWSpeechClient(const CKWSpeechClient&) = delete;
    CKWSpeechClient& operator=(const CKWSpeechClient&) = delete;

    // 0, or 6 when the context could not be opened (also when the client is not registered).
    int OpenContext(const std::string& contextName, int option);
    void CloseContext(int option);
    // 0, or 5 when the server does not know the client; a closed client only logs.
    int SetActivate(int newState, bool launch);
    bool IsActive() const { return m_nContextState == 2; }
    // 0, or 7 when the engine refused the activation.
    int Launch();

    // The server's microphone, shared by every client (0 success, 1 failure).
    int MicOn(bool force);
    int MicOff();
    int MicOnWave();
    int MicOffWave();
    int MicOnPass(const std::string& recordFile);
    int MicOffPass();
    int PauseMic();
    int ResumeMic();

    // Hands a whole wave file (header included) to the recognizer in wave-buffer mode: 0, 1 (the
    // engine refused it), 8 (no such file) or 9 (no memory). The result arrives as a message.
    int RecognizeFile(const std::string& path);
    std::int32_t SetParameter(std::int32_t id, std::int32_t value);
    int GetParameter(std::int32_t id, std::int32_t* value);
    std::int32_t SetRecMode(std::int32_t mode);

    int Unregister();
    int Reregister();

    // The n-best list of the result being delivered: 0 with `record` filled, 1 when there is no
    // (further) entry. Only inside the result callback: the engine's record is gone afterwards.
    int GetFirstResult(SRResultRecord& record);
    int GetNextResult(SRResultRecord& record);

    // The server's calls.
    int OnResults(const platform::speech::ASRResult* record);
    void OnState(int state, int parameter);
    // The server is going away: the client stays, unregistered and without a context.
    void Detach();

    std::uint16_t GetClientId() const { return m_nClientId; }
    int GetContextState() const { return m_nContextState; }
    const std::string& GetContextName() const { return m_strContextName; }

    // Phrase up to the first "<"; action after it up to ">" or the end; both cut to their limits.
    static void ParseResultText(const char* text, std::uint16_t score, SRResultRecord& record);

private:
    void ClearResultPointers();

    int m_nContextState = 0; // 0 closed, 1 open, 2 active
    std::string m_strContextName = "<none>";
    std::uint16_t m_nClientId = 0;
    std::uint16_t m_nThreshold = kScoreThreshold;
    std::vector<std::uint8_t> m_fileData; // the last recognised file, kept until the next
    SRResultRecord m_result;
    const platform::speech::ASRResult* m_pRecord = nullptr;
    bool m_bResultAvailable = false;
    std::uint16_t m_nPosition = 0;
    const char* m_pText = nullptr;
    const std::uint16_t* m_pScore = nullptr;
    const std::int32_t* m_pContext = nullptr;
    CKWSpeechServer* m_pServer = nullptr;
    ResultCallback m_resultCallback;
    StateCallback m_stateCallback;
    void* m_pUser = nullptr;
    // False once the client is destroyed; a callback that deletes its own client is seen by it.
    std::shared_ptr<bool> m_alive;
};

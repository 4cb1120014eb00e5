#pragma once
// The one object that talks to the recognition engine: it opens the speech database, reads the
// speech settings, owns the hidden window the engine reports to and the recognizer, keeps the one
// microphone state of all screens, and keeps the registry of clients with their contexts, to which
// it routes states and results. Everything but the first start phase runs on the user-interface
// thread; the engine's messages arrive there through the hidden window.
//
// Waits for engine states dispatch the user-interface thread's messages (so callbacks, timers and
// other windows run inside a microphone switch) and end at the latest after the "WaitLimit"
// setting; a wait that reaches it is an error line and the operation fails. A quit message a wait
// takes ends the wait and is posted again for the application's loop.

#include "platform/speech/Engine.h"
#include "platform/ui/Messages.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKWSpeechClient;
class CClientInfo;
class WaveCapture;

// Start-phase results of Initialize, also the codes thrown inside the phases.
enum KWError : int {
    KW_READY = 0,
    KW_UNEXPECTED = 1,
    KW_DATABASE = 2,
    KW_RECOGNIZER = 3,
    KW_CALL_AGAIN = 10,
    KW_NOT_STARTED = 11,
    KW_WRONG_THREAD = 12,
};

// Microphone states.
enum KWMicState : int {
    KWMic_Off = 0,
    KWMic_On = 1,
    KWMic_PausedWasOn = 2,
    KWMic_PausedWasOff = 3,
    KWMic_WaveBuffers = 4,
    KWMic_PassLive = 5,
    KWMic_PausedWasLiveOn = 6,
};

// Messages of the hidden window besides the engine's: a recorded buffer of the pass-through capture.
inline constexpr platform::ui::UINT MM_WIM_DATA = 0x3C0;

class CKWSpeechServer {
public:
    using EngineFactory = std::function<std::unique_ptr<platform::speech::Engine>(platform::speech::MessageSink)>;
    // The engine each new server makes: the PocketSphinx engine unless tests set another.
    static void SetEngineFactory(EngineFactory factory);

    // The settings come from `iniPath`, section "Init" (the program's INI profile).
    explicit CKWSpeechServer(std::filesystem::path iniPath);
    ~CKWSpeechServer();
    CKWSpeechServer(const CKWSpeechServer&) = delete;
    CKWSpeechServer& operator=(const CKWSpeechServer&) = delete;

    static CKWSpeechServer* GetInstance();

    // ---- start-up, database and settings ----
    // The start-phase state after the call (KWError): 0 ready, 10 call again on the user-interface
    // thread, 11 nothing done yet, else the failure, which is final.
    int Initialize(const std::string& databasePath, const std::string& databaseName, int mode);
    // Reopens everything on another database; clients keep their contexts, reopened by name.
    void ChangeDatabase(const std::string& path);
    platform::speech::AsrHandle OpenDatabase(const std::string& path);
    void CloseDatabase(platform::speech::AsrHandle database);
    std::int32_t m_SetRecMode(std::int32_t mode);
    std::int32_t m_GetRecMode(std::int32_t* mode);
    // Also kept for a reopen: a value set here outlives ChangeDatabase (the learner's sensitivity).
    std::int32_t SetParameter(std::int32_t id, std::int32_t value);
    int GetParameter(std::int32_t id, std::int32_t* value);
    // The TimeOut of the settings file, which the record controls restore when they close.
    std::int32_t GetTimeOutSetting() const { return m_nTimeOut; }
    int ServerRelease(bool deleteClients);
    void ReportEngineError(std::int32_t code, const std::string& operation, const std::string& function);
    bool IsReady() const { return m_bReady; }

    // ---- the hidden window's calls ----
    void OnEngineState(int state, int parameter);
    void OnEngineResult(const platform::speech::ASRResult* record);
    void OnEngineError(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);
    // A recorded buffer (MM_WIM_DATA): 0, or the engine's code for it.
    std::int32_t OnWaveData(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);
    void SetDefaultClient(CKWSpeechClient* client);
    CKWSpeechClient* GetDefaultClient() const { return m_pDefaultClient; }

    // ---- the microphone: 0 success, 1 failure ----
    int ServerSetMicOn(bool force);
    int ServerSetMicOff();
    int ServerSetMicOnWave();
    int ServerSetMicOffWave();
    int ServerSetMicOnPass(const std::string& recordFile);
    int ServerSetMicOffPass(bool force);
    int ServerPauseMic();
    int ServerResumeMic();
    int ServerPassWaveBuffer(const void* bytes, std::uint32_t count);
    int GetMicState() const { return m_nMicState; }
    // The pass-through capture holds the input device and the record file.
    bool IsCapturing() const;

    // ---- clients and contexts ----
    std::uint16_t RegisterClient(CKWSpeechClient* client);
    int UnregisterClient(std::uint16_t id);
    int ClientOpenContext(std::uint16_t id, const std::string& contextName, int option);
    int ClientCloseContext(std::uint16_t id, int option);
    int SetClientActive(std::uint16_t id, int newState, bool launch);
    std::int32_t m_Launch();
    std::int32_t m_DeactivateContexts();

    // ---- what tests and tools look at ----
    platform::speech::Engine& GetEngine() { return *m_engine; }
    platform::speech::AsrHandle GetRecognizer() const { return m_hRecognizer; }
    platform::ui::HWND GetWindow() const { return m_hWnd; }
    const std::string& GetSyntaxName() const { return m_strSyntaxName; }
    const std::string& GetLanguage() const { return m_strLanguage; }
    bool GetAutomaticGain() const { return m_bAutomaticGain; }
    int GetLastEngineState() const { return m_nLastEngineState; }
    std::size_t GetActiveContextCount() const { return m_activationList.size(); }
    std::vector<std::uint16_t> GetClientIds() const;

private:
    enum class WaitEnd { Reached, Quit, Expired };
    // WaitForStates: until the engine is in one of `states`; WaitWhileState: until it leaves `state`.
    WaitEnd WaitForStates(std::vector<int> states);
    WaitEnd WaitWhileState(int state);
    WaitEnd Wait(const std::vector<int>& states, bool leave, const std::string& goal);

    void ReadSettings();
    void DetectAutomaticGain();
    void SecondPhase(int mode);
    void ReopenClientContexts();
    // Sends MSG_SR_MIC_ON to the main window and waits until it is handled.
    void AnnounceMicOn();
    // The stop of a live acquisition, each step followed by its wait: break, the pass-through
    // capture closed, the acquisition closed. 0 or 1.
    int StopAcquisition(const char* operation, bool passThrough);
    const platform::speech::WaveFormat& WaveBufferFormat() const;
    CClientInfo* FindClient(std::uint16_t id) const;

    std::unique_ptr<platform::speech::Engine> m_engine;
    platform::speech::AsrHandle m_hRecognizer = 0;
    platform::ui::HWND m_hWnd;
    bool m_bReady = false;
    int m_nMicState = KWMic_Off;
    std::string m_strSyntaxName;
    int m_nLastEngineState = 0;
    std::int32_t m_nLastResult = 0;
    std::int32_t m_nRecMode = -1;
    platform::speech::AsrHandle m_hDatabase = 0;
    bool m_bWindowFailed = false;
    std::filesystem::path m_iniPath;
    std::string m_strDatabasePath;
    std::string m_strDatabaseName;
    std::string m_strLanguage;
    std::int32_t m_nAccuracy = 300;
    std::int32_t m_nAcceptance = 0;
    std::int32_t m_nRejection = 150;
    std::int32_t m_nGarbage = 75;
    std::int32_t m_nTimeOut = 5;
    std::int32_t m_nReaction = 500;
    bool m_bAutomaticGain = false;
    std::uint32_t m_nWaitLimitMs = 15000;
    std::uint16_t m_nNextClientId = 0;
    // The contexts handed to the engine at the last launch; grows past the engine's 20 as needed.
    std::vector<platform::speech::ContextEntry> m_activationList;
    std::vector<platform::speech::WaveFormat> m_formats; // the database's, read at pass-through starts
    std::string m_strRecordFile;
    bool m_bShuttingDown = false;
    // Values set through SetParameter since the start, sent again after a reopen.
    std::map<std::int32_t, std::int32_t> m_parameterOverrides;

    // Start phases; guarded by the start lock with Initialize.
    int m_nStartState = KW_NOT_STARTED;
    bool m_bForceChange = true;

    std::map<std::uint16_t, std::unique_ptr<CClientInfo>> m_clients;
    CKWSpeechClient* m_pDefaultClient = nullptr;
    std::unique_ptr<WaveCapture> m_capture;
};

// The texts of the engine states 0-9 and the mode names at 10-14; "Unknown" for anything else.
const char* SpeechStateText(int state);

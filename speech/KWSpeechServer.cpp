// The speech server's life: construction, the two start phases, the database and the recognizer
// with its settings, the reopen on another database, release, error reporting and teardown.
#include "speech/KWSpeechServer.h"

#include "platform/audio/WaveIn.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateProfile.h"
#include "platform/speech/SphinxEngine.h"
#include "platform/ui/WindowSystem.h"
#include "speech/ClientInfo.h"
#include "speech/KWSpeechClient.h"
#include "speech/SRWindow.h"
#include "speech/SpeechBox.h"
#include "speech/WaveCapture.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace speech = platform::speech;
namespace ui = platform::ui;

namespace {

// Set by the constructor (the init thread may make the server) and cleared by the destructor.
std::atomic<CKWSpeechServer*> g_instance{nullptr};

// Guards Initialize and ChangeDatabase: the first phase may run on the init thread while the
// user-interface thread asks for the second. Re-entrant for its thread, as a reopen's waits run
// other code that may ask again. Lives to the end of the process.
std::recursive_mutex& startLock() {
    static std::recursive_mutex lock;
    return lock;
}

// Guards the engine factory, set by tests before a server is made.
std::mutex g_factoryLock;
// Empty unless SetEngineFactory was called; makeEngine then builds a SphinxEngine.
CKWSpeechServer::EngineFactory g_engineFactory;

std::unique_ptr<speech::Engine> makeEngine() {
    CKWSpeechServer::EngineFactory factory;
    {
        // The factory is copied under the lock and called outside it, so one that itself calls
        // SetEngineFactory does not deadlock on this non-recursive mutex.
        std::lock_guard lock(g_factoryLock);
        factory = g_engineFactory;
    }
    // The engine reports from any of its threads; its messages only queue for the hidden window.
    speech::MessageSink sink = [](speech::EngineMessage&& m) {
        // The cast only drops const: ownership of the payload stays shared and travels with the
        // message.
        ui::postMessage(ui::HWND::fromParam(m.window), m.message, m.wParam, m.lParam,
                        std::const_pointer_cast<void>(std::move(m.payload)));
    };
    if (factory) return factory(std::move(sink));
    return std::make_unique<speech::SphinxEngine>(std::move(sink));
}

// The isolated-words syntax of each database language; names compared byte for byte in cp1252.
struct Syntax {
    const char* language;
    const char* syntax;
};
// The French name is split after \xE7 because a hex escape swallows every hex digit that follows,
// and the "a" of "ais" is one. Keep the split when editing, and check the letter after any new
// escape.
constexpr Syntax kSyntaxNames[] = {
    {"American English GI", "Isolated Words"},
    {"Fran\xE7" "ais GI", "Mots Isol\xE9s"},
    {"Espa\xF1ol GI", "Palabras Aislados"},
    {"Deutsch GI", "Isolierte W\xF6rter"},
    {"Italiano", "Riconoscimento Di Parole Isolate"},
};

// Fifteen seconds, used when WaitLimit is absent, zero or negative.
constexpr std::uint32_t kDefaultWaitLimitMs = 15000;
constexpr std::size_t kAgcTextMax = 40;

// The outcome is in `code`, not in the text: callers must test it before using the string.
std::string infoText(speech::Engine& engine, speech::AsrHandle database, std::int32_t item, std::int32_t& code) {
    char buffer[100] = {};
    std::uint32_t size = sizeof buffer;
    code = engine.asrDbGetInfo(database, item, buffer, &size);
    // Ends the text even if the engine filled all 100 bytes.
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

} // namespace

// Affects only servers made afterwards, since the constructor asks for the engine once.
void CKWSpeechServer::SetEngineFactory(EngineFactory factory) {
    std::lock_guard lock(g_factoryLock);
    g_engineFactory = std::move(factory);
}

CKWSpeechServer* CKWSpeechServer::GetInstance() { return g_instance; }

CKWSpeechServer::CKWSpeechServer(std::filesystem::path iniPath)
    : m_engine(makeEngine()), m_iniPath(std::move(iniPath)), m_capture(std::make_unique<WaveCapture>()) {
    // Published in the body, when the members are built, because another thread may be calling
    // GetInstance. The database and recognizer come later, through Initialize.
    g_instance = this;
    LogInfo("KWSS: SpeechServer Instantiated");
}

// Tears down in dependency order: contexts, recognizer and database first, then the window, then
// the capture. The release comes before the window goes because switching the microphone off waits
// for engine messages that are posted to that window.
CKWSpeechServer::~CKWSpeechServer() {
    m_formats.clear();
    // Set before the release, so that ReportEngineError logs failures without opening a message
    // box.
    m_bShuttingDown = true;
    m_bReady = false;
    LogInfo("KWSS: ~CKWSpeechServer");
    ServerRelease(true);
    if (m_hWnd) DestroySRWindow(m_hWnd);
    m_hWnd = {};
    m_capture.reset();
    CKWSpeechServer* self = this;
    // Clears the pointer only if it still names this server; a newer server that has taken the
    // place keeps it.
    g_instance.compare_exchange_strong(self, nullptr);
    LogInfo("KWSS: SpeechServer Destroyed");
}

// Called repeatedly until it answers KW_READY. The first call opens the database and reads the
// settings, the second creates the window, the third opens the recognizer; the first two answer
// KW_CALL_AGAIN. Any other error is kept as the start state, and as neither branch matches it,
// later calls just return it again.
int CKWSpeechServer::Initialize(const std::string& databasePath, const std::string& databaseName, int mode) {
    std::lock_guard lock(startLock());
    try {
        if (m_nStartState == KW_NOT_STARTED) {
            // A database that is already open is kept and the arguments are ignored.
            if (m_hDatabase == 0) {
                m_strDatabasePath = databasePath;
                m_strDatabaseName = databaseName;
                if (OpenDatabase(databasePath) < speech::kFirstHandle) throw KW_DATABASE;
            }
            ReadSettings();
            m_nStartState = KW_CALL_AGAIN;
            LogInfo("SRServer Initialize: General Initialization Completed");
        } else if (m_nStartState == KW_CALL_AGAIN) {
            SecondPhase(mode);
            m_nStartState = KW_READY;
            m_bReady = true;
        }
    } catch (KWError error) {
        // KW_CALL_AGAIN thrown by SecondPhase also lands here and leaves the state as it was,
        // which is how the next call gets back into the second phase.
        m_nStartState = error;
    } catch (...) {
        m_nStartState = KW_UNEXPECTED;
    }
    LogInfo("SRServer Initialize: Result: %d", m_nStartState);
    return m_nStartState;
}

// Runs at the start and again at each change of database. The values only reach the engine in
// SecondPhase, once there is a recognizer to take them.
void CKWSpeechServer::ReadSettings() {
    LogInfo("KWSS: INI Name: %s", m_iniPath.c_str());
    // Another program's settings file: named in the log as it always was, never read.
    LogInfo("KWSS: KWSPEECH.INI Name: %s", (platform::userSettingsFolder() / "KWSPEECH.INI").c_str());
    m_nAccuracy = platform::getPrivateProfileInt(m_iniPath, "Init", "Accuracy", 300);
    m_nAcceptance = platform::getPrivateProfileInt(m_iniPath, "Init", "Acceptance", 0);
    m_nRejection = platform::getPrivateProfileInt(m_iniPath, "Init", "Rejection", 150);
    m_nGarbage = platform::getPrivateProfileInt(m_iniPath, "Init", "Garbage", 75);
    m_nTimeOut = platform::getPrivateProfileInt(m_iniPath, "Init", "TimeOut", 5);
    m_nReaction = platform::getPrivateProfileInt(m_iniPath, "Init", "Reaction", 500);
    const int limit = platform::getPrivateProfileInt(m_iniPath, "Init", "WaitLimit", kDefaultWaitLimitMs);
    m_nWaitLimitMs = limit > 0 ? static_cast<std::uint32_t>(limit) : kDefaultWaitLimitMs;
    DetectAutomaticGain();
}

// Asks the audio device once and remembers the answer in the profile. A missing key reads as
// "None", which starts the detection; "Yes" or "No" skips it.
void CKWSpeechServer::DetectAutomaticGain() {
    auto read = [this] {
        std::string value = platform::getPrivateProfileString(m_iniPath, "Init", "AGCSupport", "None");
        if (value.size() > kAgcTextMax) value.resize(kAgcTextMax);
        return value;
    };
    std::string value = read();
    if (value == "None") {
        // Written first, so a detection that never ends does not come back at every start.
        platform::writePrivateProfileString(m_iniPath, "Init", "AGCSupport", "No");
        if (platform::audio::WaveIn::supportsAutomaticGain())
            platform::writePrivateProfileString(m_iniPath, "Init", "AGCSupport", "Yes");
        // Read back from the file rather than assumed: if the profile could not be written, the
        // value is still "None" and automatic gain counts as off.
        value = read();
    }
    m_bAutomaticGain = value == "Yes";
}

// Needs an open database and reports each failure by throwing a KWError, which Initialize stores
// and ChangeDatabase swallows.
void CKWSpeechServer::SecondPhase(int mode) {
    ui::Desktop* desk = ui::Desktop::current();
    // The window's messages are handled on the thread that owns the user interface, so creating it
    // elsewhere is refused.
    if (!desk || !desk->onUiThread()) throw KW_WRONG_THREAD;
    // The window outlives a release without deletion, so a ChangeDatabase after a complete start
    // skips this block and goes straight to the recognizer.
    if (!m_hWnd) {
        m_hWnd = CreateSRWindow();
        m_capture->SetWindow(m_hWnd);
        if (!m_hWnd) {
            m_bWindowFailed = true;
            ShowSpeechBox("Unable to create speech recognition window", "KWSS: Initialize", ui::MB_OK);
        }
        // Thrown whether or not the window was made. With a window the next call goes on below;
        // without one it tries to create it again.
        throw KW_CALL_AGAIN;
    }
    std::int32_t languageCode = 0;
    std::int32_t environmentCode = 0;
    m_strLanguage = infoText(*m_engine, m_hDatabase, speech::kDbItemLanguage, languageCode);
    if (languageCode == 0) LogInfo("KWSS: Language in database %s", m_strLanguage.c_str());
    const std::string environment = infoText(*m_engine, m_hDatabase, speech::kDbItemEnvironment, environmentCode);
    if (environmentCode == 0) LogInfo("KWSS: Environment in database %s", environment.c_str());
    // Both texts are needed: the language selects the syntax and the environment is an argument of
    // asrRecOpen. The database is closed so that no handle stays behind a failed start.
    if (languageCode != 0 || environmentCode != 0) {
        CloseDatabase(m_hDatabase);
        m_hDatabase = 0;
        throw KW_DATABASE;
    }
    const speech::AsrHandle recognizer =
        m_engine->asrRecOpen(m_hDatabase, environment.c_str(), static_cast<speech::WindowHandle>(m_hWnd.value), 0, 0);
    // Handles start at kFirstHandle; anything lower is an error code.
    if (recognizer < speech::kFirstHandle) {
        ReportEngineError(recognizer, "ServerInitialize", "asrRecOpen");
        m_hRecognizer = 0;
        throw KW_RECOGNIZER;
    }
    // Stored before the mode is set, since m_SetRecMode works on this member.
    m_hRecognizer = recognizer;
    LogInfo("KWSS: Recognizer activated");
    m_SetRecMode(mode);
    // A language that is not in the table leaves m_strSyntaxName unchanged.
    for (const Syntax& s : kSyntaxNames) {
        if (m_strLanguage == s.language) m_strSyntaxName = s.syntax;
    }
    LogInfo("KWSS: Isolated Syntax Name %s", m_strSyntaxName.c_str());
    // Values the program set since the start (the learner's sensitivity) win over the file's.
    auto value = [this](std::int32_t id, std::int32_t fromFile) {
        // Example: with Rejection 150 in the file and an earlier SetParameter of 200 for
        // kParamRejection, the recognizer gets 200.
        const auto it = m_parameterOverrides.find(id);
        return it == m_parameterOverrides.end() ? fromFile : it->second;
    };
    const std::pair<std::int32_t, std::int32_t> parameters[] = {
        {speech::kParamAccuracy, value(speech::kParamAccuracy, m_nAccuracy)},
        {speech::kParamAcceptance, value(speech::kParamAcceptance, m_nAcceptance)},
        {speech::kParamRejection, value(speech::kParamRejection, m_nRejection)},
        {speech::kParamGarbage, value(speech::kParamGarbage, m_nGarbage)},
        {speech::kParamTimeOut, value(speech::kParamTimeOut, m_nTimeOut)},
        {speech::kParamReaction, value(speech::kParamReaction, m_nReaction)},
        {speech::kParamSix, 1600},
    };
    for (const auto& [id, v] : parameters) m_engine->asrRecSetParameter(m_hRecognizer, id, &v, sizeof v);
    LogInfo("SRServer Initialize: Primary thread's Initialization Completed");
}

// Swaps the database under the living clients: everything in the engine is closed, the new
// database and recognizer are opened, and the clients' contexts are opened again by name. The
// registry entries and the window stay.
void CKWSpeechServer::ChangeDatabase(const std::string& path) {
    std::lock_guard lock(startLock());
    // The force flag works once: it lets the same path be opened again and is used up here.
    if (m_bForceChange) {
        m_bForceChange = false;
    } else if (path == m_strDatabasePath) {
        return;
    }
    // Withdrawn before the release, whose waits can run other code that would otherwise find a
    // server marked ready with its handles closing.
    m_bReady = false;
    ServerRelease(false);
    // No real mode equals -1, so m_SetRecMode cannot skip the call for the new recognizer as
    // already set.
    m_nRecMode = -1;
    try {
        if (OpenDatabase(path) < speech::kFirstHandle) throw KW_DATABASE;
        ReadSettings();
        // The new recognizer starts in continuous mode, whatever mode the old one had.
        SecondPhase(speech::kModeContinuous);
        m_bReady = true;
        ReopenClientContexts();
    } catch (KWError) {
        // The server stays not ready; the call returns normally.
    }
}

void CKWSpeechServer::ReopenClientContexts() {
    // The clients kept their contexts through the release: each is opened again by its name on the
    // new database, and the wanted ones listened to again.
    bool anyActive = false;
    for (const std::uint16_t id : GetClientIds()) {
        CClientInfo* entry = FindClient(id);
        // The flag marks contexts that ServerRelease closed. Clients that had none open are passed
        // over.
        if (!entry || !entry->m_bReopen) continue;
        entry->m_bReopen = false;
        const speech::AsrHandle context = m_engine->asrCtxOpen(m_hDatabase, m_strDatabaseName.c_str(),
                                                               entry->m_strContextName.c_str(), 0);
        if (context < speech::kFirstHandle) {
            ReportEngineError(context, "ClientOpenContext", "asrCtxOpen");
            // Without a context there is nothing to listen to, so the wish is dropped and this
            // entry does not count towards the launch below.
            entry->m_bActive = false;
            continue;
        }
        entry->m_hContext = context;
        LogInfo("KWSS: Opened Context: <%s> HCTX: %d", entry->m_strContextName.c_str(), static_cast<int>(context));
        anyActive = anyActive || entry->m_bActive;
    }
    // One launch after all contexts are open, and none when no client wanted to be active.
    if (anyActive) m_Launch();
}

// Returns the handle, or 0 after reporting the failure; the engine's own code is not passed on.
// The stored path and name change only on success.
speech::AsrHandle CKWSpeechServer::OpenDatabase(const std::string& path) {
    const speech::AsrHandle handle = m_engine->asrDbOpen(path.c_str());
    if (handle >= speech::kFirstHandle) {
        m_hDatabase = handle;
        LogInfo("KWSS: Database %s opened", path.c_str());
        m_strDatabasePath = path;
        // The engine is given the path as the database's name too; ReopenClientContexts passes it
        // to asrCtxOpen.
        m_strDatabaseName = path;
        return handle;
    }
    ReportEngineError(handle, "OpenDatabase", path);
    m_hDatabase = 0;
    return 0;
}

// Does not touch m_hDatabase: the caller has to set it to 0, or the handle would be closed twice.
void CKWSpeechServer::CloseDatabase(speech::AsrHandle database) {
    if (database == 0) return;
    ReportEngineError(m_engine->asrDbClose(database), "CloseDatabase", "");
    LogInfo("KWSS: Database Closed");
}

std::int32_t CKWSpeechServer::m_SetRecMode(std::int32_t mode) {
    m_nLastResult = 0;
    if (mode == m_nRecMode) return 0;
    m_nLastResult = m_engine->asrRecSetMode(m_hRecognizer, mode);
    // m_nRecMode changes only on success, so a refused mode is tried again at the next request
    // instead of being taken as set.
    if (m_nLastResult != 0)
        ReportEngineError(m_nLastResult, "m_SetRecMode", "asrRecSetMode");
    else
        m_nRecMode = mode;
    // The mode names start at index 10 of the state texts: mode 0 logs "Push To Talk" and mode 3
    // "Continuous".
    LogInfo("KWSS: ASRAPI Mode Set: <%s>", SpeechStateText(10 + mode));
    return m_nLastResult;
}

std::int32_t CKWSpeechServer::m_GetRecMode(std::int32_t* mode) {
    std::int32_t current = m_nRecMode;
    m_nLastResult = m_engine->asrRecGetMode(m_hRecognizer, &current);
    if (m_nLastResult != 0)
        ReportEngineError(m_nLastResult, "m_GetRecMode", "asrRecGetMode");
    else
        m_nRecMode = current;
    // If the engine fails, the caller gets the last known mode together with the error code.
    if (mode) *mode = m_nRecMode;
    return m_nLastResult;
}

std::int32_t CKWSpeechServer::SetParameter(std::int32_t id, std::int32_t value) {
    // Remembered for SecondPhase, which applies it to each recognizer opened later; without this a
    // change of database would bring back the file's value. Ids outside this range go to the
    // engine only.
    if (id >= speech::kParamAccuracy && id <= speech::kParamTimeOut) m_parameterOverrides[id] = value;
    return m_engine->asrRecSetParameter(m_hRecognizer, id, &value, sizeof value);
}

int CKWSpeechServer::GetParameter(std::int32_t, std::int32_t*) { return 0; }

// With deleteClients the registry is emptied and every client is detached, as at teardown. Without
// it the entries stay, marked for ReopenClientContexts. Calling it with nothing open does no harm,
// as each handle is tested first.
int CKWSpeechServer::ServerRelease(bool deleteClients) {
    m_DeactivateContexts();
    for (const std::uint16_t id : GetClientIds()) {
        CClientInfo* entry = FindClient(id);
        // Each entry is looked up again by id, as an earlier round may have run code that removed
        // it.
        if (!entry) continue;
        if (deleteClients) {
            LogInfo("KWSS: Having to delete client %d <%s>", id, entry->m_strContextName.c_str());
            LogError("KWSS: Having to delete client %d <%s>", id, entry->m_strContextName.c_str());
            // The screen that made the client owns it: it is cut off from the server, not freed here.
            CKWSpeechClient* client = entry->m_pClient;
            if (entry->m_hContext != 0) m_engine->asrCtxClose(entry->m_hContext, 0);
            // The client pointer and context were used or copied first, because the entry is gone
            // after this. Detach follows, so the client never refers to a server that has dropped
            // it.
            m_clients.erase(id);
            if (m_pDefaultClient == client) m_pDefaultClient = nullptr;
            if (client) client->Detach();
        } else if (entry->m_hContext != 0) {
            // The name and the wish to be active stay, for the reopen.
            ReportEngineError(m_engine->asrCtxClose(entry->m_hContext, 0), "ClientCloseContext", "asrCtxClose");
            // Zeroed so that a second release does not close the context again.
            entry->m_hContext = 0;
            entry->m_bLaunched = false;
            entry->m_bReopen = true;
        }
    }
    if (deleteClients) m_clients.clear();
    // Taken before the handles are zeroed below, as it decides the last log line.
    const bool released = m_hRecognizer != 0 || m_hDatabase != 0;
    if (m_hRecognizer != 0) {
        // From the inside out: microphone, acquisition, recognizer, and the database last because
        // the recognizer was opened on it.
        ServerSetMicOff();
        m_engine->asrRecAcqClose(m_hRecognizer); // nothing open (26) is what a release expects
        const std::int32_t closed = m_engine->asrRecClose(m_hRecognizer);
        if (closed != 0)
            ReportEngineError(closed, "ServerRelease", "asrRecClose");
        else
            LogInfo("KWSS: Recognizer deactivated");
        m_hRecognizer = 0;
    }
    if (m_hDatabase != 0) {
        CloseDatabase(m_hDatabase);
        m_hDatabase = 0;
    }
    if (released) LogInfo("KWSS: Released Database %s", m_strDatabasePath.c_str());
    return 0;
}

void CKWSpeechServer::ReportEngineError(std::int32_t code, const std::string& operation, const std::string& function) {
    // Success is ignored, so callers can pass an engine result straight in, as CloseDatabase does.
    if (code == 0) return;
    char text[254] = {};
    std::uint32_t size = sizeof text;
    m_engine->asrGetErrorText(m_hRecognizer, 0, code, text, &size);
    text[sizeof text - 1] = '\0';
    const std::string message = std::string(text) + " " + function + " Error Code: " + std::to_string(code);
    // `operation` becomes the caption of the box. The log line is written in either case.
    if (!m_bShuttingDown) ShowSpeechBox(message, operation, ui::MB_OK | ui::MB_ICONWARNING);
    LogError("KWSS: Error (%d)", static_cast<int>(code));
}

void CKWSpeechServer::OnEngineError(ui::WPARAM wParam, ui::LPARAM lParam) {
    // The error code is the high word of lParam: 0x001A0003 gives 0x1A, which is 26. wParam is the
    // handle the error belongs to.
    const auto code = static_cast<std::int32_t>(ui::HIWORD(static_cast<std::uintptr_t>(lParam)));
    char text[512] = {};
    std::uint32_t size = sizeof text;
    m_engine->asrGetErrorText(static_cast<speech::AsrHandle>(wParam), static_cast<std::int32_t>(lParam), code, text,
                              &size);
    text[sizeof text - 1] = '\0';
    LogError("SRWN: Error: <%s>", text);
    ReportEngineError(code, "Async Error", "ASRAPI");
}

const char* SpeechStateText(int state) {
    static const char* const kTexts[] = {"Boot",         "Empty Idle",     "Emtpy",           "Mute",
                                         "Idle",         "Sleep",          "Run",             "Recover",
                                         "Prompt",       "Processing",     "Push To Talk",    "Automatic Stop",
                                         "Open Microphone", "Continuous",  "Training"};
    // A number outside the table gives "Unknown" rather than null, so the result can go straight
    // into a %s.
    if (state < 0 || state >= static_cast<int>(std::size(kTexts))) return "Unknown";
    return kTexts[state];
}

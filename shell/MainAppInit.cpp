// The init thread: the speech server's first start phase runs on it while the learner signs in; the
// first screen that needs speech waits for it, runs the second phase and lets the thread go.
#include <functional>
#include <mutex>
#include <thread>

#include "framework/StringTable.h"
#include "platform/core/BackgroundThread.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

constexpr std::uint32_t kThreadWaitMs = 100000;
constexpr std::uint32_t kReadyWaitMs = 10000;
constexpr std::uint32_t kDieWaitMs = 20000;
constexpr int kAttempts = 5;
// The second phase answers "call again" while it works; each call runs on the user-interface
// thread, so the repeats are bounded.
constexpr int kSecondPhaseCalls = 50;

std::mutex g_speechStartMutex; // guards g_speechStart and g_loadAhead, set once at start-up
CMainApp::SpeechStart g_speechStart;
std::function<void()> g_loadAhead;

bool goesOn(int result) { return result == 0 || result == 10 || result == 11; }

unsigned threadId() { return static_cast<unsigned>(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

// Lines of this start-up carry the writing thread's id.
#define threadLog(format, ...) LogInfo("Thread ID: %x\t" format, threadId() __VA_OPT__(, ) __VA_ARGS__)

} // namespace

void CMainApp::SetSpeechStart(SpeechStart hooks) {
    std::lock_guard lock(g_speechStartMutex);
    g_speechStart = std::move(hooks);
}

void CMainApp::SetLoadAhead(std::function<void()> load) {
    std::lock_guard lock(g_speechStartMutex);
    g_loadAhead = std::move(load);
}

int CMainApp::StartSpeechPhase(const std::string& database) {
    SpeechStart hooks;
    {
        std::lock_guard lock(g_speechStartMutex);
        hooks = g_speechStart;
    }
    CKWSpeechServer* server = m_pSpeechServer.get();
    if (!server || !hooks.start) return 1;
    return hooks.start(*server, database, database, 3);
}

bool CMainApp::IsSpeechReady() {
    SpeechStart hooks;
    {
        std::lock_guard lock(g_speechStartMutex);
        hooks = g_speechStart;
    }
    CKWSpeechServer* server = m_pSpeechServer.get();
    return server && hooks.ready && hooks.ready(*server);
}

bool CMainApp::WaitInitEvent(int index, std::uint32_t timeoutMs) { return InitEvent(index).wait(timeoutMs); }

bool CMainApp::WaitInitThreadEnd(std::uint32_t timeoutMs) { return m_threadEnded.wait(timeoutMs); }

void CMainApp::ShowInitMessage(unsigned textId) {
    const std::string text = framework::ProgramStringTable().Find(textId).value_or(std::to_string(textId));
    LogError("%s", text.c_str());
    TFrameWindow* frame = GetMainWindow();
    if (frame && frame->HasWindow()) ui::postMessage(frame->GetSafeHwnd(), MSG_INIT_MESSAGE, textId, 0);
}

void CMainApp::StartInitThread() {
    LogInfo("InitInstance: Starting init thread");
    if (m_pInitThread) return; // one per run
    m_threadEnded.reset();
    m_pInitThread = std::make_unique<std::thread>([this] { InitThreadMain(); });
    // The speech set-up waits for the first frame: on a machine with few cores it would delay it.
    if (ui::Desktop* desk = ui::Desktop::current())
        desk->afterFirstPresent([gate = m_speechMayStart] { gate->set(); });
    else
        LetSpeechStart();
    LogInfo("InitInstance: Init thread started");
}

void CMainApp::InitThreadMain() {
    threadLog("PLVInitThread: Starting init thread");
    // Its work follows the first frame: woken by that frame's present, it must not hold back what
    // the user-interface thread does next.
    platform::markThreadAsBackground();
    m_speechMayStart->wait(platform::Event::kInfinite);
    if (m_evInit[2]->isSet()) {
        threadLog("PLVInitThreadFunc: Got Die event");
    } else {
        try {
            if (!m_pSpeechServer && !CreateInitSpeechServer()) {
                // A program built without a speech library: nothing to start, nothing to tell.
                threadLog("PLVInitThread: no speech server; speech is off");
            } else {
                const std::string database = GetAppString("SpeechDatabase");
                int result = 1;
                for (int attempt = 1; attempt <= kAttempts; ++attempt) {
                    result = StartSpeechPhase(database);
                    threadLog("PLVInitThread: Trying to init SR..., attempt %d, result %d", attempt, result);
                    if (goesOn(result)) break;
                    // A die request ends the attempts early: the program is closing.
                    if (m_evInit[2]->isSet()) break;
                }
                if (!goesOn(result)) {
                    ShowInitMessage(kIdsSpeechFailed);
                } else {
                    m_evInit[1]->set();
                    threadLog("PLVInitThread: SR init completed");
                }
            }
        } catch (...) {
            ShowInitMessage(kIdsInitErrors);
        }
        // After the first frame and off the user-interface thread; not when the program is closing.
        std::function<void()> load;
        {
            std::lock_guard lock(g_speechStartMutex);
            load = g_loadAhead;
        }
        if (load && !m_evInit[2]->isSet()) load();
    }
    threadLog("PLVInitThread: Complete, setting event");
    m_evInit[2]->set();
    m_threadEnded.set();
}

void CMainApp::VerifyInitialized(int stage) {
    threadLog("VerifyInitialized: Check initialization state");
    // A screen needs speech now: the set-up starts at once if it was still waiting for the first frame.
    LetSpeechStart();
    if (stage >= 0 && stage < 3) {
        if (!WaitInitEvent(stage, kThreadWaitMs)) {
            ShowInitMessage(kIdsInitIncomplete);
            threadLog("VerifyInitialized: Initialization failed, posting Quit message");
            if (TFrameWindow* frame = GetMainWindow(); frame && frame->HasWindow())
                ui::postMessage(frame->GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
        } else if (stage == 2) {
            InitAdditional(true);
            DeleteInitThread();
        }
    }
    threadLog("VerifyInitialized: Initialization state Complete");
}

int CMainApp::InitAdditional(bool wait) {
    threadLog("InitAdditional: Entering procedure");
    CreateSpeechServer();
    if (!m_pSpeechServer || !IsSpeechReady()) {
        if (WaitInitEvent(1, wait ? kReadyWaitMs : 0)) {
            const std::string database = GetAppString("SpeechDatabase");
            for (int call = 0; call < kSecondPhaseCalls; ++call) {
                threadLog("InitAdditional: Initializing SR Server");
                const int result = StartSpeechPhase(database);
                if (!goesOn(result)) {
                    ShowInitMessage(kIdsSpeechFailed);
                    break;
                }
                if (!wait || result == 0) break;
            }
        }
    }
    return m_pSpeechServer && IsSpeechReady() ? 0 : 1;
}

void CMainApp::DeleteInitThread() {
    threadLog("DeleteInitThread: Entering procedure");
    if (!m_pInitThread) return;
    threadLog("DeleteInitThread: Setting Die event");
    m_evInit[2]->set();
    LetSpeechStart();
    if (!WaitInitThreadEnd(kDieWaitMs)) {
        // Still in a start attempt: the object stays until the thread has ended (the destructor joins).
        LogError("DeleteInitThread: the init thread has not ended; it is released when it does");
        return;
    }
    threadLog("DeleteInitThread: Thread dead...");
    if (m_pInitThread->joinable()) m_pInitThread->join();
    m_pInitThread.reset();
}

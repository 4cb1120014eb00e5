#include "framework/FrameworkApp.h"

#include "framework/DirectSound.h"
#include "framework/FrameWindow.h"
#include "framework/MediaManager.h"
#include "framework/QuickTimeWin.h"
#include "framework/SoundManager.h"
#include "framework/Utility.h"
#include "resources/TResourceManager.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {
// Set and read on the user-interface thread at start-up and exit; other threads only read it while
// the application lives.
TFrameworkApp* g_currentApp = nullptr;
} // namespace

TFrameworkApp::TFrameworkApp() : previous_(g_currentApp) { g_currentApp = this; }

TFrameworkApp::~TFrameworkApp() {
    // Sounds give their resources back as they go, so the resource manager outlives them.
    m_pMediaManager.reset();
    m_pSoundManager.reset();
    m_pResourceManager.reset();
    m_pDirectSound.reset();
    if (g_currentApp == this) g_currentApp = previous_;
}

bool TFrameworkApp::InitSound() {
    m_pDirectSound = std::make_unique<TDirectSound>();
    m_pSoundManager = std::make_unique<SoundManager>(m_pDirectSound.get());
    TFrameWindow* frame = GetFrameWindow();
    if (!m_pDirectSound->Initialize(frame ? frame->GetSafeHwnd() : platform::ui::HWND{})) return false;
    m_pSoundManager->Start();
    return true;
}

bool TFrameworkApp::InitMediaManager() {
    m_pMediaManager = std::make_unique<TMediaManager>();
    return m_pMediaManager != nullptr;
}

void TFrameworkApp::ExitMedia() {
    ExitQuickTime();
    m_pMediaManager.reset();
    m_pSoundManager.reset();
}

void TFrameworkApp::StopSounds() {
    if (m_pSoundManager) m_pSoundManager->ShutDown();
}

void TFrameworkApp::StopMovies() { StopAllMovies(); }

void TFrameworkApp::PurgeFinishedSounds() {
    if (!m_pSoundManager) return;
    m_pSoundManager->PurgeFinished();
    m_pSoundManager->OnIdle();
}

void TFrameworkApp::ServiceMediaQueue() {
    if (m_pMediaManager) m_pMediaManager->Service();
}

int TFrameworkApp::AskForCD(int cd) {
    // Without a window system to ask in, the user cannot insert a disc: answer as Cancel.
    if (!ui::Desktop::current()) return kIdCancel;
    return ui::messageBox({}, "Please Insert Disk:  " + std::to_string(cd), m_appName, ui::MB_OKCANCEL);
}

void TFrameworkApp::ReadDisplayCaps() {
    // The window system composes every window into one 32-bit frame.
    m_nBitsPerPixel = ui::Desktop::current() ? 32 : 0;
    m_nScreenWidth = ui::Desktop::current() ? ui::getSystemMetrics(ui::SM_CXSCREEN) : 0;
    m_nScreenHeight = ui::Desktop::current() ? ui::getSystemMetrics(ui::SM_CYSCREEN) : 0;
}

int TFrameworkApp::SetLayoutMode(std::string_view commandLine) {
    const bool shift = ui::Desktop::current() && ui::getKeyState(ui::VK_SHIFT) < 0;
    m_nLayoutMode = framework::ChooseLayoutMode(commandLine, shift, m_nScreenWidth);
    return m_nLayoutMode;
}

std::string TFrameworkApp::GetIniProfilePath() {
    return (platform::userSettingsFolder() / "Parlavo.ini").string();
}

bool TFrameworkApp::UseMMX() {
    if (platform::getPrivateProfileInt(GetIniProfilePath(), "Features", "TestForMMX", 0) == 0) return false;
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx");
#else
    return true; // the wide kernels are plain C++ and run anywhere
#endif
}

void TFrameworkApp::StopMedia(int kind) {
    switch (kind) {
    case 0: StopSounds(); StopMovies(); MicrophoneOff(); break;
    case 1: MicrophoneOff(); StopMovies(); break;
    case 2: StopSounds(); MicrophoneOff(); break;
    case 3: StopSounds(); StopMovies(); break;
    default: break;
    }
}

bool TFrameworkApp::DoIdleWork() {
    PurgeFinishedSounds();
    ServiceMediaQueue();
    return true;
}

std::string TFrameworkApp::GetProfileValue(std::string_view key) {
    platform::RegistryStore& store = m_profileStore ? *m_profileStore : platform::RegistryStore::user();
    std::string path = "Software\\";
    NamedValueTable* table = GetAppVariables();
    path += table ? table->GetRegistryKey() : std::string("Quillmark");
    path += "\\" + m_appName + "\\" + m_profileSection;
    return store.getString(path, key).value_or(std::string());
}

std::string TFrameworkApp::GetProfileValueIn(std::string_view section, std::string_view key) {
    SetProfileSection(section);
    return GetProfileValue(key);
}

TFrameworkApp* GetFrameworkApp() { return g_currentApp; }

NamedValueTable* GetAppVariables() { return g_currentApp ? g_currentApp->GetAppVariables() : nullptr; }

std::string GetAppString(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetString(name) : std::string();
}

std::int32_t GetAppInt(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetInt(name) : 0;
}

framework::COLORREF GetAppColor(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetColor(name) : 0;
}

int GetLayoutMode() { return g_currentApp ? g_currentApp->GetLayoutMode() : 0; }
TResourceManager* GetResourceManager() { return g_currentApp ? g_currentApp->GetResourceManager() : nullptr; }
SoundManager* GetSoundManager() { return g_currentApp ? g_currentApp->GetSoundManager() : nullptr; }
TDirectSound* GetDirectSound() { return g_currentApp ? g_currentApp->GetDirectSound() : nullptr; }
TMediaManager* GetMediaManager() { return g_currentApp ? g_currentApp->GetMediaManager() : nullptr; }

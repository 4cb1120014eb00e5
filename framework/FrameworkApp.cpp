/*
 * Holds the application object that starts, runs and shuts down the framework, plus free functions
 * that reach its parts from anywhere. InitFramework takes a fixed path: display check, blitters,
 * variables, resources, text, media; each later step may use what the earlier ones made. Run then
 * drives the message loop, and its idle rounds service sounds, the media queue and mounted volumes
 * until ExitInstance releases the media parts. The free functions go through one global pointer,
 * set by the constructor and put back by the destructor, and answer null, zero or an empty string
 * when there is no application or no table to read.
 */
#include "framework/FrameworkApp.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/BackDrop.h"
#include "framework/Canvas.h"
#include "framework/DirectSound.h"
#include "framework/FrameWindow.h"
#include "framework/InternetManager.h"
#include "framework/TextManager.h"
#include "framework/MediaManager.h"
#include "framework/QuickTimeWin.h"
#include "framework/SoundManager.h"
#include "framework/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateProfile.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {
// Set and read on the user-interface thread at start-up and exit; other threads only read it while
// the application lives.
TFrameworkApp* g_currentApp = nullptr;

// Identity on a palette-indexed display, so that bitmaps can carry palette indices; written once at
// start-up.
std::array<std::uint16_t, 256> g_paletteIndexTable{};

constexpr ui::UINT kDeviceChangeMessage = 0x0219;

constexpr const char* kNeeds256Colours =
    "Parlavo requires 256 color mode to run.  Please adjust your display settings for 256 or more colors "
    "and re-start.";

// Registered once at start-up by the speech library, read when the speech server is made or its
// microphone stopped.
std::mutex g_speechFactoryMutex;
TFrameworkApp::SpeechServerFactory g_speechServerFactory;
TFrameworkApp::SpeechMicrophoneStop g_speechMicrophoneStop;
} // namespace

// The application that was current before is remembered, so objects may nest: the newest one
// answers GetFrameworkApp until it is destroyed. They have to be destroyed in reverse order of
// creation for previous_ to still point at a living object.
TFrameworkApp::TFrameworkApp() : previous_(g_currentApp) { g_currentApp = this; }

TFrameworkApp::~TFrameworkApp() {
    // The managers go in this order: media, internet, variables, resources (closing the libraries),
    // text, sound device, speech. Sounds give their resources back as they go, so the sound manager
    // (normally gone with the exit already) goes before the resource manager.
    m_pMediaManager.reset();
    m_pSoundManager.reset();
    m_pInternetManager.reset();
    m_pVariables.reset();
    m_pResourceManager.reset();
    m_pTextManager.reset();
    m_pDirectSound.reset();
    m_pSpeechServer.reset();
    // The pointer is put back only now, so code run by the managers' destructors still finds this
    // application through the free functions. An object that is no longer the current one leaves
    // the pointer alone.
    if (g_currentApp == this) g_currentApp = previous_;
}

// The main frame itself implements IMediaEvents. GetFrameWindow is null off the user-interface
// thread, so there the result is null as well.
IMediaEvents* TFrameworkApp::GetMediaEvents() { return GetFrameWindow(); }

// Passes each volume change on to the main frame as a device change message. A change found while
// there is no frame window is dropped, not kept for later. The frame is looked up again for each
// change, since handling the previous message may have closed it.
void TFrameworkApp::CheckMountedMedia() {
    for (const framework::DeviceChange& change : m_mountWatch.Check()) {
        TFrameWindow* frame = GetFrameWindow();
        if (!frame || !frame->HasWindow()) continue;
        ui::sendMessage(frame->GetSafeHwnd(), kDeviceChangeMessage, change.event, change.isMediaVolume ? 1 : 0);
    }
}

std::string TFrameworkApp::GetDataPath() {
    std::string base = m_strWorkingDirectory;
    if (base.empty()) {
        std::error_code ec;
        // The error code overload does not throw: if the current directory cannot be read, base
        // stays empty and the result is the relative path "DATA".
        base = std::filesystem::current_path(ec).string();
    }
    return (std::filesystem::path(base) / "DATA").string();
}

// Returns the button the user chose, as the message box reports it. The disc number is only shown
// in the text; whether the right disc was inserted is for the caller to find out.
int TFrameworkApp::AskForCD(int cd) {
    // Without a window system to ask in, the user cannot insert a disc: answer as Cancel.
    if (!ui::Desktop::current()) return kIdCancel;
    return ui::messageBox({}, "Please Insert Disk:  " + std::to_string(cd), m_appName, ui::MB_OKCANCEL);
}

DisplayCaps TFrameworkApp::QueryDisplayCaps() {
    // The window system composes every window into one 32-bit frame.
    if (!ui::Desktop::current()) return {};
    // The depth is a constant 32, so with a window system InitFramework passes its 8-bit minimum
    // and takes the display as not palette-indexed.
    return {32, ui::getSystemMetrics(ui::SM_CXSCREEN), ui::getSystemMetrics(ui::SM_CYSCREEN)};
}

void TFrameworkApp::ReadDisplayCaps() {
    const DisplayCaps caps = QueryDisplayCaps();
    m_nBitsPerPixel = caps.bitsPerPixel;
    m_nScreenWidth = caps.width;
    m_nScreenHeight = caps.height;
}

int TFrameworkApp::SetLayoutMode(std::string_view commandLine) {
    // A negative key state means that the key is held down at this moment, so Shift counts only if
    // it is pressed while this call runs.
    const bool shift = ui::Desktop::current() && ui::getKeyState(ui::VK_SHIFT) < 0;
    // Needs the width that ReadDisplayCaps stored; called earlier, the choice would rest on
    // whatever m_nScreenWidth held before.
    m_nLayoutMode = framework::ChooseLayoutMode(commandLine, shift, m_nScreenWidth);
    return m_nLayoutMode;
}

std::string TFrameworkApp::GetIniProfilePath() {
    return (platform::userSettingsFolder() / "Parlavo.ini").string();
}

bool TFrameworkApp::UseMMX() {
    // A missing entry reads as 0, so the faster kernels are off unless the settings file turns the
    // test on; only then is the processor asked.
    if (platform::getPrivateProfileInt(GetIniProfilePath(), "Features", "TestForMMX", 0) == 0) return false;
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("mmx");
#else
    return true; // the wide kernels are plain C++ and run anywhere
#endif
}

const std::array<std::uint16_t, 256>& TFrameworkApp::GetPaletteIndexTable() { return g_paletteIndexTable; }

bool TFrameworkApp::CreateResourceManager() {
    m_pResourceManager = std::make_unique<TResourceManager>(8192, 90);
    return m_pResourceManager != nullptr;
}

bool TFrameworkApp::CreateTextManager() {
    m_pTextManager = std::make_unique<TTextManager>();
    return m_pTextManager != nullptr;
}

void TFrameworkApp::BuildTextFilter(const std::string& backdropName) {
    // Without the backdrop the filter keeps an empty palette; smooth text then draws in index 0,
    // which is no reason to stop the start.
    if (m_pTextManager && !m_pTextManager->InitializeFilter(backdropName))
        LogError("TTextManager: backdrop %s for the text filter not found", backdropName.c_str());
}

bool TFrameworkApp::CreateMediaManager() {
    m_pMediaManager = std::make_unique<TMediaManager>();
    return m_pMediaManager != nullptr;
}

void TFrameworkApp::DeleteMediaManager() { m_pMediaManager.reset(); }
void TFrameworkApp::DeleteSoundManager() { m_pSoundManager.reset(); }
bool TFrameworkApp::InitQuickTime() { return ::InitQuickTime(); }
void TFrameworkApp::ShutDownQuickTime() { ::ExitQuickTime(); }

void TFrameworkApp::StopSounds() {
    // Shuts the manager down but keeps the object, so GetSoundManager still returns it.
    // DeleteSoundManager is the call that destroys it.
    if (m_pSoundManager) m_pSoundManager->ShutDown();
}

void TFrameworkApp::StopMovies() { ::StopAllMovies(); }

void TFrameworkApp::PurgeFinishedSounds() {
    if (!m_pSoundManager) return;
    m_pSoundManager->PurgeFinished();
    m_pSoundManager->OnIdle();
}

void TFrameworkApp::ServiceMediaQueue() {
    if (m_pMediaManager) m_pMediaManager->Service();
}

// Gives up at the first step that fails and returns false. What was made by then stays in the
// members, and the destructor releases it. The order matters: the depth decides the palette table,
// the width feeds the layout mode, and the libraries are opened before the text filter looks for
// its backdrop.
bool TFrameworkApp::InitFramework() {
    std::error_code ec;
    // Kept from the start, so a later change of the current directory does not move the folder
    // that GetDataPath returns.
    m_strWorkingDirectory = std::filesystem::current_path(ec).string();

    {
        const auto id = std::hash<std::thread::id>{}(std::this_thread::get_id());
        LogInfo("Thread ID: %x\tthread", static_cast<unsigned>(id));
    }

    ReadDisplayCaps();
    if (m_nBitsPerPixel < 8) {
        if (ui::Desktop::current())
            ui::messageBox({}, kNeeds256Colours, m_appName, ui::MB_OK);
        else
            LogError("%s", kNeeds256Colours);
        return false;
    }

    // The surfaces stay 8-bit whatever the display: their blitters are always the 8-bit ones.
    ChooseBlitters(8, UseMMX());

    // With 8 bits entry 5 of the table holds 5, so an index stands for itself; at any other depth
    // every entry is 0.
    const bool indexed = m_nBitsPerPixel == 8;
    framework::SetPaletteIndexedDisplay(indexed);
    for (std::size_t i = 0; i < g_paletteIndexTable.size(); ++i)
        g_paletteIndexTable[i] = indexed ? static_cast<std::uint16_t>(i) : 0;

    NamedValueTable* table = GetAppVariables();
    if (!table) return false;
    table->Load();
    // The title and the registry key become parts of the path that GetProfileValue builds, so
    // profile values should be read only after this point.
    m_appName = table->GetString("TITLE");
    m_strRegistryKey = table->GetRegistryKey();
    // This hook can use the loaded variables and refuse the start, but the resource, text and
    // media managers do not exist yet.
    if (!OnVariablesLoaded()) return false;

    if (!CreateResourceManager()) return false;
    SetLayoutMode();
    if (!CreateTextManager()) return false;
    if (!OpenLibraries()) return false;

    LogInfo("TTextManager() initializing.\n");
    const std::uint64_t filterStart = platform::tickCount64();
    BuildTextFilter("BCK_MEDIA");
    LogInfo("+++TTextManager::Initialize: %d\n", static_cast<int>(platform::tickCount64() - filterStart));

    if (!CreateMediaManager()) return false;
    return OnFrameworkReady();
}

// Without a window system there is no loop to run, and the call goes straight to the shutdown.
int TFrameworkApp::Run() {
    if (!ui::Desktop::current()) return ExitInstance();
    // Without a main window nothing could ever end the loop.
    if (!m_pMainWnd) ui::postQuitMessage(0);
    // Every idle round purges sounds and services the media queue before OnIdle, whose answer goes
    // back to the loop. The mounted volumes are looked at only in the round with count 0, which
    // keeps that check out of the further rounds.
    ui::desktop().run([this](long count) {
        PurgeFinishedSounds();
        ServiceMediaQueue();
        if (count == 0) CheckMountedMedia();
        return OnIdle(count);
    });
    // The loop ended with the main window still there when a close came while a box was in front
    // (TFrameWindow): the boxes have returned, the window closes now as a close does.
    if (m_pMainWnd && m_pMainWnd->HasWindow()) ui::sendMessage(m_pMainWnd->GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
    return ExitInstance();
}

// The resets leave null pointers, so the destructor finds nothing more to do for these two
// managers, and GetMediaManager and GetSoundManager return null from here on. The result is the
// exit code, 0 here.
int TFrameworkApp::ExitInstance() {
    ShutDownQuickTime();
    DeleteMediaManager();
    DeleteSoundManager();
    TCanvas::FreeSharedSurfaces();
    return 0;
}

void TFrameworkApp::InitSoundAfterFirstFrame() {
    ui::Desktop* desk = ui::Desktop::current();
    const ui::HWND window = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : ui::HWND{};
    // Without a desktop or a window there is no first frame to wait for, so the device is opened
    // at once.
    if (!desk || !window) {
        InitSound();
        return;
    }
    m_pDirectSound = std::make_unique<TDirectSound>();
    m_pDirectSound->SetWindow(window);
    // The sound manager gets a plain pointer to the device object, which is why the destructor
    // releases the manager first.
    m_pSoundManager = std::make_unique<SoundManager>(m_pDirectSound.get());
    // Takes the place of Start: the manager exists from now on and can be asked for, while its
    // device is opened only when the posted message arrives.
    m_pSoundManager->WaitToOpen();
    // Posted, so that the opening waits for the message loop: the frame is on the screen first.
    desk->afterFirstPresent([window] { ui::postMessage(window, MSG_OPEN_SOUND_DEVICE, 0, 0); });
}

bool TFrameworkApp::InitSound() {
    m_pDirectSound = std::make_unique<TDirectSound>();
    m_pSoundManager = std::make_unique<SoundManager>(m_pDirectSound.get());
    // Without a device the manager exists but stays idle until a sound asks for the device.
    if (!m_pDirectSound->Initialize(m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : ui::HWND{})) return false;
    m_pSoundManager->Start();
    return true;
}

// A second call keeps the manager already made. A missing web browser is only logged and does not
// count as a failure.
bool TFrameworkApp::InitInternet() {
    if (!m_pInternetManager) m_pInternetManager = framework::MakeOwned<TInternetManager>();
    LogInfo("InitInternet: internet manager made, %s", m_pInternetManager->GetBrowser() ? "with its web browser"
                                                                                        : "without a web browser");
    return true;
}

// Returns true only if a server exists afterwards. One made by an earlier call is kept and the
// factory is not run again; with no factory registered the result is false and the program goes on
// without speech.
bool TFrameworkApp::CreateSpeechServer() {
    if (!GetAppVariables()) return false;
    if (!InitQuickTime()) return false;
    if (!m_pSpeechServer) {
        SpeechServerFactory factory;
        {
            std::lock_guard lock(g_speechFactoryMutex);
            // The factory is copied under the lock and called after it is released. Called while
            // the lock is held, a factory that registers something here would block itself, as the
            // mutex is not recursive.
            factory = g_speechServerFactory;
        }
        if (factory) m_pSpeechServer = factory();
    }
    if (!m_pSpeechServer) LogInfo("CreateSpeechServer: no speech server; speech functions are off");
    return m_pSpeechServer != nullptr;
}

void TFrameworkApp::SetSpeechServerFactory(SpeechServerFactory factory) {
    std::lock_guard lock(g_speechFactoryMutex);
    g_speechServerFactory = std::move(factory);
}

void TFrameworkApp::SetSpeechMicrophoneStop(SpeechMicrophoneStop stop) {
    std::lock_guard lock(g_speechFactoryMutex);
    g_speechMicrophoneStop = std::move(stop);
}

CKWSpeechServer* TFrameworkApp::GetSpeechServer() {
    if (!m_bSpeechVerified) {
        // Set before the check, so that a call to GetSpeechServer from inside VerifyInitialized
        // returns at once instead of recursing. The check therefore runs once per application, and
        // the pointer returned can still be null.
        m_bSpeechVerified = true;
        VerifyInitialized(2);
    }
    return m_pSpeechServer.get();
}

// Does nothing without a speech server or a registered stop function. As with the factory, the
// function is copied under the lock and runs outside it.
void TFrameworkApp::MicrophoneOff() {
    if (!m_pSpeechServer) return;
    SpeechMicrophoneStop stop;
    {
        std::lock_guard lock(g_speechFactoryMutex);
        stop = g_speechMicrophoneStop;
    }
    if (stop) stop(*m_pSpeechServer);
}

// Kind 0 stops sounds, movies and the microphone; 1, 2 and 3 each spare one of them: 1 leaves the
// sounds, 2 the movies, 3 the microphone. Any other value stops nothing.
void TFrameworkApp::StopMedia(int kind) {
    switch (kind) {
    case 0: StopSounds(); StopMovies(); MicrophoneOff(); break;
    case 1: MicrophoneOff(); StopMovies(); break;
    case 2: StopSounds(); MicrophoneOff(); break;
    case 3: StopSounds(); StopMovies(); break;
    default: break;
    }
}

// The part of the loop's idle round that serves sounds and media, without the volume check and
// without OnIdle.
bool TFrameworkApp::DoIdleWork() {
    PurgeFinishedSounds();
    ServiceMediaQueue();
    return true;
}

platform::RegistryStore& TFrameworkApp::GetProfileStore() {
    // A store set on the application takes precedence over the user's registry store.
    return m_profileStore ? *m_profileStore : platform::RegistryStore::user();
}

// Looks the key up under Software, registry key, application name and section: with "K", "A" and
// "S" the path is Software\K\A\S. The user's store is asked first and the machine store, if set,
// second. A value found in the user's store wins even when it is empty, and a key found nowhere
// also gives an empty string, so callers cannot tell the two apart.
std::string TFrameworkApp::GetProfileValue(std::string_view key) {
    platform::RegistryStore& store = GetProfileStore();
    std::string path = "Software\\";
    if (!m_strRegistryKey.empty()) {
        path += m_strRegistryKey;
    } else {
        // Reached while InitFramework has not stored a registry key yet, or when the table's key
        // is empty.
        NamedValueTable* table = GetAppVariables();
        path += table ? table->GetRegistryKey() : std::string("Quillmark");
    }
    path += "\\" + m_appName + "\\" + m_profileSection;
    if (auto value = store.getString(path, key)) return *value;
    if (m_machineStore) return m_machineStore->getString(path, key).value_or(std::string());
    return {};
}

std::string TFrameworkApp::GetProfileValueIn(std::string_view section, std::string_view key) {
    // The section stays selected after the call, so a later plain GetProfileValue reads from it
    // too.
    SetProfileSection(section);
    return GetProfileValue(key);
}

// Null before the first application is constructed and after the last one is destroyed.
TFrameworkApp* GetFrameworkApp() { return g_currentApp; }

std::string GetDataPath() { return g_currentApp ? g_currentApp->GetDataPath() : std::string(); }

NamedValueTable* GetAppVariables() { return g_currentApp ? g_currentApp->GetAppVariables() : nullptr; }

std::string GetAppString(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetString(name) : std::string();
}

// The fallback 0 looks the same as a stored 0, so a caller cannot see from the result that the
// table is missing.
std::int32_t GetAppInt(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetInt(name) : 0;
}

framework::COLORREF GetAppColor(std::string_view name) {
    NamedValueTable* t = GetAppVariables();
    return t ? t->GetColor(name) : 0;
}

framework::COLORREF GetPaletteColor(int index) {
    const ui::Palette* palette = GetCanvasPalette();
    // The cast to unsigned folds any index into 0 to 255: 256 becomes 0 and -1 becomes 255. A
    // palette with fewer entries is caught by the size test below, which gives 0.
    const std::size_t entry = static_cast<unsigned>(index) % 256u;
    if (!palette || entry >= palette->size()) return 0;
    const ui::PALETTEENTRY& e = palette->entry(entry);
    return framework::PALETTERGB(e.peRed, e.peGreen, e.peBlue);
}

int GetLayoutMode() { return g_currentApp ? g_currentApp->GetLayoutMode() : 0; }
// This and the getters below return null both without an application and while the manager in
// question is not made or already released, so callers have to test the result.
TResourceManager* GetResourceManager() { return g_currentApp ? g_currentApp->GetResourceManager() : nullptr; }
TTextManager* GetTextManager() { return g_currentApp ? g_currentApp->GetTextManager() : nullptr; }
TMediaManager* GetMediaManager() { return g_currentApp ? g_currentApp->GetMediaManager() : nullptr; }
SoundManager* GetSoundManager() { return g_currentApp ? g_currentApp->GetSoundManager() : nullptr; }
TDirectSound* GetDirectSound() { return g_currentApp ? g_currentApp->GetDirectSound() : nullptr; }
TInternetManager* GetInternetManager() { return g_currentApp ? g_currentApp->GetInternetManager() : nullptr; }

// The palette belongs to the screen shown now, so the pointer should be fetched again after a
// screen change. It is null without a frame or a current screen, and on threads other than the
// user-interface thread.
ui::Palette* GetCanvasPalette() {
    TFrameWindow* frame = GetFrameWindow();
    TCanvas* screen = frame ? frame->GetCurrentCanvas() : nullptr;
    return screen ? screen->GetPalette() : nullptr;
}

ui::Palette* GetActivePalette() { return GetCanvasPalette(); }

ui::FontPtr CreatePointFont(ui::FontPtr* font, int points, const std::string& faceName, int weight, bool italic,
                            std::uint8_t charSet) {
    ui::LOGFONT request;
    request.lfHeight = ui::heightFromPoints(points); // the screen has 96 pixels per inch
    request.lfWeight = weight;
    request.lfItalic = italic;
    request.lfCharSet = charSet;
    request.lfFaceName = faceName;
    ui::FontPtr made = ui::Font::create(request);
    // The caller's pointer and the returned one refer to the same font. Whatever it held before is
    // replaced, also when the creation gives null.
    if (font) *font = made;
    return made;
}

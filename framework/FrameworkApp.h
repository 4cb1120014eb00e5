#pragma once
// The framework's application base: the process-wide owner of the managers (resources, text, media,
// sound, internet, speech), the application variables, the CD location and the layout mode; its
// start-up (InitFramework), message loop with the idle work, and exit. The free accessors through
// which the rest of the program reaches them answer null, 0 or "" while no application object exists.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/CDLocation.h"
#include "framework/FrameworkTypes.h"
#include "framework/MountWatch.h"
#include "framework/NamedValueTable.h"
#include "platform/ui/Font.h"

namespace platform {
class RegistryStore;
}
namespace platform::ui {
class Palette;
}
class TResourceManager;
class TTextManager;
class TMediaManager;
class SoundManager;
class TDirectSound;
class TInternetManager;
class CKWSpeechServer;
class TFrameWindow;

// Buttons of the insert-disk question.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// What the CD location tells the main frame about media coming and going.
class IMediaEvents {
public:
    virtual void OnMediaArrived() {}
    virtual void OnMediaRemoved() {}
    virtual bool CanRemoveMedia() { return true; }

protected:
    ~IMediaEvents() = default;
};

namespace framework {
// An owning pointer whose deleter was fixed where the object was made, so the owner needs only the
// class's name: the speech server lives in a folder the framework cannot include, yet the
// application object owns it and deletes it in its destructor's order (the internet manager too).
template <class T>
using OwnedPtr = std::unique_ptr<T, void (*)(T*)>;
template <class T, class... Args>
OwnedPtr<T> MakeOwned(Args&&... args) {
    return OwnedPtr<T>(new T(std::forward<Args>(args)...), [](T* p) { delete p; });
}
} // namespace framework

// The display as the window system reports it.
struct DisplayCaps {
    int bitsPerPixel = 0;
    int width = 0;
    int height = 0;
};

class TFrameworkApp {
public:
    // The newest application object becomes the current one until it is destroyed.
    TFrameworkApp();
    virtual ~TFrameworkApp();
    TFrameworkApp(const TFrameworkApp&) = delete;
    TFrameworkApp& operator=(const TFrameworkApp&) = delete;

    // ---- the application's hooks, in their order ----
    // The working directory at start-up + "/DATA".
    virtual std::string GetDataPath();
    virtual std::string GetVolumeLabelText(int cd) { return "CORVANE"; }
    // The idle steps run before every idle call of the message loop and by code that waits on the
    // user-interface thread; TRUE.
    virtual bool DoIdleWork();
    // The question "Please Insert Disk:  " with OK and Cancel; answers the button pressed.
    virtual int AskForCD(int cd);
    // Where the current CD's files are. CD 99 stands for what was installed on the disk: its files
    // are in the course folder, which holds the data folder, and no CD is asked for.
    virtual std::string GetCDPath() {
        const int cd = m_cdLocation.GetCurrentCD();
        return cd == 99 ? std::filesystem::path(GetDataPath()).parent_path().string() : m_cdLocation.Locate(cd);
    }
    virtual int GetCDForChapter(std::string_view chapterId) { return 1; }
    virtual bool OpenLibraries() { return GetAppVariables() != nullptr; }
    // The program answers these; TRUE here so that small applications and fakes need not.
    virtual bool OnVariablesLoaded() { return true; }
    virtual bool OnFrameworkReady() { return true; }
    // Waits for the start-up stage (2: the speech start-up); nothing in the framework.
    virtual void VerifyInitialized(int stage) {}
    virtual bool InitFramework();
    // Makes the sound objects and opens the device at once; false when it did not open.
    virtual bool InitSound();
    // Makes the sound objects; the device opens right after the first frame has been presented,
    // or before when a sound or movie asks for it first. Without a display or a main window it
    // opens at once.
    void InitSoundAfterFirstFrame();
    virtual bool InitInternet();
    // Creates the table on its first call; the application must provide it.
    virtual NamedValueTable* GetAppVariables() = 0;
    virtual void InitTextStyles() {}

    // ---- the loop ----
    virtual bool InitInstance() { return InitFramework(); }
    // The message loop: before every idle call the idle work runs; ends at WM_QUIT (posted when the
    // main window goes) and answers ExitInstance's result.
    virtual int Run();
    // More idle calls wanted? The framework has no idle work of its own beyond DoIdleWork's.
    virtual bool OnIdle(long count) { return false; }
    virtual int ExitInstance();
    // Who hears of media coming and going: the main frame.
    virtual IMediaEvents* GetMediaEvents();

    // The window whose destruction ends the loop (the main frame).
    void SetMainWindow(TFrameWindow* frame) { m_pMainWnd = frame; }
    TFrameWindow* GetMainWindow() const { return m_pMainWnd; }

    // The command line as the program was started ("/640Debug" is looked for in it).
    void SetCommandLine(std::string line) { m_strCommandLine = std::move(line); }
    const std::string& GetCommandLine() const { return m_strCommandLine; }
    const std::string& GetWorkingDirectory() const { return m_strWorkingDirectory; }

    // The display as the window system reports it; fewer than 8 bits per pixel cannot run.
    void ReadDisplayCaps();
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    void GetScreenSize(int& width, int& height) const {
        width = m_nScreenWidth;
        height = m_nScreenHeight;
    }
    // Fixes the layout mode from the command line, the Shift key and the screen width.
    int SetLayoutMode(std::string_view commandLine);
    int SetLayoutMode() { return SetLayoutMode(m_strCommandLine); }
    // The wide blitters: only when "TestForMMX" in section "Features" of the program's INI profile is
    // non-zero and the processor has them.
    bool UseMMX();
    // The program's INI profile (read before the registry key is set).
    virtual std::string GetIniProfilePath();

    // Stops media by kind: 0 sounds, movies, microphone; 1 microphone, movies; 2 sounds, microphone;
    // 3 sounds, movies; other kinds nothing.
    void StopMedia(int kind);

    // Movie support (QuickTime initialised); screens that play movies and the speech server need it.
    virtual bool InitQuickTime();
    // Stops every movie that is playing (screen activation).
    void StopPlayingMovies() { StopMovies(); }

    // FALSE without a variables table or without movie support; creates the speech server once,
    // through the factory the speech library registered (none registered: no speech server).
    bool CreateSpeechServer();
    using SpeechServerFactory = std::function<framework::OwnedPtr<CKWSpeechServer>()>;
    static void SetSpeechServerFactory(SpeechServerFactory factory);
    // StopMedia's speech part, which the speech library registers with its factory.
    using SpeechMicrophoneStop = std::function<void(CKWSpeechServer&)>;
    static void SetSpeechMicrophoneStop(SpeechMicrophoneStop stop);
    // At its first call of the run waits for the speech start-up (VerifyInitialized (2)).
    CKWSpeechServer* GetSpeechServer();

    int GetLayoutMode() const { return m_nLayoutMode; }
    void SetLayoutModeValue(int mode) { m_nLayoutMode = mode; }
    CDLocation& GetCDLocation() { return m_cdLocation; }

    TResourceManager* GetResourceManager() const { return m_pResourceManager.get(); }
    TTextManager* GetTextManager() const { return m_pTextManager.get(); }
    TMediaManager* GetMediaManager() const { return m_pMediaManager.get(); }
    SoundManager* GetSoundManager() const { return m_pSoundManager.get(); }
    TDirectSound* GetDirectSound() const { return m_pDirectSound.get(); }
    TInternetManager* GetInternetManager() const { return m_pInternetManager.get(); }

    const std::string& GetAppName() const { return m_appName; }
    void SetAppName(std::string name) { m_appName = std::move(name); }

    // The profile under "Software\<maker>\<application name>\<section>" of the settings store; a
    // value the user's store lacks is taken from the machine's settings, when a store is given.
    void SetProfileSection(std::string_view section) { m_profileSection = std::string(section); }
    std::string GetProfileValue(std::string_view key);
    std::string GetProfileValueIn(std::string_view section, std::string_view key);
    // The store the profile lives in: the user's registry store unless one is set (tests).
    void SetProfileStore(platform::RegistryStore* store) { m_profileStore = store; }
    void SetMachineProfileStore(platform::RegistryStore* store) { m_machineStore = store; }
    // The user's settings (written), and the machine's (read-only; null when the course has none).
    platform::RegistryStore& GetProfileStore();
    platform::RegistryStore* GetMachineProfileStore() const { return m_machineStore; }
    const std::string& GetRegistryKey() const { return m_strRegistryKey; }

    // The palette index table: 0..255 on a palette-indexed display, all 0 otherwise.
    static const std::array<std::uint16_t, 256>& GetPaletteIndexTable();

protected:
    // The display as the window system reports it (tests report other depths).
    virtual DisplayCaps QueryDisplayCaps();
    // The steps of InitFramework that make the managers; each answers whether it exists.
    virtual bool CreateResourceManager();
    virtual bool CreateTextManager();
    virtual void BuildTextFilter(const std::string& backdropName);
    virtual bool CreateMediaManager();
    // The exit's steps for the movie, media and sound layers.
    virtual void ShutDownQuickTime();
    virtual void DeleteMediaManager();
    virtual void DeleteSoundManager();

    // The mount table's changes since the last look, sent to the main window as WM_DEVICECHANGE.
    virtual void CheckMountedMedia();

    // The parts of StopMedia and of the idle work, filled in as the sound, movie and speech managers
    // arrive.
    virtual void StopSounds();
    virtual void StopMovies();
    virtual void MicrophoneOff();
    virtual void PurgeFinishedSounds();
    virtual void ServiceMediaQueue();

    std::string m_strWorkingDirectory;
    CDLocation m_cdLocation;
    std::unique_ptr<NamedValueTable> m_pVariables; // the application's table, when it keeps it here
    int m_nLayoutMode = 0;
    framework::OwnedPtr<TInternetManager> m_pInternetManager{nullptr, nullptr};
    std::unique_ptr<TResourceManager> m_pResourceManager;
    std::unique_ptr<TMediaManager> m_pMediaManager;
    std::unique_ptr<TTextManager> m_pTextManager;
    std::unique_ptr<TDirectSound> m_pDirectSound;
    std::unique_ptr<SoundManager> m_pSoundManager;
    framework::OwnedPtr<CKWSpeechServer> m_pSpeechServer{nullptr, nullptr};
    std::string m_profileSection;
    int m_nBitsPerPixel = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;

    std::string m_appName;
    std::string m_strCommandLine;
    std::string m_strRegistryKey;
    platform::RegistryStore* m_profileStore = nullptr;
    platform::RegistryStore* m_machineStore = nullptr;
    TFrameWindow* m_pMainWnd = nullptr;
    bool m_bSpeechVerified = false;
    framework::MountWatch m_mountWatch;

private:
    TFrameworkApp* previous_ = nullptr;
};

TFrameworkApp* GetFrameworkApp();
std::string GetDataPath();
NamedValueTable* GetAppVariables();
std::string GetAppString(std::string_view name);
std::int32_t GetAppInt(std::string_view name);
framework::COLORREF GetAppColor(std::string_view name);
// Entry `index` modulo 256 of the current screen's palette as 0x02bbggrr; 0 without main frame,
// current screen or palette.
framework::COLORREF GetPaletteColor(int index);
int GetLayoutMode();
TResourceManager* GetResourceManager();
TTextManager* GetTextManager();
TMediaManager* GetMediaManager();
SoundManager* GetSoundManager();
TDirectSound* GetDirectSound();
TInternetManager* GetInternetManager();
// The palette of the main frame's current screen; null without frame or screen.
platform::ui::Palette* GetCanvasPalette();
platform::ui::Palette* GetActivePalette();

// A font of `points` at the screen's 96 pixels per inch; stored in `font` when one is given.
platform::ui::FontPtr CreatePointFont(platform::ui::FontPtr* font, int points, const std::string& faceName,
                                      int weight, bool italic, std::uint8_t charSet);

#pragma once
// The framework's application base: the process-wide owner of the application variables, the CD
// location and the layout mode, and the free accessors through which the rest of the program reaches
// them. Each accessor answers null, 0 or "" while no application object exists.
#include <memory>
#include <string>
#include <string_view>

#include "framework/CDLocation.h"
#include "framework/FrameworkTypes.h"
#include "framework/NamedValueTable.h"

namespace platform {
class RegistryStore;
}
class TResourceManager;
class SoundManager;
class TDirectSound;
class TMediaManager;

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

class TFrameworkApp {
public:
    // The newest application object becomes the current one until it is destroyed.
    TFrameworkApp();
    virtual ~TFrameworkApp();
    TFrameworkApp(const TFrameworkApp&) = delete;
    TFrameworkApp& operator=(const TFrameworkApp&) = delete;

    // Creates the table on its first call; the application must provide it.
    virtual NamedValueTable* GetAppVariables() = 0;
    virtual std::string GetVolumeLabelText(int cd) { return "CORVANE"; }
    // The question "Please Insert Disk:  " with OK and Cancel; answers the button pressed.
    virtual int AskForCD(int cd);
    virtual std::string GetCDPath() { return m_cdLocation.Locate(m_cdLocation.GetCurrentCD()); }
    virtual int GetCDForChapter(std::string_view chapterId) { return 1; }
    virtual IMediaEvents* GetMediaEvents() { return nullptr; }

    // The display as the window system reports it; fewer than 8 bits per pixel cannot run.
    void ReadDisplayCaps();
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    void GetScreenSize(int& width, int& height) const {
        width = m_nScreenWidth;
        height = m_nScreenHeight;
    }
    // Fixes the layout mode from the command line, the Shift key and the screen width.
    int SetLayoutMode(std::string_view commandLine);
    // The wide blitters: only when "TestForMMX" in section "Features" of the program's INI profile is
    // non-zero and the processor has them.
    bool UseMMX();
    // The program's INI profile (read before the registry key is set).
    virtual std::string GetIniProfilePath();

    // Stops media by kind: 0 sounds, movies, microphone; 1 microphone, movies; 2 sounds, microphone;
    // 3 sounds, movies; other kinds nothing.
    void StopMedia(int kind);
    // The idle steps run before every idle call of the message loop and by code that waits on the
    // user-interface thread.
    virtual bool DoIdleWork();

    // Sound and movies. InitSound creates the device and the sound manager and starts the manager;
    // FALSE when the device cannot start (the manager then exists but runs only once a sound asks
    // for the device). InitMediaManager creates the media queue; ExitMedia shuts movies down and
    // deletes the media queue and the sound manager.
    virtual bool InitSound();
    bool InitMediaManager();
    void ExitMedia();
    TResourceManager* GetResourceManager() const { return m_pResourceManager.get(); }
    SoundManager* GetSoundManager() const { return m_pSoundManager.get(); }
    TDirectSound* GetDirectSound() const { return m_pDirectSound.get(); }
    TMediaManager* GetMediaManager() const { return m_pMediaManager.get(); }

    int GetLayoutMode() const { return m_nLayoutMode; }
    void SetLayoutModeValue(int mode) { m_nLayoutMode = mode; }
    CDLocation& GetCDLocation() { return m_cdLocation; }

    const std::string& GetAppName() const { return m_appName; }
    void SetAppName(std::string name) { m_appName = std::move(name); }

    // The profile under "Software\<maker>\<application name>\<section>" of the settings store.
    void SetProfileSection(std::string_view section) { m_profileSection = std::string(section); }
    std::string GetProfileValue(std::string_view key);
    std::string GetProfileValueIn(std::string_view section, std::string_view key);
    // The store the profile lives in: the user's registry store unless one is set (tests).
    void SetProfileStore(platform::RegistryStore* store) { m_profileStore = store; }

protected:
    // The parts of StopMedia and of the idle work, filled in as the sound, movie and speech managers
    // arrive.
    virtual void StopSounds();
    virtual void StopMovies();
    virtual void MicrophoneOff() {}
    virtual void PurgeFinishedSounds();
    virtual void ServiceMediaQueue();

    int m_nLayoutMode = 0;
    int m_nBitsPerPixel = 0;
    int m_nScreenWidth = 0;
    int m_nScreenHeight = 0;
    CDLocation m_cdLocation;
    std::string m_appName;
    std::string m_profileSection;
    platform::RegistryStore* m_profileStore = nullptr;
    std::unique_ptr<TResourceManager> m_pResourceManager;
    std::unique_ptr<TDirectSound> m_pDirectSound;
    std::unique_ptr<SoundManager> m_pSoundManager;
    std::unique_ptr<TMediaManager> m_pMediaManager;

private:
    TFrameworkApp* previous_ = nullptr;
};

TFrameworkApp* GetFrameworkApp();
NamedValueTable* GetAppVariables();
std::string GetAppString(std::string_view name);
std::int32_t GetAppInt(std::string_view name);
framework::COLORREF GetAppColor(std::string_view name);
int GetLayoutMode();
TResourceManager* GetResourceManager();
SoundManager* GetSoundManager();
TDirectSound* GetDirectSound();
TMediaManager* GetMediaManager();

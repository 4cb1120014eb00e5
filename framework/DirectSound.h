#pragma once
// The sound output device of the program: created right after the start-up's first frame (or for a
// sound or movie asked for before it), released for the microphone and created again for the next
// sound. The release closes the device; the system's audio stays up until this object goes. Every
// sound buffer and the movies' sound come from it.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/audio/SoundDevice.h"
#include "platform/ui/Messages.h"

class TDirectSound {
public:
    using HRESULT = platform::audio::HRESULT;
    // Makes the device; tests put a fake one in (a failing one, or one without a device on a clock).
    using DeviceFactory = std::function<HRESULT(std::unique_ptr<platform::audio::SoundDevice>&)>;

    TDirectSound();
    virtual ~TDirectSound();
    TDirectSound(const TDirectSound&) = delete;
    TDirectSound& operator=(const TDirectSound&) = delete;

    // Creates the device (a second attempt after the microphone was closed); a non-null window
    // replaces the remembered one. False after the second failure, with the message to the user.
    bool Initialize(platform::ui::HWND window);
    // The window the failure's message is shown over, for a device created later.
    void SetWindow(platform::ui::HWND window) { m_hWnd = window; }
    void Release();
    // Logs a failed result with where it happened; answers whether the result succeeded.
    static bool CheckResult(const char* file, int line, HRESULT result);

    // The device, or null while released (movies then play silent).
    platform::audio::SoundDevice* GetDevice() const { return m_pDevice.get(); }
    bool HasDevice() const { return m_pDevice != nullptr; }
    HRESULT GetLastResult() const { return m_hrLast; }

    // Process-wide: how devices are made (null: the system's output, else the no-device mode), and
    // what closes the pass-through microphone that may hold the device (the speech server sets it).
    static void SetDeviceFactory(DeviceFactory factory);
    static void SetMicrophoneCloser(std::function<void()> closer);

private:
    HRESULT m_hrLast = 0;
    // The system's audio, kept from the first device to the end: a release closes the device only.
    std::unique_ptr<platform::audio::AudioSystemHold> m_pAudioSystem;
    std::unique_ptr<platform::audio::SoundDevice> m_pDevice;
    platform::ui::HWND m_hWnd;
    bool m_bClosedMicrophone = false;
};

#define DS_CHECK(result) TDirectSound::CheckResult(__FILE__, __LINE__, (result))

#include "framework/DirectSound.h"

#include <mutex>

#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace audio = platform::audio;

namespace {

// Set at start-up or by tests, read when a device is made (user-interface thread).
std::mutex g_hooksMutex;
TDirectSound::DeviceFactory g_factory;
std::function<void()> g_microphoneCloser;

TDirectSound::HRESULT createDevice(std::unique_ptr<audio::SoundDevice>& device) {
    TDirectSound::DeviceFactory factory;
    {
        std::lock_guard lock(g_hooksMutex);
        factory = g_factory;
    }
    if (factory) return factory(device);
    // The device's own service thread keeps a device-less mixer moving, so movie sound is taken
    // off its queue in time even while no sound buffer is read.
    return audio::SoundDevice::create(audio::SoundDeviceOptions{}, device);
}

const char* resultName(TDirectSound::HRESULT result) {
    // The name as the log has always shown it, odd byte included.
    if (result == audio::DSERR_CONTROLUNAVAIL) return "DSERR_CONTROLUNAVAIL\xA0";
    return audio::soundResultName(result);
}

} // namespace

void TDirectSound::SetDeviceFactory(DeviceFactory factory) {
    std::lock_guard lock(g_hooksMutex);
    g_factory = std::move(factory);
}

void TDirectSound::SetMicrophoneCloser(std::function<void()> closer) {
    std::lock_guard lock(g_hooksMutex);
    g_microphoneCloser = std::move(closer);
}

TDirectSound::TDirectSound() = default;

TDirectSound::~TDirectSound() { Release(); }

bool TDirectSound::CheckResult(const char* file, int line, HRESULT result) {
    if (!audio::FAILED(result)) return true;
    LogError("Failure in %s, line %d", file, line);
    LogError("Error: %s", resultName(result));
    return false;
}

bool TDirectSound::Initialize(platform::ui::HWND window) {
    if (window) m_hWnd = window;
    if (m_pDevice) return true;
    int attempt = 0;
    for (; attempt < 2; ++attempt) {
        LogInfo("Creating DirectSound");
        m_hrLast = createDevice(m_pDevice);
        DS_CHECK(m_hrLast);
        if (m_pDevice) break;
        if (attempt == 0) {
            LogError("[%d] DirectSoundCreate Failed First Try", 0);
            std::function<void()> closer;
            {
                std::lock_guard lock(g_hooksMutex);
                closer = g_microphoneCloser;
            }
            // The pass-through microphone capture may hold the sound device.
            if (closer) closer();
            m_bClosedMicrophone = true;
        }
    }
    if (!m_pDevice) {
        if (platform::ui::Desktop::current())
            platform::ui::messageBox(m_hWnd, "Sound channel is in use by another program.", "", platform::ui::MB_OK);
        LogError("DirectSound Uninitialized");
        return false;
    }
    if (!m_pAudioSystem) m_pAudioSystem = m_pDevice->holdAudioSystem();
    LogError("DirectSoundCreate succeeded [%d]", attempt);
    LogInfo("DirectSound Initialized");
    return true;
}

void TDirectSound::Release() {
    if (!m_pDevice) return;
    LogInfo("DirectSound Release");
    // Buffers still held by sounds become lost; the sounds make new ones on the next device. Only
    // the device closes: the system's audio stays up for it.
    m_pDevice.reset();
}

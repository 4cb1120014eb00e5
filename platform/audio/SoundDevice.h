#pragma once
// The sound output device: 44100 Hz, 16-bit stereo, one mixer for every buffer and stream. It
// opens the system's default output through SDL; when none opens it runs without a device, its
// cursors following the clock, so that every sound still starts, plays for its length and stops.
// Destroying the device releases it (the microphone start does so): the buffers it made become
// lost, and a new device is created for the next sound (see AudioSystemHold).

#include "platform/audio/PcmFormat.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/audio/SoundResult.h"
#include "platform/audio/SoundStream.h"
#include "platform/core/Clock.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace platform::audio {

namespace detail {
class Mixer;
class SdlAudioUse;
} // namespace detail

struct SoundDeviceOptions {
    enum class Mode {
        Automatic, // the system's output, else the no-device mode
        Device,    // the system's output or an error (DSERR_NODRIVER, DSERR_ALLOCATED)
        NoDevice,  // never opens the system's output
    };
    Mode mode = Mode::Automatic;
    // Time base of the no-device mode; null means the process clock. It must outlive the device.
    platform::Clock* clock = nullptr;
    // The service thread delivers stop callbacks and, without a device, moves the clock on. When
    // off, the owner calls pump() (tests with a hand-moved clock do).
    bool serviceThread = true;
};

// Keeps the system's audio started, with no device open, for as long as it lives: a device released
// and made again then only closes and opens its output, instead of stopping and starting the
// system's audio as well (which waits for its device-watching thread, up to seconds under load).
class AudioSystemHold {
public:
    ~AudioSystemHold();
    AudioSystemHold(const AudioSystemHold&) = delete;
    AudioSystemHold& operator=(const AudioSystemHold&) = delete;

private:
    friend class SoundDevice;
    explicit AudioSystemHold(std::unique_ptr<detail::SdlAudioUse> use);
    std::unique_ptr<detail::SdlAudioUse> use_;
};

class SoundDevice {
public:
    static HRESULT create(const SoundDeviceOptions& options, std::unique_ptr<SoundDevice>& device);
    // For the program's exit: devices released from now on leave the system's audio running instead
    // of stopping it, which waits up to 100 ms for SDL's device-watching thread; the process ending
    // stops it anyway. Any thread.
    static void leaveAudioRunning();
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    bool isNoDevice() const;
    // A hold on the system's audio that this device started, or null when it runs without it.
    std::unique_ptr<AudioSystemHold> holdAudioSystem() const;
    // Why the system's output did not open (empty when it did).
    const std::string& openError() const { return openError_; }

    // A buffer of `bytes` bytes in `format` (8 or 16 bit, 1 or 2 channels, 100..200000 Hz).
    HRESULT createSoundBuffer(const PcmFormat& format, std::uint32_t bytes, std::unique_ptr<SoundBuffer>& buffer);
    HRESULT createSoundStream(std::unique_ptr<SoundStream>& stream);

    // Moves the no-device clock on and delivers pending stop callbacks on the calling thread.
    void pump();
    // Whether the system's output is paused now: a device with a service thread pauses it while
    // no sound plays, so that SDL does not ask the mixer for silence (tests).
    bool isPaused() const;

private:
    SoundDevice() = default;
    void serviceLoop();

    std::shared_ptr<detail::Mixer> mixer_;
    // The system's output, or its attempt (which keeps SDL's audio started).
    std::unique_ptr<detail::SdlAudioUse> sdl_;
    std::string openError_;
    bool pausesWhenSilent_ = false;
    bool paused_ = true; // the service thread's
    std::atomic<bool> quit_{false};
    std::thread service_;
};

} // namespace platform::audio

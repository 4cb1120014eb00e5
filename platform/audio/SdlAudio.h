#pragma once
// SDL's audio, shared by the sound output and the microphone. SDL's subsystem start and stop and
// its table of open devices are not safe from two threads at once, and the output may open on one
// thread while the microphone opens or closes on another: every use goes through here, under one
// lock. The subsystem starts with the first use and stops when the last one ends; an output device
// may close on a thread of its own, and every open waits until such a close is over.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct SDL_AudioSpec;

namespace platform::audio::detail {

// How a device opens and closes: SDL's calls, or a test's stand-ins (which see the order).
struct SdlDeviceCalls {
    std::function<std::uint32_t(bool capture, const SDL_AudioSpec& want, SDL_AudioSpec& have, int allowedChanges)>
        open;
    std::function<void(std::uint32_t device)> close;
};

class SdlAudioUse {
public:
    // Starts SDL's audio unless another use has; started() tells whether it runs.
    SdlAudioUse();
    // Closes the device of this use; the last use stops SDL's audio (unless it is left running).
    ~SdlAudioUse();
    SdlAudioUse(const SdlAudioUse&) = delete;
    SdlAudioUse& operator=(const SdlAudioUse&) = delete;

    bool started() const { return started_; }
    // Opens this use's device (one at most); 0 when it did not open, with error() saying why and
    // devicesPresent() how many devices of the kind SDL lists.
    std::uint32_t open(bool capture, const SDL_AudioSpec& want, SDL_AudioSpec& have, int allowedChanges);
    std::uint32_t device() const { return device_; }
    // Pauses this use's device (SDL's thread then writes silence without asking for sound) or
    // lets it play. Only between open and the end of this use, and not from the device's callback.
    void setPaused(bool paused);
    // When this use ends while other uses keep SDL's audio running, its device closes on a thread
    // of its own (closing waits for SDL's audio thread to play out its last buffers, tens of
    // milliseconds), `keepAlive` held until the close is over; an open that comes meanwhile waits
    // for it, so a device is always closed before the next one opens.
    void closeInBackground(std::shared_ptr<void> keepAlive) { keepAlive_ = std::move(keepAlive); }
    int devicesPresent() const { return devicesPresent_; }
    const std::string& error() const { return error_; }

    // From now on the last use to end leaves SDL's audio running (for the program's exit: stopping
    // it waits for SDL's device-watching thread); it still waits, up to kExitCloseWait, for the
    // closes on threads of their own. Any thread. Tests turn it off again.
    static void leaveRunning(bool leave = true);
    static constexpr std::chrono::milliseconds kExitCloseWait{2000};
    // Uses alive now, and whether SDL's audio runs for them (tests).
    static int users();
    static bool running();
    // Tests: devices open and close through `calls` (empty: SDL's own).
    static void setDeviceCalls(SdlDeviceCalls calls);

private:
    bool started_ = false;
    std::uint32_t device_ = 0;
    bool standIn_ = false; // the device came from a test's calls
    int devicesPresent_ = 0;
    std::string error_;
    std::shared_ptr<void> keepAlive_;
};

} // namespace platform::audio::detail

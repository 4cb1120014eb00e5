#include "platform/audio/SdlAudio.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::audio::detail {

namespace {

// Never destroyed: a close on a thread of its own may still be ending while the process exits.
struct Shared {
    std::mutex mutex;
    std::condition_variable closed; // a close on a thread of its own is over
    int users = 0;        // guarded by mutex
    int closing = 0;      // guarded by mutex: devices being closed on threads of their own
    bool started = false; // guarded by mutex: this module holds one start of SDL's audio
    SdlDeviceCalls calls; // guarded by mutex (set by tests while no device is open)
    std::atomic<bool> leaveRunning{false};
};

Shared& shared() {
    static Shared* const s = new Shared;
    return *s;
}

void waitForClosesLocked(std::unique_lock<std::mutex>& lock) {
    shared().closed.wait(lock, [] { return shared().closing == 0; });
}

void closeDevice(const SdlDeviceCalls& calls, std::uint32_t device) {
    if (calls.close) {
        calls.close(device);
    } else {
        SDL_CloseAudioDevice(device);
    }
}

} // namespace

SdlAudioUse::SdlAudioUse() {
    Shared& s = shared();
    std::unique_lock lock(s.mutex);
    if (!s.started) {
        waitForClosesLocked(lock);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        s.started = true;
    }
    started_ = true;
    ++s.users;
}

SdlAudioUse::~SdlAudioUse() {
    if (!started_) {
        return;
    }
    Shared& s = shared();
    std::unique_lock lock(s.mutex);
    if (device_ && keepAlive_ && s.users > 1 && !s.leaveRunning) {
        // SDL is left alone meanwhile: every other call into it waits for `closing` to reach 0, so
        // the close needs no lock, and a waiter or a count of the uses is not held up by it.
        ++s.closing;
        std::thread([calls = s.calls, device = device_, keepAlive = std::move(keepAlive_)]() mutable {
            closeDevice(calls, device);
            keepAlive.reset();
            Shared& s = shared();
            std::lock_guard closing(s.mutex);
            --s.closing;
            s.closed.notify_all();
        }).detach();
    } else if (device_) {
        waitForClosesLocked(lock);
        closeDevice(s.calls, device_);
    }
    if (--s.users == 0) {
        if (s.leaveRunning) {
            // The program ends: its devices are closed first, however long SDL takes, within reason.
            s.closed.wait_for(lock, kExitCloseWait, [&s] { return s.closing == 0; });
        } else {
            waitForClosesLocked(lock);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            s.started = false;
        }
    }
}

std::uint32_t SdlAudioUse::open(bool capture, const SDL_AudioSpec& want, SDL_AudioSpec& have,
                                    int allowedChanges) {
    if (!started_ || device_) {
        return 0;
    }
    Shared& s = shared();
    std::unique_lock lock(s.mutex);
    waitForClosesLocked(lock);
    const int iscapture = capture ? 1 : 0;
    standIn_ = static_cast<bool>(s.calls.open);
    device_ = standIn_ ? s.calls.open(capture, want, have, allowedChanges)
                       : SDL_OpenAudioDevice(nullptr, iscapture, &want, &have, allowedChanges);
    if (device_ == 0) {
        error_ = SDL_GetError();
        devicesPresent_ = SDL_GetNumAudioDevices(iscapture);
    }
    return device_;
}

void SdlAudioUse::setPaused(bool paused) {
    if (device_ && !standIn_) {
        SDL_PauseAudioDevice(device_, paused ? 1 : 0);
    }
}

void SdlAudioUse::leaveRunning(bool leave) {
    shared().leaveRunning = leave;
}

int SdlAudioUse::users() {
    std::lock_guard lock(shared().mutex);
    return shared().users;
}

bool SdlAudioUse::running() {
    std::lock_guard lock(shared().mutex);
    return shared().started;
}

void SdlAudioUse::setDeviceCalls(SdlDeviceCalls calls) {
    std::lock_guard lock(shared().mutex);
    shared().calls = std::move(calls);
}

} // namespace platform::audio::detail

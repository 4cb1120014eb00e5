#include "platform/audio/SdlAudio.h"

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::audio::detail {

namespace {

std::mutex g_mutex;
std::condition_variable g_closed; // a close on a thread of its own is over
int g_users = 0;         // guarded by g_mutex
int g_closing = 0;       // guarded by g_mutex: devices being closed on threads of their own
bool g_started = false;  // guarded by g_mutex: this module holds one start of SDL's audio
std::atomic<bool> g_leaveRunning{false};

void waitForClosesLocked(std::unique_lock<std::mutex>& lock) {
    g_closed.wait(lock, [] { return g_closing == 0; });
}

} // namespace

SdlAudioUse::SdlAudioUse() {
    std::lock_guard lock(g_mutex);
    if (!g_started) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        g_started = true;
    }
    started_ = true;
    ++g_users;
}

SdlAudioUse::~SdlAudioUse() {
    if (!started_) {
        return;
    }
    std::unique_lock lock(g_mutex);
    if (device_ && keepAlive_ && g_users > 1 && !g_leaveRunning) {
        ++g_closing;
        std::thread([device = device_, keepAlive = std::move(keepAlive_)]() mutable {
            std::lock_guard closing(g_mutex);
            SDL_CloseAudioDevice(device);
            keepAlive.reset();
            --g_closing;
            g_closed.notify_all();
        }).detach();
    } else if (device_) {
        waitForClosesLocked(lock);
        SDL_CloseAudioDevice(device_);
    }
    if (--g_users == 0 && !g_leaveRunning) {
        waitForClosesLocked(lock);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_started = false;
    }
}

std::uint32_t SdlAudioUse::open(bool capture, const SDL_AudioSpec& want, SDL_AudioSpec& have,
                                    int allowedChanges) {
    if (!started_ || device_) {
        return 0;
    }
    std::unique_lock lock(g_mutex);
    waitForClosesLocked(lock);
    const int iscapture = capture ? 1 : 0;
    device_ = SDL_OpenAudioDevice(nullptr, iscapture, &want, &have, allowedChanges);
    if (device_ == 0) {
        error_ = SDL_GetError();
        devicesPresent_ = SDL_GetNumAudioDevices(iscapture);
    }
    return device_;
}

void SdlAudioUse::leaveRunning() {
    g_leaveRunning = true;
}

int SdlAudioUse::users() {
    std::lock_guard lock(g_mutex);
    return g_users;
}

bool SdlAudioUse::running() {
    std::lock_guard lock(g_mutex);
    return g_started;
}

} // namespace platform::audio::detail

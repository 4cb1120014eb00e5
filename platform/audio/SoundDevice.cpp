#include "platform/audio/SoundDevice.h"

#include "platform/audio/Mixer.h"
#include "platform/audio/SdlAudio.h"

#include <SDL.h>

#include <vector>

namespace platform::audio {

namespace {

void SDLCALL mixCallback(void* userdata, Uint8* stream, int len) {
    auto* mixer = static_cast<detail::Mixer*>(userdata);
    mixer->mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / 4);
}

} // namespace

HRESULT SoundDevice::create(const SoundDeviceOptions& options, std::unique_ptr<SoundDevice>& device) {
    device.reset();
    std::unique_ptr<SoundDevice> d(new SoundDevice());
    HRESULT failure = DS_OK;
    if (options.mode != SoundDeviceOptions::Mode::NoDevice) {
        d->sdl_ = std::make_unique<detail::SdlAudioUse>();
        if (!d->sdl_->started()) {
            d->openError_ = d->sdl_->error();
            failure = DSERR_NODRIVER;
        } else {
            // The mixer must exist before the callback can run.
            d->mixer_ = std::make_shared<detail::Mixer>(nullptr);
            SDL_AudioSpec want{};
            want.freq = static_cast<int>(kDeviceFormat.samplesPerSec);
            want.format = AUDIO_S16SYS;
            want.channels = static_cast<Uint8>(kDeviceFormat.channels);
            want.samples = 1024;
            want.callback = mixCallback;
            want.userdata = d->mixer_.get();
            SDL_AudioSpec have{};
            if (d->sdl_->open(false, want, have, 0) == 0) {
                d->openError_ = d->sdl_->error();
                failure = d->sdl_->devicesPresent() > 0 ? DSERR_ALLOCATED : DSERR_NODRIVER;
                d->mixer_.reset();
            } else {
                d->mixer_->setWriteAheadFrames(have.samples);
                // The callback reads the mixer until the device is closed.
                d->sdl_->closeInBackground(d->mixer_);
            }
        }
        if (failure != DS_OK && options.mode == SoundDeviceOptions::Mode::Device) {
            return failure;
        }
    }
    if (!d->mixer_) {
        platform::Clock* clock = options.clock ? options.clock : &platform::processClock();
        d->mixer_ = std::make_shared<detail::Mixer>(clock);
        d->mixer_->setWriteAheadFrames(441);
    }
    // With its service thread the device plays only while a sound does (that thread pauses and
    // resumes it); without one it plays from now on.
    d->pausesWhenSilent_ = options.serviceThread && d->sdl_ && d->sdl_->device();
    if (d->sdl_ && d->sdl_->device() && !d->pausesWhenSilent_) {
        d->sdl_->setPaused(false);
    }
    if (options.serviceThread) {
        d->service_ = std::thread([dev = d.get()] { dev->serviceLoop(); });
    }
    device = std::move(d);
    return DS_OK;
}

SoundDevice::~SoundDevice() {
    quit_ = true;
    if (mixer_) {
        mixer_->wake();
    }
    if (service_.joinable()) {
        service_.join();
    }
    // Silences the mixer, then closes the system's output (on a thread of its own while SDL's audio
    // stays up for other uses: the mixer lives until the callback has stopped reading it).
    if (mixer_) {
        mixer_->shutdown();
    }
    sdl_.reset();
}

AudioSystemHold::AudioSystemHold(std::unique_ptr<detail::SdlAudioUse> use) : use_(std::move(use)) {}

AudioSystemHold::~AudioSystemHold() = default;

std::unique_ptr<AudioSystemHold> SoundDevice::holdAudioSystem() const {
    if (!sdl_ || !sdl_->started()) {
        return nullptr;
    }
    // The system's audio runs for this device, so this use only counts itself in.
    auto use = std::make_unique<detail::SdlAudioUse>();
    if (!use->started()) {
        return nullptr;
    }
    return std::unique_ptr<AudioSystemHold>(new AudioSystemHold(std::move(use)));
}

void SoundDevice::leaveAudioRunning() {
    detail::SdlAudioUse::leaveRunning();
}

bool SoundDevice::isNoDevice() const {
    return mixer_->isNoDevice();
}

HRESULT SoundDevice::createSoundBuffer(const PcmFormat& format, std::uint32_t bytes,
                                       std::unique_ptr<SoundBuffer>& buffer) {
    buffer.reset();
    if (!format.isPlayable()) {
        return DSERR_BADFORMAT;
    }
    if (bytes < std::max(DSBSIZE_MIN, format.blockAlign()) || bytes > DSBSIZE_MAX) {
        return DSERR_INVALIDPARAM;
    }
    buffer = std::make_unique<SoundBuffer>(mixer_, mixer_->addBuffer(format, bytes));
    return DS_OK;
}

HRESULT SoundDevice::createSoundStream(std::unique_ptr<SoundStream>& stream) {
    stream = std::make_unique<SoundStream>(mixer_, mixer_->addStream());
    return DS_OK;
}

void SoundDevice::pump() {
    mixer_->advanceToClock();
    std::vector<std::function<void()>> events;
    mixer_->takeEvents(events);
    for (auto& e : events) {
        e();
    }
}

void SoundDevice::serviceLoop() {
    std::vector<std::function<void()>> events;
    while (!quit_) {
        // Without a device the loop is what moves the cursors: it wakes when a voice is due to end,
        // so its stop notification comes at the sound's real end. With nothing playing, and with a
        // device (whose own thread tells the ends), it sleeps until woken.
        mixer_->waitForWork(events);
        if (quit_) {
            break;
        }
        mixer_->advanceToClock();
        std::vector<std::function<void()>> more;
        mixer_->takeEvents(more);
        events.insert(events.end(), more.begin(), more.end());
        for (auto& e : events) {
            e();
        }
        events.clear();
        if (pausesWhenSilent_) {
            // A sound started after this look wakes the loop again, so it is never left paused.
            const bool silent = !mixer_->anythingPlaying();
            if (silent != paused_) {
                paused_ = silent;
                sdl_->setPaused(silent);
            }
        }
    }
}

bool SoundDevice::isPaused() const {
    return sdl_ && sdl_->device() && SDL_GetAudioDeviceStatus(sdl_->device()) == SDL_AUDIO_PAUSED;
}

} // namespace platform::audio

#include "platform/audio/SoundStream.h"

#include "platform/audio/Mixer.h"

#include <cmath>

namespace platform::audio {

SoundStream::SoundStream(std::shared_ptr<detail::Mixer> mixer, std::shared_ptr<detail::StreamVoice> voice)
    : mixer_(std::move(mixer)), voice_(std::move(voice)) {}

SoundStream::~SoundStream() {
    mixer_->remove(voice_.get());
}

HRESULT SoundStream::push(std::span<const std::int16_t> samples) {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    if (voice_->lost) {
        return DSERR_BUFFERLOST;
    }
    const bool wasEmpty = voice_->samples.empty();
    voice_->samples.insert(voice_->samples.end(), samples.begin(), samples.end() - samples.size() % 2);
    if (wasEmpty && voice_->playing) {
        mixer_->wakeLocked();
    }
    return DS_OK;
}

HRESULT SoundStream::play() {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    if (voice_->lost) {
        return DSERR_BUFFERLOST;
    }
    voice_->playing = true;
    mixer_->wakeLocked();
    return DS_OK;
}

HRESULT SoundStream::stop() {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    voice_->playing = false;
    mixer_->wakeLocked();
    return voice_->lost ? DSERR_BUFFERLOST : DS_OK;
}

void SoundStream::clear() {
    std::lock_guard lock(mixer_->mutex());
    voice_->samples.clear();
}

std::size_t SoundStream::queuedFrames() const {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    return voice_->samples.size() / 2;
}

std::uint64_t SoundStream::framesPlayed() const {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    return voice_->framesPlayed;
}

HRESULT SoundStream::setVolume(std::int32_t volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mixer_->mutex());
    voice_->gain = volume <= DSBVOLUME_MIN ? 0.0f : static_cast<float>(std::pow(10.0, volume / 2000.0));
    return voice_->lost ? DSERR_BUFFERLOST : DS_OK;
}

bool SoundStream::isLost() const {
    std::lock_guard lock(mixer_->mutex());
    return voice_->lost;
}

} // namespace platform::audio

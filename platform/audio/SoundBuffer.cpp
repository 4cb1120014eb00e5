#include "platform/audio/SoundBuffer.h"

#include "platform/audio/Mixer.h"

#include <algorithm>

namespace platform::audio {

SoundBuffer::SoundBuffer(std::shared_ptr<detail::Mixer> mixer, std::shared_ptr<detail::BufferVoice> voice)
    : mixer_(std::move(mixer)), voice_(std::move(voice)) {}

SoundBuffer::~SoundBuffer() {
    mixer_->remove(voice_.get());
}

const PcmFormat& SoundBuffer::format() const {
    return voice_->format;
}

std::uint32_t SoundBuffer::size() const {
    return voice_->bytes;
}

HRESULT SoundBuffer::getCurrentPosition(std::uint32_t* play, std::uint32_t* write) const {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    const detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    const std::uint32_t block = v.format.blockAlign();
    const auto frame = static_cast<std::uint32_t>(v.position >> 32);
    if (play) {
        *play = frame * block;
    }
    if (write) {
        std::uint32_t ahead = 0;
        if (v.playing && v.frames > 0) {
            // Frames the device has already asked for beyond the play cursor, plus one for the
            // interpolation neighbour.
            ahead = static_cast<std::uint32_t>(
                (static_cast<std::uint64_t>(mixer_->writeAheadFrames()) * v.step >> 32) + 2);
            ahead = std::min(ahead, v.frames);
        }
        *write = v.frames ? ((frame + ahead) % v.frames) * block : 0;
    }
    return DS_OK;
}

HRESULT SoundBuffer::setCurrentPosition(std::uint32_t play) {
    std::lock_guard lock(mixer_->mutex());
    detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    if (play >= v.bytes) {
        return DSERR_INVALIDPARAM;
    }
    v.position = static_cast<std::uint64_t>(play / v.format.blockAlign()) << 32;
    if (v.playing) {
        mixer_->wakeLocked();
    }
    return DS_OK;
}

HRESULT SoundBuffer::lock(std::uint32_t offset, std::uint32_t bytes, LockedRegions& regions,
                          std::uint32_t flags) {
    regions = {};
    if (flags & DSBLOCK_FROMWRITECURSOR) {
        std::uint32_t write = 0;
        const HRESULT r = getCurrentPosition(nullptr, &write);
        if (FAILED(r)) {
            return r;
        }
        offset = write;
    }
    std::lock_guard lock(mixer_->mutex());
    const detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    if (flags & DSBLOCK_ENTIREBUFFER) {
        bytes = v.bytes;
    }
    if (offset >= v.bytes || bytes == 0 || bytes > v.bytes) {
        return DSERR_INVALIDPARAM;
    }
    const std::uint32_t first = std::min(bytes, v.bytes - offset);
    regions.first = {v.data.get() + offset, first};
    if (first < bytes) {
        regions.second = {v.data.get(), bytes - first};
    }
    return DS_OK;
}

HRESULT SoundBuffer::unlock(const LockedRegions& regions) {
    std::lock_guard lock(mixer_->mutex());
    const detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    const std::uint8_t* begin = v.data.get();
    const std::uint8_t* end = begin + v.bytes;
    for (const auto& r : {regions.first, regions.second}) {
        if (!r.empty() && (r.data() < begin || r.data() + r.size() > end)) {
            return DSERR_INVALIDPARAM;
        }
    }
    return DS_OK;
}

HRESULT SoundBuffer::play(std::uint32_t flags) {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    v.looping = (flags & DSBPLAY_LOOPING) != 0;
    if (!v.playing && mixer_->isNoDevice()) {
        v.delay = detail::Mixer::kNoDeviceStartDelay;
    }
    v.playing = true;
    mixer_->wakeLocked();
    return DS_OK;
}

HRESULT SoundBuffer::stop() {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    v.playing = false;
    mixer_->wakeLocked();
    return DS_OK;
}

HRESULT SoundBuffer::getStatus(std::uint32_t* status) const {
    mixer_->advanceToClock();
    std::lock_guard lock(mixer_->mutex());
    const detail::BufferVoice& v = *voice_;
    if (!status) {
        return DSERR_INVALIDPARAM;
    }
    *status = 0;
    if (v.lost) {
        *status = DSBSTATUS_BUFFERLOST;
        return DS_OK;
    }
    if (v.playing) {
        *status = DSBSTATUS_PLAYING | (v.looping ? DSBSTATUS_LOOPING : 0);
    }
    return DS_OK;
}

HRESULT SoundBuffer::setPan(std::int32_t pan) {
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mixer_->mutex());
    detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    v.pan = pan;
    detail::Mixer::updateGains(v);
    return DS_OK;
}

HRESULT SoundBuffer::getPan(std::int32_t* pan) const {
    std::lock_guard lock(mixer_->mutex());
    if (!pan) {
        return DSERR_INVALIDPARAM;
    }
    *pan = voice_->pan;
    return voice_->lost ? DSERR_BUFFERLOST : DS_OK;
}

HRESULT SoundBuffer::setVolume(std::int32_t volume) {
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    std::lock_guard lock(mixer_->mutex());
    detail::BufferVoice& v = *voice_;
    if (v.lost) {
        return DSERR_BUFFERLOST;
    }
    v.volume = volume;
    detail::Mixer::updateGains(v);
    return DS_OK;
}

HRESULT SoundBuffer::getVolume(std::int32_t* volume) const {
    std::lock_guard lock(mixer_->mutex());
    if (!volume) {
        return DSERR_INVALIDPARAM;
    }
    *volume = voice_->volume;
    return voice_->lost ? DSERR_BUFFERLOST : DS_OK;
}

HRESULT SoundBuffer::restore() {
    std::lock_guard lock(mixer_->mutex());
    return voice_->lost ? DSERR_BUFFERLOST : DS_OK;
}

void SoundBuffer::setStopCallback(std::function<void()> callback) {
    std::lock_guard lock(mixer_->mutex());
    voice_->onStop = std::move(callback);
}

} // namespace platform::audio

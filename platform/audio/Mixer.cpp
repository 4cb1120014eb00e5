#include "platform/audio/Mixer.h"

#include "platform/audio/SoundResult.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio::detail {

namespace {

__extension__ typedef unsigned __int128 Wide;

float gainForHundredthsOfDb(std::int32_t hundredths) {
    if (hundredths <= DSBVOLUME_MIN) {
        return 0.0f;
    }
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

template <int Bits>
float sampleAt(const std::uint8_t* data, std::uint32_t index) {
    if constexpr (Bits == 8) {
        return (static_cast<float>(data[index]) - 128.0f) * 256.0f;
    } else {
        std::int16_t s;
        std::memcpy(&s, data + index * 2, 2);
        return static_cast<float>(s);
    }
}

// Mixes one buffer voice into the accumulator with linear interpolation; returns false when a
// non-looping voice reached its end.
template <int Bits, int Channels>
bool mixVoice(BufferVoice& v, float* acc, std::size_t frames) {
    const std::uint8_t* data = v.data.get();
    const std::uint64_t end = static_cast<std::uint64_t>(v.frames) << 32;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto index = static_cast<std::uint32_t>(v.position >> 32);
        const float frac = static_cast<float>(v.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        std::uint32_t next = index + 1;
        if (next >= v.frames) {
            next = v.looping ? 0 : index;
        }
        if constexpr (Channels == 1) {
            const float a = sampleAt<Bits>(data, index);
            const float s = a + (sampleAt<Bits>(data, next) - a) * frac;
            acc[2 * i] += s * v.gainLeft;
            acc[2 * i + 1] += s * v.gainRight;
        } else {
            const float l0 = sampleAt<Bits>(data, index * 2);
            const float r0 = sampleAt<Bits>(data, index * 2 + 1);
            const float l = l0 + (sampleAt<Bits>(data, next * 2) - l0) * frac;
            const float r = r0 + (sampleAt<Bits>(data, next * 2 + 1) - r0) * frac;
            acc[2 * i] += l * v.gainLeft;
            acc[2 * i + 1] += r * v.gainRight;
        }
        v.position += v.step;
        if (v.position >= end) {
            if (!v.looping) {
                return false;
            }
            v.position %= end;
        }
    }
    return true;
}

} // namespace

Mixer::Mixer(platform::Clock* noDeviceClock) : clock_(noDeviceClock) {
    if (clock_) {
        clockStartMs_ = clock_->monotonicMs();
    }
}

std::uint64_t Mixer::stepFor(std::uint32_t samplesPerSec) {
    return (static_cast<std::uint64_t>(samplesPerSec) << 32) / kDeviceFormat.samplesPerSec;
}

void Mixer::updateGains(BufferVoice& voice) {
    const float volume = gainForHundredthsOfDb(voice.volume);
    // A positive pan attenuates the left side, a negative one the right side.
    voice.gainLeft = volume * (voice.pan > 0 ? gainForHundredthsOfDb(-voice.pan) : 1.0f);
    voice.gainRight = volume * (voice.pan < 0 ? gainForHundredthsOfDb(voice.pan) : 1.0f);
}

std::shared_ptr<BufferVoice> Mixer::addBuffer(const PcmFormat& format, std::uint32_t bytes) {
    auto voice = std::make_shared<BufferVoice>();
    voice->format = format;
    voice->bytes = bytes;
    voice->frames = bytes / format.blockAlign();
    voice->data = std::make_unique<std::uint8_t[]>(bytes);
    std::memset(voice->data.get(), format.bitsPerSample == 8 ? 0x80 : 0, bytes);
    voice->step = stepFor(format.samplesPerSec);
    std::lock_guard lock(mutex_);
    voice->lost = shutDown_;
    buffers_.push_back(voice);
    return voice;
}

std::shared_ptr<StreamVoice> Mixer::addStream() {
    auto voice = std::make_shared<StreamVoice>();
    std::lock_guard lock(mutex_);
    voice->lost = shutDown_;
    streams_.push_back(voice);
    return voice;
}

bool Mixer::anythingPlaying() {
    std::lock_guard lock(mutex_);
    return std::any_of(buffers_.begin(), buffers_.end(), [](const auto& v) { return v->playing; }) ||
           std::any_of(streams_.begin(), streams_.end(), [](const auto& s) { return s->playing; });
}

void Mixer::remove(const BufferVoice* voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(buffers_, [voice](const auto& v) { return v.get() == voice; });
    wakeLocked();
}

void Mixer::remove(const StreamVoice* voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(streams_, [voice](const auto& v) { return v.get() == voice; });
    wakeLocked();
}

void Mixer::shutdown() {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    for (auto& v : buffers_) {
        v->lost = true;
        v->playing = false;
    }
    for (auto& s : streams_) {
        s->lost = true;
        s->playing = false;
    }
    buffers_.clear();
    streams_.clear();
}

void Mixer::endLocked(BufferVoice& voice) {
    voice.playing = false;
    voice.position = 0;
    if (voice.onStop) {
        events_.push_back(voice.onStop);
    }
    wakeLocked();
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    accumulator_.assign(frames * 2, 0.0f);
    float* acc = accumulator_.data();
    for (auto& vp : buffers_) {
        BufferVoice& v = *vp;
        if (!v.playing || v.frames == 0) {
            continue;
        }
        bool more = true;
        const bool eight = v.format.bitsPerSample == 8;
        if (v.format.channels == 1) {
            more = eight ? mixVoice<8, 1>(v, acc, frames) : mixVoice<16, 1>(v, acc, frames);
        } else {
            more = eight ? mixVoice<8, 2>(v, acc, frames) : mixVoice<16, 2>(v, acc, frames);
        }
        if (!more) {
            endLocked(v);
        }
    }
    for (auto& sp : streams_) {
        StreamVoice& s = *sp;
        if (!s.playing) {
            continue;
        }
        const std::size_t n = std::min(frames, s.samples.size() / 2);
        for (std::size_t i = 0; i < 2 * n; ++i) {
            acc[i] += static_cast<float>(s.samples[i]) * s.gain;
        }
        s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(2 * n));
        s.framesPlayed += n;
    }
    for (std::size_t i = 0; i < frames * 2; ++i) {
        const float x = std::clamp(acc[i], -32768.0f, 32767.0f);
        out[i] = static_cast<std::int16_t>(std::lrint(x));
    }
    framesRendered_ += frames;
}

void Mixer::skipLocked(std::uint64_t frames) {
    for (auto& vp : buffers_) {
        BufferVoice& v = *vp;
        if (!v.playing || v.frames == 0) {
            continue;
        }
        const std::uint64_t waited = std::min(v.delay, frames);
        v.delay -= waited;
        if (waited == frames) {
            continue;
        }
        const std::uint64_t moved = frames - waited;
        const Wide end = static_cast<Wide>(v.frames) << 32;
        const Wide next = v.position + static_cast<Wide>(v.step) * moved;
        if (next < end) {
            v.position = static_cast<std::uint64_t>(next);
        } else if (v.looping) {
            v.position = static_cast<std::uint64_t>(next % end);
        } else {
            endLocked(v);
        }
    }
    for (auto& sp : streams_) {
        StreamVoice& s = *sp;
        if (!s.playing) {
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, s.samples.size() / 2));
        s.samples.erase(s.samples.begin(), s.samples.begin() + static_cast<std::ptrdiff_t>(2 * n));
        s.framesPlayed += n;
    }
    framesRendered_ += frames;
}

void Mixer::advanceToClock() {
    if (!clock_) {
        return;
    }
    std::lock_guard lock(mutex_);
    const std::uint64_t now = clock_->monotonicMs();
    if (now <= clockStartMs_) {
        return;
    }
    const std::uint64_t target = (now - clockStartMs_) * kDeviceFormat.samplesPerSec / 1000u;
    if (target > framesRendered_) {
        skipLocked(target - framesRendered_);
    }
}

std::optional<std::chrono::milliseconds> Mixer::dueLocked() const {
    if (!clock_) {
        return std::nullopt;
    }
    // Longest sleep while something plays: a clock moved by hand (tests) is not noticed sooner.
    constexpr std::chrono::milliseconds kLongest{50};
    // A stream is fed as it plays: its queue is taken off at a steady pace.
    constexpr std::chrono::milliseconds kStreamPace{4};
    std::optional<std::chrono::milliseconds> due;
    const auto sooner = [&due](std::chrono::milliseconds d) { due = due ? std::min(*due, d) : d; };
    for (const auto& vp : buffers_) {
        const BufferVoice& v = *vp;
        if (!v.playing || v.frames == 0) {
            continue;
        }
        if (v.looping || v.step == 0) {
            sooner(kLongest);
            continue;
        }
        const Wide left = (static_cast<Wide>(v.frames) << 32) - std::min<Wide>(v.position, static_cast<Wide>(v.frames) << 32);
        const Wide frames = v.delay + (left + v.step - 1) / v.step;
        // The clock counts whole milliseconds: one more, so the end is due when the wait is over.
        const Wide ms = frames * 1000 / kDeviceFormat.samplesPerSec + 1;
        sooner(std::chrono::milliseconds(static_cast<std::int64_t>(std::min<Wide>(ms, kLongest.count()))));
    }
    for (const auto& sp : streams_) {
        if (sp->playing && !sp->samples.empty()) {
            sooner(kStreamPace);
        }
    }
    return due;
}

void Mixer::waitForWork(std::vector<std::function<void()>>& out) {
    std::unique_lock lock(mutex_);
    if (!woken_) {
        if (const auto due = dueLocked()) {
            eventsReady_.wait_for(lock, *due, [this] { return woken_; });
        } else {
            eventsReady_.wait(lock, [this] { return woken_; });
        }
    }
    woken_ = false;
    out.swap(events_);
    events_.clear();
}

void Mixer::takeEvents(std::vector<std::function<void()>>& out) {
    std::lock_guard lock(mutex_);
    out.swap(events_);
    events_.clear();
}

void Mixer::wake() {
    std::lock_guard lock(mutex_);
    wakeLocked();
}

void Mixer::wakeLocked() {
    woken_ = true;
    eventsReady_.notify_all();
}

} // namespace platform::audio::detail

#pragma once
// The one mixer behind every sound buffer and stream of a device: it resamples each voice to the
// device format and sums them. A real device pulls frames from its audio thread; without one the
// mixer follows a clock, so cursors move and sounds end on time all the same.

#include "platform/core/Clock.h"
#include "platform/audio/PcmFormat.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::audio::detail {

// One DirectSound-style buffer as the mixer sees it. Fields other than `data` are guarded by the
// mixer's mutex; `data` is written by the owner through lock/unlock while the mixer reads the part
// that is playing, as the locking contract allows.
struct BufferVoice {
    PcmFormat format;
    std::uint32_t bytes = 0;
    std::uint32_t frames = 0;
    std::unique_ptr<std::uint8_t[]> data;
    std::uint64_t position = 0; // frames, 32.32 fixed point
    std::uint64_t step = 0;     // source frames per device frame, 32.32
    std::uint64_t delay = 0;    // no-device mode: device frames before the voice moves
    bool playing = false;
    bool looping = false;
    bool lost = false;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    std::function<void()> onStop;
};

// A queue of device-format frames (movie sound): it plays what was pushed and is silent when empty.
struct StreamVoice {
    std::deque<std::int16_t> samples; // interleaved stereo
    bool playing = false;
    bool lost = false;
    float gain = 1.0f;
    std::uint64_t framesPlayed = 0;
};

class Mixer {
public:
    // With a clock the mixer runs in no-device mode and advances itself to the clock's time.
    explicit Mixer(platform::Clock* noDeviceClock);

    // Device audio thread: the next `frames` frames of the device format.
    void mix(std::int16_t* out, std::size_t frames);
    // No-device mode: play (silently) everything due up to the clock's now.
    void advanceToClock();

    bool isNoDevice() const { return clock_ != nullptr; }
    // Device frames a voice waits after play() without a device: the clock counts whole
    // milliseconds, so a start within one would otherwise end up to a millisecond early.
    static constexpr std::uint64_t kNoDeviceStartDelay = 45;
    void setWriteAheadFrames(std::uint32_t frames) { writeAhead_ = frames; }
    std::uint32_t writeAheadFrames() const { return writeAhead_; }

    std::shared_ptr<BufferVoice> addBuffer(const PcmFormat& format, std::uint32_t bytes);
    std::shared_ptr<StreamVoice> addStream();
    // Whether a buffer or a stream plays now (a stream waiting for its next samples counts).
    bool anythingPlaying();
    void remove(const BufferVoice* voice);
    void remove(const StreamVoice* voice);
    // Every voice becomes lost and silent: the device behind them is gone.
    void shutdown();
    bool isShutDown() const { return shutDown_; }

    static void updateGains(BufferVoice& voice);
    static std::uint64_t stepFor(std::uint32_t samplesPerSec);

    // Guards the voice lists and every voice's playback state (not buffer bytes).
    std::mutex& mutex() { return mutex_; }
    // The service thread's wait: until woken (a stop notification, a voice starting, stopping or
    // going, the device going) or, without a device, until the next voice is due to end; then moves the pending stop
    // notifications to `out`. With nothing playing it sleeps until woken.
    void waitForWork(std::vector<std::function<void()>>& out);
    void takeEvents(std::vector<std::function<void()>>& out);
    void wake();
    // The same with the mutex held: a voice was started or moved, so its end may come sooner.
    void wakeLocked();

private:
    void skipLocked(std::uint64_t frames);
    void endLocked(BufferVoice& voice);
    // Without a device: how long until something playing is due (a voice's end), or none.
    std::optional<std::chrono::milliseconds> dueLocked() const;

    platform::Clock* clock_;
    std::uint64_t clockStartMs_ = 0;
    std::uint64_t framesRendered_ = 0;
    std::uint32_t writeAhead_ = 441;
    bool shutDown_ = false;

    std::mutex mutex_;
    std::condition_variable eventsReady_;
    bool woken_ = false;
    std::vector<std::shared_ptr<BufferVoice>> buffers_;
    std::vector<std::shared_ptr<StreamVoice>> streams_;
    std::vector<std::function<void()>> events_;
    std::vector<float> accumulator_;
};

} // namespace platform::audio::detail

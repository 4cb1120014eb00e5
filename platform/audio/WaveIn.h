#pragma once
// Wave input: records 16-bit mono PCM at a requested rate into a ring of buffers the owner queues.
// Each filled buffer is handed back with the bytes recorded, and the owner queues it again. The
// sound comes from the default microphone or, when a wave file is named (a setting, for tests and
// demonstrations), from that file played as if spoken into the microphone.

#include "platform/audio/PcmFormat.h"
#include "platform/audio/SoundResult.h"
#include "platform/core/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::audio {

struct WaveBuffer {
    std::vector<std::uint8_t> data; // its size is the buffer's length
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
};

struct CaptureOptions {
    // Empty: the default microphone. Otherwise a RIFF WAVE file (any PCM format; converted).
    std::filesystem::path waveFile;
    // Wave file: deliver at the pace of speech (on the clock), or as fast as buffers are queued.
    bool realTime = true;
    // Wave file: once it has been spoken, the microphone hears silence (as a real one would).
    bool silenceAfterEnd = true;
    // Time base of the real-time wave file; null means the process clock.
    platform::Clock* clock = nullptr;
};

class CaptureSource;

class WaveIn {
public:
    // Called on the capture's delivery thread with every filled buffer, in recording order.
    using BufferDone = std::function<void(WaveBuffer)>;

    // `format` must be 16-bit mono PCM (WAVERR_BADFORMAT otherwise, and for a rate the device cannot
    // give); MMSYSERR_BADDEVICEID/NODRIVER/ALLOCATED when the input cannot be opened.
    static MMRESULT open(const PcmFormat& format, const CaptureOptions& options, BufferDone onDone,
                         std::unique_ptr<WaveIn>& waveIn);
    ~WaveIn();
    WaveIn(const WaveIn&) = delete;
    WaveIn& operator=(const WaveIn&) = delete;

    const PcmFormat& format() const { return format_; }
    const std::string& lastError() const { return lastError_; }
    static bool supportsAutomaticGain() { return false; }

    // Queues an empty buffer (its length a whole number of samples, at least one).
    MMRESULT addBuffer(WaveBuffer buffer);
    MMRESULT start();
    MMRESULT stop();
    // Stops recording and hands back, in order, every buffer not yet delivered: the one being
    // filled keeps what it holds, the others are empty.
    std::vector<WaveBuffer> reset();
    // reset(), then the input is closed.
    std::vector<WaveBuffer> close();

    // Sources push recorded samples here (any thread); answers how many found room in a queued
    // buffer (a microphone drops the rest, as a real one does when the owner is late).
    std::size_t feed(const std::int16_t* samples, std::size_t count);
    // True when a queued buffer waits for samples; sources that must not drop wait for it.
    bool waitForBuffer(std::chrono::milliseconds timeout);
    // True once the buffer being filled holds at least `bytes` (a recording's tail that fills no
    // whole buffer); false at the time-out or when no buffer is being filled.
    bool waitForPartial(std::uint32_t bytes, std::chrono::milliseconds timeout);

private:
    WaveIn(const PcmFormat& format, BufferDone onDone);
    void deliveryLoop();

    PcmFormat format_;
    BufferDone onDone_;
    std::string lastError_;
    std::unique_ptr<CaptureSource> source_;

    std::mutex mutex_; // guards the queues and flags below
    std::condition_variable changed_;
    std::deque<WaveBuffer> queued_;
    std::deque<WaveBuffer> done_;
    bool recording_ = false;
    bool delivering_ = false;
    bool quit_ = false;
    bool closed_ = false;
    std::thread delivery_;
};

} // namespace platform::audio

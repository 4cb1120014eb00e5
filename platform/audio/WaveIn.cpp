#include "platform/audio/WaveIn.h"

#include "platform/audio/CaptureSource.h"

#include <cstring>

namespace platform::audio {

WaveIn::WaveIn(const PcmFormat& format, BufferDone onDone) : format_(format), onDone_(std::move(onDone)) {}

MMRESULT WaveIn::open(const PcmFormat& format, const CaptureOptions& options, BufferDone onDone,
                      std::unique_ptr<WaveIn>& waveIn) {
    waveIn.reset();
    if (format.channels != 1 || format.bitsPerSample != 16 || format.samplesPerSec == 0) {
        return WAVERR_BADFORMAT;
    }
    std::unique_ptr<WaveIn> w(new WaveIn(format, std::move(onDone)));
    const MMRESULT r = options.waveFile.empty()
                           ? MicrophoneSource::open(format, *w, w->source_, w->lastError_)
                           : WaveFileSource::open(format, options, *w, w->source_, w->lastError_);
    if (r != MMSYSERR_NOERROR) {
        return r;
    }
    w->delivery_ = std::thread([p = w.get()] { p->deliveryLoop(); });
    waveIn = std::move(w);
    return MMSYSERR_NOERROR;
}

WaveIn::~WaveIn() {
    close();
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    if (delivery_.joinable()) {
        delivery_.join();
    }
}

MMRESULT WaveIn::addBuffer(WaveBuffer buffer) {
    if (buffer.data.empty() || buffer.data.size() % format_.blockAlign() != 0) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard lock(mutex_);
    if (closed_) {
        return MMSYSERR_INVALHANDLE;
    }
    buffer.bytesRecorded = 0;
    queued_.push_back(std::move(buffer));
    changed_.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::start() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return MMSYSERR_INVALHANDLE;
        }
        recording_ = true;
    }
    source_->start();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveIn::stop() {
    source_->stop();
    std::lock_guard lock(mutex_);
    recording_ = false;
    return closed_ ? MMSYSERR_INVALHANDLE : MMSYSERR_NOERROR;
}

std::vector<WaveBuffer> WaveIn::reset() {
    if (source_) {
        source_->stop();
    }
    std::unique_lock lock(mutex_);
    recording_ = false;
    // The buffer in the owner's hands finishes its delivery; everything after it comes back here.
    changed_.wait(lock, [this] { return !delivering_; });
    std::vector<WaveBuffer> pending;
    for (auto* queue : {&done_, &queued_}) {
        for (auto& b : *queue) {
            pending.push_back(std::move(b));
        }
        queue->clear();
    }
    return pending;
}

std::vector<WaveBuffer> WaveIn::close() {
    std::vector<WaveBuffer> pending = reset();
    source_.reset();
    std::lock_guard lock(mutex_);
    closed_ = true;
    return pending;
}

std::size_t WaveIn::feed(const std::int16_t* samples, std::size_t count) {
    std::lock_guard lock(mutex_);
    if (!recording_) {
        return 0;
    }
    std::size_t taken = 0;
    while (taken < count && !queued_.empty()) {
        WaveBuffer& b = queued_.front();
        const std::size_t room = (b.data.size() - b.bytesRecorded) / 2;
        const std::size_t n = std::min(room, count - taken);
        std::memcpy(b.data.data() + b.bytesRecorded, samples + taken, n * 2);
        b.bytesRecorded += static_cast<std::uint32_t>(n * 2);
        taken += n;
        if (b.bytesRecorded == b.data.size()) {
            done_.push_back(std::move(b));
            queued_.pop_front();
            changed_.notify_all();
        }
    }
    if (taken > 0) changed_.notify_all(); // a partly filled buffer has grown
    return taken;
}

bool WaveIn::waitForPartial(std::uint32_t bytes, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return !queued_.empty() && queued_.front().bytesRecorded >= bytes; });
}

bool WaveIn::waitForBuffer(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return quit_ || (recording_ && !queued_.empty()); }) &&
           !quit_;
}

void WaveIn::deliveryLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return quit_ || !done_.empty(); });
        if (quit_) {
            return;
        }
        WaveBuffer b = std::move(done_.front());
        done_.pop_front();
        delivering_ = true;
        lock.unlock();
        if (onDone_) {
            onDone_(std::move(b));
        }
        lock.lock();
        delivering_ = false;
        changed_.notify_all();
    }
}

} // namespace platform::audio

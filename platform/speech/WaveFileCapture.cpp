/*
 * Plays a wave file as if it were a live capture source. start() reads and converts the whole file
 * before any thread exists, so a bad file is reported by its return code. A worker thread then
 * hands the sink blocks of 20 ms on a clock, followed by silence until stop() ends it.
 */
#include "platform/core/WholeFile.h"
#include "platform/speech/AsrTypes.h"
#include "platform/speech/CaptureSource.h"
#include "platform/speech/WaveStream.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::speech {
namespace {

class WaveFileCapture final : public CaptureSource {
public:
    WaveFileCapture(std::string path, double speed) : m_path(std::move(path)), m_speed(speed > 0 ? speed : 1.0) {}
    ~WaveFileCapture() override { stop(); }

    std::uint32_t sampleRate() const override { return kRecognizerRate; }

    std::int32_t start(Sink sink, std::string& detail) override {
        // Joins the thread of an earlier start first: it reads m_samples without a lock, and
        // assigning to a joinable std::thread would terminate the process.
        stop();
        std::vector<std::uint8_t> bytes;
        if (const std::error_code failed = readWholeFile(m_path, bytes)) {
            detail = m_path + " " + readErrorText(failed);
            return kAsrCaptureDevice;
        }
        WaveFormat declared;
        WaveStream stream(declared, true);
        WaveStream::Output out;
        if (const std::int32_t code = stream.feed(bytes.data(), bytes.size(), out, detail); code != kAsrOk) {
            return code;
        }
        // feed() also returns kAsrOk for plain samples and for a file too short to judge, an empty
        // one included, so the mode has to be asked for.
        if (!stream.isWaveFile()) {
            detail = m_path + " is not a wave file";
            return kAsrBadWaveData;
        }
        m_samples = std::move(out.samples);
        m_stop = false;
        m_thread = std::thread([this, sink = std::move(sink)] { run(sink); });
        return kAsrOk;
    }

    void stop() override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        // Waits for a sink call in progress, so the caller must not hold a lock the sink needs,
        // nor be the sink itself.
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

private:
    void run(const Sink& sink) {
        constexpr std::size_t kBlock = kRecognizerRate / 50; // 20 ms
        const std::vector<std::int16_t> silence(kBlock, 0);
        // At speed 2 a block goes out every 10 ms, though it still holds 320 samples.
        const auto period = std::chrono::duration<double>(0.02 / m_speed);
        auto due = std::chrono::steady_clock::now();
        std::size_t pos = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                if (m_wake.wait_until(lock, due, [this] { return m_stop; })) {
                    return;
                }
            }
            if (pos < m_samples.size()) {
                // The last block may be short: 1000 samples go out as 320, 320, 320 and 40.
                const std::size_t n = std::min(kBlock, m_samples.size() - pos);
                sink(m_samples.data() + pos, n);
                pos += n;
            } else {
                sink(silence.data(), silence.size());
            }
            // Counted from the previous due time, not from now, so a slow sink causes no lasting
            // drift.
            due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        }
    }

    std::string m_path;
    double m_speed;
    std::vector<std::int16_t> m_samples;
    std::mutex m_lock; // guards m_stop
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

std::unique_ptr<CaptureSource> makeWaveFileCapture(std::string path, double speed) {
    return std::make_unique<WaveFileCapture>(std::move(path), speed);
}

} // namespace platform::speech

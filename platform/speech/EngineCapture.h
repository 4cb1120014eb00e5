#pragma once
// The microphone the recognizer records itself (acquisition source 2): the audio layer's wave input,
// at the recognizer's rate when the device gives it, else at a rate it does give and resampled. What
// it hears is the process's microphone setting unless the engine was given other options.

#include "platform/audio/WaveIn.h"
#include "platform/audio/Resampler.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::speech {

class EngineCapture {
public:
    // Receives 16 kHz mono samples on the capture's delivery thread.
    using Sink = std::function<void(const std::int16_t* samples, std::size_t count)>;

    // Starts recording: 0, or kAsrCaptureDevice with `detail`.
    static std::int32_t start(const audio::CaptureOptions& options, Sink sink, std::unique_ptr<EngineCapture>& capture,
                              std::string& detail);
    // Returns once no further sink call can come; the sink may still be running until then, so the
    // owner must not hold a lock the sink takes.
    ~EngineCapture();
    EngineCapture(const EngineCapture&) = delete;
    EngineCapture& operator=(const EngineCapture&) = delete;

private:
    EngineCapture(Sink sink, std::uint32_t rate);
    void delivered(audio::WaveBuffer buffer);

    Sink m_sink;
    std::unique_ptr<audio::Resampler> m_resampler; // delivery thread only; none at the recognizer's rate
    std::vector<std::int16_t> m_output;
    std::unique_ptr<audio::WaveIn> m_waveIn;
};

} // namespace platform::speech

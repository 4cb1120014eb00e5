/*
 * Records the microphone and hands the sink mono 16-bit samples at the recognizer's rate. Starting
 * tries the rates in order until the device accepts one, queues the buffers, and only then starts
 * the input and gives the capture to the caller. From there each filled buffer is resampled if
 * needed, passed to the sink and queued again.
 */
#include "platform/speech/EngineCapture.h"

#include "platform/speech/AsrTypes.h"
#include "platform/speech/WaveStream.h"

namespace platform::speech {
namespace {

// Rates tried in turn: the recognizer's first, then what sound cards commonly record at.
constexpr std::uint32_t kRates[] = {kRecognizerRate, 48000, 44100, 22050, 11025, 8000};
constexpr int kBuffers = 10;
constexpr std::uint32_t kBufferMs = 20;

} // namespace

EngineCapture::EngineCapture(Sink sink, std::uint32_t rate) : m_sink(std::move(sink)) {
    if (rate != kRecognizerRate) {
        m_resampler = std::make_unique<audio::Resampler>(rate, kRecognizerRate);
    }
}

// The input's callback holds a raw pointer to this object, so delivery has to end while the sink
// and resampler still exist.
EngineCapture::~EngineCapture() {
    if (m_waveIn) {
        m_waveIn->close();
    }
}

std::int32_t EngineCapture::start(const audio::CaptureOptions& options, Sink sink,
                                  std::unique_ptr<EngineCapture>& capture, std::string& detail) {
    capture.reset();
    for (const std::uint32_t rate : kRates) {
        std::unique_ptr<EngineCapture> c(new EngineCapture(sink, rate));
        // Stays valid when `capture` takes ownership below, since moving the unique_ptr does not
        // move the object.
        EngineCapture* self = c.get();
        const audio::PcmFormat format{1, rate, 16};
        std::string error;
        const audio::MMRESULT r = audio::WaveIn::open(
            format, options, [self](audio::WaveBuffer b) { self->delivered(std::move(b)); }, c->m_waveIn, &error);
        // Only a refused format leads to the next rate; another error ends the search.
        if (r == audio::WAVERR_BADFORMAT) {
            continue;
        }
        if (r != audio::MMSYSERR_NOERROR) {
            detail = "the input device could not be opened (wave input error " + std::to_string(r) + "): " + error;
            return kAsrCaptureDevice;
        }
        // Two bytes per sample: 44100 Hz gives 882 samples, 1764 bytes; 11025 Hz gives 220, the
        // half sample being dropped.
        const std::size_t bytes = 2 * static_cast<std::size_t>(rate * kBufferMs / 1000);
        for (int i = 0; i < kBuffers; ++i) {
            c->m_waveIn->addBuffer(audio::WaveBuffer{std::vector<std::uint8_t>(bytes), 0, 0});
        }
        c->m_waveIn->start();
        capture = std::move(c);
        return kAsrOk;
    }
    detail = "the input device records at none of the rates the recognizer can use";
    return kAsrCaptureDevice;
}

void EngineCapture::delivered(audio::WaveBuffer buffer) {
    const auto* samples = reinterpret_cast<const std::int16_t*>(buffer.data.data());
    const std::size_t count = buffer.bytesRecorded / 2;
    if (!m_resampler) {
        m_sink(samples, count);
    } else {
        m_output.clear();
        m_resampler->process(samples, count, m_output);
        if (!m_output.empty()) {
            m_sink(m_output.data(), m_output.size());
        }
    }
    // `samples` points into this buffer, so it is requeued only after the sink has returned.
    m_waveIn->addBuffer(std::move(buffer));
}

} // namespace platform::speech

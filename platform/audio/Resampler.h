#pragma once
// Streaming sample-rate conversion of 16-bit mono audio with a windowed-sinc filter whose cut-off
// follows the lower of the two rates, so down-sampling does not fold high frequencies into the band
// the recognizer listens to.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

class Resampler {
public:
    Resampler(std::uint32_t inputRate, std::uint32_t outputRate);

    // Appends the output for `count` more input samples; a few milliseconds stay buffered.
    void process(const std::int16_t* input, std::size_t count, std::vector<std::int16_t>& output);
    // Appends what is still buffered, as if silence followed.
    void flush(std::vector<std::int16_t>& output);

private:
    void produce(std::vector<std::int16_t>& output, std::int64_t limit);

    std::uint32_t m_inRate;
    std::uint32_t m_outRate;
    double m_step;       // input samples per output sample
    double m_cutoff;     // of the filter, relative to the input's Nyquist frequency
    int m_halfWidth;     // filter taps on each side
    std::vector<float> m_buffer;
    std::int64_t m_bufferStart = 0; // input index of m_buffer[0]
    std::int64_t m_nextOutput = 0;
};

} // namespace platform::audio

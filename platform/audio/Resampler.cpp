#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace platform::audio {

Resampler::Resampler(std::uint32_t inputRate, std::uint32_t outputRate)
    : m_inRate(inputRate), m_outRate(outputRate), m_step(static_cast<double>(inputRate) / outputRate),
      m_cutoff(std::min(1.0, static_cast<double>(outputRate) / inputRate) * 0.95),
      m_halfWidth(static_cast<int>(std::ceil(12.0 / m_cutoff))) {
    // Start with silence to the left so the first samples have a full filter.
    m_buffer.assign(static_cast<std::size_t>(m_halfWidth), 0.0f);
    m_bufferStart = -m_halfWidth;
}

void Resampler::process(const std::int16_t* input, std::size_t count, std::vector<std::int16_t>& output) {
    if (m_inRate == m_outRate) {
        output.insert(output.end(), input, input + count);
        return;
    }
    m_buffer.insert(m_buffer.end(), input, input + count);
    produce(output, INT64_MAX);
}

void Resampler::flush(std::vector<std::int16_t>& output) {
    if (m_inRate == m_outRate) {
        return;
    }
    // Pad with silence, but keep only the outputs that fall inside the real input.
    const std::int64_t inputEnd = m_bufferStart + static_cast<std::int64_t>(m_buffer.size());
    const auto wanted = static_cast<std::int64_t>(std::ceil(static_cast<double>(inputEnd) / m_step));
    m_buffer.insert(m_buffer.end(), static_cast<std::size_t>(m_halfWidth) + 1, 0.0f);
    produce(output, wanted);
    m_buffer.assign(static_cast<std::size_t>(m_halfWidth), 0.0f);
    m_bufferStart = inputEnd - m_halfWidth;
}

void Resampler::produce(std::vector<std::int16_t>& output, std::int64_t limit) {
    const std::int64_t available = m_bufferStart + static_cast<std::int64_t>(m_buffer.size());
    for (;;) {
        const double t = m_nextOutput * m_step;
        const auto centre = static_cast<std::int64_t>(std::floor(t));
        if (centre + m_halfWidth >= available || m_nextOutput >= limit) {
            break;
        }
        double sum = 0.0;
        for (std::int64_t j = centre - m_halfWidth + 1; j <= centre + m_halfWidth; ++j) {
            const double d = t - static_cast<double>(j);
            const double x = d * m_cutoff;
            const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * d / m_halfWidth);
            sum += m_buffer[static_cast<std::size_t>(j - m_bufferStart)] * m_cutoff * sinc * w;
        }
        output.push_back(static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L)));
        ++m_nextOutput;
    }
    // Drop input no later output can reach.
    const std::int64_t keepFrom = static_cast<std::int64_t>(std::floor(m_nextOutput * m_step)) - m_halfWidth;
    if (keepFrom > m_bufferStart + 4096) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + (keepFrom - m_bufferStart));
        m_bufferStart = keepFrom;
    }
}

} // namespace platform::audio

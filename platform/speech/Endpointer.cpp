#include "platform/speech/Endpointer.h"

#include <algorithm>
#include <cmath>

namespace platform::speech {
namespace {

constexpr std::size_t kFrame = 160;           // 10 ms at 16 kHz
constexpr std::size_t kPreroll = 30 * kFrame; // 300 ms
constexpr double kStartAbove = 12.0;          // dB over the floor that count as speech
constexpr double kEndAbove = 8.0;             // dB over the floor that still count as speech
constexpr double kMinSpeech = 40.0;           // dB; quieter frames are never speech
constexpr double kFloorRise = 0.05;           // dB per frame the floor may climb
constexpr int kStartFrames = 5;
// A voice fades out over a few hundred milliseconds, and a room rings on after it; this far under the
// utterance's loudest frame it is over for the listener, and the trailing silence counts from there.
constexpr double kTailUnderPeak = 30.0;

double frameEnergy(const std::int16_t* s) {
    double sum = 0.0;
    for (std::size_t i = 0; i < kFrame; ++i) {
        sum += static_cast<double>(s[i]) * s[i];
    }
    return 10.0 * std::log10(sum / kFrame + 1.0);
}

} // namespace

Endpointer::Endpointer(Settings settings) : m_settings(settings) {}

void Endpointer::reset() {
    m_partial.clear();
    m_preroll.clear();
    m_utterance.clear();
    m_done.clear();
    m_floorSet = false;
    m_inSpeech = false;
    m_loudRun = 0;
    m_quietRun = 0;
}

bool Endpointer::feed(const std::int16_t* samples, std::size_t count) {
    const bool before = m_inSpeech;
    bool started = false;
    for (std::size_t i = 0; i < count; ++i) {
        m_partial.push_back(samples[i]);
        if (m_partial.size() == kFrame) {
            const bool was = m_inSpeech;
            frame(m_partial.data());
            m_partial.clear();
            started = started || (!was && m_inSpeech);
        }
    }
    return started || (!before && m_inSpeech);
}

void Endpointer::frame(const std::int16_t* s) {
    const double e = frameEnergy(s);
    if (!m_floorSet) {
        m_floor = e;
        m_floorSet = true;
    }
    if (!m_inSpeech) {
        m_preroll.insert(m_preroll.end(), s, s + kFrame);
        while (m_preroll.size() > kPreroll) {
            m_preroll.pop_front();
        }
        m_loudRun = (e > m_floor + kStartAbove && e > kMinSpeech) ? m_loudRun + 1 : 0;
        if (m_loudRun >= kStartFrames) {
            m_inSpeech = true;
            m_quietRun = 0;
            m_peak = e;
            m_utterance.assign(m_preroll.begin(), m_preroll.end());
            m_preroll.clear();
            return;
        }
        m_floor = e < m_floor ? e : m_floor + kFloorRise;
        return;
    }
    m_utterance.insert(m_utterance.end(), s, s + kFrame);
    m_peak = std::max(m_peak, e);
    const bool quiet = e < m_floor + kEndAbove || e < kMinSpeech || e < m_peak - kTailUnderPeak;
    m_quietRun = quiet ? m_quietRun + 1 : 0;
    const bool silentLongEnough = m_quietRun * 10 >= m_settings.trailingSilenceMs;
    const bool tooLong = static_cast<long>(m_utterance.size()) >= static_cast<long>(m_settings.maxUtteranceMs) * 16;
    if (silentLongEnough || tooLong) {
        finishNow();
    }
}

bool Endpointer::finishNow() {
    if (!m_inSpeech) {
        return false;
    }
    m_done.push_back(std::move(m_utterance));
    m_utterance.clear();
    m_inSpeech = false;
    m_loudRun = 0;
    m_quietRun = 0;
    return true;
}

std::vector<std::int16_t> Endpointer::takeUtterance() {
    if (m_done.empty()) {
        return {};
    }
    std::vector<std::int16_t> u = std::move(m_done.front());
    m_done.pop_front();
    return u;
}

} // namespace platform::speech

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
// The energy is judged above this frequency: a microphone's DC offset, steady or settling as it
// opens, and the slow drift it makes are no sound to the listener (nor to the decoder, whose
// lowest band starts higher still).
constexpr double kJudgedFromHz = 60.0;
// A voice holds its level through a vowel, where a sound that only fades (a click's ring, an
// echo) falls away from its start: this many frames within kHeldUnderPeak of the loudest before them.
constexpr int kHeldFrames = 12;
constexpr double kHeldUnderPeak = 6.0;
// A voice fades out over a few hundred milliseconds, and a room rings on after it; this far under the
// utterance's loudest frame it is over for the listener, and the trailing silence counts from there.
constexpr double kTailUnderPeak = 30.0;

} // namespace

Endpointer::Endpointer(Settings settings) : m_settings(settings) {}

double Endpointer::frameEnergy(const std::int16_t* s) {
    // A one-pole high-pass; before the first sample the input is taken to have stood at it, so an
    // offset present from the start is no step.
    constexpr double kPole = 1.0 - 2.0 * 3.14159265358979 * kJudgedFromHz / 16000.0;
    if (!m_dcPrimed) {
        m_dcIn = s[0];
        m_dcOut = 0.0;
        m_dcPrimed = true;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < kFrame; ++i) {
        m_dcOut = s[i] - m_dcIn + kPole * m_dcOut;
        m_dcIn = s[i];
        sum += m_dcOut * m_dcOut;
    }
    return 10.0 * std::log10(sum / kFrame + 1.0);
}

void Endpointer::reset() {
    m_partial.clear();
    m_preroll.clear();
    m_utterance.clear();
    m_done.clear();
    m_floorSet = false;
    m_dcPrimed = false;
    m_inSpeech = false;
    m_tentative = false;
    m_opening = true;
    m_openingAudio.clear();
    m_openingEnergy.clear();
    m_openingLoudest = 0.0;
    m_loudRun = 0;
    m_quietRun = 0;
}

bool Endpointer::feed(const std::int16_t* samples, std::size_t count) {
    bool started = false;
    for (std::size_t i = 0; i < count; ++i) {
        m_partial.push_back(samples[i]);
        if (m_partial.size() == kFrame) {
            const bool was = inSpeech();
            frame(m_partial.data());
            m_partial.clear();
            started = started || (!was && inSpeech());
        }
    }
    return started;
}

void Endpointer::frame(const std::int16_t* s) {
    const double e = frameEnergy(s);
    if (!m_floorSet) {
        m_floor = e;
        m_floorSet = true;
    }
    if (m_opening) {
        m_openingEnergy.push_back(e);
        m_openingLoudest = std::max(m_openingLoudest, e);
        if (!m_inSpeech) {
            m_openingAudio.insert(m_openingAudio.end(), s, s + kFrame);
        }
    }
    if (!m_inSpeech) {
        m_preroll.insert(m_preroll.end(), s, s + kFrame);
        while (m_preroll.size() > kPreroll) {
            m_preroll.pop_front();
        }
        m_loudRun = isLoud(e, m_floor) ? m_loudRun + 1 : 0;
        if (m_loudRun >= kStartFrames) {
            m_inSpeech = true;
            m_quietRun = 0;
            m_peak = e;
            m_utterance.assign(m_preroll.begin(), m_preroll.end());
            m_utteranceFrom = m_opening ? m_openingEnergy.size() - m_preroll.size() / kFrame : 0;
            m_preroll.clear();
            return;
        }
        const bool lowered = e < m_floor;
        m_floor = lowered ? e : m_floor + kFloorRise;
        if (lowered && startInOpening()) {
            endIfOver();
        } else if (m_opening && m_openingEnergy.size() * 10 >= static_cast<std::size_t>(m_settings.maxUtteranceMs)) {
            endOpening();
        }
        return;
    }
    m_utterance.insert(m_utterance.end(), s, s + kFrame);
    m_peak = std::max(m_peak, e);
    if (e < m_floor) {
        m_floor = e;
        startInOpening();
    }
    if (m_tentative) {
        m_loudRun = isLoud(e, m_floor) ? m_loudRun + 1 : 0;
        if (heldAsAVoice()) {
            m_tentative = false;
        } else if (m_loudRun >= kStartFrames) {
            beginAfterTheSound();
        }
    }
    m_quietRun = quietFrame(e) ? m_quietRun + 1 : 0;
    endIfOver();
}

bool Endpointer::heldAsAVoice() const {
    double loudest = 0.0;
    int held = 0;
    for (std::size_t i = m_speechFrom; i < m_openingEnergy.size(); ++i) {
        loudest = std::max(loudest, m_openingEnergy[i]);
        held += m_openingEnergy[i] >= loudest - kHeldUnderPeak ? 1 : 0;
    }
    return held >= kHeldFrames;
}

bool Endpointer::isLoud(double energy, double floor) {
    return energy > floor + kStartAbove && energy > kMinSpeech;
}

bool Endpointer::quietFrame(double e) const {
    return e < m_floor + kEndAbove || e < kMinSpeech || e < m_peak - kTailUnderPeak;
}

void Endpointer::endIfOver() {
    const bool silentLongEnough = m_quietRun * 10 >= m_settings.trailingSilenceMs;
    const bool tooLong = static_cast<long>(m_utterance.size()) >= static_cast<long>(m_settings.maxUtteranceMs) * 16;
    if (silentLongEnough || tooLong) {
        finishNow();
    }
}

void Endpointer::endOpening() {
    m_opening = false;
    m_openingAudio = {};
    m_openingEnergy = {};
}

bool Endpointer::startInOpening() {
    if (!m_opening || !isLoud(m_openingLoudest, m_floor)) {
        return false;
    }
    const std::size_t frames = m_openingEnergy.size();
    std::size_t run = 0;
    std::size_t first = frames;
    for (std::size_t i = 0; i < frames && first == frames; ++i) {
        run = isLoud(m_openingEnergy[i], m_floor) ? run + 1 : 0;
        if (run >= static_cast<std::size_t>(kStartFrames)) {
            first = i + 1 - run;
        }
    }
    if (first == frames) {
        return false;
    }
    // As a start found at the time would have kept it: the preroll before the run's fifth frame.
    const std::size_t prerollFrames = kPreroll / kFrame;
    const std::size_t from = first + kStartFrames > prerollFrames ? first + kStartFrames - prerollFrames : 0;
    const auto audioAt = [&](std::size_t frame) {
        return m_openingAudio.begin() + static_cast<std::ptrdiff_t>(frame * kFrame);
    };
    const auto loudest = *std::max_element(m_openingEnergy.begin() + static_cast<std::ptrdiff_t>(first), m_openingEnergy.end());
    if (m_inSpeech) {
        // The utterance began late, the floor then being too high: it reaches back.
        if (from < m_utteranceFrom) {
            m_utterance.insert(m_utterance.begin(), audioAt(from), audioAt(m_utteranceFrom));
            m_utteranceFrom = from;
        }
        m_speechFrom = std::min(m_speechFrom, first);
        m_peak = std::max(m_peak, loudest);
        return true;
    }
    m_inSpeech = true;
    m_speechFrom = first;
    m_tentative = !heldAsAVoice();
    m_utterance.assign(audioAt(from), m_openingAudio.end());
    m_utteranceFrom = from;
    m_peak = loudest;
    m_quietRun = 0;
    for (std::size_t i = frames; i > first && quietFrame(m_openingEnergy[i - 1]); --i) {
        ++m_quietRun;
    }
    m_loudRun = 0;
    m_preroll.clear();
    return true;
}

std::vector<std::int16_t> Endpointer::utteranceSoFar() const {
    const std::size_t beyondTrail =
        m_quietRun > kKeptTrailFrames ? static_cast<std::size_t>(m_quietRun - kKeptTrailFrames) * kFrame : 0;
    return {m_utterance.begin(), m_utterance.end() - static_cast<std::ptrdiff_t>(std::min(beyondTrail, m_utterance.size()))};
}

bool Endpointer::finishNow() {
    if (!m_inSpeech) {
        return false;
    }
    if (m_tentative) {
        dropTentative();
        return false;
    }
    m_utterance = utteranceSoFar();
    m_done.push_back(std::move(m_utterance));
    m_utterance.clear();
    endOpening();
    m_inSpeech = false;
    m_loudRun = 0;
    m_quietRun = 0;
    return true;
}

void Endpointer::dropTentative() {
    // Its quiet end is what came before whatever is heard next.
    const std::size_t kept = std::min(kPreroll, m_utterance.size());
    m_preroll.assign(m_utterance.end() - static_cast<std::ptrdiff_t>(kept), m_utterance.end());
    m_utterance.clear();
    endOpening();
    m_inSpeech = false;
    m_tentative = false;
    m_loudRun = 0;
    m_quietRun = 0;
}

void Endpointer::beginAfterTheSound() {
    // As speech starting after silence begins: with the 300 ms before the frame that made it speech.
    const std::size_t kept = std::min(kPreroll, m_utterance.size());
    m_utterance.erase(m_utterance.begin(), m_utterance.end() - static_cast<std::ptrdiff_t>(kept));
    m_peak = *std::max_element(m_openingEnergy.end() - kStartFrames, m_openingEnergy.end());
    m_tentative = false;
    m_quietRun = 0;
    endOpening();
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

#pragma once
// A voice as a learner says it into a microphone in a room, at 16 kHz: the voice, its reverberation
// fading away after it (0.5 s to fall by 60 dB, a comb of 37 ms mixed a third under the voice) and a
// floor of noise, going on `afterSeconds` past the end of the voice. The noise is a faint one of a
// few steps, or with `noiseUnderPeakDb` white noise that far under the voice's loudest 10 ms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace benchspeech {

// Where the voice of a dry recording ends: its last sample that is more than a whisper of noise.
inline std::size_t voiceEnd(const std::vector<std::int16_t>& voice) {
    std::size_t end = voice.size();
    while (end > 0 && std::abs(voice[end - 1]) < 8) {
        --end;
    }
    return end;
}

inline std::vector<std::int16_t> inARoom(const std::vector<std::int16_t>& voice, double afterSeconds,
                                         double noiseUnderPeakDb = 0) {
    const std::size_t spokenEnd = voiceEnd(voice);
    double loudest = 0;
    for (std::size_t f = 0; f + 160 <= spokenEnd; f += 160) {
        double sum = 0;
        for (std::size_t i = f; i < f + 160; ++i) sum += static_cast<double>(voice[i]) * voice[i];
        loudest = std::max(loudest, sum / 160);
    }
    // Uniform noise of that power: its amplitude is sqrt(3) times its root mean square.
    const double noiseAmplitude =
        noiseUnderPeakDb > 0 ? std::sqrt(3.0 * loudest * std::pow(10.0, -noiseUnderPeakDb / 10.0)) : 0.0;
    constexpr std::size_t kDelay = 592;
    const double feedback = std::pow(10.0, -3.0 * 0.037 / 0.5);
    std::vector<double> echo(spokenEnd + static_cast<std::size_t>(16000 * afterSeconds), 0.0);
    std::vector<std::int16_t> out(echo.size());
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < echo.size(); ++i) {
        const double dry = i < spokenEnd ? voice[i] : 0.0;
        echo[i] = (i >= kDelay ? feedback * echo[i - kDelay] : 0.0) + (i >= kDelay ? dry * 0.33 : 0.0);
        seed = seed * 1664525u + 1013904223u;
        const double noise = noiseAmplitude > 0 ? (static_cast<double>(seed >> 8) / 8388608.0 - 1.0) * noiseAmplitude
                                                 : static_cast<double>(seed >> 30) - 1.5;
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(dry + echo[i] + noise), -32768L, 32767L));
    }
    return out;
}

} // namespace benchspeech

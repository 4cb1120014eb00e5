#pragma once
// Sounds a microphone hears besides the learner's voice, at 16 kHz: the click of it opening, a
// burst of noise, its DC offset settling, the echo of the question just asked. The same samples in
// every run.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport::sounds {

inline constexpr double kRate = 16000;

inline std::int16_t clamped(double v) { return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// Uniform noise of `amplitude`, fading by `fadeDbPerSecond`.
inline std::vector<std::int16_t> fadingNoise(double seconds, double amplitude, double fadeDbPerSecond = 0) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(kRate * seconds));
    std::uint32_t seed = 7;
    for (std::size_t i = 0; i < s.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double level = amplitude * std::pow(10.0, -fadeDbPerSecond * static_cast<double>(i) / kRate / 20);
        s[i] = clamped(level * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
    }
    return s;
}

// A microphone's click as it opens: one loud sample, then 100 ms of ringing that dies away by 30 dB.
inline std::vector<std::int16_t> click() {
    auto s = fadingNoise(0.1, 4000, 300);
    s[0] = 20000;
    return s;
}

// A microphone's DC offset settling from `offset` with the time constant `tau` (seconds).
inline std::vector<std::int16_t> settlingOffset(double seconds, double offset, double tau) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(kRate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = clamped(offset * std::exp(-static_cast<double>(i) / kRate / tau));
    return s;
}

// What a room gives back of `voice` once it has ended, for `seconds`: its echo off a wall 6 m away
// as loud as the voice itself, dying by 60 dB in `rt60` seconds.
inline std::vector<std::int16_t> echoTail(const std::vector<std::int16_t>& voice, double seconds, double rt60) {
    std::size_t end = voice.size();
    while (end > 0 && std::abs(voice[end - 1]) < 8) --end;
    constexpr std::size_t kDelay = 592; // 37 ms
    const double feedback = std::pow(10.0, -3.0 * (static_cast<double>(kDelay) / kRate) / rt60);
    std::vector<double> echo(end + static_cast<std::size_t>(kRate * seconds), 0.0);
    for (std::size_t i = kDelay; i < echo.size(); ++i)
        echo[i] = feedback * echo[i - kDelay] + (i - kDelay < end ? voice[i - kDelay] : 0.0);
    std::vector<std::int16_t> tail;
    for (std::size_t i = end; i < echo.size(); ++i) tail.push_back(clamped(echo[i]));
    return tail;
}

// `a`, then `b`.
inline std::vector<std::int16_t> then(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `a` and `b` heard together, from their first samples.
inline std::vector<std::int16_t> mixed(std::vector<std::int16_t> a, const std::vector<std::int16_t>& b) {
    a.resize(std::max(a.size(), b.size()), 0);
    for (std::size_t i = 0; i < b.size(); ++i) a[i] = clamped(a[i] + b[i]);
    return a;
}

} // namespace testsupport::sounds

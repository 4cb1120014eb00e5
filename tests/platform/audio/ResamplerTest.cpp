// The one sample-rate converter: what speech recognition and wave-file capture feed through.
#include "platform/audio/Resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using platform::audio::Resampler;

std::vector<std::int16_t> tone(std::uint32_t rate, double seconds, double hz, double amplitude = 8000) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    }
    return s;
}

TEST(Resampler, KeepsATonesShapeAcrossRates) {
    for (const std::uint32_t rate : {11025u, 22050u, 44100u, 48000u, 8000u}) {
        Resampler r(rate, 16000);
        const auto in = tone(rate, 1.0, 440);
        std::vector<std::int16_t> out;
        for (std::size_t i = 0; i < in.size(); i += 333) {
            r.process(in.data() + i, std::min<std::size_t>(333, in.size() - i), out);
        }
        r.flush(out);
        EXPECT_NEAR(static_cast<double>(out.size()), 16000.0, 1.0) << rate;
        double error = 0;
        for (std::size_t k = 200; k + 200 < out.size(); ++k) {
            const double want = 8000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(k) / 16000);
            error = std::max(error, std::abs(out[k] - want));
        }
        EXPECT_LT(error, 40.0) << rate;
    }
}

TEST(Resampler, RemovesWhatTheLowerRateCannotHold) {
    // 7 kHz at 44.1 kHz cannot exist at 16 kHz: it must go, not fold back to 9 kHz - 7 kHz.
    Resampler r(44100, 16000);
    const auto in = tone(44100, 0.5, 9000);
    std::vector<std::int16_t> out;
    r.process(in.data(), in.size(), out);
    double peak = 0;
    for (std::size_t k = 200; k + 200 < out.size(); ++k) {
        peak = std::max(peak, std::abs(static_cast<double>(out[k])));
    }
    EXPECT_LT(peak, 200.0);
}

} // namespace

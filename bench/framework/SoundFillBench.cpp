// One 50 ms step of the sound manager on the timer thread with 16 streamed sounds playing: every
// ring refilled from its sound resource and the events delivered. Reported as a ratio of the 50 ms
// the step fills, next to the peer: copying the same bytes once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/DirectSound.h"
#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"

namespace {

constexpr int kSounds = 16;
constexpr std::uint32_t kRates[] = {11025, 22050};

TResourceSound* Tone(std::uint32_t rate, int seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate) * static_cast<std::size_t>(seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 37);
    const auto wave = resources::makeWavePcm(samples, 1, rate);
    auto stream = std::make_unique<TStreamMemory>();
    stream->Write(wave.data(), static_cast<std::uint32_t>(wave.size()));
    return new TResourceSound(std::move(stream), nullptr, 2, 0);
}

// Bytes the 16 sounds take in 50 ms.
std::size_t BytesPerStep() {
    std::size_t bytes = 0;
    for (int i = 0; i < kSounds; ++i) bytes += kRates[i % 2] * 2 / 20;
    return bytes;
}

void BM_SoundManagerStep16Streams(benchmark::State& state) {
    platform::FakeClock clock(1000);
    platform::Clock* previous = platform::setClock(&clock);
    TDirectSound::SetDeviceFactory([&clock](std::unique_ptr<platform::audio::SoundDevice>& device) {
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        options.clock = &clock;
        options.serviceThread = false;
        return platform::audio::SoundDevice::create(options, device);
    });
    {
        TDirectSound device;
        device.Initialize({});
        SoundManager manager(&device, false);
        std::vector<TSound*> sounds;
        for (int i = 0; i < kSounds; ++i) {
            // Looping, so the step always has data to move however long the run.
            auto* sound = new TSound(&manager, Tone(kRates[i % 2], 10), true, SOUND_STREAM | SOUND_KEEP | SOUND_LOOP);
            sound->Play(1);
            sounds.push_back(sound);
        }
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            clock.advance(50);
            manager.FillAll();
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        state.counters["ratio_of_50ms"] = spent.count() / (static_cast<double>(state.iterations()) * 0.05);
        for (TSound* s : sounds) s->Kill();
        manager.PurgeFinished();
    }
    TDirectSound::SetDeviceFactory({});
    platform::setClock(previous);
}
BENCHMARK(BM_SoundManagerStep16Streams)->Unit(benchmark::kMicrosecond);

// The peer: copying the bytes the step moves, once.
void BM_Copy50msOf16Streams(benchmark::State& state) {
    std::vector<std::uint8_t> in(BytesPerStep(), 3), out(in.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    state.counters["ratio_of_50ms"] = spent.count() / (static_cast<double>(state.iterations()) * 0.05);
}
BENCHMARK(BM_Copy50msOf16Streams)->Unit(benchmark::kMicrosecond);

} // namespace

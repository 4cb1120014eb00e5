// One 50 ms step of the sound manager on the timer thread with 16 streamed sounds playing: every
// ring refilled from its sound resource and the events delivered. Reported as a ratio of the 50 ms
// the step fills, next to the peer: copying the same bytes once.
// Also the release of the sound device before the microphone starts and its reopening by the next
// sound, against SDL closing and opening the same output; and the release followed at once by the
// microphone's open, as a listening start has them, against SDL closing the output and opening the
// input.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include <chrono>
#include <cstring>
#include <vector>

#include "framework/DirectSound.h"
#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "platform/audio/WaveIn.h"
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

double MedianMs(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The program's output format as SDL is asked for it, playing silence.
SDL_AudioSpec SilentOutput() {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = [](void*, Uint8* out, int len) { std::memset(out, 0, static_cast<std::size_t>(len)); };
    return want;
}

// Arg 0: the system's default output, which on a machine without a sound card opens none (the
// sounds then run on the clock); arg 1: SDL's dummy driver, a device that opens. Each round the
// sound manager shuts down as the microphone start has it (every sound stopped, the device
// released), and 200 ms later a sound plays and so reopens the device; two sounds are alive. The
// peer: SDL closing that output and opening it again (on the no-device path: trying to open it).
// "ratio" is the median of ours over the peer's; "device" says whether a device opened.
void BM_SoundReleaseAndReopen(benchmark::State& state) {
    const bool dummy = state.range(0) == 1;
    if (dummy) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
    std::vector<double> release, reopen, peer;
    bool opened = false;
    {
        TDirectSound device;
        device.Initialize({});
        opened = device.HasDevice() && !device.GetDevice()->isNoDevice();
        SoundManager manager(&device, true);
        manager.Start();
        auto* prompt = new TSound(&manager, Tone(22050, 2), true, SOUND_STREAM | SOUND_KEEP);
        auto* music = new TSound(&manager, Tone(11025, 2), true, SOUND_STREAM | SOUND_KEEP | SOUND_LOOP);
        music->Play(1);
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            manager.ShutDown();
            release.push_back(MsSince(start));
            // The learner speaks meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            start = std::chrono::steady_clock::now();
            prompt->Play(1);
            reopen.push_back(MsSince(start));
            state.SetIterationTime((release.back() + reopen.back()) / 1000);
        }
        prompt->Kill();
        music->Kill();
        manager.PurgeFinished();
    }
    // The peer, on SDL's audio kept running.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        const SDL_AudioSpec want = SilentOutput();
        SDL_AudioSpec have{};
        SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (id) SDL_PauseAudioDevice(id, 0);
        for (std::size_t i = 0; i < release.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (id) SDL_CloseAudioDevice(id);
            id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (id) SDL_PauseAudioDevice(id, 0);
            peer.push_back(MsSince(start));
        }
        if (id) SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    unsetenv("SDL_AUDIODRIVER");
    const double ours = MedianMs(release) + MedianMs(reopen);
    state.counters["release_ms"] = MedianMs(release);
    state.counters["reopen_ms"] = MedianMs(reopen);
    state.counters["worst_ms"] = release.empty() ? 0 : *std::max_element(release.begin(), release.end()) +
                                                            *std::max_element(reopen.begin(), reopen.end());
    state.counters["sdl_ms"] = MedianMs(peer);
    state.counters["ratio"] = MedianMs(peer) > 0 ? ours / MedianMs(peer) : 0;
    state.counters["device"] = opened ? 1 : 0;
}
BENCHMARK(BM_SoundReleaseAndReopen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(24);

// On SDL's dummy driver, a sound playing: the sound manager shuts down as the listening start has it
// (every sound stopped, the device released) and the microphone opens right after, at the speech
// server's format. Between rounds, untimed, the microphone closes and the sound plays again for a
// while. The peer: SDL closing an output that has played as long and opening the input at once.
// "ratio" is the median of ours over the peer's.
void BM_SoundReleaseThenMicrophone(benchmark::State& state) {
    namespace audio = platform::audio;
    constexpr auto kPlaying = std::chrono::milliseconds(150);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const audio::PcmFormat format{1, 11025, 16};
    std::vector<double> ours, peer;
    bool opened = false;
    {
        TDirectSound device;
        device.Initialize({});
        opened = device.HasDevice() && !device.GetDevice()->isNoDevice();
        SoundManager manager(&device, true);
        manager.Start();
        auto* music = new TSound(&manager, Tone(11025, 2), true, SOUND_STREAM | SOUND_KEEP | SOUND_LOOP);
        for (auto _ : state) {
            music->Play(1);
            std::this_thread::sleep_for(kPlaying);
            const auto start = std::chrono::steady_clock::now();
            manager.ShutDown();
            std::unique_ptr<audio::WaveIn> microphone;
            const auto result = audio::WaveIn::open(format, {}, [](audio::WaveBuffer) {}, microphone);
            ours.push_back(MsSince(start));
            state.SetIterationTime(ours.back() / 1000);
            if (result != audio::MMSYSERR_NOERROR) {
                state.SkipWithError("the microphone did not open");
                break;
            }
            microphone->close();
        }
        music->Kill();
        manager.PurgeFinished();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        const SDL_AudioSpec want = SilentOutput();
        SDL_AudioSpec input{};
        input.freq = static_cast<int>(format.samplesPerSec);
        input.format = AUDIO_S16SYS;
        input.channels = 1;
        input.samples = 512;
        input.callback = [](void*, Uint8*, int) {};
        SDL_AudioSpec have{};
        for (std::size_t i = 0; i < ours.size(); ++i) {
            const SDL_AudioDeviceID output = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (output) SDL_PauseAudioDevice(output, 0);
            std::this_thread::sleep_for(kPlaying);
            const auto start = std::chrono::steady_clock::now();
            if (output) SDL_CloseAudioDevice(output);
            const SDL_AudioDeviceID microphone =
                SDL_OpenAudioDevice(nullptr, 1, &input, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
            peer.push_back(MsSince(start));
            if (microphone) SDL_CloseAudioDevice(microphone);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    unsetenv("SDL_AUDIODRIVER");
    state.counters["ours_ms"] = MedianMs(ours);
    state.counters["worst_ms"] = ours.empty() ? 0 : *std::max_element(ours.begin(), ours.end());
    state.counters["sdl_ms"] = MedianMs(peer);
    state.counters["ratio"] = MedianMs(peer) > 0 ? MedianMs(ours) / MedianMs(peer) : 0;
    state.counters["device"] = opened ? 1 : 0;
}
BENCHMARK(BM_SoundReleaseThenMicrophone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

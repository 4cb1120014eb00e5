#pragma once
// Sounds on a fake clock without a sound device: the device factory, a small application that owns
// the sound objects, sound resources made from tone samples, and a recorder of sound events.
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "framework/MediaManager.h"
#include "framework/Sound.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"
#include "tests/support/TestFiles.h"

namespace soundtest {

inline constexpr std::uint32_t kRate = 11025;

// `ms` milliseconds of a quiet tone, 16-bit mono.
inline std::vector<std::uint8_t> ToneWave(int ms) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(kRate) * static_cast<std::size_t>(ms) / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(3000 * std::sin(static_cast<double>(i) * 0.2));
    return resources::makeWavePcm(samples, 1, kRate);
}

inline TResourceSound* ToneResource(int ms, std::int32_t pan = 0) {
    auto stream = std::make_unique<TStreamMemory>();
    const auto wave = ToneWave(ms);
    stream->Write(wave.data(), static_cast<std::uint32_t>(wave.size()));
    auto* resource = new TResourceSound(std::move(stream), nullptr, 2, 0);
    resource->SetPan(pan);
    return resource;
}

// A folder library with tones by name: "SND_<ms>" for each length, the fallback "SND_SOUNDMISSING"
// (300 ms) and "SND_LEFT" (500 ms, panned left in its descriptor).
inline std::unique_ptr<TResourceManager> ToneLibrary(const std::filesystem::path& root, const std::vector<int>& lengths) {
    {
        resources::LibraryWriter w(root);
        std::int32_t id = 100;
        for (int ms : lengths) w.addSound("SND_" + std::to_string(ms), id++, "T" + std::to_string(ms), ToneWave(ms));
        w.addSound("SND_SOUNDMISSING", id++, "Missing", ToneWave(300));
        w.addSound("SND_LEFT", id++, "Left", ToneWave(500), -10000);
        w.finish();
    }
    auto manager = std::make_unique<TResourceManager>();
    manager->OpenLibrary(root.string(), 1, 0x40, 1);
    return manager;
}

class TestApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    // The sound objects as InitSound makes them, with the fill timer optional.
    void MakeSound(bool useTimer) {
        m_pDirectSound = std::make_unique<TDirectSound>();
        m_pSoundManager = std::make_unique<SoundManager>(m_pDirectSound.get(), useTimer);
    }
    void SetResourceManager(std::unique_ptr<TResourceManager> manager) { m_pResourceManager = std::move(manager); }
    bool InitMediaManager() { return CreateMediaManager(); }
    // The exit's media steps.
    void ExitMedia() {
        ShutDownQuickTime();
        DeleteMediaManager();
        DeleteSoundManager();
    }
    NamedValueTable table;
};

// Devices without sound output on `clock`; counts how many were made and can refuse them all.
struct DeviceFactory {
    explicit DeviceFactory(platform::Clock* clock, bool fail = false) {
        TDirectSound::SetDeviceFactory([this, clock, fail](std::unique_ptr<platform::audio::SoundDevice>& device) {
            ++attempts;
            if (fail) return platform::audio::DSERR_NODRIVER;
            platform::audio::SoundDeviceOptions options;
            options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
            options.clock = clock;
            options.serviceThread = false;
            return platform::audio::SoundDevice::create(options, device);
        });
    }
    ~DeviceFactory() { TDirectSound::SetDeviceFactory({}); }
    int attempts = 0;
};

// Sound events in the order they came, with the clock reading at delivery.
struct Recorder {
    explicit Recorder(platform::Clock& c) : clock(c) {}
    void OnEvent(void* e) {
        std::lock_guard lock(mutex);
        codes.push_back(static_cast<SoundEvent*>(e)->code);
        times.push_back(clock.monotonicMs());
    }
    std::vector<int> Codes() {
        std::lock_guard lock(mutex);
        return codes;
    }
    TCallbackFor<Recorder> Callback() { return MakeCallback(this, &Recorder::OnEvent); }

    platform::Clock& clock;
    std::mutex mutex;
    std::vector<int> codes;
    std::vector<std::uint64_t> times;
};

} // namespace soundtest

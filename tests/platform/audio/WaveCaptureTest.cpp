#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundDevice.h"
#include "platform/audio/WaveFile.h"
#include "platform/audio/WaveIn.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace platform::audio;
using namespace std::chrono_literals;

namespace {

using testsupport::tempDir;

std::vector<std::int16_t> ramp(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>((i * 37) % 60000 - 30000);
    }
    return s;
}

std::filesystem::path writeWave(const std::filesystem::path& path, const PcmFormat& format,
                                const void* samples, std::size_t bytes) {
    const auto image = makeWave(format, {static_cast<const std::uint8_t*>(samples), bytes});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
    return path;
}

// Collects delivered buffers and queues each one again, as the speech server does.
struct Recorder {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::int16_t> samples;
    std::vector<std::uint32_t> sizes;
    WaveIn* waveIn = nullptr;

    WaveIn::BufferDone callback() {
        return [this](WaveBuffer b) {
            {
                std::lock_guard lock(m);
                const auto* p = reinterpret_cast<const std::int16_t*>(b.data.data());
                samples.insert(samples.end(), p, p + b.bytesRecorded / 2);
                sizes.push_back(b.bytesRecorded);
            }
            waveIn->addBuffer(std::move(b));
            cv.notify_all();
        };
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(m);
        return cv.wait_for(lock, timeout, [&] { return samples.size() >= count; });
    }
};

// The disk driver's microphone hears `samples` (16-bit raw), `delayMs` for each 512 of them.
void speakIntoDiskMicrophone(const std::filesystem::path& raw, const std::vector<std::int16_t>& samples,
                             const char* delayMs) {
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()),
                                               static_cast<std::streamsize>(samples.size() * 2));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delayMs, 1);
}

// The default microphone at 16 kHz, recording into `rec` with `buffers` buffers of `bytes` queued;
// null when it did not open.
std::unique_ptr<WaveIn> startMicrophone(Recorder& rec, int buffers, std::size_t bytes) {
    std::unique_ptr<WaveIn> waveIn;
    EXPECT_EQ(WaveIn::open({1, 16000, 16}, {}, rec.callback(), waveIn), MMSYSERR_NOERROR) << waveIn;
    if (!waveIn) {
        return nullptr;
    }
    rec.waveIn = waveIn.get();
    for (int i = 0; i < buffers; ++i) {
        waveIn->addBuffer({std::vector<std::uint8_t>(bytes), 0, 0});
    }
    waveIn->start();
    return waveIn;
}

} // namespace

TEST(WaveCapture, WaveFileDeliversEverySampleInOrderInBuffersOfTheRequestedSize) {
    const auto file = ramp(11025 + 777);
    const auto path = writeWave(tempDir() / "spoken.wav", {1, 11025, 16}, file.data(), file.size() * 2);
    CaptureOptions options;
    options.waveFile = path;
    options.realTime = false;
    options.silenceAfterEnd = false;
    Recorder rec;
    std::unique_ptr<WaveIn> waveIn;
    ASSERT_EQ(WaveIn::open({1, 11025, 16}, options, rec.callback(), waveIn), MMSYSERR_NOERROR);
    rec.waveIn = waveIn.get();
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(waveIn->addBuffer({std::vector<std::uint8_t>(4400), 0, static_cast<std::uintptr_t>(i)}), MMSYSERR_NOERROR);
    }
    ASSERT_EQ(waveIn->start(), MMSYSERR_NOERROR);
    const std::size_t whole = file.size() / 2200 * 2200;
    ASSERT_TRUE(rec.waitFor(whole, 5s));
    ASSERT_TRUE(waveIn->waitForPartial(static_cast<std::uint32_t>(file.size() - whole) * 2, 5s));
    auto pending = waveIn->close();

    ASSERT_EQ(pending.size(), 4u);
    EXPECT_EQ(pending[0].bytesRecorded, (file.size() - whole) * 2);
    for (std::size_t i = 1; i < pending.size(); ++i) {
        EXPECT_EQ(pending[i].bytesRecorded, 0u);
    }
    std::lock_guard lock(rec.m);
    for (auto size : rec.sizes) {
        EXPECT_EQ(size, 4400u);
    }
    auto all = rec.samples;
    const auto* tail = reinterpret_cast<const std::int16_t*>(pending[0].data.data());
    all.insert(all.end(), tail, tail + pending[0].bytesRecorded / 2);
    EXPECT_EQ(all, file);
}

TEST(WaveCapture, RealTimeWaveFileFollowsTheClockThenHearsSilence) {
    const auto file = ramp(1102 + 500);
    const auto path = writeWave(tempDir() / "spoken.wav", {1, 11025, 16}, file.data(), file.size() * 2);
    platform::FakeClock clock(1000);
    CaptureOptions options;
    options.waveFile = path;
    options.clock = &clock;
    Recorder rec;
    std::unique_ptr<WaveIn> waveIn;
    ASSERT_EQ(WaveIn::open({1, 11025, 16}, options, rec.callback(), waveIn), MMSYSERR_NOERROR);
    rec.waveIn = waveIn.get();
    for (int i = 0; i < 3; ++i) {
        waveIn->addBuffer({std::vector<std::uint8_t>(2204), 0, 0});
    }
    waveIn->start();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(rec.waitFor(1, 0ms)) << "nothing is spoken while the clock stands";
    clock.advance(100); // 1102.5 samples are due: one buffer
    ASSERT_TRUE(rec.waitFor(1102, 2s));
    clock.advance(100);
    ASSERT_TRUE(rec.waitFor(2204, 2s));
    waveIn->close();
    std::lock_guard lock(rec.m);
    ASSERT_EQ(rec.samples.size(), 2204u);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), rec.samples.begin()));
    EXPECT_TRUE(std::all_of(rec.samples.begin() + static_cast<std::ptrdiff_t>(file.size()), rec.samples.end(),
                            [](std::int16_t s) { return s == 0; }));
}

TEST(WaveCapture, RealTimeWaveFileThatFellBehindIsHeardLateButWhole) {
    // Half a second passes while one buffer is queued and none comes back (a stalled capture): the
    // file's samples wait for buffers instead of being dropped; then silence follows.
    const auto file = ramp(3000);
    const auto path = writeWave(tempDir() / "spoken.wav", {1, 11025, 16}, file.data(), file.size() * 2);
    platform::FakeClock clock(1000);
    CaptureOptions options;
    options.waveFile = path;
    options.clock = &clock;
    Recorder rec;
    std::atomic<bool> stalled{true};
    std::vector<WaveBuffer> held;
    std::unique_ptr<WaveIn> waveIn;
    auto record = rec.callback();
    ASSERT_EQ(WaveIn::open({1, 11025, 16}, options,
                           [&](WaveBuffer b) {
                               if (!stalled) {
                                   record(std::move(b));
                                   return;
                               }
                               std::lock_guard lock(rec.m);
                               const auto* p = reinterpret_cast<const std::int16_t*>(b.data.data());
                               rec.samples.insert(rec.samples.end(), p, p + b.bytesRecorded / 2);
                               held.push_back(std::move(b));
                               rec.cv.notify_all();
                           },
                           waveIn),
              MMSYSERR_NOERROR);
    rec.waveIn = waveIn.get();
    waveIn->addBuffer({std::vector<std::uint8_t>(1000), 0, 0});
    waveIn->start();
    std::this_thread::sleep_for(50ms); // the source takes its start time
    clock.advance(500);                 // 5512 samples due, room for 500
    ASSERT_TRUE(rec.waitFor(500, 2s));
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard lock(rec.m);
        EXPECT_EQ(rec.samples.size(), 500u) << "nothing more is taken while no buffer is queued";
        stalled = false;
        for (auto& b : held) {
            b.bytesRecorded = 0;
            waveIn->addBuffer(std::move(b));
        }
        held.clear();
    }
    waveIn->addBuffer({std::vector<std::uint8_t>(1000), 0, 0});
    ASSERT_TRUE(rec.waitFor(file.size(), 2s));
    clock.advance(100);
    ASSERT_TRUE(rec.waitFor(file.size() + 500, 2s));
    waveIn->close();
    std::lock_guard lock(rec.m);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), rec.samples.begin())) << "every sample of the file, in order";
    EXPECT_TRUE(std::all_of(rec.samples.begin() + static_cast<std::ptrdiff_t>(file.size()), rec.samples.end(),
                            [](std::int16_t s) { return s == 0; }));
}

TEST(WaveCapture, WaveFileInAnotherFormatIsConverted) {
    // 22050 Hz 16-bit stereo with equal channels, recorded at 11025 Hz: the ramp at half the rate
    // (away from its ends, where the filter sees the silence around the file).
    std::vector<std::int16_t> stereo;
    for (int i = 0; i < 4400; ++i) {
        const auto v = static_cast<std::int16_t>(i * 5);
        stereo.push_back(v);
        stereo.push_back(v);
    }
    WaveData wave{{2, 22050, 16}, {}};
    wave.samples.resize(stereo.size() * 2);
    std::memcpy(wave.samples.data(), stereo.data(), wave.samples.size());
    const auto mono = toMono16(wave, 11025);
    ASSERT_EQ(mono.size(), 2200u);
    for (std::size_t i = 30; i + 30 < mono.size(); ++i) {
        ASSERT_NEAR(mono[i], static_cast<double>(i * 10), 2.0) << i;
    }
    // 8-bit unsigned becomes signed 16-bit.
    WaveData eight{{1, 8000, 8}, {0, 128, 255}};
    EXPECT_EQ(toMono16(eight, 8000), (std::vector<std::int16_t>{-32768, 0, 32512}));
}

TEST(WaveCapture, RefusesFormatsRatesAndFilesItCannotRecord) {
    const auto dir = tempDir();
    const auto good = ramp(100);
    const auto wav = writeWave(dir / "ok.wav", {1, 11025, 16}, good.data(), good.size() * 2);
    std::ofstream(dir / "text.wav") << "hello, not a wave";
    std::filesystem::create_directories(dir / "folder.wav");
    struct Case {
        const char* name;
        PcmFormat format;
        std::filesystem::path file;
        MMRESULT expected;
    } cases[] = {
        {"stereo", {2, 11025, 16}, wav, WAVERR_BADFORMAT},
        {"8-bit", {1, 11025, 8}, wav, WAVERR_BADFORMAT},
        {"96 kHz", {1, 96000, 16}, wav, WAVERR_BADFORMAT},
        {"missing file", {1, 11025, 16}, dir / "missing.wav", MMSYSERR_BADDEVICEID},
        {"not a wave", {1, 11025, 16}, dir / "text.wav", MMSYSERR_BADDEVICEID},
        {"a folder", {1, 11025, 16}, dir / "folder.wav", MMSYSERR_BADDEVICEID},
        {"good", {1, 16000, 16}, wav, MMSYSERR_NOERROR},
    };
    for (const auto& c : cases) {
        CaptureOptions options;
        options.waveFile = c.file;
        std::unique_ptr<WaveIn> waveIn;
        EXPECT_EQ(WaveIn::open(c.format, options, nullptr, waveIn), c.expected) << c.name;
        EXPECT_EQ(waveIn != nullptr, c.expected == MMSYSERR_NOERROR) << c.name;
        if (waveIn) {
            EXPECT_EQ(waveIn->addBuffer({std::vector<std::uint8_t>(3), 0, 0}), MMSYSERR_INVALPARAM);
            EXPECT_EQ(waveIn->addBuffer({}), MMSYSERR_INVALPARAM);
        }
    }
}

TEST(WaveCapture, MicrophoneRecordsWhatTheDiskDriverHears) {
    const auto spoken = ramp(16000);
    speakIntoDiskMicrophone(tempDir() / "heard.raw", spoken, "5");
    Recorder rec;
    auto waveIn = startMicrophone(rec, 8, 3200);
    ASSERT_TRUE(waveIn);
    ASSERT_TRUE(rec.waitFor(8000, 5s));
    waveIn->close();
    std::lock_guard lock(rec.m);
    EXPECT_TRUE(std::equal(rec.samples.begin(), rec.samples.begin() + 8000, spoken.begin()));
}

// SDL's audio is shared: the output opens and closes on one thread while the microphone opens,
// records and closes on another; each recording goes on whole and in order through the output's
// closes, and the last use to end stops SDL's audio.
TEST(WaveCapture, MicrophoneAndOutputOpenAndCloseOnTwoThreadsAtOnce) {
    const auto spoken = ramp(16000);
    // 512 samples each 20 ms: the microphone is still recording while the output comes and goes.
    speakIntoDiskMicrophone(tempDir() / "heard-twice.raw", spoken, "20");
    setenv("SDL_DISKAUDIOFILE", (tempDir() / "played.raw").c_str(), 1);
    // SDL keeps what its start sets up in the starting thread's storage, which a thread SDL did not
    // make never gives back: SDL's audio starts here, on the test's own thread, held to the end.
    auto held = std::make_unique<detail::SdlAudioUse>();
    ASSERT_TRUE(held->started());
    std::atomic<bool> done{false};
    std::atomic<int> outputs{0};
    std::thread output([&] {
        while (!done) {
            SoundDeviceOptions options;
            options.mode = SoundDeviceOptions::Mode::Device;
            std::unique_ptr<SoundDevice> device;
            EXPECT_EQ(SoundDevice::create(options, device), DS_OK);
            device.reset();
            ++outputs;
        }
    });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Recorder rec;
        auto waveIn = startMicrophone(rec, 4, 1600);
        if (!waveIn) {
            break;
        }
        const int before = outputs;
        for (int wait = 0; wait < 500 && outputs < before + 2; ++wait) {
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_GE(outputs - before, 2) << "the output closed while the microphone recorded";
        EXPECT_TRUE(rec.waitFor(8000, 5s));
        waveIn->close();
        std::lock_guard lock(rec.m);
        EXPECT_TRUE(rec.samples.size() >= 8000 &&
                    std::equal(rec.samples.begin(), rec.samples.begin() + 8000, spoken.begin()));
    }
    done = true;
    output.join();
    EXPECT_TRUE(detail::SdlAudioUse::running());
    held.reset();
    EXPECT_EQ(detail::SdlAudioUse::users(), 0);
    EXPECT_FALSE(detail::SdlAudioUse::running()) << "stopped after the last";
    unsetenv("SDL_DISKAUDIODELAY");
}

TEST(WaveFile, ParsesPcmAndRefusesTheRest) {
    const std::uint8_t samples[] = {1, 2, 3, 4, 5};
    auto image = makeWave({1, 8000, 16}, {samples, 4});
    auto wave = parseWave(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format, (PcmFormat{1, 8000, 16}));
    EXPECT_EQ(wave->samples.size(), 4u);

    // A data chunk longer than the file (an unfinished recording) keeps the whole frames there.
    image = makeWave({1, 8000, 16}, samples);
    image.resize(image.size() - 2);
    wave = parseWave(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->samples.size(), 2u);

    auto adpcm = makeWave({1, 8000, 16}, {samples, 4});
    adpcm[20] = 0x11;
    std::string error;
    EXPECT_FALSE(parseWave(adpcm, &error));
    EXPECT_EQ(error, "not linear PCM");
    for (std::size_t cut : {0u, 11u, 30u, 40u}) {
        auto truncated = makeWave({1, 8000, 16}, {samples, 4});
        truncated.resize(cut);
        EXPECT_FALSE(parseWave(truncated)) << cut;
    }
}

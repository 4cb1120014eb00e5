#include "platform/audio/Mixer.h"
#include "platform/audio/SoundDevice.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::audio;
using namespace std::chrono_literals;

namespace {

using testsupport::tempDir;

std::unique_ptr<SoundDevice> noDevice(platform::FakeClock& clock) {
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::NoDevice;
    options.clock = &clock;
    options.serviceThread = false;
    std::unique_ptr<SoundDevice> device;
    EXPECT_EQ(SoundDevice::create(options, device), DS_OK);
    return device;
}

std::unique_ptr<SoundBuffer> makeBuffer(SoundDevice& device, PcmFormat format, std::uint32_t bytes) {
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device.createSoundBuffer(format, bytes, buffer), DS_OK);
    return buffer;
}

void write16(SoundBuffer& buffer, const std::vector<std::int16_t>& samples) {
    LockedRegions regions;
    ASSERT_EQ(buffer.lock(0, static_cast<std::uint32_t>(samples.size() * 2), regions), DS_OK);
    ASSERT_TRUE(regions.second.empty());
    std::memcpy(regions.first.data(), samples.data(), samples.size() * 2);
    ASSERT_EQ(buffer.unlock(regions), DS_OK);
}

} // namespace

TEST(SoundOutput, DiskDriverWritesTheMixOfTwoSoundsOnePannedLeft) {
    const auto out = tempDir() / "mix.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::Device;
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::create(options, device), DS_OK) << device;
    ASSERT_FALSE(device->isNoDevice());

    // A: 44100 Hz mono, 1 kHz cosine, panned fully left. B: 22050 Hz stereo, a constant on the
    // left and a 441 Hz cosine on the right.
    constexpr double pi = 3.14159265358979323846;
    std::vector<std::int16_t> a(44100 / 5);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::int16_t>(std::lround(8000 * std::cos(2 * pi * 1000 * i / 44100.0)));
    }
    std::vector<std::int16_t> b(2 * 22050 / 4);
    for (std::size_t i = 0; i < b.size() / 2; ++i) {
        b[2 * i] = 3000;
        b[2 * i + 1] = static_cast<std::int16_t>(std::lround(6000 * std::cos(2 * pi * 441 * i / 22050.0)));
    }
    auto bufA = makeBuffer(*device, {1, 44100, 16}, static_cast<std::uint32_t>(a.size() * 2));
    auto bufB = makeBuffer(*device, {2, 22050, 16}, static_cast<std::uint32_t>(b.size() * 2));
    write16(*bufA, a);
    write16(*bufB, b);
    ASSERT_EQ(bufA->setPan(DSBPAN_LEFT), DS_OK);
    ASSERT_EQ(bufA->play(0), DS_OK);
    ASSERT_EQ(bufB->play(0), DS_OK);
    for (int i = 0; i < 200; ++i) {
        std::uint32_t sa = 0, sb = 0;
        bufA->getStatus(&sa);
        bufB->getStatus(&sb);
        if (!(sa & DSBSTATUS_PLAYING) && !(sb & DSBSTATUS_PLAYING)) {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(100ms);
    bufA.reset();
    bufB.reset();
    device.reset();

    std::ifstream in(out, std::ios::binary);
    std::vector<std::int16_t> pcm;
    std::int16_t s;
    while (in.read(reinterpret_cast<char*>(&s), 2)) {
        pcm.push_back(s);
    }
    const std::size_t frames = pcm.size() / 2;
    ASSERT_GT(frames, 44100u / 4);
    // B starts where the right channel first moves; A where the left differs from B's constant.
    std::size_t onsetB = 0;
    while (onsetB < frames && std::abs(pcm[2 * onsetB + 1]) < 100) {
        ++onsetB;
    }
    ASSERT_LT(onsetB, frames);
    const std::size_t lengthB = 22050 / 4 * 2;
    auto expectedBLeft = [&](std::size_t f) { return f >= onsetB && f < onsetB + lengthB - 2 ? 3000.0 : 0.0; };
    std::size_t onsetA = 0;
    while (onsetA < frames && std::abs(pcm[2 * onsetA] - expectedBLeft(onsetA)) < 100) {
        ++onsetA;
    }
    ASSERT_LT(onsetA, frames);

    int checked = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const bool inA = f >= onsetA && f < onsetA + a.size() - 1;
        const bool inB = f >= onsetB && f < onsetB + lengthB - 2;
        const bool edge = (f + 2 >= onsetA && f <= onsetA + 1) || (f + 2 >= onsetA + a.size() && f <= onsetA + a.size() + 1) ||
                          (f + 2 >= onsetB + lengthB && f <= onsetB + lengthB + 1);
        if (edge) {
            continue;
        }
        const double left = (inA ? a[f - onsetA] : 0.0) + (inB ? 3000.0 : 0.0);
        const double right = inB ? 6000 * std::cos(2 * pi * 441 * (f - onsetB) / 44100.0) : 0.0;
        ASSERT_NEAR(pcm[2 * f], left, 40) << "left, frame " << f;
        ASSERT_NEAR(pcm[2 * f + 1], right, 40) << "right, frame " << f;
        ++checked;
    }
    EXPECT_GT(checked, 44100 / 4);
}

TEST(SoundOutput, NoDeviceStopEventArrivesWhenTheSoundHasPlayed) {
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::NoDevice;
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::create(options, device), DS_OK);
    ASSERT_TRUE(device->isNoDevice());
    auto buffer = makeBuffer(*device, {1, 11025, 8}, 11025 / 4); // 250 ms
    std::mutex m;
    std::condition_variable cv;
    std::chrono::steady_clock::time_point stopped{};
    buffer->setStopCallback([&] {
        std::lock_guard lock(m);
        stopped = std::chrono::steady_clock::now();
        cv.notify_all();
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(buffer->play(0), DS_OK);
    std::unique_lock lock(m);
    ASSERT_TRUE(cv.wait_for(lock, 2s, [&] { return stopped.time_since_epoch().count() != 0; }));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stopped - started).count();
    // Never before the sound has played; how late a loaded machine delivers it is not this test's
    // business (the fake-clock tests pin the exact timing).
    EXPECT_GE(ms, 250);
}

// Context switches of the process's threads other than the calling one, so far.
long otherThreadsSwitches() {
    long total = 0;
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:")) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// The service thread of a device without output sleeps while nothing plays, before a sound and
// after it, and still wakes for the sound's end.
TEST(SoundOutput, NoDeviceServiceThreadSleepsWhileNothingPlays) {
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::NoDevice;
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::create(options, device), DS_OK);
    auto buffer = makeBuffer(*device, {1, 11025, 8}, 11025 / 10);
    std::mutex m;
    std::condition_variable cv;
    bool stopped = false;
    buffer->setStopCallback([&] {
        std::lock_guard lock(m);
        stopped = true;
        cv.notify_all();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before a sound" : "after it");
        std::this_thread::sleep_for(20ms);
        const long before = otherThreadsSwitches();
        std::this_thread::sleep_for(300ms);
        // Polling every few milliseconds would switch about a hundred times.
        EXPECT_LE(otherThreadsSwitches() - before, 6);
        if (round == 0) {
            ASSERT_EQ(buffer->play(0), DS_OK);
            std::unique_lock lock(m);
            ASSERT_TRUE(cv.wait_for(lock, 2s, [&] { return stopped; }));
        }
    }
}

TEST(SoundOutput, NoDeviceCursorsFollowTheClock) {
    platform::FakeClock clock;
    auto device = noDevice(clock);
    // One second at 11025 Hz: a device frame moves a quarter of a source frame, after the 45 frames
    // a voice waits when it starts.
    auto buffer = makeBuffer(*device, {1, 11025, 8}, 11025);
    int stops = 0;
    buffer->setStopCallback([&] { ++stops; });
    std::uint32_t play = 1, write = 0, status = 0;
    ASSERT_EQ(buffer->getCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);

    ASSERT_EQ(buffer->play(0), DS_OK);
    clock.advance(100);
    ASSERT_EQ(buffer->getCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 1091u); // (4410 - 45) / 4
    EXPECT_GT(write, play);
    EXPECT_LT(write, play + 200);

    ASSERT_EQ(buffer->stop(), DS_OK);
    clock.advance(500);
    ASSERT_EQ(buffer->getCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 1091u) << "a stopped buffer keeps its cursor";

    ASSERT_EQ(buffer->setCurrentPosition(11025 - 1103), DS_OK);
    ASSERT_EQ(buffer->play(DSBPLAY_LOOPING), DS_OK);
    clock.advance(200);
    ASSERT_EQ(buffer->getStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(buffer->getCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 1090u) << "looping wraps to the start"; // 9922 + (8820 - 45) / 4 - 11025

    ASSERT_EQ(buffer->play(0), DS_OK);
    clock.advance(1000);
    device->pump();
    ASSERT_EQ(buffer->getStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(stops, 1);
    clock.advance(1000);
    device->pump();
    EXPECT_EQ(stops, 1);
}

TEST(SoundOutput, LockGivesTwoRegionsAcrossTheEnd) {
    platform::FakeClock clock;
    auto device = noDevice(clock);
    auto buffer = makeBuffer(*device, {2, 22050, 16}, 4000);
    LockedRegions regions;
    ASSERT_EQ(buffer->lock(3000, 1600, regions), DS_OK);
    EXPECT_EQ(regions.first.size(), 1000u);
    EXPECT_EQ(regions.second.size(), 600u);
    EXPECT_EQ(regions.second.data() + 3000, regions.first.data());
    EXPECT_EQ(buffer->unlock(regions), DS_OK);

    ASSERT_EQ(buffer->lock(0, 0, regions, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(regions.first.size(), 4000u);
    EXPECT_TRUE(regions.second.empty());

    struct Case {
        std::uint32_t offset, bytes;
    } bad[] = {{4000, 4}, {0, 4001}, {0, 0}};
    for (const auto& c : bad) {
        EXPECT_EQ(buffer->lock(c.offset, c.bytes, regions), DSERR_INVALIDPARAM) << c.offset << "+" << c.bytes;
    }
    std::uint8_t outside[4];
    EXPECT_EQ(buffer->unlock({std::span<std::uint8_t>(outside, 4), {}}), DSERR_INVALIDPARAM);
}

TEST(SoundOutput, RefusesBadFormatsSizesPansAndVolumes) {
    platform::FakeClock clock;
    auto device = noDevice(clock);
    std::unique_ptr<SoundBuffer> buffer;
    EXPECT_EQ(device->createSoundBuffer({1, 11025, 12}, 100, buffer), DSERR_BADFORMAT);
    EXPECT_EQ(device->createSoundBuffer({3, 11025, 16}, 100, buffer), DSERR_BADFORMAT);
    EXPECT_EQ(device->createSoundBuffer({1, 50, 16}, 100, buffer), DSERR_BADFORMAT);
    EXPECT_EQ(device->createSoundBuffer({2, 11025, 16}, 2, buffer), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer, nullptr);

    buffer = makeBuffer(*device, {1, 11025, 16}, 100);
    EXPECT_EQ(buffer->setPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->setPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->setVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->setVolume(-10001), DSERR_INVALIDPARAM);
    std::int32_t pan = 1;
    EXPECT_EQ(buffer->getPan(&pan), DS_OK);
    EXPECT_EQ(pan, 0) << "a refused pan leaves the centre";
    EXPECT_EQ(buffer->setPan(-2500), DS_OK);
    EXPECT_EQ(buffer->getPan(&pan), DS_OK);
    EXPECT_EQ(pan, -2500);
}

TEST(SoundOutput, ReleasedDeviceLosesItsBuffersAndANewOnePlays) {
    platform::FakeClock clock;
    auto device = noDevice(clock);
    auto buffer = makeBuffer(*device, {1, 22050, 16}, 4410);
    ASSERT_EQ(buffer->play(DSBPLAY_LOOPING), DS_OK);
    device.reset();

    std::uint32_t status = 0;
    LockedRegions regions;
    EXPECT_EQ(buffer->play(0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->restore(), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->lock(0, 4, regions), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->getStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);

    device = noDevice(clock);
    auto again = makeBuffer(*device, {1, 22050, 16}, 4410);
    EXPECT_EQ(again->restore(), DS_OK);
    EXPECT_EQ(again->play(0), DS_OK);
    EXPECT_EQ(again->getStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
}

TEST(SoundOutput, DeviceThatCannotOpenIsAnErrorOrTheNoDeviceMode) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/out.raw", 1);
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::Device;
    std::unique_ptr<SoundDevice> device;
    EXPECT_EQ(SoundDevice::create(options, device), DSERR_ALLOCATED);
    EXPECT_EQ(device, nullptr);

    options.mode = SoundDeviceOptions::Mode::Automatic;
    ASSERT_EQ(SoundDevice::create(options, device), DS_OK);
    EXPECT_TRUE(device->isNoDevice());
    EXPECT_FALSE(device->openError().empty());

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    options.mode = SoundDeviceOptions::Mode::Device;
    device.reset();
    EXPECT_EQ(SoundDevice::create(options, device), DSERR_NODRIVER);
}

TEST(SoundMixer, ResamplesConvertsPansAndClips) {
    using platform::audio::detail::Mixer;
    Mixer mixer(nullptr);
    // 8-bit mono at 22050 Hz: each source frame spans two device frames, the odd ones halfway.
    auto eight = mixer.addBuffer({1, 22050, 8}, 4);
    const std::uint8_t bytes[] = {128, 192, 64, 128};
    std::memcpy(eight->data.get(), bytes, 4);
    eight->pan = 10000; // right only
    Mixer::updateGains(*eight);
    eight->playing = true;
    // 16-bit stereo at 44100 Hz, loud enough to clip on the right.
    auto loud = mixer.addBuffer({2, 44100, 16}, 16);
    const std::int16_t frames[] = {1000, 30000, 1000, 30000, 1000, 30000, 1000, 30000};
    std::memcpy(loud->data.get(), frames, 16);
    loud->playing = true;

    std::int16_t out[2 * 8];
    mixer.mix(out, 8);
    // The 16-bit voice plays four frames (clipping on the right), the 8-bit one eight, right only.
    const std::int16_t rightOf8Bit[8] = {0, 8192, 16384, 0, -16384, -8192, 0, 0};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(out[2 * f], 1000) << f;
        EXPECT_EQ(out[2 * f + 1], std::min(32767, 30000 + rightOf8Bit[f])) << f;
    }
    for (int f = 4; f < 8; ++f) {
        EXPECT_EQ(out[2 * f], 0) << f;
        EXPECT_EQ(out[2 * f + 1], rightOf8Bit[f]) << f;
    }
    EXPECT_FALSE(loud->playing);
    EXPECT_FALSE(eight->playing);
}

// SDL's audio shared by the output and the microphone: the order in which devices close and open,
// the program's exit while an output still closes, and the output paused while nothing plays.
#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundDevice.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace platform::audio;
using namespace std::chrono_literals;
using detail::SdlAudioUse;

namespace {

// Devices that open and close at once, except that a close takes as long as `closing` does; what
// they do is written down in the order it is done.
class StandInDevices {
public:
    explicit StandInDevices(std::function<void()> closing = [] { std::this_thread::sleep_for(50ms); }) {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SdlAudioUse::setDeviceCalls({[this](bool capture, const SDL_AudioSpec&, SDL_AudioSpec&, int) {
                                         return note(capture ? "open input" : "open output");
                                     },
                                     [this, closing = std::move(closing)](std::uint32_t device) {
                                         closing();
                                         note("close " + std::to_string(device));
                                     }});
    }
    ~StandInDevices() {
        SdlAudioUse::setDeviceCalls({});
        unsetenv("SDL_AUDIODRIVER");
    }
    std::vector<std::string> done() {
        std::lock_guard lock(mutex_);
        return done_;
    }

private:
    std::uint32_t note(const std::string& what) {
        std::lock_guard lock(mutex_);
        done_.push_back(what);
        return static_cast<std::uint32_t>(done_.size());
    }
    std::mutex mutex_;
    std::vector<std::string> done_;
};

// An output device opened on a use of its own, which closes on a thread of its own when it ends.
std::unique_ptr<SdlAudioUse> openOutput() {
    auto output = std::make_unique<SdlAudioUse>();
    SDL_AudioSpec want{}, have{};
    EXPECT_NE(output->open(false, want, have, 0), 0u);
    output->closeInBackground(std::make_shared<int>(0));
    return output;
}

template <class Done>
bool waitFor(Done done) {
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(5ms);
    return done();
}

} // namespace

// The release before listening: the microphone opens only once the output it follows is closed.
TEST(SdlAudio, AnOpenWaitsForTheOutputClosingOnItsOwnThread) {
    StandInDevices devices;
    {
        SdlAudioUse hold;
        auto output = openOutput();
        output.reset();
        SdlAudioUse input;
        SDL_AudioSpec want{}, have{};
        ASSERT_NE(input.open(true, want, have, 0), 0u);
        EXPECT_EQ(devices.done(), (std::vector<std::string>{"open output", "close 1", "open input"}));
    }
    EXPECT_EQ(SdlAudioUse::users(), 0);
}

// The program quits right after a listening start released the output: its last use of SDL's
// audio ends while the output still closes, and the exit goes on only once that close is over.
TEST(SdlAudio, TheProgramsExitWaitsForAnOutputStillClosing) {
    std::atomic<bool> exitBegun{false}, closed{false};
    {
        StandInDevices devices([&] {
            waitFor([&] { return exitBegun.load(); });
            std::this_thread::sleep_for(50ms);
            closed = true;
        });
        auto hold = std::make_unique<SdlAudioUse>();
        openOutput().reset();
        SdlAudioUse::leaveRunning();
        exitBegun = true;
        hold.reset();
        EXPECT_TRUE(closed) << "the exit went on while the output was closing";
        SdlAudioUse::leaveRunning(false);
        SdlAudioUse after; // its open waits for a close still going, before the stand-ins go
        SDL_AudioSpec want{}, have{};
        after.open(true, want, have, 0);
    }
    { SdlAudioUse last; } // stops SDL's audio, as the other tests expect it at their start
    EXPECT_FALSE(SdlAudioUse::running());
}

// At rest the output is paused, so SDL's thread does not ask the mixer for silence; a sound plays
// it again until the sound ends or is stopped.
TEST(SdlAudio, TheOutputIsPausedWhileNothingPlays) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SoundDeviceOptions options;
    options.mode = SoundDeviceOptions::Mode::Device;
    std::unique_ptr<SoundDevice> device;
    ASSERT_EQ(SoundDevice::create(options, device), DS_OK);
    ASSERT_FALSE(device->isNoDevice());
    EXPECT_TRUE(device->isPaused()) << "opened";

    std::unique_ptr<SoundBuffer> shortSound, loop;
    ASSERT_EQ(device->createSoundBuffer({1, 11025, 16}, 11025 / 5 * 2, shortSound), DS_OK);
    ASSERT_EQ(device->createSoundBuffer({1, 11025, 16}, 11025 / 5 * 2, loop), DS_OK);
    const auto status = [](SoundBuffer& b) {
        std::uint32_t s = 0;
        b.getStatus(&s);
        return s;
    };
    ASSERT_EQ(shortSound->play(0), DS_OK);
    EXPECT_TRUE(waitFor([&] { return !device->isPaused(); })) << "a sound plays";
    EXPECT_TRUE(waitFor([&] { return (status(*shortSound) & DSBSTATUS_PLAYING) == 0 && device->isPaused(); }))
        << "the sound has ended";

    ASSERT_EQ(loop->play(DSBPLAY_LOOPING), DS_OK);
    EXPECT_TRUE(waitFor([&] { return !device->isPaused(); })) << "a loop plays";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(device->isPaused()) << "a loop keeps playing";
    ASSERT_EQ(loop->stop(), DS_OK);
    EXPECT_TRUE(waitFor([&] { return device->isPaused(); })) << "the loop was stopped";

    std::unique_ptr<SoundStream> movieSound;
    ASSERT_EQ(device->createSoundStream(movieSound), DS_OK);
    ASSERT_EQ(movieSound->play(), DS_OK);
    EXPECT_TRUE(waitFor([&] { return !device->isPaused(); })) << "a movie's sound, waiting for its samples";
    movieSound.reset();
    EXPECT_TRUE(waitFor([&] { return device->isPaused(); })) << "the movie's sound is gone";
    device.reset();
    unsetenv("SDL_AUDIODRIVER");
}

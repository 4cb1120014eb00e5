// Streaming sounds on a fake clock without a sound device: when they stop, pause and resume, what a
// device restart keeps, the frame's prompt that waits for its sound, and when start-up opens the device.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "SoundTestSupport.h"
#include "framework/FrameWindow.h"
#include "framework/QuickTimeWin.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "tests/support/Xvfb.h"

using namespace soundtest;

namespace {

class Sounds : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = platform::setClock(&clock);
        factory = std::make_unique<DeviceFactory>(&clock);
        app = std::make_unique<TestApp>();
        app->SetResourceManager(ToneLibrary(testsupport::tempDir() / "Tones.TRL", {500, 3000}));
        app->MakeSound(false);
        ASSERT_TRUE(app->GetDirectSound()->Initialize({}));
    }
    void TearDown() override {
        app.reset();
        factory.reset();
        platform::setClock(previous_);
    }
    SoundManager& manager() { return *app->GetSoundManager(); }
    TSound* NewSound(int ms, std::uint32_t flags, std::int32_t pan = 0) {
        return new TSound(&manager(), ToneResource(ms, pan), true, flags);
    }
    // The fill timer's steps over `ms` of the fake clock.
    void Run(int ms) {
        for (int t = 0; t < ms; t += 50) {
            clock.advance(50);
            manager().FillAll();
        }
    }
    // Runs until `recorder` has heard `code`; answers the clock then, or 0 when it never came.
    std::uint64_t RunUntil(Recorder& recorder, int code, int limitMs = 8000) {
        for (int t = 0; t < limitMs; t += 50) {
            Run(50);
            const auto codes = recorder.Codes();
            if (std::find(codes.begin(), codes.end(), code) != codes.end()) return clock.monotonicMs();
        }
        return 0;
    }
    void Discard(TSound* sound) {
        sound->Kill();
        manager().PurgeFinished();
    }

    platform::FakeClock clock{100000};
    std::unique_ptr<DeviceFactory> factory;
    std::unique_ptr<TestApp> app;

private:
    platform::Clock* previous_ = nullptr;
};

TEST_F(Sounds, StopAtTheirLengthAndWithTheHoldFlagOneAndAHalfSecondsLater) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        int ms;
        std::uint64_t stopAfter;
        bool purged;
    };
    const Case cases[] = {
        {"whole", 0, 500, 500, false},
        {"streamed", SOUND_STREAM, 500, 500, true},
        {"streamed, kept", SOUND_STREAM | SOUND_KEEP, 500, 500, false},
        {"streamed, kept, hold", SOUND_STREAM | SOUND_KEEP | SOUND_HOLD, 500, 2000, false},
        {"streamed past its two-second ring", SOUND_STREAM | SOUND_KEEP, 3000, 3000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* sound = new TSound("SND_" + std::to_string(c.ms), 3, c.flags);
        ASSERT_TRUE(manager().Contains(sound));
        Recorder recorder(clock);
        auto callback = recorder.Callback();
        sound->AddListener(&callback);
        const std::uint64_t start = clock.monotonicMs();
        ASSERT_TRUE(sound->Play(1));
        const std::uint64_t stopped = RunUntil(recorder, E_SOUND_STOPPLAY);
        ASSERT_NE(stopped, 0u);
        EXPECT_GE(stopped - start, c.stopAfter);
        EXPECT_LE(stopped - start, c.stopAfter + 50);
        EXPECT_EQ(recorder.Codes(), (std::vector<int>{E_SOUND_STARTPLAY, E_SOUND_STOPPLAY}));
        manager().PurgeFinished();
        EXPECT_EQ(manager().Contains(sound), !c.purged);
        if (!c.purged) Discard(sound);
        EXPECT_EQ(manager().GetSoundCount(), 0u);
    }
}

TEST_F(Sounds, AStreamHandsTheRingItsDataInOrderThenSilence) {
    TSound* sound = NewSound(3000, SOUND_STREAM | SOUND_KEEP);
    ASSERT_TRUE(sound->Play(1));
    const auto expected = ToneWave(3000);
    const std::size_t dataStart = expected.size() - 3000u * kRate * 2 / 1000;
    auto* buffer = sound->GetBuffer();
    ASSERT_NE(buffer, nullptr);
    const std::uint32_t size = buffer->size();
    EXPECT_EQ(size, 2 * kRate * 2) << "two seconds of sound";
    // The ring is refilled right behind the play cursor: after 1.5 s its first half holds the rest
    // of the data (2 s to 3 s) and what follows is silence, as the data has run out.
    Run(1500);
    platform::audio::LockedRegions regions;
    ASSERT_EQ(buffer->lock(0, size, regions), platform::audio::DS_OK);
    const auto rest = expected.begin() + static_cast<std::ptrdiff_t>(dataStart + size);
    EXPECT_TRUE(std::equal(regions.first.begin(), regions.first.begin() + size / 2, rest));
    EXPECT_TRUE(std::all_of(regions.first.begin() + size / 2, regions.first.begin() + size / 2 + size / 5,
                            [](std::uint8_t b) { return b == 0; }));
    buffer->unlock(regions);
    Discard(sound);
}

TEST_F(Sounds, PauseAndResumeMoveTheStopByThePause) {
    TSound* sound = NewSound(500, SOUND_STREAM | SOUND_KEEP);
    Recorder recorder(clock);
    auto callback = recorder.Callback();
    sound->AddListener(&callback);
    const std::uint64_t start = clock.monotonicMs();
    sound->Play(1);
    Run(200);
    EXPECT_TRUE(sound->Pause());
    EXPECT_EQ(sound->GetStatus(), SOUND_STATUS_PAUSED);
    Run(1000);
    EXPECT_TRUE(sound->Resume());
    EXPECT_TRUE(sound->Resume()) << "resuming a sound that plays does nothing";
    const std::uint64_t stopped = RunUntil(recorder, E_SOUND_STOPPLAY);
    EXPECT_GE(stopped - start, 1500u);
    EXPECT_LE(stopped - start, 1550u);
    EXPECT_EQ(recorder.Codes(),
              (std::vector<int>{E_SOUND_STARTPLAY, E_SOUND_PAUSEPLAY, E_SOUND_STARTPLAY, E_SOUND_STOPPLAY}));
    Discard(sound);
}

TEST_F(Sounds, ANewSoundAfterAShutDownRestartsTheDeviceOnceAndEverySoundKeepsItsPan) {
    auto* left = new TSound("SND_LEFT", 3, SOUND_STREAM | SOUND_KEEP);
    TSound* wide = NewSound(500, SOUND_STREAM | SOUND_KEEP, 20000); // refused: stays centred
    Recorder recorder(clock);
    auto callback = recorder.Callback();
    left->AddListener(&callback);
    left->Play(1);
    wide->Play(1);
    std::int32_t pan = 1;
    ASSERT_EQ(left->GetBuffer()->getPan(&pan), platform::audio::DS_OK);
    EXPECT_EQ(pan, -10000);
    Run(100);
    EXPECT_EQ(factory->attempts, 1);

    manager().ShutDown(); // the microphone's turn
    EXPECT_FALSE(app->GetDirectSound()->HasDevice());
    EXPECT_EQ(left->GetBuffer(), nullptr);
    EXPECT_EQ(left->GetStatus(), SOUND_STATUS_STOPPED);

    TSound* next = NewSound(500, SOUND_STREAM | SOUND_KEEP);
    ASSERT_TRUE(next->Play(1));
    EXPECT_EQ(factory->attempts, 2) << "one restart";
    EXPECT_TRUE(app->GetDirectSound()->HasDevice());
    ASSERT_NE(next->GetBuffer(), nullptr);
    ASSERT_NE(left->GetBuffer(), nullptr) << "live sounds get buffers on the new device";
    ASSERT_EQ(left->GetBuffer()->getPan(&pan), platform::audio::DS_OK);
    EXPECT_EQ(pan, -10000);
    ASSERT_EQ(wide->GetBuffer()->getPan(&pan), platform::audio::DS_OK);
    EXPECT_EQ(pan, 0);
    // The stop of the shut-down reaches the listener once the timer runs again.
    Run(50);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{E_SOUND_STARTPLAY, E_SOUND_STOPPLAY}));
    EXPECT_EQ(next->GetStatus(), SOUND_STATUS_PLAYING);
    for (TSound* s : {left, wide, next}) s->Kill();
    manager().PurgeFinished();
}

TEST_F(Sounds, WithoutADeviceASoundStartsUpOnceAndStillStopsAtItsLength) {
    factory.reset();
    factory = std::make_unique<DeviceFactory>(&clock, /*fail=*/true);
    manager().ShutDown();
    TSound* sound = NewSound(500, SOUND_STREAM | SOUND_KEEP);
    Recorder recorder(clock);
    auto callback = recorder.Callback();
    sound->AddListener(&callback);
    const std::uint64_t start = clock.monotonicMs();
    EXPECT_TRUE(sound->Play(1));
    EXPECT_EQ(factory->attempts, 2) << "one start-up: a first try and one after closing the microphone";
    EXPECT_EQ(sound->GetBuffer(), nullptr);
    const std::uint64_t stopped = RunUntil(recorder, E_SOUND_STOPPLAY);
    EXPECT_GE(stopped - start, 500u);
    EXPECT_LE(stopped - start, 550u);
    EXPECT_EQ(recorder.Codes(), (std::vector<int>{E_SOUND_STARTPLAY, E_SOUND_STOPPLAY}));
    Discard(sound);
}

TEST_F(Sounds, LoopingSoundsNeverStopByThemselves) {
    for (std::uint32_t flags : {SOUND_LOOP, SOUND_LOOP | SOUND_STREAM | SOUND_KEEP}) {
        TSound* sound = NewSound(300, flags);
        Recorder recorder(clock);
        auto callback = recorder.Callback();
        sound->AddListener(&callback);
        sound->Play(1);
        Run(2000);
        EXPECT_EQ(sound->GetStatus(), SOUND_STATUS_PLAYING);
        EXPECT_EQ(recorder.Codes(), std::vector<int>{E_SOUND_STARTPLAY});
        Discard(sound);
    }
}

TEST_F(Sounds, AMissingSoundPlaysTheMissingSoundAndRemovingListenersKeepsOtherOwners) {
    auto* sound = new TSound("SND_NOWHERE", 3, SOUND_STREAM | SOUND_KEEP);
    EXPECT_TRUE(sound->IsInitialized());
    EXPECT_NEAR(sound->GetDuration(), 300, 1) << "the fallback's length";
    Recorder a(clock), b(clock);
    auto ca = a.Callback(), cb = b.Callback();
    sound->AddListener(&ca);
    sound->AddListener(&cb);
    sound->RemoveListeners(&a);
    sound->Play(1);
    Run(100);
    EXPECT_TRUE(a.Codes().empty());
    EXPECT_EQ(b.Codes(), std::vector<int>{E_SOUND_STARTPLAY});
    Discard(sound);

    // Nothing at all: a silent sound that neither registers nor plays.
    app->SetResourceManager(std::make_unique<TResourceManager>());
    TSound silent("SND_NOWHERE", 3, SOUND_STREAM);
    EXPECT_FALSE(silent.IsInitialized());
    EXPECT_FALSE(silent.Play(1));
    EXPECT_EQ(manager().GetSoundCount(), 0u);
}

// The prompt on the real clock, with the fill timer running, as the program plays it.
TEST(Prompt, PlayedWithWaitingReturnsWhenItsSoundEndsAlsoWithoutADevice) {
    for (const bool deviceFails : {false, true}) {
        SCOPED_TRACE(deviceFails ? "no device" : "device without output");
        DeviceFactory factory(&platform::processClock(), deviceFails);
        TestApp app;
        app.SetResourceManager(ToneLibrary(testsupport::tempDir() / "Tones.TRL", {300}));
        EXPECT_EQ(app.InitSound(), !deviceFails);
        TFrameWindow frame;
        const auto start = std::chrono::steady_clock::now();
        TSound* sound = frame.PlayPrompt("SND_300", 1, false, false);
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetStatus(), SOUND_STATUS_STOPPED);
        EXPECT_GE(waited, std::chrono::milliseconds(300));
        // Well inside the wait's own bound (length + 4.5 s), so the end of the sound released it.
        EXPECT_LT(waited, std::chrono::milliseconds(3500));
        // The same name and tag play the same sound again; a stop makes the next one new.
        EXPECT_EQ(frame.PlayPrompt("SND_300", 1, true, false), sound);
        EXPECT_TRUE(frame.StopPrompt());
        EXPECT_EQ(frame.PlayPrompt("SND_NOWHERE", 1, true, false), nullptr);
        frame.StopPrompt();
        app.DoIdleWork();
        EXPECT_EQ(app.GetSoundManager()->GetSoundCount(), 0u);
    }
}

} // namespace

namespace {

// A headless display whose message boxes are answered OK and written down.
struct MessageBoxes {
    MessageBoxes() {
        desk.setMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            texts.push_back(r.text);
            return platform::ui::IDOK;
        });
    }
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {640, 480}}};
    std::vector<std::string> texts;
};

TEST(Prompt, AMissingSoundIsReportedOnlyWhenAskedAndNeverWaitedFor) {
    MessageBoxes boxes;
    DeviceFactory factory(&platform::processClock());
    TestApp app;
    app.SetResourceManager(ToneLibrary(testsupport::tempDir() / "Tones.TRL", {300}));
    app.InitSound();
    TFrameWindow frame;
    EXPECT_EQ(frame.PlayPrompt("SND_GONE", 1, false, true), nullptr);
    EXPECT_EQ(frame.PlayPrompt("SND_GONE", 2, false, false), nullptr);
    EXPECT_EQ(boxes.texts, std::vector<std::string>{"Sound not found:  SND_GONE"});
}

// An application whose idle work, which runs while a prompt is waited for, can look at the display.
struct WatchingApp : TestApp {
    bool DoIdleWork() override {
        if (onIdle) onIdle();
        return TestApp::DoIdleWork();
    }
    std::function<void()> onIdle;
};

// A result drawn just before its waited sound (a tick, a box repainted at once) reaches the display
// while the sound plays; a click made meanwhile waits until the sound has ended.
TEST(Prompt, WhatWasDrawnBeforeAWaitedSoundIsShownWhileItPlaysAndInputWaitsForItsEnd) {
    namespace ui = platform::ui;
    MessageBoxes boxes;
    DeviceFactory factory(&platform::processClock());
    WatchingApp app;
    app.SetResourceManager(ToneLibrary(testsupport::tempDir() / "Tones.TRL", {500}));
    app.InitSound();
    TFrameWindow frame;
    bool painted = false;
    int paints = 0;
    int clicks = 0;
    ui::registerClass({"FeedbackProbe", 0,
                       [&](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
                           if (m == ui::WM_PAINT) {
                               ui::PaintDC paint(h);
                               // Each paint shows something new, as a result drawn over the question does:
                               // a frame whose pixels do not change is not presented.
                               paint.dc().fillSolidRect({0, 0, 40, 40}, paints++ % 2 ? 0x00C000 : 0x0000C0);
                               painted = true;
                               return 0;
                           }
                           if (m == ui::WM_LBUTTONDOWN) ++clicks;
                           return ui::defWindowProc(h, m, w, l);
                       },
                       {}, std::nullopt});
    const ui::HWND probe =
        ui::createWindowEx(0, "FeedbackProbe", "", ui::WS_POPUP | ui::WS_VISIBLE, {100, 100, 140, 140}, {});
    boxes.desk.pumpPending();
    painted = false;
    const int presentedBefore = boxes.desk.presentedFrames();
    ui::invalidateRect(probe, nullptr, true);
    boxes.desk.injectClick({120, 120});

    bool shownWhilePlaying = false;
    int clicksWhilePlaying = -1;
    app.onIdle = [&] {
        TSound* sound = frame.GetPromptSound();
        if (!sound || sound->GetStatus() != SOUND_STATUS_PLAYING) return;
        shownWhilePlaying = shownWhilePlaying || (painted && boxes.desk.presentedFrames() > presentedBefore);
        clicksWhilePlaying = clicks;
    };
    ASSERT_NE(frame.PlayPrompt("SND_500", 0, false, false), nullptr);
    app.onIdle = nullptr;
    EXPECT_TRUE(shownWhilePlaying);
    EXPECT_EQ(clicksWhilePlaying, 0);
    boxes.desk.pumpPending();
    EXPECT_EQ(clicks, 1);
    ui::destroyWindow(probe);
}

} // namespace

namespace {

// The device is made a second time after the pass-through microphone was closed; when that fails too
// the user is told and the program goes on without sound.
TEST(DirectSound, ASecondAttemptAfterClosingTheMicrophoneThenTheMessage) {
    MessageBoxes boxes;
    std::vector<std::string>& told = boxes.texts;
    struct Case {
        int failures; // attempts refused before one succeeds
        bool made;
        int closes, attempts;
    };
    for (const Case c : {Case{0, true, 0, 1}, Case{1, true, 1, 2}, Case{5, false, 1, 2}}) {
        told.clear();
        int attempts = 0, closes = 0;
        TDirectSound::SetDeviceFactory([&](std::unique_ptr<platform::audio::SoundDevice>& device) {
            if (++attempts <= c.failures) return platform::audio::DSERR_ALLOCATED;
            platform::audio::SoundDeviceOptions options;
            options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
            options.serviceThread = false;
            return platform::audio::SoundDevice::create(options, device);
        });
        TDirectSound::SetMicrophoneCloser([&closes] { ++closes; });
        TDirectSound device;
        EXPECT_EQ(device.Initialize({}), c.made) << c.failures;
        EXPECT_EQ(device.HasDevice(), c.made);
        EXPECT_EQ(attempts, c.attempts) << c.failures;
        EXPECT_EQ(closes, c.closes) << c.failures;
        EXPECT_EQ(told, c.made ? std::vector<std::string>{}
                               : std::vector<std::string>{"Sound channel is in use by another program."});
    }
    TDirectSound::SetMicrophoneCloser({});
    TDirectSound::SetDeviceFactory({});
}

} // namespace

namespace {

// Start-up leaves the sound device closed until the first frame has been presented and the loop
// takes the message that follows it; a sound or a movie asked for before opens it at once, and a
// release for the microphone (or a movie's own start) before it leaves it for the next sound.
TEST(SoundStart, TheDeviceOpensAfterTheFirstFrameOrAtOnceForWhatIsHeardBefore) {
    enum class Before { Nothing, Sound, Movie, Release };
    struct Case {
        const char* name;
        Before before;
        int opensBefore; // devices made before the first frame
        int opensAfter;  // and once the loop has run after it
    };
    const Case cases[] = {
        {"nothing asked", Before::Nothing, 0, 1},
        {"a sound played", Before::Sound, 1, 1},
        {"a movie opened", Before::Movie, 1, 1},
        {"released for the microphone", Before::Release, 0, 0},
    };
    const auto folder = testsupport::tempDir();
    const bool haveFfmpeg = testsupport::haveProgram("ffmpeg");
    const auto movie = folder / "movie.mov";
    if (haveFfmpeg) {
        const std::string cmd = "ffmpeg -y -v error -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -f lavfi -i "
                                "sine=frequency=440:duration=1 -c:v qtrle -c:a pcm_s16le '" +
                                movie.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.before == Before::Movie && !haveFfmpeg) continue;
        platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {640, 480}}};
        DeviceFactory factory(&platform::processClock());
        TestApp app;
        app.SetResourceManager(ToneLibrary(folder / "Tones.TRL", {300}));
        TFrameWindow frame;
        ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "frame"));
        platform::ui::showWindow(frame.GetSafeHwnd(), platform::ui::SW_SHOW);
        app.SetMainWindow(&frame);
        app.InitSoundAfterFirstFrame();
        SoundManager& sounds = *app.GetSoundManager();
        EXPECT_EQ(factory.attempts, 0);
        EXPECT_FALSE(sounds.IsRunning()) << "no fill timer before the device";

        TSound* sound = nullptr;
        TQuickTimeWin win;
        switch (c.before) {
        case Before::Nothing: break;
        case Before::Sound:
            sound = new TSound("SND_300", 3, SOUND_STREAM | SOUND_KEEP);
            ASSERT_TRUE(sound->Play(1));
            ASSERT_NE(sound->GetBuffer(), nullptr) << "heard at once";
            break;
        case Before::Movie:
            ASSERT_TRUE(win.OpenMovie(movie.string()));
            break;
        case Before::Release: app.StopMedia(3); break;
        }
        EXPECT_EQ(factory.attempts, c.opensBefore);
        EXPECT_EQ(app.GetDirectSound()->HasDevice(), c.opensBefore > 0);
        EXPECT_EQ(sounds.IsRunning(), c.opensBefore > 0);
        EXPECT_EQ(desk.presentedFrames(), 0);

        desk.pumpPending(); // paints and presents the first frame
        EXPECT_EQ(desk.presentedFrames(), 1);
        EXPECT_EQ(factory.attempts, c.opensBefore) << "not inside the first present";
        for (int i = 0; i < 3; ++i) desk.pumpPending();
        EXPECT_EQ(factory.attempts, c.opensAfter);
        EXPECT_EQ(app.GetDirectSound()->HasDevice(), c.opensAfter > 0);
        EXPECT_EQ(sounds.IsRunning(), c.opensAfter > 0);
        EXPECT_FALSE(sounds.IsWaitingToOpen());

        if (sound) {
            sound->Kill();
            app.DoIdleWork();
        }
        win.CloseMovie();
        ExitQuickTime();
    }
}

} // namespace

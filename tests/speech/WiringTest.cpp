// The speech server as the framework reaches it: made by the application, stopped by StopMedia and
// by a sound device that finds the device held.
#include "SpeechTestSupport.h"

#include "framework/DirectSound.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Sound.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/SdlAudio.h"
#include "platform/audio/SoundDevice.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceSound.h"
#include "resources/TStreamMemory.h"
#include "platform/core/Clock.h"
#include "speech/InstallSpeechServer.h"

#include <algorithm>
#include <cstdlib>

using namespace speechtest;

namespace {

// Supplies the variable table from a member, so the pointer handed out is good only as long as the
// application object.
class SpeechApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

// Here the application makes the server through what InstallSpeechServer sets up, so makeServer is
// not used and the inherited server pointer stays null. The inherited engine pointer is still
// filled, by the factory in SetUp.
class Wiring : public ServerFixture {
protected:
    void SetUp() override {
        // The base goes first: it creates the folder that the settings and the wave file below are
        // placed in.
        ServerFixture::SetUp();
        // Moves the settings lookup into the test's folder; the first test reads the resulting
        // path, parlavo/Parlavo.ini below it, from the log.
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) {
            auto scripted = std::make_unique<ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return scripted;
        });
        writeWave(dir / "silence.wav", std::vector<std::int16_t>(100, 0), 11025);
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = dir / "silence.wav";
        // No test here advances this clock. The options hold only its address, so the base
        // TearDown resets them before the member is destroyed.
        microphone.clock = &still;
        platform::audio::setMicrophoneOptions(microphone);
        InstallSpeechServer();
    }
    // These hooks are static and would reach the next test. The device factory of the second test
    // also captures a local counter by reference, so it must be cleared before anything opens a
    // device again. The base comes last and clears the engine factory and microphone options.
    void TearDown() override {
        TFrameworkApp::SetSpeechServerFactory({});
        TFrameworkApp::SetSpeechMicrophoneStop({});
        TDirectSound::SetMicrophoneCloser({});
        TDirectSound::SetDeviceFactory({});
        ServerFixture::TearDown();
    }

    platform::FakeClock still;
};

} // namespace

TEST_F(Wiring, TheApplicationMakesOwnsAndStopsItsServer) {
    // Held by pointer so that the test can destroy the application midway and then look at what
    // its destruction did.
    std::unique_ptr<SpeechApp> app = std::make_unique<SpeechApp>();
    ASSERT_TRUE(app->CreateSpeechServer());
    CKWSpeechServer* made = app->GetSpeechServer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, CKWSpeechServer::GetInstance());
    EXPECT_TRUE(app->CreateSpeechServer());
    EXPECT_EQ(app->GetSpeechServer(), made) << "one server per application";
    // A start takes three calls, answering 10, 10 and finally 0; the contexts below are opened
    // only after the third.
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 10);
    EXPECT_TRUE(log.has("KWSS: INI Name: " + (dir / "parlavo" / "Parlavo.ini").string()));
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 10);
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 0);

    // Before a sound or a movie: the microphone off, whatever it was doing, the capture closed.
    Listener listener;
    auto client = listening(listener, "Command");
    // Three ways of turning the microphone on, then an entry that does nothing, so StopMedia also
    // meets a microphone that is already off. Each pass must end with the state off and the
    // capture closed, which is where the next one begins.
    for (const auto& turnOn : std::vector<std::function<int()>>{[&] { return client->MicOn(false); },
                                                                [&] { return client->MicOnPass((dir / "r.wav").string()); },
                                                                [&] { return client->MicOnWave(); }, [] { return 0; }}) {
        ASSERT_EQ(turnOn(), 0);
        app->StopMedia(1);
        EXPECT_EQ(made->GetMicState(), KWMic_Off);
        EXPECT_FALSE(made->IsCapturing());
    }
    EXPECT_TRUE(log.has("Forcing ServerSetMicOffPass"));
    EXPECT_TRUE(log.has("KWSS: ServerSetMicOffPass: nothing to stop"));
    // The message after the check is evaluated only when it fails, so front() is never called on
    // an empty vector.
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;

    // The client is released while the server still exists, since destroying the application takes
    // the server with it.
    client.reset();
    app.reset(); // the application deletes its server last
    EXPECT_EQ(CKWSpeechServer::GetInstance(), nullptr);
    EXPECT_TRUE(log.has("KWSS: SpeechServer Destroyed"));
}

TEST_F(Wiring, ASoundDeviceThatFindsTheDeviceHeldClosesThePassThroughCapture) {
    // Declared before the listener and the client, so it is destroyed after them and the server
    // outlives its client.
    SpeechApp app;
    ASSERT_TRUE(app.CreateSpeechServer());
    CKWSpeechServer* made = app.GetSpeechServer();
    for (int i = 0; i < 3; ++i) made->Initialize("Speech", "Speech", 3);
    ASSERT_TRUE(made->IsReady());
    Listener listener;
    auto client = listening(listener, "Command");
    ASSERT_EQ(client->MicOnPass((dir / "r.wav").string()), 0);
    ASSERT_TRUE(made->IsCapturing());

    int attempts = 0;
    // The first call reports the device as allocated and every later one creates a soundless
    // device, so Initialize can succeed only by trying again.
    TDirectSound::SetDeviceFactory([&](std::unique_ptr<platform::audio::SoundDevice>& device) {
        // The first attempt finds the device held by the capture.
        if (attempts++ == 0) return platform::audio::DSERR_ALLOCATED;
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        return platform::audio::SoundDevice::create(options, device);
    });
    TDirectSound sound;
    EXPECT_TRUE(sound.Initialize({}));
    // One refusal and one retry. The capture has ended although the test itself never stopped the
    // microphone, so it was closed on the way to the second attempt.
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(made->IsCapturing());
    EXPECT_EQ(made->GetMicState(), KWMic_Off);
}

namespace {

// 11025 samples at 22050 Hz last half a second. The ramp restarts every 50 samples, giving 441 Hz,
// and peaks at 49 * 300 = 14700, well inside 16 bits. The result is a new object behind a raw
// pointer, which the test passes straight to its TSound.
TResourceSound* halfSecondTone() {
    std::vector<std::int16_t> samples(11025);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i % 50) * 300);
    const auto wave = resources::makeWavePcm(samples, 1, 22050);
    auto stream = std::make_unique<TStreamMemory>();
    stream->Write(wave.data(), static_cast<std::uint32_t>(wave.size()));
    return new TResourceSound(std::move(stream), nullptr, 2, 0);
}

// Index of the first line containing the text, or -1 when there is none. Because -1 sorts before
// every real index, callers check for a found line before comparing order.
std::ptrdiff_t lineOf(const std::vector<std::string>& lines, const std::string& text) {
    const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    return at == lines.end() ? -1 : at - lines.begin();
}

} // namespace

// Before listening the output device is released (the sounds stopped, the device closed) while SDL's
// audio keeps running, so the next sound only opens the device again: with no device to open (the
// sounds then run on the clock) and with one (SDL's disk driver).
TEST_F(Wiring, TheOutputIsReleasedBeforeTheMicrophoneStartsAndReopenedByTheNextSound) {
    namespace audio = platform::audio;
    struct Path {
        const char* what;
        std::string output;
        bool device;
    };
    for (const Path& path : {Path{"no device", "/nonexistent-folder/out.raw", false},
                             Path{"a device", (dir / "out.raw").string(), true}}) {
        SCOPED_TRACE(path.what);
        // Both variables must be set before InitSound, because SDL reads them when its audio
        // starts and its device opens. The check that no user is left after each pass means the
        // second one starts SDL's audio afresh with its own output path.
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", path.output.c_str(), 1);
        {
            // The inner block ends the application's life before the count of SDL audio users is
            // checked.
            SpeechApp app;
            TFrameWindow frame;
            ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "frame"));
            app.SetMainWindow(&frame);
            ASSERT_TRUE(app.InitSound());
            TDirectSound* output = app.GetDirectSound();
            ASSERT_TRUE(app.CreateSpeechServer());
            CKWSpeechServer* server = app.GetSpeechServer();
            for (int i = 0; i < 3; ++i) server->Initialize("Speech", "Speech", 3);
            ASSERT_TRUE(server->IsReady());
            // The pointer is used again after the output is released and the sound replayed, so
            // the sound has to survive being stopped; Kill ends it at the bottom of the block.
            auto* sound = new TSound(app.GetSoundManager(), halfSecondTone(), true, SOUND_STREAM | SOUND_KEEP);
            ASSERT_TRUE(sound->Play(1));
            ASSERT_TRUE(output->HasDevice());
            EXPECT_EQ(output->GetDevice()->isNoDevice(), !path.device);

            // Drops the lines of the start and the first Play, so the positions compared below
            // come only from opening the context and turning the microphone on.
            log.clear();
            Listener listener;
            auto client = listening(listener, "Command");
            ASSERT_EQ(client->MicOn(false), 0);
            const auto lines = log.lines();
            const auto released = lineOf(lines, "DirectSound Release");
            const auto shuttingDown = lineOf(lines, "SoundManager Shutting Down");
            ASSERT_GE(released, 0);
            ASSERT_GE(shuttingDown, 0) << "the sounds are stopped before the release";
            EXPECT_LT(shuttingDown, released);
            // A missing microphone line would give -1 and fail this comparison as well, so it
            // needs no check of its own.
            EXPECT_LT(released, lineOf(lines, "KWSS: ServerSetMicOn")) << "released before the microphone starts";
            EXPECT_FALSE(output->HasDevice());
            EXPECT_EQ(sound->GetStatus(), SOUND_STATUS_STOPPED);
            EXPECT_TRUE(audio::detail::SdlAudioUse::running()) << "SDL's audio keeps running";

            // The microphone is turned off before the sound plays again, and the log is emptied so
            // that the count below covers only the reopening.
            app.StopMedia(1);
            log.clear();
            ASSERT_TRUE(sound->Play(1));
            EXPECT_TRUE(output->HasDevice());
            EXPECT_EQ(output->GetDevice()->isNoDevice(), !path.device);
            // Exactly one creation: the device was really closed before, and playing opened it
            // once.
            EXPECT_EQ(log.count("Creating DirectSound"), 1u);
            EXPECT_EQ(sound->GetStatus(), SOUND_STATUS_PLAYING);
            sound->Kill();
            client.reset();
        }
        EXPECT_EQ(audio::detail::SdlAudioUse::users(), 0) << "the application's end lets SDL's audio go";
    }
    // The environment belongs to the whole process, so later tests would otherwise inherit the
    // disk driver.
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
}

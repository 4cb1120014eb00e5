// The speech server as the framework reaches it: made by the application, stopped by StopMedia and
// by a sound device that finds the device held.
#include "SpeechTestSupport.h"

#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/SoundDevice.h"
#include "platform/core/Clock.h"
#include "speech/InstallSpeechServer.h"

#include <cstdlib>

using namespace speechtest;

namespace {

class SpeechApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

class Wiring : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) {
            auto scripted = std::make_unique<ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return scripted;
        });
        writeWave(dir / "silence.wav", std::vector<std::int16_t>(100, 0), 11025);
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = dir / "silence.wav";
        microphone.clock = &still;
        platform::audio::setMicrophoneOptions(microphone);
        InstallSpeechServer();
    }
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
    std::unique_ptr<SpeechApp> app = std::make_unique<SpeechApp>();
    ASSERT_TRUE(app->CreateSpeechServer());
    CKWSpeechServer* made = app->GetSpeechServer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made, CKWSpeechServer::GetInstance());
    EXPECT_TRUE(app->CreateSpeechServer());
    EXPECT_EQ(app->GetSpeechServer(), made) << "one server per application";
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 10);
    EXPECT_TRUE(log.has("KWSS: INI Name: " + (dir / "parlavo" / "Parlavo.ini").string()));
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 10);
    ASSERT_EQ(made->Initialize("Speech", "Speech", 3), 0);

    // Before a sound or a movie: the microphone off, whatever it was doing, the capture closed.
    Listener listener;
    auto client = listening(listener, "Command");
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
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;

    client.reset();
    app.reset(); // the application deletes its server last
    EXPECT_EQ(CKWSpeechServer::GetInstance(), nullptr);
    EXPECT_TRUE(log.has("KWSS: SpeechServer Destroyed"));
}

TEST_F(Wiring, ASoundDeviceThatFindsTheDeviceHeldClosesThePassThroughCapture) {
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
    TDirectSound::SetDeviceFactory([&](std::unique_ptr<platform::audio::SoundDevice>& device) {
        // The first attempt finds the device held by the capture.
        if (attempts++ == 0) return platform::audio::DSERR_ALLOCATED;
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        return platform::audio::SoundDevice::create(options, device);
    });
    TDirectSound sound;
    EXPECT_TRUE(sound.Initialize({}));
    EXPECT_EQ(attempts, 2);
    EXPECT_FALSE(made->IsCapturing());
    EXPECT_EQ(made->GetMicState(), KWMic_Off);
}

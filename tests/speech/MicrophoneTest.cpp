// The one microphone of the program: its states and transitions, the start message, the waits.
#include "SpeechTestSupport.h"

#include "framework/FrameWindow.h"
#include "platform/audio/Microphone.h"
#include "platform/core/Clock.h"

using namespace speechtest;
namespace speech = platform::speech;

namespace {

// Drives the server's microphone through a client, against an engine that records its calls and
// can be told to fail one, and a capture that hears silence on a stopped clock. The tests walk the
// state table, count the sounds stopped by a start, and check the gain flag, the splitting of wave
// buffers and the waits for the engine. Each begins with a started server and one client on the
// Command grammar; the outcome is read back from the microphone state, the engine's calls, the log
// and the message boxes.
class Microphone : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        // The microphone hears a wave file on a clock that stands still: it opens, and stays silent.
        writeWave(dir / "silence.wav", std::vector<std::int16_t>(11025, 0), 11025);
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = dir / "silence.wav";
        microphone.clock = &still;
        platform::audio::setMicrophoneOptions(microphone);
        ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
        client = listening(listener, "Command");
        record = (dir / "record.wav").string();
    }
    void TearDown() override {
        // Without this the client, a member of the fixture, would outlive the base class's
        // TearDown.
        client.reset();
        ServerFixture::TearDown();
    }

    // The engine's state, or -1.
    int engineState() {
        std::int32_t state = -1;
        engine->asrRecGetState(server->GetRecognizer(), &state);
        return state;
    }

    platform::FakeClock still;
    // Declared before the client, so it is destroyed after it.
    Listener listener;
    std::unique_ptr<CKWSpeechClient> client;
    std::string record;
};

} // namespace

TEST_F(Microphone, EveryStateAndOperationLeadWhereTheTableSaysAndNothingLiveIsLeftBehind) {
    using Op = std::function<int()>;
    // The order is fixed: a position here is both a column of the table and a step number in the
    // paths below, so a new operation belongs at the end.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"On", [&] { return client->MicOn(false); }},
        {"On forced", [&] { return client->MicOn(true); }},
        {"Off", [&] { return client->MicOff(); }},
        {"OnWave", [&] { return client->MicOnWave(); }},
        {"OffWave", [&] { return client->MicOffWave(); }},
        {"OnPass", [&] { return client->MicOnPass(record); }},
        {"OffPass", [&] { return client->MicOffPass(); }},
        {"Pause", [&] { return client->PauseMic(); }},
        {"Resume", [&] { return client->ResumeMic(); }},
    };
    // How each state is reached from off.
    const std::vector<std::vector<int>> reach = {{}, {0}, {0, 7}, {7}, {3}, {5}, {5, 7}};
    // The new state, by state (rows) and operation (columns, in the order above).
    const int table[7][9] = {
        {1, 1, 0, 4, 0, 5, 0, 3, 0}, //
        {1, 1, 0, 4, 1, 5, 1, 2, 1}, //
        {2, 1, 3, 4, 2, 6, 2, 2, 1}, //
        {2, 1, 3, 4, 3, 6, 3, 3, 0}, //
        {4, 1, 0, 4, 0, 5, 4, 4, 4}, //
        {5, 1, 0, 4, 5, 5, 0, 6, 5}, //
        {6, 1, 6, 4, 6, 5, 3, 6, 5}, //
    };
    // Runs all 63 cells, each from off. For state 6 the path {5, 7} does OnPass, which gives 5,
    // then Pause, which gives 6; Resume from there must lead to 5.
    for (int state = 0; state < 7; ++state) {
        for (std::size_t op = 0; op < ops.size(); ++op) {
            const std::string cell = std::string("state ") + std::to_string(state) + ", " + ops[op].first;
            // The true argument brings any state back to off, as the next line asserts. The
            // client's plain MicOffPass would not do: by the table it leaves 1 to 4 as they are
            // and takes 6 to 3.
            ASSERT_EQ(server->ServerSetMicOffPass(true), 0) << cell;
            ASSERT_EQ(server->GetMicState(), 0);
            for (const int step : reach[static_cast<std::size_t>(state)]) ASSERT_EQ(ops[static_cast<std::size_t>(step)].second(), 0) << cell;
            ASSERT_EQ(server->GetMicState(), state) << cell;
            // An operation that changes nothing, such as Resume while off, must still report
            // success.
            EXPECT_EQ(ops[op].second(), 0) << cell;
            const int now = server->GetMicState();
            EXPECT_EQ(now, table[state][op]) << cell;
            // Exactly the live state holds the engine's acquisition and the capture.
            EXPECT_EQ(server->IsCapturing(), now == KWMic_PassLive) << cell;
            // Any engine state but Mute and Boot counts as acquiring, so a pause that left the
            // engine listening would show up here.
            const bool acquiring = engineState() != speech::kStateMute && engineState() != speech::kStateBoot;
            EXPECT_EQ(acquiring, now == KWMic_On || now == KWMic_WaveBuffers || now == KWMic_PassLive) << cell;
        }
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().caption << ": " << boxes.front().text;
}

TEST_F(Microphone, EngineCaptureAndWaveStartsStopSoundsAndMoviesFirstPassThroughDoesNot) {
    // Counts the calls that stop sounds; the one for movies does nothing and is not counted.
    class RecordingApp : public TFrameworkApp {
    public:
        NamedValueTable* GetAppVariables() override { return &table; }
        NamedValueTable table;
        int stops = 0;

    protected:
        void StopSounds() override { ++stops; }
        void StopMovies() override {}
    } app;
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame(128));
    ASSERT_EQ(client->MicOn(false), 0);
    EXPECT_EQ(app.stops, 1);
    ASSERT_EQ(client->MicOnWave(), 0);
    EXPECT_EQ(app.stops, 2);
    ASSERT_EQ(client->MicOnPass(record), 0);
    // The pass-through start, made here straight from the wave state, leaves the count at 2.
    EXPECT_EQ(app.stops, 2);
    EXPECT_EQ(client->MicOffPass(), 0);
}

TEST_F(Microphone, EveryStartSendsTheAutomaticGainFlag) {
    // The client goes before its server, and the new setting is written before the server starts
    // again.
    client.reset();
    dropServer();
    writeIni("[Init]\nAGCSupport=Yes\n");
    ASSERT_EQ(start(), (std::vector<int>{10, 10, 0}));
    const std::string gain = "asrRecSetParameter(" + std::to_string(server->GetRecognizer()) + ",7,1)";
    // Calls made during the start lie before this mark and are not counted.
    const std::size_t mark = engine->calls().size();
    ASSERT_EQ(server->ServerSetMicOn(false), 0);
    ASSERT_EQ(server->ServerSetMicOnWave(), 0);
    // Two starts, two flags: the wave start sends it again although the microphone was already on.
    EXPECT_EQ(calls(mark, "asrRecSetParameter"), (std::vector<std::string>{gain, gain}));
    EXPECT_EQ(server->ServerSetMicOffWave(), 0);
}

TEST_F(Microphone, WaveBuffersGoInWholeChunksThenTheRemainderEvenWhenEmpty) {
    ASSERT_EQ(client->MicOnWave(), 0);
    const std::string rec = std::to_string(server->GetRecognizer());
    struct Case {
        std::uint32_t bytes;
        std::vector<std::uint32_t> calls;
        int result;
    };
    // As long as the largest case, so no case reads past the end.
    const std::vector<std::uint8_t> audio(32560, 1);
    // A whole chunk is 16280 bytes. 32560 bytes go as 16280, 16280 and a remainder of 0, while
    // 16279 go as one short call. With 0 bytes the empty remainder is the sole call, and the
    // result is 1.
    for (const Case& c : {Case{0, {0}, 1}, Case{16279, {16279}, 0}, Case{16280, {16280, 0}, 0},
                          Case{32560, {16280, 16280, 0}, 0}}) {
        ASSERT_EQ(server->ServerSetMicOffWave(), 0);
        ASSERT_EQ(client->MicOnWave(), 0); // a fresh acquisition for each case
        boxes.clear();
        const std::size_t mark = engine->calls().size();
        EXPECT_EQ(server->ServerPassWaveBuffer(audio.data(), c.bytes), c.result) << c.bytes;
        std::vector<std::string> expected;
        for (const auto n : c.calls) expected.push_back("asrRecAcqWaveBuffer(" + rec + "," + std::to_string(n) + ")");
        EXPECT_EQ(calls(mark, "asrRecAcqWaveBuffer"), expected) << c.bytes;
        // Nothing to recognise at all is the engine's refusal, shown to the learner.
        EXPECT_EQ(boxes.size(), c.result == 0 ? 0u : 1u) << c.bytes;
        if (!boxes.empty()) {
            EXPECT_EQ(boxes[0].caption, "ServerPassWaveBuffer");
        }
    }
    // This line comes from the last case: two whole chunks and nothing left.
    EXPECT_TRUE(log.has("KWSS: ServerPassWaveBuffer - Number B: 2   # left: 0"));
}

TEST_F(Microphone, AWaitThatReachesItsLimitFailsTheOperationWithAnErrorLine) {
    expectWaitFailure = true;
    auto t = std::make_shared<std::uint64_t>(0);
    // Each look adds 25, so the wait reaches its limit without real time having to pass. The
    // lambda shares ownership of the counter, which therefore lives as long as the clock function.
    desk.setClock([t] { return *t += 25; }); // time moves on at every look
    ASSERT_EQ(client->MicOn(false), 0);
    engine->failNext("asrRecBreak", speech::kAsrDecoder); // the engine never reaches Idle
    EXPECT_EQ(client->MicOff(), 1);
    EXPECT_TRUE(log.has("KWSS: Wait failed after")) << "no error line";
    EXPECT_TRUE(log.has("waiting for Idle or Empty Idle: the engine stays in Sleep"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ServerSetMicOff");
}

TEST_F(Microphone, AQuitTakenByAWaitEndsItAndIsPostedAgain) {
    ASSERT_EQ(client->MicOn(false), 0);
    // The same failed break as in the test before, but here the posted quit ends the wait, so
    // MicOff gives 0 and not 1.
    engine->failNext("asrRecBreak", speech::kAsrDecoder);
    ui::postQuitMessage(3);
    EXPECT_EQ(client->MicOff(), 0); // the stop goes on after the wait
    EXPECT_EQ(engineState(), speech::kStateMute);
    ui::MSG m;
    // Finding the quit in the queue shows that the wait put it back, and its code 3 must have
    // survived the trip. PM_REMOVE takes it out again.
    ASSERT_TRUE(ui::peekMessage(m, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(Microphone, ACallbackMayDeleteAnotherClientInsideAMicrophoneWait) {
    Listener other;
    auto second = listening(other, "Greetings");
    Listener third;
    auto last = listening(third, "Travel");
    // The engine recovers while the stop waits for it; the first client's state callback deletes
    // the second inside that wait (its own waits nest in it) before the engine listens again.
    listener.onState = [&](int state) {
        // The callback hears other states too and must act on Recover alone. Posting Sleep
        // afterwards lets the outer stop, still waiting, go on.
        if (state != speech::kStateRecover) return;
        second.reset();
        engine->postState(server->GetRecognizer(), speech::kStateSleep);
    };
    ASSERT_EQ(client->MicOn(false), 0);
    // Posted before MicOff, so that the message is delivered inside the wait of the stop.
    engine->postState(server->GetRecognizer(), speech::kStateRecover);
    ASSERT_EQ(client->MicOff(), 0);
    EXPECT_EQ(second, nullptr);
    // Three clients less the deleted one.
    EXPECT_EQ(server->GetClientIds().size(), 2u);
    EXPECT_EQ(server->GetMicState(), 0);
    // The others go on hearing: the third after a launch by any client.
    EXPECT_EQ(client->Launch(), 0);
    EXPECT_EQ(server->GetActiveContextCount(), 2u);
    // Emptied so that what is found below can come only from the new start.
    third.states.clear();
    ASSERT_EQ(client->MicOn(false), 0);
    desk.pumpPending();
    EXPECT_FALSE(third.states.empty());
    EXPECT_EQ(client->MicOff(), 0);
}

// Whole dialogues in the process: the speech server on the scripted engine, movies made by ffmpeg in
// real movie windows, a microphone that hears silence, and a stub screen that receives nothing but
// the queue's own messages. The clock is the test's; a watchdog fails any wait that never ends.
#include "SimsTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/QuickTimeWin.h"
#include "platform/audio/Microphone.h"
#include "platform/speech/ScriptedEngine.h"
#include "speech/KWSpeechServer.h"
#include "tests/support/Xvfb.h"

using namespace simstest;
namespace fs = std::filesystem;
using platform::speech::ScriptedEngine;

namespace {

// Has to fit the simulation number 3 set in BasicCourse, because the basic manager finds only the
// records of its own simulation.
constexpr int kSim = 513;

// Joins a real speech server, queue and manager to a scripted engine, a file that serves as
// microphone and a clock moved by hand. A test starts a course, calls runUntil to move time and
// messages on until the program listens, and then calls Say to answer. Nothing advances by itself
// between those calls.
class Dialogue : public SimsFixture {
protected:
    void SetUp() override {
        SimsFixture::SetUp();
        // A skip leaves SetUp here, but TearDown still runs. It therefore has to cope with a
        // server that was not made and a working directory that was not saved.
        if (!testsupport::haveProgram("ffmpeg")) GTEST_SKIP() << "ffmpeg missing";
        previous = fs::current_path();
        dir = fs::path(PARLAVO_TEST_TMP) / testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left behind; an old recording would otherwise satisfy the
        // check that the first answer was recorded.
        fs::remove_all(dir);
        fs::create_directories(dir / "Movie");
        fs::current_path(dir); // the answers' recordings go to the working directory
        app.cdPath = dir.string();
        // Two seconds of test picture in each file, longer than the half second that the
        // utterances of these courses play.
        for (const char* name : {"E51m.mov", "m.mov"}) {
            const std::string cmd = "ffmpeg -y -v error -f lavfi -i testsrc=size=64x48:rate=10:duration=2 -c:v qtrle '" +
                                    (dir / "Movie" / name).string() + "' >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
        // A microphone that hears silence, on the test's clock.
        {
            // A 44-byte header and one second of 16-bit mono sound at 11025 samples a second,
            // 22050 bytes. The vector starts as zeros, which is silence in this format, so only
            // the header has to be filled in.
            std::vector<std::uint8_t> wave(44 + 11025 * 2, 0);
            const char* header = "RIFF\0\0\0\0WAVEfmt ";
            // Copied by length because the text holds zero bytes, where a string copy would stop.
            // The 16 bytes are RIFF, four bytes for the size, WAVE and the name of the format
            // chunk.
            std::memcpy(wave.data(), header, 16);
            // Writes the lowest n bytes of v, least significant first, as WAVE files need: 11025
            // is 0x2B11 and becomes 11 2B 00 00.
            auto put = [&](std::size_t at, std::uint32_t v, int n) {
                for (int i = 0; i < n; ++i) wave[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
            };
            // The RIFF size leaves out its own first eight bytes: 22094 - 8 = 22086.
            put(4, static_cast<std::uint32_t>(wave.size() - 8), 4);
            put(16, 16, 4);
            put(20, 1, 2);
            put(22, 1, 2);
            put(24, 11025, 4);
            // Bytes per second, 11025 samples of 2 bytes. It must agree with the rate, the block
            // size of 2 and the 16 bits written around it.
            put(28, 22050, 4);
            put(32, 2, 2);
            put(34, 16, 2);
            std::memcpy(wave.data() + 36, "data", 4);
            put(40, 11025 * 2, 4);
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before the microphone options name it.
            std::ofstream(dir / "silence.wav", std::ios::binary)
                .write(reinterpret_cast<const char*>(wave.data()), static_cast<std::streamsize>(wave.size()));
        }
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = dir / "silence.wav";
        microphone.clock = &clock;
        platform::audio::setMicrophoneOptions(microphone);

        // Must be set before the server is constructed, since the engine is used straight after
        // that. The server's side owns the engine; the fixture keeps only a plain pointer for
        // scripting it.
        CKWSpeechServer::SetEngineFactory([this](platform::speech::MessageSink sink) -> std::unique_ptr<platform::speech::Engine> {
            auto scripted = std::make_unique<ScriptedEngine>(std::move(sink));
            engine = scripted.get();
            return scripted;
        });
        server = std::make_unique<CKWSpeechServer>(dir / "Parlavo.ini");
        // The same rate as the wave file of the microphone, given to the engine before the server
        // is initialised.
        engine->setFormats({platform::speech::pcm16Format(11025)});
        for (int i = 0; i < 3; ++i) server->Initialize("Speech", "Speech", 3);
        ASSERT_TRUE(server->IsReady());
    }
    // Takes things down from the users to what they use: the managers first, then the server, and
    // only then the factories and options. The engine factory holds a pointer to this fixture, so
    // it must not stay installed for the next test.
    void TearDown() override {
        basic.reset();
        conv.reset();
        server.reset();
        TDirectSound::SetDeviceFactory({});
        ui::MSG m;
        // Removes a quit message left in the queue, which the next test's message loop would
        // otherwise meet.
        ui::peekMessage(m, {}, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE);
        CKWSpeechServer::SetEngineFactory({});
        platform::audio::setMicrophoneOptions({});
        // Empty when SetUp was skipped before it saved the directory.
        if (!previous.empty()) fs::current_path(previous);
        // A wait that runs into its limit leaves only a log line, so the log is searched here,
        // before the base class takes its own part down.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.find("KWSS: Wait failed"), std::string::npos) << "a wait reached its limit: " << line;
        SimsFixture::TearDown();
    }

    // Moves the clock on until `done` holds; the watchdog: at most `limitMs` of the test's time.
    bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs = 40000) {
        // Steps of 10 ms, at most 4000 of them with the default limit. The condition is tested
        // before the first step, so one that already holds costs no time, and once more after the
        // last step. Each step moves the clock first and then handles sounds and messages, so that
        // they see the new time.
        for (std::uint64_t t = 0; t < limitMs; t += 10) {
            if (done()) return true;
            clock.advance(10);
            // Absent unless a test makes the sound system. These two calls refill and clear away
            // sounds from the test's own thread.
            if (SoundManager* sounds = app.GetSoundManager()) {
                sounds->FillAll();
                sounds->PurgeFinished();
            }
            desk.pumpPending();
        }
        return done();
    }
    // The learner says `text` ("phrase<action>") into the state's context.
    void Say(const std::string& text, std::uint16_t score = 7000) {
        // The result has to be queued before speak delivers it, and it names the context EN51 that
        // it was heard in.
        engine->queueResult({{text, score, engine->contextHandle("EN51")}});
        // A failed assertion leaves only this helper, not the test that called it; the wait that
        // follows in the test then fails too.
        ASSERT_TRUE(engine->speak(server->GetRecognizer()));
    }
    // Two listening states: 1 leads to 2, and 2 has next state 0, which is the end. Wrong and
    // missing answers in state 1 lead back to state 1, with two retries before it falls through to
    // state 2.
    void BasicCourse() {
        auto& first = data.State(kSim, 1, 0, 1);
        first.m_nMaxRetries = 2;
        first.m_nWrongResponseState = 1;
        first.m_nNoResponseState = 1;
        first.m_nNextState = 2;
        auto& hello = data.Utter(kSim, 1, "Hello", 300);
        // The double backslash puts a backslash and the letter n into the record, not a line
        // break. The manager splits the text there into the responses Yes and No.
        hello.m_strResponse1 = "Yes\\nNo";
        data.State(kSim, 2, 0, 2).m_nNextState = 0;
        data.Utter(kSim, 2, "Bye", 300).m_strResponse1 = "Goodbye";
        basic = std::make_unique<ManagedScreen<CPLVSimsManager>>(data, SimsVariant::Basic);
        // Set before Init, so that the first lookup already searches the right simulation.
        basic->screenData.m_nSimNumber = 3;
        ASSERT_EQ(basic->Init(), S_OK);
    }
    // Asks both the manager and the queue, so a test speaks only when the two have reached their
    // listening values together.
    bool Listening() { return basic->screenData.m_nPlayState == 600 && basic->screenData.m_queue.GetSRState() == 201; }

    fs::path previous;
    fs::path dir;
    // Declared before the managers. Members are destroyed in reverse order, so the records outlive
    // them even without the resets in TearDown.
    SimData data;
    // Not owned; valid only as long as the server lives.
    ScriptedEngine* engine = nullptr;
    std::unique_ptr<CKWSpeechServer> server;
    std::unique_ptr<ManagedScreen<CPLVSimsManager>> basic;
    std::unique_ptr<ManagedScreen<CConvSimsManager>> conv;
};

} // namespace

// Answers state 1 with action 2, which leads to state 2, and state 2 with action 0, which ends the
// simulation. On the way it checks the events, the history and the recording.
TEST_F(Dialogue, TwoSpokenAnswersLeadToTheEnd) {
    BasicCourse();
    const std::uint64_t start = clock.monotonicMs();
    ASSERT_EQ(basic->Command(1), S_OK);
    ASSERT_TRUE(runUntil([&] { return Listening(); })) << "the movie ends and the program listens";
    // The movie length of 300 is half a second, so 1500 ms leaves room for the start but not for a
    // wait that runs to its limit.
    EXPECT_LT(clock.monotonicMs() - start, 1500u) << "half a second of movie, not its time-out";
    EXPECT_TRUE(log.has("Movie Start Call returned"));
    EXPECT_EQ(basic->screen.responses[0], "Yes");
    EXPECT_EQ(basic->screen.responses[1], "No");
    Say("yes<2>");
    // Listening alone would not do: it can still hold from the first turn, before the answer has
    // been handled. The count shows that the answer has arrived.
    ASSERT_TRUE(runUntil([&] { return basic->screenData.m_nTotalAnswers == 1 && Listening(); }));
    EXPECT_EQ(basic->manager.GetStateEngine()->GetCurrentState()->m_iSTATE_ID, 2);
    Say("goodbye<0>", 6000);
    ASSERT_TRUE(runUntil([&] { return basic->screen.simEnds == 1; }));
    EXPECT_EQ(basic->screen.events, (std::vector<int>{602, 600, 602, 600}));
    EXPECT_TRUE(log.has("SimsManager, QueueProcessSROutput: ProcessRec returned Stop and/or 0 state"));
    const SimsStateList& history = basic->screenData.m_pSimsStateList;
    ASSERT_EQ(history.GetSize(), 2);
    EXPECT_EQ(history.GetAt(0).m_nAnswerSlot, 0);
    // A step keeps the totals from before its own answer: the second entry has one answer and 7000
    // points, without the 6000 just earned.
    EXPECT_EQ(history.GetAt(1).m_nTotalAnswers, 1);
    EXPECT_EQ(history.GetAt(1).m_wScore, 7000u);
    EXPECT_TRUE(fs::exists(dir / "sim  0.wav")) << "the first answer was recorded";
    EXPECT_EQ(basic->screenData.m_nTotalAnswers, 0) << "reset at the end";
}

TEST_F(Dialogue, SilenceShowsNothingHeardThenTimesOutToARetry) {
    BasicCourse();
    ASSERT_EQ(basic->Command(1), S_OK);
    ASSERT_TRUE(runUntil([&] { return Listening(); }));
    const std::uint64_t start = clock.monotonicMs();
    ASSERT_TRUE(runUntil([&] { return basic->screenData.m_nIndicator == 802; }));
    // The tolerance of 60 ms is six steps of runUntil.
    EXPECT_NEAR(static_cast<double>(clock.monotonicMs() - start), 5000.0, 60.0);
    ASSERT_TRUE(runUntil([&] { return basic->manager.GetStateEngine()->GetLoop() == 1; }));
    EXPECT_NEAR(static_cast<double>(clock.monotonicMs() - start), 10500.0, 200.0) << "10 s, then the pause of a miss";
    // Still only the events of the first round, since the retry has not played its movie yet.
    EXPECT_EQ(basic->screen.events, (std::vector<int>{602, 600}));
    EXPECT_TRUE(log.has("StateEngine: Going To No Response State 1"));
    EXPECT_EQ(basic->screenData.m_nResponsesShow, 0) << "loop 0 at the time-out";
    // The state plays again and listens again.
    ASSERT_TRUE(runUntil([&] { return Listening() && basic->screen.events.size() == 3; }));
}

// The conversation finds its records under any simulation key, here 1 and 2. The spoken action 0
// ends it after a single state.
TEST_F(Dialogue, TheConversationListensByVoiceToTheEnd) {
    data.State(1, 1, 0, 1).m_nNextState = 0;
    data.Utter(2, 1, "Hi", 300);
    conv = std::make_unique<ManagedScreen<CConvSimsManager>>(data, SimsVariant::Conversation);
    ASSERT_EQ(conv->Init(), S_OK);
    ASSERT_EQ(conv->Command(1), S_OK);
    ASSERT_TRUE(runUntil([&] { return conv->screenData.m_nButtonStatus == 2; })) << "listening after the movie";
    EXPECT_EQ(conv->screen.listeningTimers, 1);
    Say("fine<0>");
    ASSERT_TRUE(runUntil([&] { return conv->screen.simEnds == 1; }));
    EXPECT_EQ(conv->screen.events, (std::vector<int>{602, 600}));
    EXPECT_TRUE(log.has("CQUE: InternalStartSR"));
}

TEST_F(Dialogue, UnheardAnswersClimbTheLadderAndFallThrough) {
    BasicCourse();
    ASSERT_EQ(basic->Command(1), S_OK);
    // Nothing of the grammar heard, three times: wrong response (itself), rephrase, then on to state 2.
    for (int miss = 0; miss < 3; ++miss) {
        ASSERT_TRUE(runUntil([&] { return Listening(); })) << miss;
        // A result with score 0 that fits no response, which counts as a miss.
        Say("###", 0);
        // Waits until this turn is over. Otherwise the wait at the top of the loop would pass at
        // once on the same turn, and the next miss would come too early.
        ASSERT_TRUE(runUntil([&] { return !Listening(); })) << miss;
    }
    ASSERT_TRUE(runUntil([&] { return Listening(); }));
    EXPECT_EQ(basic->manager.GetStateEngine()->GetCurrentState()->m_iSTATE_ID, 2);
    // The loop counts the misses in one state and starts at 0 again in state 2.
    EXPECT_EQ(basic->manager.GetStateEngine()->GetLoop(), 0);
    EXPECT_TRUE(log.has("StateEngine: Jump Wrong Response: 1"));
    EXPECT_TRUE(log.has("StateEngine: Jump Rephrase: 1"));
    EXPECT_TRUE(log.has("StateEngine: Max Retry Exceed .. Falling Through"));
    EXPECT_EQ(basic->screenData.m_pSimsStateList.GetSize(), 1) << "only the fall-through, as a J step";
    EXPECT_EQ(std::string(basic->screenData.m_pSimsStateList.GetAt(0).m_stSRCode.m_szAction), "J2");
}

TEST_F(Dialogue, AClickedAnswerJumpsToALabelledStateAndALastConversationReplays) {
    BasicCourse();
    // Shares utterance 2 with state 2, so goodbye is a valid answer here as well. The label 12 is
    // what the action J-12 looks for: the minus sign marks a label, and the target is state 7, not
    // a state 12.
    data.State(kSim, 7, 0, 2, 0, "12").m_nNextState = 0;
    ASSERT_EQ(basic->Command(1), S_OK);
    ASSERT_TRUE(runUntil([&] { return Listening(); }));
    // The learner clicks "Yes", whose action jumps to the state labelled 12; its sound is missing
    // here, so its end comes at once.
    auto clicked = std::make_unique<SimsSREvent>();
    clicked->m_pResult = std::make_unique<SRResultRecord>(SRResultRecord{"Yes", "J-12", 5000});
    // Drops the listening already queued, and the ready event set below lets the queue go on to
    // the sound of the click.
    basic->screenData.m_queue.EmptyQueue();
    // 901 marks a clicked answer, and the history keeps it with the step. It goes back to 900
    // below, before the next answer is spoken.
    basic->screenData.m_nAnswerMode = 901;
    // The event travels with the sound and is handled as the answer when the sound ends. Its
    // ownership passes on here, so clicked is empty afterwards.
    basic->manager.ExternalStartSound("SND_NONE", SIMS_SOURCE_RESOURCE, SIMS_SOUND_ANSWER, std::move(clicked), {});
    basic->screenData.m_queue.ReadyEvent().set();
    ASSERT_TRUE(runUntil([&] { return basic->screenData.m_nTotalAnswers == 1; }));
    EXPECT_EQ(basic->manager.GetStateEngine()->GetCurrentState()->m_iSTATE_ID, 7);
    EXPECT_EQ(basic->screenData.m_pSimsStateList.GetAt(0).m_nAnswerMode, 901);
    basic->screenData.m_nAnswerMode = 900;
    ASSERT_TRUE(runUntil([&] { return Listening(); }));
    Say("goodbye<0>");
    ASSERT_TRUE(runUntil([&] { return basic->screen.simEnds == 1; }));

    // The replay takes each answer from the history instead of the microphone.
    SimsStateList& history = basic->screenData.m_pSimsStateList;
    ASSERT_EQ(history.GetSize(), 2);
    history.SetPlayBackMode(true);
    // Play from the first step. Nobody speaks from here on, so the second end can be reached only
    // with the recorded answers.
    history.SetPlayIndex(0);
    ASSERT_EQ(basic->Command(0), S_OK);
    ASSERT_TRUE(runUntil([&] { return basic->screen.simEnds == 2; }));
    EXPECT_EQ(history.GetSize(), 2) << "nothing recorded while replaying";
    // Each replayed answer moves the index on by one, so it ends at the size of the history.
    EXPECT_EQ(history.GetPlayIndex(), 2);
    EXPECT_TRUE(log.has("Result - Fake Result"));
}

TEST_F(Dialogue, RecordedAnswersAreReplayedThroughTheirSounds) {
    // Sounds without a sound card, on the test's clock.
    TDirectSound::SetDeviceFactory([this](std::unique_ptr<platform::audio::SoundDevice>& device) {
        platform::audio::SoundDeviceOptions options;
        options.mode = platform::audio::SoundDeviceOptions::Mode::NoDevice;
        options.clock = &clock;
        options.serviceThread = false;
        return platform::audio::SoundDevice::create(options, device);
    });
    app.MakeSound();
    ASSERT_TRUE(app.GetDirectSound()->Initialize({}));
    BasicCourse();
    ASSERT_EQ(basic->Command(1), S_OK);
    ASSERT_TRUE(runUntil([&] { return Listening(); }));
    // No is the second response, slot 1; the replay must give that slot back.
    Say("no<2>");
    ASSERT_TRUE(runUntil([&] { return basic->screenData.m_nTotalAnswers == 1 && Listening(); }));
    Say("goodbye<0>");
    ASSERT_TRUE(runUntil([&] { return basic->screen.simEnds == 1; }));

    SimsStateList& history = basic->screenData.m_pSimsStateList;
    history.SetPlayBackMode(true);
    history.SetPlayIndex(0);
    // The counts below should cover the replay only, not the dialogue that was recorded.
    log.clear();
    ASSERT_EQ(basic->Command(0), S_OK);
    ASSERT_TRUE(runUntil([&] { return basic->screen.simEnds == 2; }));
    EXPECT_EQ(log.count("BQUE: InternalStartSound"), 2u);
    EXPECT_EQ(log.count("Sound Callback 6"), 2u) << "each recording played to its end";
    EXPECT_FALSE(log.has("not found"));
    EXPECT_EQ(history.GetAt(0).m_nAnswerSlot, 1) << "the recorded answer, not the replay's own";
    // Each sound that was started has also reported its end, so the manager waits for none.
    EXPECT_EQ(basic->screenData.m_nPendingSounds, 0);
}

// Every state wait the speech server makes, run on both engines: the scripted one that tests the
// server and the screens, and the real one. Each step is a server operation followed by the wait
// that follows it there; a wait that would not end fails after the watchdog.
#include "platform/audio/Microphone.h"
#include "platform/speech/ScriptedEngine.h"
#include "platform/speech/SphinxEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::speech;
using namespace speechtest;

// What differs between the engines: how each is made, and whether it needs to be told that an
// utterance ended (the scripted engine hears no audio; the real one finds the end itself).
template <class E> struct Traits;

template <> struct Traits<ScriptedEngine> {
    static std::unique_ptr<ScriptedEngine> make(MessageSink sink) { return std::make_unique<ScriptedEngine>(std::move(sink)); }
    static void utter(ScriptedEngine& engine, AsrHandle rec) { ASSERT_TRUE(engine.speak(rec)); }
};

template <> struct Traits<SphinxEngine> {
    static std::unique_ptr<SphinxEngine> make(MessageSink sink) { return std::make_unique<SphinxEngine>(std::move(sink)); }
    static void utter(SphinxEngine&, AsrHandle) {}
};

template <class E> class EngineConformance : public testing::Test {
protected:
    void SetUp() override {
        engine = Traits<E>::make(mailbox.sink());
        db = engine->asrDbOpen(testDatabase().c_str());
        ASSERT_GE(db, kFirstHandle);
        rec = engine->asrRecOpen(db, "Desktop", 9, 0, 0);
        ASSERT_GE(rec, kFirstHandle);
        greetings = engine->asrCtxOpen(db, testDatabase().c_str(), "Greetings", 0);
        ASSERT_GE(greetings, kFirstHandle);
        ASSERT_EQ(state(), kStateBoot);
    }

    void TearDown() override { platform::audio::setMicrophoneOptions({}); }

    std::int32_t state() {
        std::int32_t s = -1;
        EXPECT_EQ(engine->asrRecGetState(rec, &s), kAsrOk);
        return s;
    }

    // WaitForStates / WaitWhileState as the server makes them.
    void waitFor(std::set<std::int32_t> wanted, const char* what) {
        ASSERT_TRUE(waitForStates(*engine, rec, mailbox, wanted, seen)) << what << " wait hung: " << trace(seen);
    }
    void waitWhileRecover() {
        waitFor({0, 1, 2, 3, 4, 5, 6, 8, 9}, "recover");
    }

    // m_Launch: deactivate, wait {0,1,2}; activate, wait {3,4,5}.
    void launch(std::vector<AsrHandle> contexts) {
        ASSERT_EQ(engine->asrRecCtxActivate(rec, nullptr, 0, 0), kAsrOk);
        waitFor({0, 1, 2}, "deactivate");
        std::vector<ContextEntry> entries(contexts.size());
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            entries[i].context = contexts[i];
        }
        if (!entries.empty()) {
            ASSERT_EQ(engine->asrRecCtxActivate(rec, entries.data(), static_cast<std::int32_t>(entries.size()), 0), kAsrOk);
            waitFor({3, 4, 5}, "launch");
        }
    }

    // The stop sequences: WaitWhile(7); break or stop; wait {4,1}; close; wait {0,3}.
    void stopAndClose(bool stop) {
        waitWhileRecover();
        ASSERT_EQ(stop ? engine->asrRecStop(rec) : engine->asrRecBreak(rec), kAsrOk);
        waitFor({4, 1}, "stop");
        ASSERT_EQ(engine->asrRecAcqClose(rec), kAsrOk);
        waitFor({0, 3}, "close");
        drain();
    }

    void drain() {
        EngineMessage m;
        while (mailbox.take(m, std::chrono::milliseconds(0))) {
            seen.push_back(std::move(m));
        }
    }

    std::size_t results() const {
        return static_cast<std::size_t>(std::count_if(seen.begin(), seen.end(),
                                                      [](const EngineMessage& m) { return m.message == ASRM_RESULT; }));
    }

    void feed(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
        std::size_t pos = 0;
        for (; pos + chunk <= bytes.size(); pos += chunk) {
            ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, bytes.data() + pos, static_cast<std::uint32_t>(chunk)), kAsrOk);
        }
        ASSERT_EQ(engine->asrRecAcqWaveBuffer(rec, bytes.data() + pos, static_cast<std::uint32_t>(bytes.size() - pos)),
                  kAsrOk);
    }

    Mailbox mailbox;
    std::unique_ptr<E> engine;
    AsrHandle db = 0, rec = 0, greetings = 0;
    std::vector<EngineMessage> seen;
};

using Engines = testing::Types<ScriptedEngine, SphinxEngine>;
TYPED_TEST_SUITE(EngineConformance, Engines);

TYPED_TEST(EngineConformance, LaunchingAndDeactivatingEndTheirWaitsWithAndWithoutAcquisition) {
    this->launch({this->greetings});
    EXPECT_EQ(this->state(), kStateMute);
    this->launch({});
    EXPECT_EQ(this->state(), kStateBoot);
    // With the acquisition open and listening the same waits end, in 2 and 5.
    const WaveFormat format = pcm16Format(11025);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &format, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    EXPECT_EQ(this->state(), kStateEmpty);
    this->launch({this->greetings});
    EXPECT_EQ(this->state(), kStateSleep);
    // A context closed while active leaves the active set: listening goes on with none.
    ASSERT_EQ(this->engine->asrCtxClose(this->greetings, 0), kAsrOk);
    this->waitFor({0, 1, 2}, "closing the active context");
    this->stopAndClose(false);
    EXPECT_EQ(this->state(), kStateBoot);
}

TYPED_TEST(EngineConformance, EngineCaptureInContinuousListensUntilTheBreak) {
    platform::audio::CaptureOptions microphone;
    microphone.waveFile = spoken("thank you very much");
    microphone.speed = 4.0;
    platform::audio::setMicrophoneOptions(microphone);
    this->launch({this->greetings});
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, nullptr, kSourceEngineCapture), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    Traits<TypeParam>::utter(*this->engine, this->rec);
    ASSERT_TRUE(waitForResult(this->mailbox, this->seen)) << trace(this->seen);
    this->waitFor({5}, "back to listening");
    // Buffers are refused while the engine records itself.
    const std::int16_t sample = 0;
    EXPECT_EQ(this->engine->asrRecAcqWaveBuffer(this->rec, &sample, 2), kAsrWrongState);
    this->stopAndClose(false);
    EXPECT_NE(trace(this->seen).find("9R5"), std::string::npos) << trace(this->seen);
}

TYPED_TEST(EngineConformance, PushToTalkFileScoringPostsTheResultBeforeIdle) {
    this->launch({this->greetings});
    ASSERT_EQ(this->engine->asrRecSetMode(this->rec, kModePushToTalk), kAsrOk);
    const WaveFormat format = pcm16Format(11025);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &format, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    this->feed(riff(samplesAt(spoken("good evening"), 11025), 11025), 16280);
    this->stopAndClose(true);
    ASSERT_EQ(this->results(), 1u) << trace(this->seen);
    const std::string t = trace(this->seen);
    EXPECT_LT(t.find('R'), t.rfind('4')) << t;
    EXPECT_EQ(t.back(), '3') << t;
}

TYPED_TEST(EngineConformance, PassThroughAndWholeFilesInContinuousGiveOneResultEach) {
    this->launch({this->greetings});
    // Pass-through: the program's recorded buffers, with the silence a live input has around speech.
    const WaveFormat format = pcm16Format(16000);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &format, kSourcePassThrough), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    std::vector<std::int16_t> audio(8000, 0);
    const auto speech = samplesAt(spoken("good morning"), 16000);
    audio.insert(audio.end(), speech.begin(), speech.end());
    audio.insert(audio.end(), 24000, 0);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        audio[i] = static_cast<std::int16_t>(audio[i] + static_cast<int>(i % 3) - 1);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(audio.data());
    this->feed(std::vector<std::uint8_t>(bytes, bytes + 2 * audio.size()), 4400);
    Traits<TypeParam>::utter(*this->engine, this->rec);
    ASSERT_TRUE(waitForResult(this->mailbox, this->seen)) << trace(this->seen);
    this->stopAndClose(false);
    EXPECT_EQ(this->results(), 1u) << trace(this->seen);

    // A whole file handed in as program buffers while continuous (a replayed answer): its end is the
    // utterance's end.
    this->seen.clear();
    const WaveFormat fixed = pcm16Format(11025);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &fixed, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    this->feed(readFile(spoken("good night")), 16280);
    ASSERT_TRUE(waitForResult(this->mailbox, this->seen)) << trace(this->seen);
    this->stopAndClose(false);
    EXPECT_EQ(this->results(), 1u) << trace(this->seen);
}

TYPED_TEST(EngineConformance, ASecondOpenReplacesTheFirstAndStaleCallsAnswerClosed) {
    this->launch({this->greetings});
    const WaveFormat format = pcm16Format(16000);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &format, kSourceProgramBuffers), kAsrOk);
    ASSERT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrOk);
    ASSERT_EQ(this->engine->asrRecAcqOpen(this->rec, &format, kSourcePassThrough), kAsrOk);
    EXPECT_EQ(this->state(), kStateIdle);
    const std::int16_t sample = 0;
    EXPECT_EQ(this->engine->asrRecAcqWaveBuffer(this->rec, &sample, 2), kAsrBufferIgnored);
    this->stopAndClose(false);
    EXPECT_EQ(this->engine->asrRecBreak(this->rec), kAsrAcquisitionClosed);
    EXPECT_EQ(this->engine->asrRecStop(this->rec), kAsrAcquisitionClosed);
    EXPECT_EQ(this->engine->asrRecStart(this->rec, 9, 0), kAsrAcquisitionClosed);
    EXPECT_EQ(this->engine->asrRecAcqClose(this->rec), kAsrAcquisitionClosed);
    EXPECT_EQ(this->engine->asrRecAcqWaveBuffer(this->rec, &sample, 2), kAsrAcquisitionClosed);
    EXPECT_EQ(this->engine->asrRecSetMode(this->rec, 5), kAsrBadMode);
    EXPECT_EQ(this->engine->asrRecAcqOpen(this->rec, nullptr, kSourceProgramBuffers), kAsrInvalidArgument);
}

} // namespace

// The speech server over the real recognizer, on phrases spoken by espeak-ng into a wave-file
// microphone (four times faster than speech), with the grammars of the engine's test database.
#include "SpeechTestSupport.h"

#include "EngineTestSupport.h"
#include "platform/audio/Microphone.h"

using namespace speechtest;

namespace {

// Each test gets its own server on the Sphinx engine, loaded with the test database. Results come
// back through the Listener handed to listening(), so the tests judge phrases and counts there and
// not by return codes alone.
class RealEngine : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        makeServer(EngineKind::Sphinx);
        const std::string db = testDatabase().string();
        // The three return values are dropped. Only IsReady afterwards decides, and the first
        // message box caught on the way supplies the failure text.
        for (int i = 0; i < 3; ++i) server->Initialize(db, db, 3);
        ASSERT_TRUE(server->IsReady()) << (boxes.empty() ? "" : boxes.front().text);
        record = (dir / "UsrVoice.wav").string();
    }

    void microphoneSays(const std::filesystem::path& wave) {
        platform::audio::CaptureOptions microphone;
        // The options start from a fresh object, so nothing of an earlier setting carries over.
        // The tests call this before they start capture.
        microphone.waveFile = wave;
        microphone.speed = 4.0;
        platform::audio::setMicrophoneOptions(microphone);
    }

    // The record control's scoring: the whole file again, in push-to-talk.
    void rescore(CKWSpeechClient& client, const std::string& file) {
        // An ASSERT that fails here leaves only this helper, not the calling test, so the callers
        // check their listener's results themselves.
        ASSERT_EQ(client.SetRecMode(0), 0);
        ASSERT_EQ(client.MicOnWave(), 0);
        ASSERT_EQ(client.RecognizeFile(file), 0);
        ASSERT_EQ(client.MicOffWave(), 0); // the result comes before the engine is idle again
        // The callers count results as soon as this returns, so whatever is still queued has to be
        // delivered here.
        desk.pumpPending();
        ASSERT_EQ(client.SetRecMode(3), 0);
    }

    std::string record;
};

} // namespace

TEST_F(RealEngine, APassThroughRecordingRescoredInPushToTalkGivesThePhrase) {
    microphoneSays(spoken("good morning"));
    Listener listener;
    auto client = listening(listener, "Greetings");
    ASSERT_EQ(client->MicOnPass(record), 0);
    // Listening goes on while it records: the utterance is heard once its silence follows.
    ASSERT_TRUE(pumpUntil([&] { return !listener.results.empty(); }));
    // The pass-through recording is ended before rescore reads the same file back.
    ASSERT_EQ(client->MicOffPass(), 0);
    ASSERT_TRUE(listener.results[0]);
    EXPECT_EQ(listener.results[0]->phrase, "good morning");

    // Without this the live result would be counted together with the one from the rescoring.
    listener.results.clear();
    rescore(*client, record);
    ASSERT_EQ(listener.results.size(), 1u);
    ASSERT_TRUE(listener.results[0]);
    EXPECT_EQ(listener.results[0]->phrase, "good morning");
    EXPECT_EQ(listener.results[0]->action, "1");
    EXPECT_GT(listener.results[0]->score, 3100);
}

TEST_F(RealEngine, WhatTheGrammarDoesNotHoldGivesNothing) {
    Listener listener;
    auto client = listening(listener, "Greetings");
    rescore(*client, spoken("the weather is terrible today").string());
    ASSERT_EQ(listener.results.size(), 1u);
    // A null result and the phrase "###" both count as nothing recognized. The text after << is
    // evaluated only on failure, which a null result cannot cause, so the pointer is valid there.
    EXPECT_TRUE(!listener.results[0] || listener.results[0]->phrase == "###")
        << listener.results[0]->phrase << " " << listener.results[0]->score;
}

TEST_F(RealEngine, EngineCaptureInContinuousGivesOneResultPerUtterance) {
    auto phrases = samplesAt(spoken("thank you very much"), 16000);
    // 24000 zero samples at 16000 Hz are 1.5 s of pause, or 375 ms at the microphone's fourfold
    // speed. The pause splits the two utterances.
    phrases.insert(phrases.end(), 24000, 0);
    const auto second = samplesAt(spoken("good morning"), 16000);
    phrases.insert(phrases.end(), second.begin(), second.end());
    // This adds -1, 0 and 1 in turn, and runs after the joining so that the pause gets its noise
    // too.
    for (std::size_t i = 0; i < phrases.size(); ++i) // a live input is never digital zero
        phrases[i] = static_cast<std::int16_t>(phrases[i] + static_cast<int>(i % 3) - 1);
    microphoneSays(writeWave(dir / "two.wav", phrases, 16000));
    Listener listener;
    auto client = listening(listener, "Greetings");
    ASSERT_EQ(client->MicOn(true), 0);
    // The wait uses >= because two results may arrive in one pump; a surplus is caught by the next
    // check.
    ASSERT_TRUE(pumpUntil([&] { return listener.results.size() >= 2; })) << listener.results.size();
    // Silence follows: no further result.
    ASSERT_FALSE(pumpUntil([&] { return listener.results.size() > 2; }, 1000));
    ASSERT_EQ(client->MicOff(), 0);
    std::vector<std::string> heard;
    // A null result becomes a readable entry, so the comparison below fails with a list instead of
    // dereferencing null.
    for (const auto& r : listener.results) heard.push_back(r ? r->phrase : "(null)");
    EXPECT_EQ(heard, (std::vector<std::string>{"thank you very much", "good morning"}));
}

TEST_F(RealEngine, TwoClientsOnTwoContextsEachGetTheirOwn) {
    Listener greetings, travel;
    auto first = listening(greetings, "Greetings");
    auto second = listening(travel, "Travel");
    // The phrases are crossed on purpose: the Greetings client feeds a Travel phrase and the
    // Travel client a greeting. Each result must reach the listener whose context holds the
    // phrase, whichever client fed the file.
    rescore(*first, spoken("where is the station?").string());
    rescore(*second, spoken("good evening").string());
    ASSERT_EQ(travel.results.size(), 1u);
    ASSERT_EQ(greetings.results.size(), 1u);
    ASSERT_TRUE(travel.results[0] && greetings.results[0]);
    EXPECT_EQ(travel.results[0]->phrase, "where is the station?");
    EXPECT_EQ(greetings.results[0]->phrase, "good evening");
}

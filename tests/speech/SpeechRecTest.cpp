// The record-and-score control on the scripted engine: what it records, how it scores, what its
// parent hears, and what it leaves behind.
#include "RecordFixture.h"

#include "framework/FrameWindow.h"
#include "framework/SpeechRecGauge.h"
#include "framework/ToggleButton.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/WaveFile.h"
#include "platform/speech/AsrTypes.h"
#include "speech/RecordMeter.h"
#include "speech/WaveCapture.h"

using namespace recordtest;
using ScriptEntry = speechtest::ScriptedEngine::Entry;

namespace {

class SpeechRecs : public RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        startServer();
    }
    // The engine calls since `from` that start with `prefix`.
    std::size_t callCount(std::size_t from, const std::string& prefix) const { return calls(from, prefix).size(); }
};

// The two sizes of a RIFF WAVE file of 16-bit samples against its length: whole and consistent.
void expectFinishedWave(const std::filesystem::path& file) {
    const auto bytes = speechtest::readBytes(file);
    ASSERT_GE(bytes.size(), 44u) << file;
    const auto word = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    EXPECT_EQ(word(4), bytes.size() - 8) << "the RIFF size";
    EXPECT_EQ(word(40), bytes.size() - 44) << "the data size";
}

} // namespace

TEST_F(SpeechRecs, TheBestMatchingEntryGivesTheScoreInPercentWithItsPhrase) {
    auto rec = makeRec();
    struct Case {
        const char* name;
        std::function<void(TSpeechRec&)> expect;
        std::vector<ScriptEntry> result;
        int percent;
        std::string phrase;
    };
    const auto single = [](const char* phrase) { return [=](TSpeechRec& r) { r.SetExpectedPhrase(phrase); }; };
    const auto list = [](std::vector<std::string> phrases) {
        return [=](TSpeechRec& r) {
            r.ClearExpectedPhrases();
            for (const auto& p : phrases) r.AddExpectedPhrase(p);
        };
    };
    const std::vector<Case> cases = {
        {"gloss cleaned, other case", single("The Passport (el pasaporte)"), {{"the passport", 8000}}, 95, "the passport"},
        {"the blank before the full stop closed up", single("Here is my passport ."), {{"HERE IS MY PASSPORT.", 5000}}, 65,
         "HERE IS MY PASSPORT."},
        {"2500", single("the bag"), {{"the bag", 2500}}, 35, "the bag"},
        {"2999", single("the bag"), {{"the bag", 2999}}, 39, "the bag"},
        {"3000", single("the bag"), {{"the bag", 3000}}, 45, "the bag"},
        {"8500", single("the bag"), {{"the bag", 8500}}, 100, "the bag"},
        {"10000", single("the bag"), {{"the bag", 10000}}, 100, "the bag"},
        {"single phrase found by the walk", single("the bag"), {{"the bus", 9000}, {"the bag", 4000}}, 55, "the bag"},
        {"second entry equals the second listed phrase", list({"the map", "the key"}),
         {{"the car", 9000}, {"the key", 2999}}, 39, "the key"},
        {"the best entry first", list({"the map", "the key"}), {{"THE KEY", 6000}, {"the map", 9000}}, 75, "THE KEY"},
        {"nothing of the grammar", single("the bag"), {{"###", 0}}, 0, ""},
        {"below the threshold", single("the bag"), {{"the bag", 2400}}, 0, ""},
        {"no phrase matches", list({"the map"}), {{"the car", 9000}, {"the bus", 8000}}, 0, ""},
        {"an empty phrase is not listed", list({"", "the map"}), {{"the map", 4000}}, 55, "the map"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parent.heard.clear();
        c.expect(*rec);
        recordAndStop(*rec, c.result);
        EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 50})) << "the raw button id, starting and stopping";
        ASSERT_EQ(parent.Scores().size(), 1u);
        EXPECT_EQ(parent.Scores()[0], (std::pair<int, std::string>{c.percent, c.phrase}));
        EXPECT_EQ(rec->GetLastPercentage(), c.percent);
        EXPECT_EQ(rec->GetGauge()->GetEndFrame(), c.percent * rec->GetGauge()->GetLastFrame() / 100) << "the gauge shows it";
    }
    EXPECT_EQ(rec->GetExpectedPhrases(), (std::vector<std::string>{"the map"}));
    EXPECT_EQ(log.count("KWSS: ServerPassWaveBuffer - Started"), cases.size()) << "each recording handed over once";
    EXPECT_TRUE(boxes.empty());
    // Recording, scoring and play-back used the one record file, in the learner's writable copy.
    EXPECT_TRUE(std::filesystem::exists(recordFile()));
    EXPECT_FALSE(std::filesystem::exists(course / TSpeechRec::kRecordFile));
    EXPECT_TRUE(log.has("KWSS: ServerSetMicOnPass - 'UsrVoice.wav'"));
}

TEST_F(SpeechRecs, StopsByTheTimeLimitOrTheEngineAreNotScored) {
    auto rec = makeRec();
    rec->SetExpectedPhrase("the bag");

    // The time limit: the parent hears the stop and a score of 0, and nothing is recognised.
    click(*rec->GetRecordButton());
    ASSERT_TRUE(rec->IsRecording());
    // Live buffers reach the engine while the learner speaks, as many as the capture thread has
    // delivered; what must not follow a stop is the recording handed over to be recognised.
    const std::string handedOver = "KWSS: ServerPassWaveBuffer - Started";
    ASSERT_EQ(log.count(handedOver), 0u);
    clock.advance(2500);
    rec->OnRecordTimer(nullptr);
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_EQ(rec->GetMeter()->GetPos(), 25);
    clock.advance(2500);
    rec->OnRecordTimer(nullptr);
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_FALSE(rec->GetRecordButton()->IsSelected());
    EXPECT_EQ(rec->GetMeter()->GetPos(), 50);
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    EXPECT_EQ(parent.Scores(), (std::vector<std::pair<int, std::string>>{{0, ""}}));
    EXPECT_EQ(log.count(handedOver), 0u) << "the recording is not recognised";
    EXPECT_FALSE(server->IsCapturing());

    // The engine's Recover state during a recording stops it without a score.
    parent.heard.clear();
    click(*rec->GetRecordButton());
    ASSERT_TRUE(rec->IsRecording());
    // The engine leaves Recover by itself once it is told to stop.
    parent.onMessage = [&](ui::UINT message, ui::WPARAM command, ui::LPARAM) {
        if (message == MSG_RECORDCONTROL_COMMAND && command == 51)
            engine->postState(server->GetRecognizer(), platform::speech::kStateSleep);
    };
    engine->postState(server->GetRecognizer(), platform::speech::kStateRecover);
    desk.pumpPending();
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    EXPECT_TRUE(parent.Scores().empty());
    EXPECT_EQ(log.count(handedOver), 0u);
    EXPECT_FALSE(server->IsCapturing());
}

TEST_F(SpeechRecs, TheParentPlaysTheModelOncePerRecordCommandEvenWhenTheStartIsRetried) {
    auto rec = makeRec();
    rec->SetNotifyParent(true);
    // No microphone: every start fails, the control dispatches and tries one more round, then
    // returns to idle as after a stop.
    platform::audio::CaptureOptions missing;
    missing.waveFile = dir / "no-such-microphone.wav";
    platform::audio::setMicrophoneOptions(missing);
    click(*rec->GetRecordButton());
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(log.count("PLVV: the microphone did not start in 100 attempts"), 2u) << "the record command and its retry";
    EXPECT_EQ(parent.Count(MSG_RECOBJ_PLAY_MODEL), 1);
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    EXPECT_FALSE(rec->GetRecordButton()->IsSelected());
    EXPECT_TRUE(rec->GetRecordButton()->IsEnabled());
    EXPECT_FALSE(server->IsCapturing());

    // The next record command announces the model again, once.
    speakTone(300);
    click(*rec->GetRecordButton());
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_EQ(parent.Count(MSG_RECOBJ_PLAY_MODEL), 2);
    click(*rec->GetRecordButton());
}

TEST_F(SpeechRecs, AStartThatSucceedsAfterFailedAttemptsRecordsOnceAndTheModelPlaysOnce) {
    // The frame plays the model; this one is missing, which the frame reports, and recording goes on.
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame(128));
    auto rec = makeRec();
    rec->SetModelSound("SND_NO_SUCH_MODEL");
    EXPECT_EQ(rec->GetModelSound(), "SND_NO_SUCH_MODEL");
    for (int i = 0; i < 3; ++i) engine->failNext("asrRecAcqOpen", 30);
    const std::size_t mark = engine->calls().size();
    click(*rec->GetRecordButton());
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_EQ(callCount(mark, "asrRecAcqOpen"), 4u) << "three failures and the start, no second round";
    int missing = 0;
    for (const auto& b : boxes) missing += b.text == "Sound not found:  SND_NO_SUCH_MODEL";
    EXPECT_EQ(missing, 1) << "the model was asked for once";
    EXPECT_EQ(parent.Commands(), std::vector<int>{50});
    EXPECT_TRUE(server->IsCapturing());
    click(*rec->GetRecordButton());
    EXPECT_FALSE(server->IsCapturing());
}

TEST_F(SpeechRecs, PlayBackPlaysTheRecordingToItsEndAndNeedsARecording) {
    auto rec = makeRec();
    // Play without a recording: the parent hears 52, the button springs back, nothing plays.
    click(*rec->GetPlayButton());
    EXPECT_EQ(parent.Commands(), std::vector<int>{52});
    EXPECT_FALSE(rec->GetPlayButton()->IsSelected());
    EXPECT_FALSE(rec->IsPlaying());
    EXPECT_FALSE(log.has("PLVV: Play Hit"));

    // A recording of half a second that the time limit did not stop; its play-back runs past the
    // limit of 200 ms without stopping anything or clearing the score.
    speakTone(500);
    rec->SetMaxRecordTime(200);
    rec->SetExpectedPhrase("the bag");
    parent.heard.clear();
    recordAndStop(*rec, {{"the bag", 7000}});
    expectFinishedWave(recordFile());
    const auto wave = platform::audio::readWaveFile(recordFile());
    ASSERT_TRUE(wave);
    EXPECT_GE(wave->samples.size(), 2 * WaveCapture::kSamplesPerBuffer) << "the tone was recorded";
    EXPECT_TRUE(rec->GetPlayButton()->IsEnabled());
    click(*rec->GetPlayButton());
    EXPECT_TRUE(rec->IsPlaying());
    EXPECT_FALSE(rec->GetRecordButton()->IsEnabled()) << "no recording during play-back";
    clock.advance(300);
    rec->OnRecordTimer(nullptr);
    EXPECT_TRUE(rec->IsPlaying());
    EXPECT_TRUE(playToEnd(*rec));
    EXPECT_TRUE(log.has("TSpeechRec sound done"));
    EXPECT_FALSE(rec->GetPlayButton()->IsSelected());
    EXPECT_TRUE(rec->GetRecordButton()->IsEnabled());
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 50, 52}));
    EXPECT_EQ(parent.Scores(), (std::vector<std::pair<int, std::string>>{{85, "the bag"}}));

    // Stopping the play-back by its button; a new model makes the recording stale.
    click(*rec->GetPlayButton());
    ASSERT_TRUE(rec->IsPlaying());
    click(*rec->GetPlayButton());
    EXPECT_FALSE(rec->IsPlaying());
    EXPECT_TRUE(playToEnd(*rec));
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 50, 52, 52, 52}));
    rec->SetModelSound("SND_MODEL");
    EXPECT_FALSE(rec->GetPlayButton()->IsEnabled());
}

TEST_F(SpeechRecs, AResultThatComesAfterTheFourDispatchesIsScoredWhileTheWaveInputCloses) {
    auto rec = makeRec();
    rec->SetExpectedPhrase("the bag");
    engine->queueResult({{"the bag", 6000}});
    click(*rec->GetRecordButton());
    ASSERT_TRUE(rec->IsRecording());
    ASSERT_TRUE(heardABuffer());
    // The file handed in never looks complete: the engine answers only when push-to-talk stops.
    holdBack->holdBack = true;
    std::size_t stopAt = 0;
    parent.onMessage = [&](ui::UINT message, ui::WPARAM, ui::LPARAM) {
        if (message != MSG_RECOBJ_SCORE) return;
        stopAt = engine->calls().size();
        holdBack->decoding = false;
    };
    const std::size_t mark = engine->calls().size();
    click(*rec->GetRecordButton());
    EXPECT_EQ(parent.Scores(), (std::vector<std::pair<int, std::string>>{{75, "the bag"}}));
    const auto all = engine->calls();
    ASSERT_GT(stopAt, mark);
    EXPECT_EQ(all[stopAt - 1].rfind("asrRecStop", 0), 0u) << "scored after the push-to-talk stop: " << all[stopAt - 1];
}

TEST_F(SpeechRecs, DestroyingTheControlWhileRecordingClosesTheCaptureAndFinishesTheFile) {
    // The TimeOut the control restores is the one of the settings file.
    dropServer();
    startServer("[Init]\nTimeOut=7\n");
    auto rec = makeRec();
    EXPECT_EQ(rec->GetSavedTimeOut(), 7);
    click(*rec->GetRecordButton());
    ASSERT_TRUE(rec->IsRecording());
    ASSERT_TRUE(server->IsCapturing());
    ASSERT_TRUE(heardABuffer());
    const std::size_t mark = engine->calls().size();
    rec.reset();
    EXPECT_FALSE(server->IsCapturing());
    EXPECT_EQ(server->GetMicState(), KWMic_Off);
    expectFinishedWave(recordFile());
    EXPECT_EQ(callCount(mark, "asrRecSetParameter(" + std::to_string(server->GetRecognizer()) + ",5,7)"), 1u);
    EXPECT_TRUE(server->GetClientIds().empty()) << "the client is gone";
    EXPECT_TRUE(parent.Scores().empty());
}

TEST_F(SpeechRecs, AContextTheDatabaseLacksLeavesRecordingDoingNothing) {
    engine->failNext("asrCtxOpen", 12);
    auto rec = makeRec("");
    EXPECT_EQ(rec->SetContext("NoSuchContext"), 6);
    EXPECT_FALSE(rec->IsContextOpen());
    click(*rec->GetRecordButton());
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_FALSE(rec->GetRecordButton()->IsSelected());
    EXPECT_TRUE(rec->GetRecordButton()->IsEnabled());
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    EXPECT_TRUE(parent.Scores().empty());
    EXPECT_FALSE(server->IsCapturing());
    EXPECT_FALSE(log.has("PLVV: Record Hit"));

    // A control without a context has no client and ignores the rest as well.
    TSpeechRec bare;
    EXPECT_EQ(bare.Deactivate(), 0);
    bare.Activate();
    EXPECT_EQ(bare.ReconnectClient(), 0);
    EXPECT_EQ(bare.Record(), 0);
}

TEST_F(SpeechRecs, DeactivatingActivatingReconnectingAndTheScreensOwnCommands) {
    auto rec = makeRec();
    click(*rec->GetRecordButton());
    ASSERT_TRUE(rec->IsRecording());
    EXPECT_EQ(rec->Deactivate(), 0);
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    EXPECT_FALSE(rec->HasRecording());
    EXPECT_FALSE(rec->GetClient()->IsActive());
    EXPECT_EQ(server->GetMicState(), KWMic_PausedWasOff);
    rec->Activate();
    EXPECT_TRUE(rec->GetClient()->IsActive());
    EXPECT_EQ(server->GetMicState(), KWMic_Off);

    rec->DisconnectClient();
    EXPECT_EQ(rec->GetClient()->GetClientId(), 0);
    EXPECT_EQ(rec->ReconnectClient(), 0);
    EXPECT_NE(rec->GetClient()->GetClientId(), 0);

    // A screen starts a recording itself as a click would; a disabled control takes no clicks.
    parent.heard.clear();
    rec->StartRecording(0);
    EXPECT_TRUE(rec->IsRecording());
    EXPECT_TRUE(rec->GetRecordButton()->IsSelected());
    EXPECT_EQ(parent.Commands(), std::vector<int>{50});
    rec->ForceStop(0);
    EXPECT_FALSE(rec->IsRecording());
    rec->Enable(0);
    EXPECT_FALSE(ui::isWindowEnabled(rec->GetSafeHwnd()));
    EXPECT_FALSE(rec->GetRecordButton()->IsEnabled());
    EXPECT_FALSE(rec->GetPlayButton()->IsEnabled());
    click(*rec->GetRecordButton());
    EXPECT_FALSE(rec->IsRecording());
    EXPECT_EQ(parent.Commands(), (std::vector<int>{50, 51}));
    rec->Enable(1);
    EXPECT_TRUE(rec->GetRecordButton()->IsEnabled());
}

// Two-part answers ("No, I don't") heard live through the speech server, as a simulation, a
// conversation or a lesson listens for them: the pass-through microphone hears the answer from the
// first sample of listening (a learner who starts as the light comes on, or a file that the script
// speaks), with the short pause that espeak-ng makes at the comma. Live, each must give what the same
// recording gives when it is scored whole. The course's own grammars, every one that holds an answer
// with a comma; voices and speeds that no other speech test uses. And what else a microphone hears
// as it opens (its click, its offset settling, the question's echo) is no answer of its own.
#include "SpeechTestSupport.h"

#include "EngineTestSupport.h"
#include "platform/audio/Microphone.h"
#include "tests/support/MicrophoneSounds.h"

#include <algorithm>
#include <sstream>

using namespace speechtest;

namespace {

struct Answer {
    const char* grammar;
    const char* phrase; // as the grammar holds it, without its action
    bool commands;      // the simulations and conversations listen for the commands beside it
};

constexpr Answer kAnswers[] = {
    {"Cafe_Drink", "A coffee, please", true},       {"Cafe_Drink", "A tea, please", true},
    {"Cafe_Drink", "Water, please", true},          {"Cafe_Milk", "Yes, please", true},
    {"Cafe_Milk", "No, thank you", true},           {"Cafe_Food", "A muffin, please", true},
    {"Cafe_Food", "A sandwich, please", true},      {"Cafe_Food", "No, that's all", true},
    {"Hotel_Room", "Yes, I do", true},              {"Hotel_Room", "No, I don't", true},
    {"Taxi_Where", "To the airport, please", true}, {"Taxi_Where", "To the train station, please", true},
    {"Taxi_Where", "Downtown, please", true},       {"Taxi_Hurry", "Yes, I am", true},
    {"Taxi_Hurry", "No, I'm not", true},            {"Conv01_Bags", "Yes, one bag", true},
    {"Conv01_Bags", "Yes, I have one bag", true},   {"Conv01_Bags", "No, just carry on", true},
    {"Conv01_Seat", "A window seat, please", true}, {"Conv01_Seat", "An aisle seat, please", true},
    {"Conv01_Seat", "Window, please", true},        {"Conv01_Seat", "Aisle, please", true},
    {"Conv02_Breakfast", "Yes, please", true},      {"Conv02_Breakfast", "Yes, breakfast, please", true},
    {"Conv02_Breakfast", "No, thank you", true},    {"Conv02_Reservation", "Yes, I do", true},
    {"Conv02_Reservation", "Yes, I have a reservation", true},
    {"EN00VCBN", "Repeat, please.", false},         {"EN00VCBN", "Yes, I understand.", false},
    {"EN00VCBN", "Yes, of course.", false},         {"EN00VCBN", "Can you repeat that, please?", false},
    {"EN01VCBN", "Yes, can I help you?", false},    {"EN02VCBN", "Can I have more towels, please?", false},
    {"EN50VCBNc", "Fine, thank you.", false},       {"EN61VCBN", "Yes, I do.", false},
    {"EN61VCBN", "No, I don't.", false},            {"EN62VCBN", "Yes, please.", false},
    {"EN62VCBN", "No, thank you.", false},          {"EN63VCBN", "Excuse me, where is the bank?", false},
    {"EN65VCBN", "Come in, please.", false},        {"EN66VCBN", "A shirt, please.", false},
    {"EN66VCBN", "Just looking, thanks.", false},   {"EN66VCBN", "No, I don't.", false},
};
constexpr const char* kVoices[] = {"en-us+klatt3", "en-us+Mike", "en-us+Linda", "en-us+klatt4", "en-us+Steph"};
constexpr int kSpeeds[] = {140, 150, 160, 170, 180};

class LiveAnswers : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        if (!std::filesystem::exists("/usr/bin/espeak-ng") || !std::filesystem::exists("/usr/bin/sox"))
            GTEST_SKIP() << "no espeak-ng or sox";
        makeServer(EngineKind::Sphinx);
        const std::string db = std::string(PARLAVO_SOURCE_DIR) + "/course/built/Speech";
        for (int i = 0; i < 3; ++i) server->Initialize(db, db, 3);
        ASSERT_TRUE(server->IsReady()) << (boxes.empty() ? "" : boxes.front().text);
        record = (dir / "UsrVoice.wav").string();
    }

    // What the server hears while recording `wave` through the pass-through microphone, then what it
    // gives for `scored` (the recording when empty) scored whole, as the record control scores it:
    // "phrase" or "###", "-" for nothing, "command: phrase" for a result of the command grammar.
    // `waitMs` bounds the wait for a live result; `speechHeard` tells whether the engine said that
    // speech began while it listened live.
    std::pair<std::string, std::string> liveAndWhole(const Answer& a, const std::filesystem::path& wave,
                                                     int waitMs = 20000, std::filesystem::path scored = {},
                                                     bool* speechHeard = nullptr) {
        platform::audio::CaptureOptions microphone;
        microphone.waveFile = wave;
        microphone.speed = 8.0;
        platform::audio::setMicrophoneOptions(microphone);
        Listener commands, answers;
        std::unique_ptr<CKWSpeechClient> commandClient;
        if (a.commands) commandClient = listening(commands, "Command", true);
        auto client = listening(answers, a.grammar, true); // the default client: "###" comes to it
        const auto heard = [&] {
            if (!commands.results.empty() && commands.results[0])
                return "command: " + commands.results[0]->phrase;
            return answers.results.empty() || !answers.results[0] ? std::string("-") : answers.results[0]->phrase;
        };
        EXPECT_EQ(client->MicOnPass(record), 0);
        pumpUntil([&] { return !commands.results.empty() || !answers.results.empty(); }, waitMs);
        EXPECT_EQ(client->MicOffPass(), 0);
        const std::string live = heard();
        if (speechHeard)
            *speechHeard = std::count(answers.states.begin(), answers.states.end(), platform::speech::kStateRun) != 0;

        commands.results.clear();
        answers.results.clear();
        EXPECT_EQ(client->SetRecMode(0), 0);
        EXPECT_EQ(client->MicOnWave(), 0);
        EXPECT_EQ(client->RecognizeFile(scored.empty() ? record : scored.string()), 0);
        EXPECT_EQ(client->MicOffWave(), 0);
        desk.pumpPending();
        EXPECT_EQ(client->SetRecMode(3), 0);
        return {live, heard()};
    }

    std::string record;
};

TEST_F(LiveAnswers, ATwoPartAnswerUnderWayAsListeningStartsIsHeardLiveAsItIsWhole) {
    std::ostringstream wrong;
    std::size_t n = 0;
    for (const Answer& a : kAnswers) {
        const std::string voice = kVoices[n % std::size(kVoices)];
        const int speed = kSpeeds[(n / std::size(kVoices)) % std::size(kSpeeds)];
        ++n;
        const auto wave = spokenAtOnce(a.phrase, voice, speed);
        ASSERT_FALSE(wave.empty()) << "espeak-ng or sox failed";
        const auto [live, whole] = liveAndWhole(a, wave);
        // The recording itself is good: scored whole it gives the answer.
        EXPECT_EQ(whole, a.phrase) << a.grammar << ", " << voice << " at " << speed;
        if (live != whole)
            wrong << "\n  " << a.grammar << " \"" << a.phrase << "\" (" << voice << " at " << speed << "): live " << live
                  << ", whole " << whole;
    }
    EXPECT_TRUE(wrong.str().empty()) << "heard otherwise live:" << wrong.str();
}

// An answer after a moment of silence, as before, and silence alone, which gives nothing.
TEST_F(LiveAnswers, AnAnswerAfterSilenceIsHeardAndSilenceGivesNothing) {
    const auto voice = samplesAt(spokenAtOnce("No, I don't", "en-us+Linda", 160), 16000);
    ASSERT_FALSE(voice.empty());
    std::vector<std::int16_t> late(16000 * 3 / 10, 0);
    late.insert(late.end(), voice.begin(), voice.end());
    for (std::size_t i = 0; i < late.size(); ++i) // a live input is never digital zero
        late[i] = static_cast<std::int16_t>(late[i] + static_cast<int>(i % 3) - 1);
    const Answer hotel{"Hotel_Room", "No, I don't", true};
    EXPECT_EQ(liveAndWhole(hotel, writeWave(dir / "late.wav", late, 16000)).first, "No, I don't");

    std::vector<std::int16_t> quiet(16000 * 2);
    for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = static_cast<std::int16_t>(static_cast<int>(i % 3) - 1);
    EXPECT_EQ(liveAndWhole(hotel, writeWave(dir / "quiet.wav", quiet, 16000), 2000).first, "-");
}

// A sound as the microphone opens, and quiet after it, is no answer: the learner is not told that
// speech was heard, and nothing is recognised. An answer around such a sound gives what the answer
// alone gives scored whole. In voices that no other test uses.
TEST_F(LiveAnswers, ASoundAsListeningBeginsIsNoAnswerAndAnAnswerBesideItIsHeardAsAlone) {
    using namespace testsupport::sounds;
    const auto quiet = [](double seconds) { return fadingNoise(seconds, 30); }; // a quiet room's noise
    const auto said = [](const char* phrase, const char* voice, int speed) {
        return samplesAt(spokenAtOnce(phrase, voice, speed), 16000);
    };
    const auto question = samplesAt(spoken("Do you have a reservation?", "en-us+Andy"), 16000);
    ASSERT_FALSE(question.empty());
    struct Case {
        const char* what;
        Answer answer;
        std::vector<std::int16_t> alone; // the answer by itself, or none
        std::vector<std::int16_t> heard; // what the microphone hears
    };
    const auto yes = said("Yes, I do", "en-us+Annie", 160);
    const auto passport = said("Here you are", "en-us+travis", 150);
    const auto water = said("water", "en-us+m8", 160);
    const auto milk = said("No, thank you", "en-us+klatt5", 170);
    const auto tea = said("A tea, please", "en-us+Alex", 150);
    const auto airport = said("To the airport, please", "en-us+iven", 140);
    const Answer hotel{"Hotel_Room", "Yes, I do", true};
    const Case cases[] = {
        {"a click, then quiet", hotel, {}, then(click(), quiet(2))},
        {"an offset settling, then quiet", hotel, {}, mixed(settlingOffset(1, 6000, 0.08), quiet(2))},
        {"silence", hotel, {}, quiet(2)},
        {"the question's echo, 0.6 s of the room, the answer", hotel, yes,
         then(then(echoTail(question, 0.3, 0.6), quiet(0.6)), then(yes, quiet(1)))},
        {"the question's echo, 0.2 s of the room, the answer", hotel, yes,
         then(then(echoTail(question, 0.3, 0.6), quiet(0.2)), then(yes, quiet(1)))},
        {"the answer from the first sample", {"Conv01_Passport", "Here you are", true}, passport, then(passport, quiet(1))},
        {"one word from the first sample", {"BasicVocab", "water", false}, water, then(water, quiet(1))},
        {"the answer after 0.3 s of quiet", {"Cafe_Milk", "No, thank you", true}, milk, then(quiet(0.3), then(milk, quiet(1)))},
        {"a burst, 0.2 s of quiet, the answer", {"Cafe_Drink", "A tea, please", true}, tea,
         then(then(fadingNoise(0.15, 3000, 400), quiet(0.2)), then(tea, quiet(1)))},
        {"the answer as the microphone's offset settles", {"Taxi_Where", "To the airport, please", true}, airport,
         mixed(settlingOffset(1, 6000, 0.08), then(airport, quiet(1)))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(!c.alone.empty() && c.alone.size() < 1600) << "espeak-ng or sox failed";
        const auto heard = writeWave(dir / "heard.wav", c.heard, 16000);
        bool speechHeard = false;
        if (c.alone.empty()) {
            EXPECT_EQ(liveAndWhole(c.answer, heard, 3000, {}, &speechHeard).first, "-");
            EXPECT_FALSE(speechHeard) << "the learner would be told that speech was heard";
            continue;
        }
        const auto [live, alone] = liveAndWhole(c.answer, heard, 20000, writeWave(dir / "alone.wav", c.alone, 16000));
        EXPECT_EQ(alone, c.answer.phrase) << "the answer alone is heard";
        EXPECT_EQ(live, alone);
    }
}

} // namespace

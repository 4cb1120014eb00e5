// A walk in which the microphone hears more than the learner as it opens, through the program's own
// wave-file microphone: at the hotel, the echo of the desk clerk's question, a moment of the room,
// then the answer, which is taken at once; at the café, a click and then nothing, which is no answer:
// the café asks whether the learner is still there, as it does after silence, and takes the answer
// given then.
#include "tests/app/SimsWalk.h"

#include "platform/audio/WaveFile.h"
#include "tests/support/MicrophoneSounds.h"

using namespace apptest;
using namespace testsupport::sounds;

namespace opening_sounds_walk {

class OpeningSoundsWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    // 16-bit mono samples at 16 kHz as a wave file in the test's folder.
    std::string Wave(const std::string& name, const std::vector<std::int16_t>& samples) const {
        const fs::path file = dir_ / name;
        const auto bytes = platform::audio::makeWave(
            {1, 16000, 16}, {reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size() * 2});
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }
    // A phrase spoken by espeak-ng, as samples at 16 kHz.
    std::vector<std::int16_t> Said(const std::string& name, const std::string& phrase, const Voice& voice) const {
        const auto wave = platform::audio::readWaveFile(Spoken(name, phrase, voice));
        EXPECT_TRUE(wave) << phrase;
        return wave ? platform::audio::toMono16(*wave, 16000) : std::vector<std::int16_t>{};
    }
    static std::vector<std::int16_t> Room(double seconds) { return fadingNoise(seconds, 30); }
};

TEST_P(OpeningSoundsWalk, AnEchoBeforeTheAnswerAndAClickBeforeQuietAreNoAnswers) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const auto question = Said("question.wav", "Do you have a reservation?", {});
    const auto yes = Said("yes-at-once.wav", "Yes, I do", {"en-us", 175, true});
    ASSERT_FALSE(question.empty() || yes.empty());
    const std::string echo = Wave("echo.wav", then(then(echoTail(question, 0.3, 0.6), Room(0.6)), then(yes, Room(0.5))));
    const std::string clickThenQuiet = Wave("click.wav", then(click(), Room(0.5)));
    const std::string name = Spoken("name.wav", "My name is Smith");
    const std::string coffee = Spoken("coffee.wav", "A coffee, please");
    const std::string milk = Spoken("milk.wav", "Yes, please");
    const std::string muffin = Spoken("muffin.wav", "A muffin, please");
    const fs::path script = dir_ / "walk.txt";
    // The simulations menu, female, age 30; the hotel, then the café.
    std::ofstream(script)
        << reachHome("Ana") << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
        << "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n"
        << "speak " << echo << "\nclick-control 170\nwait-screen 348 30\n" << Turn(1, 2, true)
        << "wait-log New Current State: 3, 40\n" << Shot("348-hotel-answered.png") << "speak " << name << "\n"
        << "wait-log New Current State: 4, 40\nwait-screen 325 60\n"
        << "speak " << clickThenQuiet << "\nclick-control 169\nwait-screen 348 30\n" << Turn(2, 12, true)
        << "wait-log Going To No Response State 20 60\nwait-log New Current State: 20, 20\n"
        << Shot("348-cafe-still-there.png") << "speak " << coffee << "\n"
        << "wait-log New Current State: 14, 60\nspeak " << milk << "\n"
        << "wait-log New Current State: 16, 40\nspeak " << muffin << "\n"
        << "wait-log New Current State: 30, 60\nwait-screen 325 60\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // Nothing was heard as an answer that was not one: no "###", no wrong answer.
    EXPECT_EQ(text.find("Result - ###"), std::string::npos);
    EXPECT_EQ(text.find("Jump Wrong Response"), std::string::npos);
    // The hotel took the answer after the echo at its first try.
    const std::size_t hotel = text.find("run 1: the learner's turn in state 2");
    ASSERT_NE(hotel, std::string::npos);
    EXPECT_EQ(text.find("New Current State: 2,", hotel), std::string::npos) << "the question was asked again";
    EXPECT_NE(text.find("BNF Transition...Moving: 3", hotel), std::string::npos);
    // At the café the click was no speech to the learner, and the turn ended as silence ends it.
    const std::size_t cafe = text.find("run 2: the learner's turn in state 12");
    const std::size_t stillThere = text.find("Going To No Response State 20", cafe);
    ASSERT_NE(stillThere, std::string::npos);
    EXPECT_EQ(text.substr(cafe, stillThere - cafe).find("KWSS: State is 6"), std::string::npos)
        << "the learner was told that speech was heard";
    EXPECT_NE(text.find("StateEngine: *** Timed Out ***", cafe), std::string::npos);
    // The answers given after it were taken: coffee, with milk, a muffin.
    for (const char* line : {"New Current State: 13,", "New Current State: 16,", "New Current State: 18,"})
        EXPECT_NE(text.find(line, stillThere), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Display, OpeningSoundsWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace opening_sounds_walk

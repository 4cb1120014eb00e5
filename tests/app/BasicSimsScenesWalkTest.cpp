// Walks of the three basic simulations on the sample course, reached as a learner reaches them (the
// basic course hub, its conversations entry, the simulations menu). Without a microphone the
// learner switches each listening turn to clicks and finishes the café and the hotel; by voice (espeak-ng's recordings through the real recognizer) the
// hotel takes the guest's answers and the taxi its destination and its hurry. Checked by the log and
// by the pixels of the shots.
#include "tests/app/SimsWalk.h"

#include <sstream>

using namespace apptest;

namespace sims_scenes_walk {

// The responses panel, in the main window's client area on a 1024 x 768 screen.
constexpr ui::Rect kResponses{249, 400, 451, 500};
constexpr ui::Pixel kPanelCream = 0xFFF0E6CD;

class BasicSimsScenesWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    // The simulations menu, female, age 30.
    static std::string ReachMenu() {
        return reachHome("Ana") + "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
               "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n";
    }
    // A listening turn switched to clicks while the absent microphone is still tried.
    static std::string ToClicks(int run, int state) {
        return Turn(run, state, true) + "click-control 172\n" + Turn(run, state, false, 10);
    }
};

TEST_P(BasicSimsScenesWalk, TheCafeAndTheHotelByClicksWithoutAMicrophone) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path script = dir_ / "clicks.txt";
    std::ofstream(script)
        << ReachMenu()
        // The café: the translation of its first question, accents included (the shot is looked at).
        << "click-control 169\nwait-screen 348 30\n" << ToClicks(1, 12) << "click-control 165\n"
        << Shot("348-translation.png")
        << "click-control 179\n" << Turn(1, 14, false) << "click-control 179\n" << Turn(1, 16, false)
        << "click-control 180\nwait-screen 325 60\n"
        // The hotel: its two questions with their own answers.
        << "click-control 170\nwait-screen 348 30\n" << ToClicks(2, 2) << "click-control 180\n"
        << Turn(2, 3, false)
        << Shot("348-hotel.png") << "click-control 179\nwait-screen 325 60\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // The absent microphone was tried, and each listening turn stopped trying it once the learner
    // switched to clicks (how many tries come before the switch depends on how soon a try fails).
    std::size_t tries = 0, afterSwitch = 0;
    bool switched = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("BQUE: SpeechRecInQueue") != std::string::npos) {
            switched = true;
        } else if (line.find("BQUE: InternalStartSR") != std::string::npos) {
            switched = false;
        } else if (line.find("ServerSetMicOnPass") != std::string::npos) {
            ++tries;
            afterSwitch += switched ? 1 : 0;
        }
    }
    EXPECT_GT(tries, 0u);
    EXPECT_EQ(afterSwitch, 0u);
    EXPECT_NE(text.find("SIM:  TotalAnswers:  3"), std::string::npos) << "the café's three answers";
    EXPECT_NE(text.find("New Current State: 4, Type: 3"), std::string::npos) << "the hotel's key";

    // The hotel's name question with its own two answers on the responses panel.
    EXPECT_GT(countColour(loadShot("348-hotel.png"), kPanelCream, kResponses), 5000);
}

TEST_P(BasicSimsScenesWalk, TheHotelAndTheTaxiByVoice) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string yes = Spoken("yes.wav", "Yes, I do");
    const std::string name = Spoken("name.wav", "My name is Smith");
    const std::string airport = Spoken("airport.wav", "To the airport, please");
    const std::string hurry = Spoken("hurry.wav", "Yes, I am");
    const fs::path script = dir_ / "voice.txt";
    std::ofstream(script)
        << ReachMenu() << "speak " << yes << "\nclick-control 170\nwait-screen 348 30\n" << Turn(1, 2, true)
        << "wait-log New Current State: 3 40\nspeak " << name << "\nwait-log New Current State: 4 40\n"
        << "wait-screen 325 60\nspeak " << airport << "\nclick-control 171\nwait-screen 348 30\n" << Turn(2, 12, true)
        << Shot("348-taxi.png") << "wait-log New Current State: 13 40\nspeak " << hurry << "\n"
        << "wait-log New Current State: 15 40\nwait-screen 325 60\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // Every answer was recognised as one of the state's own (a miss would have fallen through).
    for (const char* moved : {"BNF Transition...Moving: 3", "BNF Transition...Moving: 4", "BNF Transition...Moving: 13",
                              "BNF Transition...Moving: 14"})
        EXPECT_NE(text.find(moved), std::string::npos) << moved;
    EXPECT_NE(text.find("Analyze Branch Key Transition...Moving"), std::string::npos) << "in a hurry: state 15";
    EXPECT_GT(countColour(loadShot("348-taxi.png"), kPanelCream, kResponses), 5000);
}

INSTANTIATE_TEST_SUITE_P(Display, BasicSimsScenesWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace sims_scenes_walk

// Walks of the three basic simulations on the sample course, reached as a learner reaches them (the
// basic course hub, its conversations entry, the simulations menu). Without a microphone the
// learner switches each listening turn to clicks and finishes the café and the hotel; by voice (espeak-ng's recordings through the real recognizer) the
// hotel takes the guest's answers and the taxi its destination and its hurry. Checked by the log and
// by the pixels of the shots.
#include "tests/app/SimsWalk.h"

#include <cstdint>
#include <fstream>
#include <sstream>

using namespace apptest;

namespace sims_scenes_walk {

// The responses panel, in the main window's client area on a 1024 x 768 screen.
constexpr ui::Rect kResponses{249, 400, 451, 500};
constexpr ui::Pixel kPanelCream = 0xFFF0E6CD;
// The movie's place on the stage.
constexpr ui::Rect kStage{472, 268, 792, 508};

class BasicSimsScenesWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    // The simulations menu, female, age 30.
    static std::string ReachMenu() {
        return reachHome("Ana") + "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
               "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n";
    }
    // The course's movies in a course folder of the test's own, to be damaged and then made the
    // library's (setLibraryFolder).
    fs::path CopyOfTheMovies() const {
        const fs::path cd = dir_ / "cd";
        fs::create_directories(cd);
        fs::copy(kCourse / "Movie", cd / "Movie", fs::copy_options::recursive);
        return cd;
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
    // The café's three answers, the hotel's two.
    EXPECT_EQ(TotalAnswersByScene(text), (std::vector<int>{3, 2}));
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

// The hotel by voice when the learner misses: a wrong answer takes the desk clerk's "Sorry, I didn't
// catch that." (state 21) and silence its "Are you still there?" (state 20), each back to the
// question, which the learner then answers; the name question follows and the hotel ends on its key.
TEST_P(BasicSimsScenesWalk, TheHotelsWrongAnswerAndSilenceTakeItsRetries) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string wrong = Spoken("wrong.wav", "The weather is very cold today");
    const std::string yes = Spoken("yes.wav", "Yes, I do");
    const std::string name = Spoken("name.wav", "My name is Brown");
    const fs::path silence = dir_ / "silence.wav";
    ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 '" + silence.string() + "' trim 0 1").c_str()), 0);
    const fs::path script = dir_ / "retries.txt";
    std::ofstream(script)
        << ReachMenu() << "speak " << wrong << "\nclick-control 170\nwait-screen 348 30\n" << Turn(1, 2, true)
        << "wait-log Jump Wrong Response: 21 40\nspeak " << silence.string() << "\n"
        // The question listens again without being asked again: the clerk's last line stays.
        << "wait-log Going To No Response State 20 60\n" << Shot("348-sorry.png") << "speak " << yes << "\n"
        << "wait-log New Current State: 3, 60\n" << Shot("348-still-there.png") << "speak " << name << "\n"
        << "wait-log New Current State: 4, 40\n"
        << "wait-screen 325 60\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // In this order: the wrong answer, the silence, the right answer and the name.
    std::size_t at = 0;
    for (const char* step : {"StateEngine: Jump Wrong Response: 21", "New Current State: 21, Type: 2",
                             "New Current State: 2, Type: 0", "StateEngine: *** Timed Out ***",
                             "StateEngine: Going To No Response State 20", "New Current State: 20, Type: 2",
                             "New Current State: 2, Type: 0", "BNF Transition...Moving: 3", "BNF Transition...Moving: 4",
                             "New Current State: 4, Type: 3"}) {
        const std::size_t next = text.find(step, at);
        ASSERT_NE(next, std::string::npos) << step << " after offset " << at;
        at = next + 1;
    }
    // Every answer counts, the misses too: two misses and the two right answers.
    EXPECT_EQ(TotalAnswersByScene(text), std::vector<int>{4});
    // The clerk's two lines, each on the stage after the movie said it (the shots are looked at).
    EXPECT_GT(countDiffering(loadShot("348-sorry.png"), loadShot("348-still-there.png"), kStage), 1000);
}

// A movie that is missing or cut short: the scene does not wait for each segment's time-out, the
// learner's turn comes at once after the scene starts, and both scenes are answered to their end.
TEST_P(BasicSimsScenesWalk, MissingAndCutMoviesBringTheLearnersTurnPromptly) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path cd = CopyOfTheMovies();
    fs::remove(cd / "Movie" / "E51Taxi.MOV");
    fs::resize_file(cd / "Movie" / "E51Hotel.MOV", fs::file_size(cd / "Movie" / "E51Hotel.MOV") / 5);
    setLibraryFolder(kCourse / "TRL", cd.string());
    const std::string yes = Spoken("yes.wav", "Yes, I do");
    const std::string name = Spoken("name.wav", "My name is Smith");
    const std::string airport = Spoken("airport.wav", "To the airport, please");
    const std::string hurry = Spoken("hurry.wav", "No, I'm not");
    const fs::path script = dir_ / "movies.txt";
    // Each scene's first segment (from 0) is told unplayable as the scene starts, after the screen's
    // intro; from there the learner's turn is due at once (the two segments before it would take
    // 6 s, their time-outs a minute).
    std::ofstream(script)
        << ReachMenu() << "speak " << yes << "\nclick-control 170\nwait-screen 348 30\n"
        << "wait-log the movie E51Hotel.MOV has no segment from 0 to play 30\n" << Turn(1, 2, true, 3) << Shot("348-hotel-turn.png")
        << "wait-log New Current State: 3, 40\nspeak " << name << "\nwait-log New Current State: 4, 40\n"
        << "wait-screen 325 60\nspeak " << airport << "\nclick-control 171\nwait-screen 348 30\n"
        << "wait-log the movie E51Taxi.MOV has no segment from 0 to play 30\n" << Turn(2, 12, true, 3) << Shot("348-taxi-turn.png")
        << "wait-log New Current State: 13, 40\nspeak " << hurry << "\nwait-log New Current State: 16, 40\n"
        << "wait-screen 325 60\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    for (const char* told : {"the movie E51Hotel.MOV has no segment from 2360 to play",
                             "the movie E51Taxi.MOV has no segment from 2080 to play"})
        EXPECT_NE(text.find(told), std::string::npos) << told;
    // The responses panel stands ready at each first turn.
    EXPECT_GT(countColour(loadShot("348-hotel-turn.png"), kPanelCream, kResponses), 5000);
    EXPECT_GT(countColour(loadShot("348-taxi-turn.png"), kPanelCream, kResponses), 5000);

    // The same on the smallest screen, where the movie's place is scaled.
    const fs::path small = dir_ / "small.txt";
    std::ofstream(small) << signInAgain() << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
                         << "speak " << yes << "\nclick-control 170\nwait-screen 348 30\n"
                         << "wait-log the movie E51Hotel.MOV has no segment from 0 to play 30\n" << Turn(1, 2, true, 3)
                         << Shot("348-hotel-640.png") << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + small.string(), display + " PARLAVO_SCREEN=640x480"), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
}

// A movie that opens but whose data is damaged from about two and a half seconds in: the hotel's
// first segment plays up to the damage and ends there, the next (all damaged) ends as it starts, and
// the learner's turn comes at once instead of after each segment's time.
TEST_P(BasicSimsScenesWalk, AMovieDamagedPartwayBringsTheLearnersTurnPromptly) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path cd = CopyOfTheMovies();
    {
        // The samples lie between the file's 36-byte head and its index at the end.
        const fs::path hotel = cd / "Movie" / "E51Hotel.MOV";
        std::fstream file(hotel, std::ios::in | std::ios::out | std::ios::binary);
        char size[4] = {};
        file.seekg(28);
        file.read(size, 4);
        const auto samples = static_cast<std::streamoff>((static_cast<std::uint8_t>(size[0]) << 24) |
                                                         (static_cast<std::uint8_t>(size[1]) << 16) |
                                                         (static_cast<std::uint8_t>(size[2]) << 8) |
                                                         static_cast<std::uint8_t>(size[3])) - 8;
        ASSERT_GT(samples, 100000);
        const std::string damage(static_cast<std::size_t>(samples - samples * 3 / 8), '\xFF');
        file.seekp(36 + samples * 3 / 8);
        file.write(damage.data(), static_cast<std::streamsize>(damage.size()));
        ASSERT_TRUE(file.good());
    }
    setLibraryFolder(kCourse / "TRL", cd.string());
    const std::string yes = Spoken("yes.wav", "Yes, I do");
    const fs::path script = dir_ / "damaged.txt";
    std::ofstream(script) << ReachMenu() << "speak " << yes << "\nclick-control 170\nwait-screen 348 30\n"
                          << "wait-log the movie E51Hotel.MOV does not decode at 30\n" << Turn(1, 2, true, 3)
                          << Shot("348-hotel-damaged.png") << "wait-log New Current State: 3, 40\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // Both segments before the turn ended on the damage, neither on its time-out.
    const std::string beforeTurn = text.substr(0, text.find("run 1: the learner's turn in state 2"));
    std::size_t damaged = 0;
    for (std::size_t at = beforeTurn.find("the movie E51Hotel.MOV does not decode at"); at != std::string::npos;
         at = beforeTurn.find("the movie E51Hotel.MOV does not decode at", at + 1))
        ++damaged;
    EXPECT_EQ(damaged, 2u);
    EXPECT_EQ(beforeTurn.find("InternalTimedOut"), std::string::npos);
    EXPECT_GT(countColour(loadShot("348-hotel-damaged.png"), kPanelCream, kResponses), 5000);
}

// The café at each size: its steam stands in the scene behind the movie and the panels, and the line
// for an answer the recognizer does not take (the second miss in a row, which asks the same question
// again) reads whole on the responses panel.
TEST_P(BasicSimsScenesWalk, TheCafesSteamAndItsNotUnderstoodLineAtEachSize) {
    const std::string miss = Spoken("miss.wav", "The weather is nice in Paris");
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        const std::string display = displayAt(size, GetParam());
        if (display.empty()) GTEST_SKIP() << "no Xvfb";
        const fs::path script = dir_ / ("miss-" + size + ".txt");
        std::ofstream(script) << (size == "640x480" ? reachHome("Ana") : signInAgain())
                              << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\nspeak " << miss
                              << "\nclick-control 169\nwait-screen 348 30\n" << Turn(1, 12, true) << Shot("turn-" + size + ".png")
                              << "wait-log StateEngine: Jump Rephrase: 12 60\ncheck-screen\n" << Shot("miss-" + size + ".png")
                              << "log walked\nquit\n";
        ASSERT_EQ(run("--script " + script.string(), display), 0) << size << "\n" << log();
        const std::string text = log();
        EXPECT_NE(text.find("walked"), std::string::npos) << size;
        // Said again (the second miss): the line stays on the responses panel, read whole.
        const std::size_t again = text.find("Jump Rephrase: 12");
        ASSERT_NE(again, std::string::npos) << size;
        const std::size_t check = text.find("Screen check: 348", again);
        ASSERT_NE(check, std::string::npos) << size;
        EXPECT_EQ(text.substr(check, text.find('\n', check) - check), "Screen check: 348 CCanvasBasicSims: 0 findings") << size;
        const ui::Bitmap turn = loadShot("turn-" + size + ".png");
        const ui::Bitmap said = loadShot("miss-" + size + ".png");
        const ui::Rect left{0, height / 3, width / 2, height};
        EXPECT_GT(testsupport::countDarkRed(said, left), testsupport::countDarkRed(turn, left) + 200) << size;
        // The steam, in the scene's bottom right, its red below the movie.
        EXPECT_GT(testsupport::countRed(turn, ui::Rect{width / 2, height / 2, width, height}), 100) << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Display, BasicSimsScenesWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace sims_scenes_walk

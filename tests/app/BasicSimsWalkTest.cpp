// A walk of the basic simulations on the sample course, the way a learner reaches them: the basic
// course hub, its conversations entry, the simulations menu (female, age 30), the café. The learner
// first says something the café does not know, then nothing, then orders a coffee on the recognizer,
// clicks the milk, says the sandwich, and the waitress serves "ma'am"; back on the menu PLAYBACK
// replays the conversation with the recorded voices. A second run steps back through the history
// and resumes from a step; a third left at once leaves nothing to replay. Checked by the log and by
// the pixels of the shots.
#include "tests/app/SimsWalk.h"

using namespace apptest;

namespace {

// Where the walk looks, in the main window's client area on a 1024 x 768 screen.
constexpr ui::Rect kListenCell{212, 199, 311, 227};   // LISTEN, the first indicator cell
constexpr ui::Rect kFirstResponseRow{249, 400, 451, 431};
// Where the panels stand on the right, above the café's steam (whose glow is of the panels' cream).
constexpr ui::Rect kRightPanels{575, 250, 795, 470};
constexpr ui::Rect kBackgroundEdge{452, 300, 470, 470}; // the scene between the panels and the movie
constexpr ui::Rect kFeedbackRow{249, 500, 451, 531};
constexpr ui::Rect kPlaybackButton{672, 692, 790, 727};
constexpr ui::Pixel kGreenHighlight = 0xFF009900;
constexpr ui::Pixel kPanelCream = 0xFFF0E6CD;

class BasicSimsWalk : public SimsWalk {
protected:
    fs::path Silence() const {
        const fs::path file = dir_ / "silence.wav";
        const std::string command = "sox -n -r 22050 -c 1 -b 16 '" + file.string() + "' trim 0 3 >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return file;
    }

    void Walk(const std::string& display) {
        const std::string miss = Spoken("miss.wav", "The weather is nice in Paris");
        const std::string coffee = Spoken("coffee.wav", "A coffee, please");
        const std::string sandwich = Spoken("sandwich.wav", "A sandwich, please");
        const std::string silence = Silence().string();
        const fs::path script = dir_ / "walk.txt";
        std::ofstream(script)
            << reachHome("Ana") << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
            << Shot("325.png") << "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n"
            // Run 1: a miss, silence, the coffee spoken, the milk clicked, the sandwich spoken.
            << "speak " << miss << "\nclick-control 169\nwait-screen 348 30\nwait-log BSIMS : OnStartMovie 30\n"
            << Shot("348-listen.png") << Turn(1, 12, true) << "check-screen\n" << Shot("348-turn.png")
            << "wait-log New Current State: 21 40\n"
            << "speak " << silence << "\nwait-log CBSIMS: OnTimerMsg 40\n" << Shot("348-noresponse.png")
            << "wait-log New Current State: 20 40\nspeak " << coffee << "\nwait-log New Current State: 13 40\n"
            << Shot("348-matched.png") << Turn(1, 14, true) << "click-control 172\n" << Turn(1, 14, false, 10)
            << "click-control 179\nspeak " << sandwich << "\nwait-log New Current State: -16 40\n"
            << Turn(1, 16, false) << "click-control 172\n" << Turn(1, 16, true) << Shot("348-right.png")
            << "wait-log New Current State: 18 40\n" << Shot("348-end.png") << "wait-screen 325 60\n"
            << Shot("325-playback.png")
            // The replay, with the recorded voices.
            << "click-control 168\nwait-screen 348 30\nwait-log ExternalStartSound sim  5.wav 120\nwait-screen 325 60\n"
            // Run 2: back twice through the history, and on from the step shown.
            << "speak " << coffee << "\nclick-control 169\nwait-screen 348 30\n" << Turn(2, 14, true, 60)
            << "click-control 172\n" << Turn(2, 14, false, 10) << "click-control 179\n" << Turn(2, 16, false)
            << "click-control 177\nclick-control 177\n" << Shot("348-back.png") << "click-control 1202\n"
            << "wait-log CBSIMS : resumed from step 1 10\n" << Turn(2, 14, false) << "navigate 325\nwait-screen 325 30\n"
            // Run 3, left at once: nothing to replay.
            << "click-control 169\nwait-screen 348 30\n" << Turn(3, 12, true, 60) << "navigate 325\nwait-screen 325 30\n"
            << Shot("325-restart.png") << "log walked\nquit\n";
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
        const std::string text = log();
        EXPECT_NE(text.find("walked"), std::string::npos);
        // At the learner's turn the lit cells read on the bar, like every other text.
        for (std::size_t at = text.find("Screen check: 348"); at != std::string::npos;
             at = text.find("Screen check: 348", at + 1)) {
            const std::string line = text.substr(at, text.find('\n', at) - at);
            EXPECT_EQ(line.find("contrast"), std::string::npos) << line;
        }
        EXPECT_NE(text.find("Screen check: 348"), std::string::npos);
        // The miss beeped; the replay went through the same states as the run it replays.
        EXPECT_NE(text.find("CBSIMS : Beep"), std::string::npos);
        const auto replay = text.find("OnPLVButtonUp ID 168");
        ASSERT_NE(replay, std::string::npos);
        for (const char* state : {"New Current State: 21", "New Current State: 20", "New Current State: 14",
                                  "New Current State: 23", "New Current State: 18"})
            EXPECT_NE(text.find(state, replay), std::string::npos) << state;
        const auto resumed = text.find("CBSIMS : resumed from step 1");
        ASSERT_NE(resumed, std::string::npos);
        EXPECT_NE(text.find("New Current State: 14", resumed), std::string::npos);

        const ui::Bitmap listen = loadShot("348-listen.png");
        const ui::Bitmap noResponse = loadShot("348-noresponse.png");
        const ui::Bitmap matched = loadShot("348-matched.png");
        const ui::Bitmap right = loadShot("348-right.png");
        const ui::Bitmap end = loadShot("348-end.png");
        const ui::Bitmap back = loadShot("348-back.png");
        // LISTEN lit in yellow while the character speaks; the feedback text in red after five silent
        // seconds; the recognised response on the green highlight (whether the character's reply has
        // lit LISTEN again by the time of that shot depends on the machine's speed: not checked).
        EXPECT_GT(countYellow(listen, kListenCell), 20);
        EXPECT_GT(testsupport::countDarkRed(noResponse, kFeedbackRow), 20);
        EXPECT_GT(testsupport::countColour(matched, kGreenHighlight, kFirstResponseRow), 2000);
        // The movie on the left for "Anything to eat?": the panels on the right.
        EXPECT_GT(testsupport::countColour(right, kPanelCream, kRightPanels), 10000);
        EXPECT_LT(testsupport::countColour(listen, kPanelCream, kRightPanels), 100);
        // Frame 3 of the café's scene at the end, without panels.
        EXPECT_GT(countDiffering(listen, end, kBackgroundEdge), 50);
        EXPECT_LT(testsupport::countColour(end, kPanelCream, {221, 238, 451, 536}), 100);
        // Stepped back: the recorded line on the help panel, no responses.
        EXPECT_GT(testsupport::countColour(back, kPanelCream, kRightPanels), 10000);
        // PLAYBACK offered after the first run, not after the third.
        EXPECT_GT(countDiffering(loadShot("325-playback.png"), loadShot("325-restart.png"), kPlaybackButton), 500);
    }
};

} // namespace

TEST_F(BasicSimsWalk, TheCafeSpokenClickedReplayedAndResumed) {
    if (!walksOn(false)) GTEST_SKIP() << "walked under X in this build";
    Walk("PARLAVO_UI=headless");
}

TEST_F(BasicSimsWalk, TheCafeUnderADisplay) {
    if (!walksOn(true)) GTEST_SKIP() << "walked headless in this build";
    const std::string display = displayFor(true);
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    Walk(display);
}

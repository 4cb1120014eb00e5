// Walks that leave every simulation and conversation at once, at each moment a learner may: as the
// screen shows (the simulation still sets itself up), as its first movie starts, at the learner's
// first turn, and during a retry (the line that follows a wrong answer). The learner leaves by Atrás,
// which for a basic simulation opens the basic course's chapter again before the screen is left,
// and by Inicio. Nothing of a left run goes on: the sanitizer build (walked under a private X server)
// finds nothing, no state is looked for in another chapter's data, no box comes, and each screen
// runs as before when the learner comes back.
#include "tests/app/SimsWalk.h"

using namespace apptest;

namespace sims_quick_exits_walk {

constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
constexpr int kChapterX = 600, kFirstChapterY = 310, kChapterRowHeight = 27;
constexpr int kSectionTitleX = 350, kSimsItemX = 629, kSimsItemY = 80;

class SimsQuickExitsWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    // The checks every walk shares: it ran to its end, met no box, and looked for no state in
    // another chapter's data.
    void ExpectLeftCleanly() const {
        const std::string text = log();
        EXPECT_NE(text.find("walked"), std::string::npos);
        EXPECT_EQ(text.find("State Not Found"), std::string::npos) << "a left run read another chapter's data";
        EXPECT_EQ(text.find("the message box"), std::string::npos);
        EXPECT_EQ(text.find("runtime error"), std::string::npos);
    }
};

TEST_P(SimsQuickExitsWalk, EveryBasicSimulationLeftAtEachMoment) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string miss = Spoken("miss.wav", "The weather is nice in Paris");
    const std::string back = clickGlobal(kBack) + "wait-screen 325 30\n";
    const std::string menu = "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n";
    const fs::path script = dir_ / "basic.txt";
    std::ofstream out(script);
    out << reachHome("Ana") << menu;
    int visit = 0; // the screen's runs so far
    // The café, the hotel and the taxi, each with its first question's state.
    for (const auto& [sim, question] : {std::pair{169, 12}, std::pair{170, 2}, std::pair{171, 12}}) {
        const std::string open = "click-control " + std::to_string(sim) + "\nwait-screen 348 30\n";
        const auto movie = [&](int state) {
            return "wait-log run " + std::to_string(visit) + ": the movie of state " + std::to_string(state) + " 30\n";
        };
        // As the screen shows, by Atrás.
        out << open << back;
        ++visit;
        // As the first movie starts, by Inicio.
        out << open;
        ++visit;
        out << movie(1) << clickGlobal(kHome) << "wait-screen 102 30\n" << menu;
        // At the learner's first turn, by Atrás.
        out << open;
        ++visit;
        out << Turn(visit, question, true) << back;
        // During the retry after a wrong answer, by Atrás.
        out << "speak " << miss << "\n" << open;
        ++visit;
        out << Turn(visit, question, true) << movie(21) << back;
    }
    // Back on the café, it runs as before.
    out << "click-control 169\nwait-screen 348 30\n" << Turn(visit + 1, 12, true) << Shot("348-again.png") << back
        << "log walked\nquit\n";
    out.close();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    ExpectLeftCleanly();
    EXPECT_GT(countColour(loadShot("348-again.png"), 0xFFF0E6CD, ui::Rect{249, 400, 451, 500}), 5000)
        << "the responses panel of the café's first question";
}

TEST_P(SimsQuickExitsWalk, EveryConversationLeftAtEachMoment) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string miss = Spoken("miss.wav", "The weather is nice in Paris");
    const std::string back = clickGlobal(kBack) + "wait-screen 337 30\n";
    const fs::path script = dir_ / "conversations.txt";
    std::ofstream out(script);
    // Every listening hears the wrong answer (the program's wave-file microphone).
    out << reachHome("Ana") << "speak " << miss << "\nnavigate 321\nwait-screen 321 30\n" << click(kTravelRadioX, kRadioY)
        << click(kContinueX, kContinueY) << "wait-log ILB: adding a list item\n";
    int visit = 0; // the screen's runs so far
    // The conversations of the travel course's first two chapters.
    for (int chapter = 0; chapter < 2; ++chapter) {
        // Live: every turn starts by itself.
        const std::string begin = "click-control 1201\nwait-screen 170 30\nclick-control 1203\n";
        const auto movie = [&](int state) {
            return "wait-log CONV: the movie of state " + std::to_string(state) + ", run " + std::to_string(visit) + " 30\n";
        };
        if (chapter > 0) out << "navigate 321\nwait-screen 321 30\n";
        out << click(kChapterX, kFirstChapterY + chapter * kChapterRowHeight) << "wait-screen 317 30\n"
            << click(kSectionTitleX, kLessonBarY) << click(kSimsItemX, kSimsItemY) << "wait-screen 337 30\n";
        // As the screen shows, by Atrás.
        out << begin << back;
        ++visit;
        // As the first movie starts, by Inicio; back to the introduction as the lesson bar goes there.
        out << begin;
        ++visit;
        out << movie(1) << clickGlobal(kHome) << "wait-screen 102 30\nnavigate 337\nwait-screen 337 30\n";
        // At the learner's first turn, by Atrás.
        out << begin;
        ++visit;
        out << "wait-log CONV: listening in state 2 (live), run " << visit << " 40\n" << back;
        // During the retry after the wrong answer, by Atrás.
        out << begin;
        ++visit;
        out << movie(6) << back;
    }
    // Begun again, the conversation asks its first question.
    out << "click-control 1201\nwait-screen 170 30\nwait-log CONV: CheckPlayMode 40\nlog walked\nquit\n";
    out.close();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    ExpectLeftCleanly();
}

INSTANTIATE_TEST_SUITE_P(Display, SimsQuickExitsWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace sims_quick_exits_walk

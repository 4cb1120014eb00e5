// Walks in which the learner answers with two-part answers ("Yes, please") that start as the
// listening does: espeak-ng's recordings, their leading silence cut, heard through the program's
// wave-file microphone from its first sample, in voices the other walks do not use. The café is
// answered at each of its three questions and runs to its end; chapter 01's conversation is
// answered live to its grade. Each answer must be heard as said: no command ("repeat"), no miss.
// The café walks headless at 640 x 480, the conversation at 1024 x 768.
#include "tests/app/SimsWalk.h"

#include <regex>
#include <sstream>

using namespace apptest;

namespace two_part_answers_walk {

// Every result the recognizer gave, as the log names it ("SRWN: <Yes, please<J16 K4=1>> at <9500>").
std::vector<std::string> Heard(const std::string& log) {
    std::vector<std::string> heard;
    static const std::regex result(R"(SRWN: <(.*)> at <\d+>)");
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, result)) heard.push_back(m[1]);
    }
    return heard;
}

class TwoPartAnswersWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {};

TEST_P(TwoPartAnswersWalk, TheCafeAnsweredAtOnceRunsToItsEnd) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string coffee = Spoken("coffee.wav", "A coffee, please", {"en-us+Steph", 160, true});
    const std::string milk = Spoken("milk.wav", "Yes, please", {"en-us+Linda", 150, true});
    const std::string muffin = Spoken("muffin.wav", "A muffin, please", {"en-us+klatt3", 170, true});
    const fs::path script = dir_ / "cafe.txt";
    // The simulations menu, female, age 30 (the café's end depends on who is served), then the café.
    std::ofstream(script)
        << reachHome("Ana") << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\n"
        << "click-control 184\nclick-control 174\nkey End\nkey Backspace\nkey Backspace\ntype 30\n"
        << "speak " << coffee << "\nclick-control 169\nwait-screen 348 30\n" << Turn(1, 12, true)
        << "wait-log New Current State: 14 40\nspeak " << milk << "\n" << Turn(1, 14, true) << Shot("348-milk.png")
        << "wait-log New Current State: 16 40\nspeak " << muffin << "\n"
        << "wait-log New Current State: 30 60\nwait-screen 325 60\nlog walked\nquit\n";
    // Headless on the smallest screen (the walk clicks by id only).
    ASSERT_EQ(run("--script " + script.string(), GetParam() ? display : display + " PARLAVO_SCREEN=640x480"), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    EXPECT_EQ(Heard(text), (std::vector<std::string>{"A coffee, please<J13 K3=1>", "Yes, please<J16 K4=1>",
                                                     "A muffin, please<J17 K9=1>"}));
    // Coffee, with milk, a muffin: the branches of each answer, and the female guest's goodbye.
    for (const char* line : {"New Current State: 13,", "New Current State: 14,", "New Current State: 16,",
                             "New Current State: 18,", "New Current State: 30,"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(TotalAnswersByScene(text), std::vector<int>{3}) << "three answers, none repeated";
}

TEST_P(TwoPartAnswersWalk, ChapterOnesConversationAnsweredAtOnceReachesItsGrade) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string passport = Spoken("passport.wav", "Here you are", {"en-us+Mike", 150, true});
    const std::string bag = Spoken("bag.wav", "Yes, I have one bag", {"en-us+klatt4", 170, true});
    const std::string seat = Spoken("seat.wav", "An aisle seat, please", {"en-us+Steph", 140, true});
    constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
    constexpr int kFirstChapterX = 600, kFirstChapterY = 310, kSectionTitleX = 350, kSimsItemX = 629, kSimsItemY = 80;
    const fs::path script = dir_ / "conversation.txt";
    // The travel course's first chapter, its lesson bar's conversation, BEGIN, LIVE: every turn
    // starts by itself.
    std::ofstream(script)
        << reachHome("Ana") << "navigate 321\nwait-screen 321 30\n" << click(kTravelRadioX, kRadioY)
        << click(kContinueX, kContinueY) << "wait-log ILB: adding a list item\n" << click(kFirstChapterX, kFirstChapterY)
        << "wait-screen 317 30\n" << click(kSectionTitleX, kLessonBarY) << click(kSimsItemX, kSimsItemY)
        << "wait-screen 337 30\nspeak " << passport << "\nclick-control 1201\nwait-screen 170 30\nclick-control 1203\n"
        << "wait-log New Current State: 3 40\nspeak " << bag << "\n"
        << "wait-log New Current State: 7 40\nspeak " << seat << "\n"
        << "wait-log CONV: OnSimEnd 60\nwait-log CONV: the gauge shows frame 5 30\n" << Shot("170-end.png")
        << "wait-screen 337 10\nlog walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    const auto heard = Heard(text);
    ASSERT_EQ(heard.size(), 3u) << testing::PrintToString(heard);
    EXPECT_EQ(heard[1], "Yes, I have one bag<J4 K1=1>");
    EXPECT_EQ(heard[2], "An aisle seat, please<J10>");
    for (const char* line : {"New Current State: 3,", "New Current State: 4,", "New Current State: 7,",
                             "New Current State: 9,", "New Current State: 10,"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Display, TwoPartAnswersWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace two_part_answers_walk

// A chapter's conversation that does not understand the learner, or hears nothing, lets him through:
// reached as a learner reaches it (the travel course's chapter, the lesson bar's "Conversación", the
// intro screen and BEGIN), in live mode, the first question is answered with a phrase of no grammar
// (chapter 01) or left silent (chapter 02) until its retries are used up. The character's "Sorry"
// line follows each miss and the question listens again without being asked again; the question is
// rephrased once; then the next question comes and is answered, the conversation ends with its grade
// on the gauge, the intro screen comes back, and after a restart the grade is in the learner's file.
// Checked by the log, the pixels of the shots and the learner's file.
#include "tests/app/SimsWalk.h"

#include <algorithm>
#include <cstdlib>
#include <regex>

using namespace apptest;

namespace conversation_retries_walk {

// The conversation screen on the 1024 x 768 screen: the movie's place (320 x 240 at 300, 20 below
// the top row) and the grade gauge.
constexpr ui::Rect kMovie{496, 226, 816, 466};
constexpr ui::Rect kGauge{387, 264, 566, 506};
constexpr int kSectionTitleX = 350;
// The progress screen: the travel course's chapters in the lessons, and the report's scroll bar below
// its thumb (the conversation's line is the report's last).
constexpr int kProgressLessonX = 94, kReportPageDownX = 969, kReportPageDownY = 610;
constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;

struct Conversation {
    const char* chapter;                 // its id
    const char* title;                   // in the travel course's chapter list
    int progressY;                       // its line under the travel course on the progress screen
    bool silent;                         // the first question left silent, else answered with no phrase of it
    int question, noResponse, wrong;     // the first question's state and its two miss states
    int next;                            // the question that follows it
    std::vector<std::string> answers;    // then said to the questions that come, each in its turn
    std::vector<int> answered;           // the states they are said in
};

class ConversationRetriesWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    static std::string ReachIntro(const Conversation& c) {
        return "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
               "wait-log ILB: adding a list item\nclick-control " + c.title + "\nwait-screen 317 30\n" +
               click(kSectionTitleX, kLessonBarY) + "click-control Conversación\nwait-screen 337 30\n";
    }
    static std::string Listening(int state, int seconds = 60) {
        return "wait-log CONV: listening in state " + std::to_string(state) + " (live) " + std::to_string(seconds) + "\n";
    }
    // The learner's progress rows of the chapter's conversation.
    std::vector<CDATAUsrProgress> Results(const std::string& chapter) const {
        std::vector<CDATAUsrProgress> rows;
        forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
            if (r.m_strLesson == chapter && r.m_nSection == 9) rows.push_back(r);
        });
        return rows;
    }
    // The whole walk of one conversation and the restart.
    void Walk(const Conversation& c) {
        const std::string display = displayFor(GetParam());
        ASSERT_FALSE(display.empty());
        fs::path miss = dir_ / "silence.wav";
        if (c.silent)
            ASSERT_EQ(std::system(("sox -n -r 16000 -c 1 -b 16 '" + miss.string() + "' trim 0 1").c_str()), 0);
        else
            miss = Spoken("wrong.wav", "The weather is very cold today");
        const std::string q = std::to_string(c.question);
        std::string script = reachHome("Ana") + ReachIntro(c) + "click-control 1201\nwait-screen 170 30\n" +
                             "wait-log CONV: CheckPlayMode 40\nspeak " + miss.string() + "\n" +
                             // Live mode: the question waiting for RECORD starts at once, and so does each turn.
                             "click-control 1203\n" + Listening(c.question) + Shot("asked.png") +
                             // Back from the first miss's line, listening again.
                             "wait-log ChangeState: Setting Prev State: " + std::to_string(c.silent ? c.noResponse : c.wrong) +
                             " 60\n" + Shot("again.png");
        // The miss that uses up the retries: what is said next is the answer to the next question.
        script += "wait-log Max Retry Exceed .. Falling Through 90\nspeak " +
                  Spoken("answer0.wav", c.answers[0]) + "\n" + Listening(c.next) + Shot("next.png");
        for (std::size_t i = 1; i < c.answers.size(); ++i)
            script += "wait-log New Current State: " + std::to_string(c.answered[i]) + ", 60\nspeak " +
                      Spoken("answer" + std::to_string(i) + ".wav", c.answers[i]) + "\n";
        script += "wait-log CONV: OnSimEnd 60\nwait-log CONV: the gauge shows frame 5 30\n" + Shot("end.png") +
                  "wait-screen 337 10\nlog walked\nquit\n";
        const fs::path walk = dir_ / "walk.txt";
        std::ofstream(walk) << script;
        ASSERT_EQ(run("--script " + walk.string(), display), 0) << log();
        const std::string text = log();
        std::ofstream(dir_ / "walk.log") << text; // the restart writes its own
        EXPECT_NE(text.find("walked"), std::string::npos);

        // In this order: each miss and its line, back to the question listening again without asking it
        // again; the rephrase asks it again; the third miss goes on to the next question.
        const std::string missed = c.silent ? "StateEngine: Going To No Response State " + std::to_string(c.noResponse)
                                            : "StateEngine: Jump Wrong Response: " + std::to_string(c.wrong);
        const std::string line = "New Current State: " + std::to_string(c.silent ? c.noResponse : c.wrong) + ", Type: 2";
        const std::string back = "New Current State: " + q + ", Type: 0";
        const std::vector<std::string> steps = {
            missed, line, back, "CONV: listening in state " + q,
            c.silent ? missed : "StateEngine: Jump Rephrase: " + q, c.silent ? line : "CONV: HandleMedia",
            "CONV: listening in state " + q, "StateEngine: Max Retry Exceed .. Falling Through",
            "New Current State: " + std::to_string(c.next) + ", Type: 0", "CONV: listening in state " + std::to_string(c.next),
            "CONV: the conversation ended with grade"};
        std::size_t at = 0;
        for (const std::string& step : steps) {
            const std::size_t found = text.find(step, at);
            ASSERT_NE(found, std::string::npos) << step << " after offset " << at << "\n" << text.substr(at, 4000);
            at = found + 1;
        }
        // The return from the miss's line listens at once: no movie of the question between.
        const std::size_t returned = text.find(back, text.find(line));
        EXPECT_EQ(text.substr(returned, text.find("CONV: listening in state " + q, returned) - returned).find("CONV: HandleMedia"),
                  std::string::npos);
        // Each answer said after the misses was understood and took its question's way on.
        std::size_t understood = 0;
        for (auto found = text.find("BNF Transition...Moving"); found != std::string::npos;
             found = text.find("BNF Transition...Moving", found + 1))
            ++understood;
        EXPECT_EQ(understood, c.answers.size());
        // On the stage: the question, then the miss's line in its place while the question listens
        // again, then the next question; the gauge at the end.
        EXPECT_GT(countDiffering(loadShot("asked.png"), loadShot("again.png"), kMovie), 1000);
        EXPECT_GT(countDiffering(loadShot("again.png"), loadShot("next.png"), kMovie), 1000);
        EXPECT_GT(countDark(loadShot("end.png"), kGauge), 200);

        std::smatch grade;
        ASSERT_TRUE(std::regex_search(text, grade, std::regex(R"(the conversation ended with grade (\d+) \(live\))")));
        // After a restart the grade is in the learner's progress: live, activity 31.
        const fs::path again = dir_ / "again.txt";
        std::ofstream(again) << signInAgain() << "navigate 161\nwait-screen 161 30\n" << click(kProgressLessonX, c.progressY)
                             << click(kReportPageDownX, kReportPageDownY) << Shot("161.png") << "quit\n";
        ASSERT_EQ(run("--script " + again.string(), display), 0) << log();
        const auto rows = Results(c.chapter);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].m_nActivity, 31u);
        // A grade above 100 is stored as 100.
        EXPECT_EQ(rows[0].m_nScore, static_cast<std::uint32_t>(std::min(std::stoi(grade[1]), 100)));
    }
};

// Chapter 01, at the check-in desk: the passport question answered three times with a phrase of no
// grammar (wrong-answer line, rephrase, then on); the bags and the seat answered.
TEST_P(ConversationRetriesWalk, AnswersNotUnderstoodGoOnToTheNextQuestionAndTheGrade) {
    Walk({"01", "En el aeropuerto", 532, false, 2, 5, 6, 3, {"Yes, one bag", "A window seat, please"}, {3, 9}});
}

// Chapter 02, at the hotel's front desk: the reservation question left silent three times
// (no-response line twice, then on); the name and the breakfast answered.
TEST_P(ConversationRetriesWalk, SilenceGoesOnToTheNextQuestionAndTheGrade) {
    Walk({"02", "En el hotel", 553, true, 2, 5, 6, 3, {"My name is Mike Brown", "Yes, please"}, {3, 4}});
}

INSTANTIATE_TEST_SUITE_P(Displays, ConversationRetriesWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? std::string("Xvfb") : std::string("Headless"); });

} // namespace conversation_retries_walk

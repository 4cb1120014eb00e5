// A walk of every lesson of the basic lessons menu in one run of the program on the sample course,
// the way a learner takes them: each lesson chosen on the menu (the last one on its second page),
// then every section of its lesson bar stepped through with the bar's arrow: the introduction with
// its movie started, the vocabulary's three pages, the communication (in each new lesson an answer
// spoken by espeak-ng to the first question and recognised), the grammar in movie and page mode, and
// the four exercise rows; back to the menu for the next lesson. The run must show no message box and
// log no missing course file, and no section may stay empty: its log lines and the pixels of its
// shots tell.
#include "tests/app/ProgramRun.h"

#include <span>
#include <sstream>
#include <string>
#include <vector>

using namespace apptest;

namespace basic_lessons_walk {

struct Lesson {
    const char* chapter;
    int entry;            // the menu entry's command id
    const char* question; // the communication's first question, a word of the chapter
    const char* answer;   // said to it; none in lesson 50, whose own walk speaks to it
};

constexpr Lesson kLessons[] = {
    {"00", 100, "0031", "Yes, I understand."},  {"50", 101, "0020", ""},
    {"60", 102, "0031", "I'm eight years old."}, {"61", 103, "0031", "This is my sister."},
    {"62", 104, "0031", "Yes, please."},         {"63", 105, "0031", "Turn left."},
    {"64", 106, "0031", "It's green."},          {"65", 107, "0031", "In the kitchen."},
    {"66", 108, "0031", "A shirt, please."},     {"67", 109, "0031", "It's raining."},
    {"68", 110, "0031", "I'm a doctor."},
};
constexpr int kEntriesPerPage = 10;
constexpr int kNextPageId = 2000;  // the menu's arrow to its next page

// Where the walk looks, in the main window's client area on a 1024 x 768 screen.
constexpr ui::Rect kIntroPoints{480, 180, 1000, 520};  // the introduction's title and points
constexpr ui::Rect kPagesRows{34, 188, 470, 488};      // the vocabulary page's list under its heading
constexpr ui::Rect kGrammarPage{20, 210, 790, 700};    // the grammar point's page

// Log lines of a message box or of a course file the program looked for and did not find.
constexpr const char* kFaults[] = {
    "message box", "No such file", "not found", "Not Found", "did not open", "No Animation Resource",
    "No Resource Data", "Could not Load Frames", "Could not get sound resource", "Cannot find", "has no page",
    "has no movie", "names no word recording", "has no answer",
};

// The lines of `log` that tell of a fault; the sound library's own complaints about the machine's
// missing sound card are none.
std::vector<std::string> FaultLines(const std::string& log) {
    std::vector<std::string> faults;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ALSA lib")) continue;
        bool fault = line.find("Browser: ") != std::string::npos && line.find(" failed: ") != std::string::npos;
        for (const char* text : kFaults) fault = fault || line.find(text) != std::string::npos;
        if (fault) faults.push_back(line);
    }
    return faults;
}

class BasicLessonsWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
        // The recognizer's library keeps about half a kilobyte of each grammar decode.
        std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    }
    std::string Shot(const std::string& chapter, const std::string& name) const {
        return "shot " + (dir_ / (chapter + "-" + name + ".png")).string() + "\n";
    }
    static std::string Step(int screen) {
        return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n";
    }
    // One lesson, from the menu back to the menu.
    std::string Walk(const Lesson& lesson, bool first) {
        const std::string ch = lesson.chapter;
        std::string s = "log walk: lesson " + ch + "\n";
        if (lesson.entry - 100 >= kEntriesPerPage) s += "click-control " + std::to_string(kNextPageId) + "\n";
        s += "click-control " + std::to_string(lesson.entry) + "\nwait-screen 330 30\n";
        // PLAY shows every point at once and starts the movie.
        s += "click-control 101\n" + Shot(ch, "330");
        s += Step(226) + "wait-log Opened Context: <EN" + ch + "VCBNa> 30\n" + Shot(ch, "226-words");
        s += "click-control 3943\nwait-log Opened Context: <EN" + ch + "VCBNb> 30\n" + Shot(ch, "226-expressions");
        s += "click-control 3944\nwait-log Opened Context: <EN" + ch + "VCBNc> 30\n" + Shot(ch, "226-expanded");
        // The first visit asks the question after the screen's introduction; later ones are asked by
        // the question's speaker button, which plays it to its end.
        const std::string question = "SND_VS_EN" + ch + "VSS" + lesson.question;
        s += Step(332);
        s += first ? "wait-log CBasicCom: group 0 asks its question " + question + " 30\n" : "click-control 121\n";
        if (*lesson.answer) {
            const fs::path wave = dir_ / (ch + ".wav");
            EXPECT_TRUE(speakToWave(wave, lesson.answer));
            s += "speak " + wave.string() + "\nclick-control 111\nwait-log CBasicCom ==> Looing For :Got " +
                 lesson.answer + " 30\n";
        }
        s += Shot(ch, "332");
        s += Step(334) + Shot(ch, "334-movie") + "click-control 112\n" + Shot(ch, "334-page");
        s += Step(333) + Shot(ch, "333-listen") + "click-control 2\n" + Shot(ch, "333-seesay") +
             "click-control 4\n" + Shot(ch, "333-seeitsayit") + "click-control 5\n" + Shot(ch, "333-choice");
        // The arrow wraps round to the introduction, and the bar's menu item leads back to the menu.
        return s + Step(330) + click(kMenuBackX, kLessonBarY) + "wait-screen 341 30\n";
    }
    // The lessons in one run, from the basic course's main screen; each checked by its part of the log
    // and its shots.
    void WalkLessons(std::span<const Lesson> lessons) {
        const std::string display = displayFor(GetParam());
        if (display.empty()) GTEST_SKIP() << "no Xvfb";
        setLibraryFolder(kCourse / "TRL");
        const fs::path script = dir_ / "walk.txt";
        {
            std::ofstream out(script);
            out << reachHome("Ana") << "click-control 322\nwait-screen 322 30\nclick-control 341\nwait-screen 341 30\n";
            for (const Lesson& lesson : lessons) out << Walk(lesson, &lesson == &lessons.front());
            out << "log walked\nquit\n";
        }
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
        const std::string text = log();
        EXPECT_NE(text.find("walked"), std::string::npos);
        EXPECT_EQ(FaultLines(text), std::vector<std::string>{});

        for (const Lesson& lesson : lessons) {
            const std::string ch = lesson.chapter;
            SCOPED_TRACE("lesson " + ch);
            // The lesson's part of the log: each exercise row showed its first item.
            const std::size_t from = text.find("walk: lesson " + ch);
            ASSERT_NE(from, std::string::npos);
            const std::string part = text.substr(from, text.find("walk: lesson ", from + 1) - from);
            for (const char* line : {"CBasicIntro ==> playing", "CPLVListenAndClick: dealt",
                                     "Exercise type 28: item 0 shown", "Exercise type 30: item 0 shown"})
                EXPECT_NE(part.find(line), std::string::npos) << line;
            const std::size_t said = part.find("CExSeeNSay ==> ShowItem ");
            ASSERT_NE(said, std::string::npos);
            EXPECT_NE(part[said + 24], '\n') << "the see-and-say drill shows a word";
            // Text on every page: the introduction's points, the three vocabulary lists, the grammar page.
            EXPECT_GT(countDark(loadShot(ch + "-330.png"), kIntroPoints), 1000);
            for (const char* page : {"226-words", "226-expressions", "226-expanded"})
                EXPECT_GT(testsupport::countNot(loadShot(ch + "-" + page + ".png"), kWhite, kPagesRows), 150) << page;
            EXPECT_GT(countDark(loadShot(ch + "-334-page.png"), kGrammarPage), 2000);
        }
        // The screens record nothing; the exercises were shown, not done.
        EXPECT_EQ(progressCount("Ana"), 0);
    }
};

// Two runs, so that each keeps well inside a test's time: a step of the lesson bar commits after two
// seconds, six steps a lesson.
TEST_P(BasicLessonsWalk, TheFirstLessonsOfTheMenu) { WalkLessons(std::span(kLessons).first(5)); }

TEST_P(BasicLessonsWalk, TheLaterLessonsOfTheMenu) { WalkLessons(std::span(kLessons).subspan(5)); }


INSTANTIATE_TEST_SUITE_P(Display, BasicLessonsWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace basic_lessons_walk

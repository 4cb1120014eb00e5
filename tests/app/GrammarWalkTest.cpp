// The grammar screens and the pre-test in the program on the sample course, walked through its script
// hook as a learner reaches them. The grammar reference from the global bar: each level tab, a topic's
// page, Exercises to the chapter's grammar exercises, whose listen-and-click is answered by clicks;
// then chapter 01's lesson bar to its grammar pages; after a restart the learner's file holds the
// grammar result. The pre-test from the basic course's menu: its intro, part A answered by clicks,
// part B by voice, the results matching the answers given, Continue to the menu; after a restart
// nothing of the pre-test is in the learner's file. Shots are checked by their pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "data/UserRecords.h"
#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace grammar_walk {

// The grammar reference in the 1024 layout: the level tabs' middles (one, two, three, all), the topic
// list with its lines from y 251, the browser's page.
constexpr int kTabY = 240;
constexpr int kTabX[] = {35, 67, 100, 150};
constexpr ui::Rect kTopicList{22, 251, 172, 660};
constexpr int kLineHeight = 22;
constexpr int TopicLineY(int line) { return kTopicList.top + line * kLineHeight + kLineHeight / 2; }
constexpr ui::Rect kPage{205, 170, 985, 660};
// The course's list for all levels: a heading (line 0) over three topics, a second heading (line 4)
// over three, then all topics from line 9; Down from line 1 reaches line 9 in six steps.
constexpr int kSecondHeading = 4, kFirstOfAllTopics = 9, kDownToAllTopics = 6;
// The grammar exercise screens: the first row's radio, the page beside the list, the listen-and-click
// grid's first cell.
constexpr int kRadioX = 29, kFirstRowY = 187;
constexpr ui::Pixel kRadioDot = 0xFFCC0000;
constexpr ui::Rect kExercisePage{230, 150, 1005, 710};
constexpr int kCellX = 425, kCellY = 295;
// The travel course's first chapter, as the exercise walk reaches it.
constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
// The pre-test: the part banner's title and picture left of the activity, the intro's line.
constexpr ui::Rect kPartTitle{10, 140, 120, 170};
constexpr ui::Rect kPartPicture{14, 360, 156, 510};
constexpr ui::Rect kIntroLine{318, 165, 323, 395};

// The lowest row of the list that holds text.
int lowestText(const ui::Bitmap& b) {
    for (int y = kTopicList.bottom; y >= kTopicList.top; --y)
        if (testsupport::countDark(b, ui::Rect{kTopicList.left, y, kTopicList.right, y + 1}) > 0) return y;
    return -1;
}
bool tabSelected(const ui::Bitmap& b, int tab) {
    return testsupport::countColour(b, 0xFF183060, ui::Rect{kTabX[tab] - 8, kTabY - 6, kTabX[tab] + 8, kTabY + 6}) > 20;
}

class GrammarWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // The learner's results after the runs: section, activity, ordinal, lesson.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> Results() const {
        std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>> out;
        forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
            out.emplace_back(r.m_nSection, r.m_nActivity, r.m_nItem, r.m_strLesson);
        });
        return out;
    }
    // Each run keeps its script and its log (walk-N.txt, log-N.txt).
    void Walk(const std::string& script) {
        const std::string n = std::to_string(++runs_);
        const fs::path file = dir_ / ("walk-" + n + ".txt");
        std::ofstream(file) << script;
        const int status = run("--script " + file.string(), display_);
        fs::copy_file(dir_ / "log.txt", dir_ / ("log-" + n + ".txt"), fs::copy_options::overwrite_existing);
        ASSERT_EQ(status, 0) << log();
    }
    int runs_ = 0;
    void SetUpDisplay() {
        if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
        display_ = displayFor(GetParam());
        ASSERT_FALSE(display_.empty());
    }
    std::string display_;
};

TEST_P(GrammarWalk, ReferenceLevelsPagesAndTheChaptersGrammar) {
    SetUpDisplay();
    if (IsSkipped()) return;
    auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
    std::string script = reachHome() + "# the grammar reference from the global bar, each level\n" + clickGlobal(kGrammar) +
                         "wait-screen 167 30\n" + Shot("167.png");
    const char* levels[] = {"one", "two", "three"};
    for (int level = 0; level < 3; ++level)
        script += "click-control " + std::to_string(1245 + level) + "\n" + Shot(std::string("167-") + levels[level] + ".png");
    // The keys through the list: Down passes both headings below the first topic, Up comes back over
    // them; a click on the second heading selects the topic below it.
    script += "click-control 1244\n" + click(100, TopicLineY(1));
    for (int i = 0; i < kDownToAllTopics; ++i) script += "key Down\n";
    script += Shot("167-down.png");
    for (int i = 0; i < kDownToAllTopics; ++i) script += "key Up\n";
    script += Shot("167-up.png") + click(100, TopicLineY(kSecondHeading)) + Shot("167-heading.png");
    script += "# a topic of chapter 02, then the first one (chapter 01) and its exercises\n" +
              click(100, TopicLineY(2)) + Shot("167-topic.png") + click(100, TopicLineY(1)) +
              "click-control 1248\nwait-screen 336 30\n" + Shot("336.png") +
              "# listen and click: BEGIN, then five answers in the first cell\nclick-control 21642\n";
    // The grid answers with the cell the pointer moved onto.
    for (int i = 0; i < 5; ++i) script += "hover " + std::to_string(kCellX) + " " + std::to_string(kCellY) + "\n" + click(kCellX, kCellY);
    script += "# chapter 01 from the travel course's menu, its lesson bar on to the grammar pages\n"
              "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
              "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n" +
              step(146) + step(164) + step(135) + step(166) + step(313) + step(168) + Shot("168.png") + "log walked\nquit\n";
    Walk(script);
    EXPECT_NE(log().find("walked"), std::string::npos);

    const ui::Bitmap all = loadShot("167.png");
    // The selected tab is drawn in front (navy); fewer topics at a level end the list higher.
    EXPECT_TRUE(tabSelected(all, 3));
    int previous = lowestText(all);
    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE(levels[level]);
        const ui::Bitmap shot = loadShot(std::string("167-") + levels[level] + ".png");
        for (int tab = 0; tab < 4; ++tab) EXPECT_EQ(tabSelected(shot, tab), tab == level) << tab;
        const int lowest = lowestText(shot);
        EXPECT_LT(lowest, previous);
        previous = lowest;
    }
    // The selection after the keys and the click: the first topic of all topics, the first topic
    // again, the topic below the second heading.
    const auto selectedLine = [&](const char* name) {
        const ui::Bitmap shot = loadShot(name);
        int line = -1, most = 0;
        for (int l = 0; TopicLineY(l) < kTopicList.bottom; ++l) {
            const int red = testsupport::countRed(shot, ui::Rect{kTopicList.left, TopicLineY(l) - 8, kTopicList.right, TopicLineY(l) + 8});
            if (red > most) most = red, line = l;
        }
        return line;
    };
    EXPECT_EQ(selectedLine("167-down.png"), kFirstOfAllTopics);
    EXPECT_EQ(selectedLine("167-up.png"), 1);
    EXPECT_EQ(selectedLine("167-heading.png"), kSecondHeading + 1);
    // Another topic, another page; the list's selection moved to its line.
    const ui::Bitmap topic = loadShot("167-topic.png");
    EXPECT_GT(testsupport::countDiffering(all, topic, kPage, 2), 500);
    EXPECT_GT(testsupport::countRed(topic, ui::Rect{kTopicList.left, TopicLineY(2) - 8, kTopicList.right, TopicLineY(2) + 8}),
              testsupport::countRed(topic, ui::Rect{kTopicList.left, TopicLineY(1) - 8, kTopicList.right, TopicLineY(1) + 8}));
    // The grammar exercises open on their first row, listen and click; the pages on theirs, with the page.
    EXPECT_TRUE(is(loadShot("336.png").at(kRadioX, kFirstRowY), kRadioDot));
    const ui::Bitmap pages = loadShot("168.png");
    EXPECT_TRUE(is(pages.at(kRadioX, kFirstRowY), kRadioDot));
    EXPECT_GT(testsupport::countColour(pages, kHelpPage, kExercisePage), kExercisePage.width() * kExercisePage.height() / 2);

    // After a restart: the listen-and-click result is the grammar's, with its ordinal 0, in chapter 01.
    Walk(signInAgain() + "log again\nquit\n");
    const auto results = Results();
    std::string found;
    for (const auto& [section, activity, ordinal, lesson] : results)
        found += std::to_string(section) + "/" + std::to_string(activity) + "/" + std::to_string(ordinal) + "/" + lesson + " ";
    EXPECT_NE(std::find(results.begin(), results.end(), std::make_tuple(7U, 4U, 0U, std::string("01"))), results.end())
        << found;
}

// The disk fills after the learner signed in: the finished drill's result cannot be saved. The
// learner is told once, the walk goes on, and the result is in the file when the program ends with
// room on the disk again.
TEST_P(GrammarWalk, AResultOnAFullDiskIsToldOnceAndSavedWhenThereIsRoom) {
    SetUpDisplay();
    if (IsSkipped()) return;
    std::string script = reachHome() + clickGlobal(kGrammar) + "wait-screen 167 30\n" + click(100, TopicLineY(1)) +
                         "click-control 1248\nwait-screen 336 30\n# the disk fills\n" + Shot("full.png") +
                         "click-control 21642\n";
    for (int i = 0; i < 5; ++i)
        script += "hover " + std::to_string(kCellX) + " " + std::to_string(kCellY) + "\n" + click(kCellX, kCellY);
    script += "wait-log The learner was told 30\n" + Shot("told.png") + "key Return\n# room again\n" + Shot("room.png") +
              "navigate 102\nwait-screen 102 20\nlog walked\nquit\n";
    const fs::path data = fs::weakly_canonical(dir_ / "data");
    const std::string fullDisk = " " + testsupport::preloading(PARLAVO_FULL_DISK_SHIM) + " PARLAVO_FULL_DISK_FOLDER='" + data.string() +
                                 "' PARLAVO_FULL_DISK_WHILE='" + (dir_ / "full.png").string() +
                                 "' PARLAVO_FULL_DISK_UNTIL='" + (dir_ / "room.png").string() + "'";
    const fs::path file = dir_ / "walk-full.txt";
    std::ofstream(file) << script;
    ASSERT_EQ(run("--script " + file.string(), display_ + fullDisk), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
    const std::string told = "message box \"Sus \xC3\xBAltimos resultados";
    std::size_t boxes = 0;
    for (auto at = text.find(told); at != std::string::npos; at = text.find(told, at + 1)) ++boxes;
    EXPECT_EQ(boxes, 1u) << text;
    EXPECT_NE(text.find("walked"), std::string::npos);
    // The box is in front of the drill, in Spanish.
    EXPECT_GT(testsupport::countDiffering(loadShot("room.png"), loadShot("told.png"), ui::Rect{0, 0, 1024, 768}, 2), 1000);
    const auto results = Results();
    EXPECT_NE(std::find(results.begin(), results.end(), std::make_tuple(7U, 4U, 0U, std::string("01"))), results.end());
}

TEST_P(GrammarWalk, PreTestByMouseThenVoiceToItsAdvice) {
    SetUpDisplay();
    if (IsSkipped()) return;
    if (!testsupport::haveProgram("espeak-ng")) GTEST_SKIP() << "no espeak-ng";
    std::ofstream(dir_ / "leaks.supp", std::ios::app) << "leak:libsphinxbase\nleak:libpocketsphinx\n";
    const fs::path hello = dir_ / "hello.wav", night = dir_ / "night.wav";
    ASSERT_TRUE(speakToWave(hello, "hello"));
    ASSERT_TRUE(speakToWave(night, "good night"));
    std::string script = reachHome() + "navigate 322\nwait-screen 322 30\nclick-control 328\nwait-screen 328 30\n" +
                         Shot("328.png") + "click-control 110\n";
    // Part A: the first answer row of each of the three items.
    for (const char* item : {"0", "1", "2"})
        script += std::string("wait-log Exercise type 30: item ") + item + " shown\n" + (item[0] == '0' ? Shot("328-a.png") : "") +
                  "click-control 116\nwait-log Exercise type 30: item " + item + " answered\n";
    // Part B: hello said right, good night said wrong, the last item passed over.
    script += "wait-log Exercise type 28: item 0 shown 30\n" + Shot("328-b.png") + "speak " + hello.string() +
              "\nclick-control 111\nwait-log Exercise type 28: item 0 answered right 30\n"
              "wait-log Exercise type 28: item 1 shown\nspeak " + night.string() +
              "\nclick-control 111\nwait-log Exercise type 28: item 1 answered 30\n"
              "wait-log Exercise type 28: item 2 shown\nclick-control Siguiente\nwait-log Pre-test results 30\n" +
              Shot("328-results.png") + "click-control 111\nwait-screen 322 30\nlog walked\nquit\n";
    Walk(script);
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    int right = 0;
    for (const char* type : {"30", "28"})
        for (const char* item : {"0", "1", "2"})
            if (text.find(std::string("Exercise type ") + type + ": item " + item + " answered right") != std::string::npos) ++right;
    EXPECT_GE(right, 1) << "hello";
    EXPECT_NE(text.find("Pre-test results: " + std::to_string(right) + " right of 6 questions, " +
                        std::to_string(right * 100 / 6) + " %"),
              std::string::npos)
        << text;

    const ui::Bitmap intro = loadShot("328.png");
    EXPECT_GT(testsupport::countDark(intro, kIntroLine), 200) << "the line beside the intro's picture";
    const ui::Bitmap a = loadShot("328-a.png"), b = loadShot("328-b.png");
    EXPECT_GT(testsupport::countDark(a, kPartTitle), 30);
    EXPECT_GT(testsupport::countDiffering(a, b, kPartPicture, 2), 300) << "the mouse, then the microphone";
    // The spoken part's bordered picture: its border follows the round corners, which show the panel.
    for (const auto& corner : testsupport::unkeyedCorners(b)) ADD_FAILURE() << "corner at " << corner.at.x << "," << corner.at.y;
    EXPECT_EQ(testsupport::countDark(loadShot("328-results.png"), kPartTitle), 0) << "no banner on the results";

    // Nothing of the pre-test is the learner's progress.
    Walk(signInAgain() + "log again\nquit\n");
    for (const auto& [section, activity, ordinal, lesson] : Results())
        EXPECT_FALSE(activity == 28 || activity == 30) << section << " " << lesson;
}

INSTANTIATE_TEST_SUITE_P(Display, GrammarWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace grammar_walk

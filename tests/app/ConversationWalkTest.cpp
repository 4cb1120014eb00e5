// A walk of chapter 01's conversation the way a learner reaches it: the travel course's first
// chapter, the lesson bar opened to its sections, "Conversación"; the intro screen and BEGIN. In
// practice mode the learner asks for the three hints, then presses RECORD and hands over the
// passport by voice (espeak-ng's recording through the real recognizer); in live mode the other
// two turns start by themselves. The grade gauge shows, the intro screen comes back, and after a
// restart the result is still in the learner's progress. A run with "/SimsDebug" stops at the first
// state change in the debug panel, and runs on with the engine's traces one a line in its log. Checked by the log, the pixels of the shots and the learner's file.
#include "tests/app/SimsWalk.h"

#include "data/InfoManager.h"
#include "data/UserRecords.h"

using namespace apptest;

namespace conversation_walk {

// The conversation screen on the 1024 x 768 screen: the stage from x 196, its top row from y 168
// (LISTEN, SPEAK and WAIT 100 pixels each), row 2 from y 577 with HINT at x 608 to 826, the gauge
// at 387, 264 (179 x 242) and its centre at 476, 397.
constexpr ui::Rect kSpeakCell{300, 172, 392, 202};
constexpr ui::Rect kListenCell{200, 172, 292, 202};
constexpr ui::Rect kAboveHint{612, 530, 822, 574};
constexpr ui::Rect kGaugeLeftHalf{392, 300, 470, 392};
constexpr ui::Rect kGaugeRightHalf{482, 300, 560, 392};
constexpr int kSectionTitleX = 350, kSimsItemX = 629, kSimsItemY = 80;
constexpr int kTravelRadioX = 157, kRadioY = 196;
constexpr int kContinueX = 908, kContinueY = 673;
constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
// The progress screen: the travel course's airport chapter in the lessons, and the line of the live
// conversation's result, the last of the chapter's activities (below the dialog, story and grammar
// categories: the report list is paged down to it).
constexpr int kTravelAirportX = 94, kTravelAirportY = 532;
constexpr ui::Rect kGuidedConversationScore{778, 605, 835, 623}; // ": 100%", the report scrolled to its end
constexpr int kReportPageDownX = 969, kReportPageDownY = 610;     // the report's scroll bar below its thumb
constexpr ui::Pixel kHintBoxFill = 0xFFF2EEE8; // 242, 238, 232
// The debug panel's log box (the panel stands at the main window's top left).
constexpr ui::Rect kDebugLog{100, 77, 382, 262};

// The text lines of a box: the bands of rows that hold dark pixels, each with its rightmost one.
std::vector<int> LineEnds(const ui::Bitmap& shot, const ui::Rect& box) {
    std::vector<int> ends;
    bool inLine = false;
    for (int y = box.top; y < box.bottom; ++y) {
        int right = -1;
        for (int x = box.left; x < box.right; ++x)
            if (testsupport::red(shot.at(x, y)) < 90 && testsupport::green(shot.at(x, y)) < 90) right = x;
        if (right >= 0 && !inLine) ends.push_back(right);
        if (right >= 0 && inLine) ends.back() = std::max(ends.back(), right);
        inLine = right >= 0;
    }
    return ends;
}

class ConversationWalk : public SimsWalk, public ::testing::WithParamInterface<bool> {
protected:
    // From the home screen to the conversation's intro screen, as a learner goes there.
    static std::string ReachIntro() {
        return "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
               "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n" +
               click(kSectionTitleX, kLessonBarY) + click(kSimsItemX, kSimsItemY) + "wait-screen 337 30\n";
    }
    // The learner's progress rows of the conversation of chapter 01.
    std::vector<CDATAUsrProgress> ConversationResults() const {
        fs::path file;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            if (e.path().filename() == "Ana.usr") file = e.path();
        EXPECT_FALSE(file.empty());
        InfoManager info("");
        info.m_strUserPath = file.string();
        EXPECT_TRUE(info.m_UserDataManager.LoadAll());
        std::vector<CDATAUsrProgress> rows;
        for (CDATABase* base : *info.m_UserDataManager.m_dlProgress.GetList())
            if (auto* row = dynamic_cast<CDATAUsrProgress*>(base); row && row->m_strLesson == "01" && row->m_nSection == 9)
                rows.push_back(*row);
        return rows;
    }
    static int Dark(const ui::Bitmap& b, const ui::Rect& r) {
        return countWhere(b, r, [](ui::Pixel p) { return testsupport::red(p) + testsupport::green(p) + testsupport::blue(p) < 150; });
    }
};

TEST_P(ConversationWalk, PractisedWithHintsThenSpokenLiveToItsGrade) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const std::string passport = Spoken("passport.wav", "Here you are");
    const std::string bag = Spoken("bag.wav", "Yes, one bag");
    const std::string seat = Spoken("seat.wav", "A window seat, please");
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script)
        << reachHome("Ana") << ReachIntro() << Shot("337.png") << "click-control 1201\nwait-screen 170 30\n"
        // Practice: the passport question waits for RECORD; each HINT opens the next hint, a click closes it.
        << "wait-log CONV: CheckPlayMode 40\n" << Shot("170-wait.png")
        << "click-control 1199\n" << Shot("170-hint1.png") << "click-control 1199\nclick-control 1199\n"
        << Shot("170-hint2.png") << "click-control 1199\nclick-control 1199\n" << Shot("170-hint3.png")
        << "click-control 1199\nspeak " << passport << "\nclick-control 1200\n"
        << "wait-log CONV: listening in state 2 (practice) 20\nwait-log New Current State: 3 40\n"
        // Live: the bags and the seat, each turn starting by itself.
        << "click-control 1203\nspeak " << bag << "\nwait-log CONV: listening in state 3 (live) 40\n"
        << Shot("170-speak.png") << "wait-log New Current State: 7 40\nspeak " << seat << "\n"
        << "wait-log CONV: OnSimEnd 60\nwait-log CONV: the gauge shows frame 5 30\n" << Shot("170-end.png")
        << "wait-screen 337 10\n" << Shot("337-back.png") << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // The spoken answers took their branches; the conversation ended on its last line.
    for (const char* line : {"New Current State: 3,", "New Current State: 4,", "New Current State: 7,",
                             "New Current State: 9,", "New Current State: 10,"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_NE(text.find("CONV: the gauge shows frame 5"), std::string::npos);

    const ui::Bitmap wait = loadShot("170-wait.png");
    const ui::Bitmap hint1 = loadShot("170-hint1.png");
    const ui::Bitmap hint2 = loadShot("170-hint2.png");
    const ui::Bitmap speak = loadShot("170-speak.png");
    const ui::Bitmap end = loadShot("170-end.png");
    // The hint box above HINT, its text changing from one hint to the next.
    EXPECT_LT(countColour(wait, kHintBoxFill, kAboveHint), 100);
    EXPECT_GT(countColour(hint1, kHintBoxFill, kAboveHint), 3000);
    EXPECT_GT(countDiffering(hint1, hint2, kAboveHint), 100);
    // SPEAK lit in yellow while the program listens; LISTEN not.
    EXPECT_GT(countYellow(speak, kSpeakCell), 20);
    EXPECT_EQ(countYellow(speak, kListenCell), 0);
    // The gauge's needle on the right, good, side.
    EXPECT_GT(Dark(end, kGaugeRightHalf), Dark(end, kGaugeLeftHalf) + 50);

    // After a restart the grade is in the learner's progress: live, activity 31, and the chapter passed.
    const fs::path again = dir_ / "again.txt";
    std::ofstream(again) << signInAgain() << "navigate 161\nwait-screen 161 30\n" << click(kTravelAirportX, kTravelAirportY)
                         << click(kReportPageDownX, kReportPageDownY) << Shot("161.png") << "quit\n";
    ASSERT_EQ(run("--script " + again.string(), display), 0) << log();
    const auto rows = ConversationResults();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].m_nActivity, 31u);
    EXPECT_GE(rows[0].m_nScore, 34u);
    // The progress screen lists it under the chapter's conversation: "Conversación guiada: 100%".
    EXPECT_GT(Dark(loadShot("161.png"), kGuidedConversationScore), 40);
}

TEST_P(ConversationWalk, TheDebugPanelStopsAtTheFirstStateChange) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path script = dir_ / "debug.txt";
    std::ofstream(script) << reachHome("Ana") << ReachIntro() << "click-control 1201\n"
                          << "wait-log SimsDebug: break before state 1 30\n" << Shot("panel.png")
                          // Step Execute off: the conversation runs on to the learner's turn.
                          << "click-control 1568\nclick-control 1570\nwait-log CONV: CheckPlayMode 40\n"
                          << Shot("panel-log.png") << "log walked\nquit\n";
    run("/SimsDebug --script " + script.string(), display);
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    // The panel in front of the screen, with its caption of a break.
    const ui::Bitmap panel = loadShot("panel.png");
    EXPECT_GT(countWhite(panel, 0, 40, 1024, 768), 5000) << "the log's white box";
    // Its log shows one trace a line: many lines, several of them short.
    const std::vector<int> ends = LineEnds(loadShot("panel-log.png"), kDebugLog);
    EXPECT_GE(ends.size(), 10u);
    EXPECT_GE(std::count_if(ends.begin(), ends.end(), [](int right) { return right < 300; }), 5);
}

// Live mode with no capture device: the engine's boxes come on the conversation, and the learner
// who leaves by Inicio while the server waits for the engine goes home once that wait is over, not
// inside it; nothing of the conversation comes after it, over home or the café the learner goes on to.
TEST_P(ConversationWalk, WithoutACaptureDeviceInicioDuringTheEnginesWaitGoesHomeAfterIt) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path script = dir_ / "nomic.txt";
    std::ofstream(script)
        << reachHome("Ana") << ReachIntro() << "click-control 1201\nwait-screen 170 30\nclick-control 1203\n"
        << "wait-log the message box \"No audio capture device could be opened 60\n" << "key Return\n"
        << "wait-log asrRecBreak Error Code: 26\" waits 40\n" << "key Return\n"
        << "wait-log KWSS: Waiting For: Idle 10\n" << clickGlobal(kHome)
        << "wait-log waits for the screen's wait to end 10\n" << Shot("170-waiting.png")
        << "wait-screen 102 30\n" << Shot("102.png")
        // On to the café: its first question comes, with nothing of the conversation over it.
        << "navigate 322\nwait-screen 322 30\nclick-control 325\nwait-screen 325 30\nclick-control 169\n"
        << "wait-screen 348 30\nwait-log run 1: the learner's turn in state 12 60\n" << Shot("348.png")
        << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // The navigation waited for the wait to run out; the conversation was left after it.
    const std::size_t deferred = text.find("CMainFrame::OnNavigate: 102 waits for the screen's wait to end");
    const std::size_t waited = text.find("KWSS: Wait failed after");
    const std::size_t left = text.find("CONV: OnCanvasKillActive");
    ASSERT_NE(deferred, std::string::npos);
    ASSERT_NE(waited, std::string::npos);
    ASSERT_NE(left, std::string::npos);
    EXPECT_LT(deferred, waited);
    EXPECT_LT(waited, left);
    EXPECT_EQ(text.find("the message box", left), std::string::npos) << text.substr(left, 3000);
    // Left, the conversation does not set its first state up again: its animated object would play
    // on behind home with its frame timer.
    const std::size_t cafe = text.find("CBSIMS : OnCanvasSetActive", left);
    ASSERT_NE(cafe, std::string::npos);
    EXPECT_EQ(text.substr(left, cafe - left).find("SetAOs: setting AO"), std::string::npos) << text.substr(left, 3000);
    // While it waited the conversation stayed on screen; then home, then the café, each without a box.
    const ui::Bitmap waiting = loadShot("170-waiting.png");
    const ui::Bitmap home = loadShot("102.png");
    EXPECT_GT(countDiffering(waiting, home, ui::Rect{0, 60, 1024, 768}), 100000);
}

// The same, left by Inicio as soon as the first box is answered: the listening is stopped while the
// conversation is being left, and the engine's failure met there is logged, not shown over home.
TEST_P(ConversationWalk, WithoutACaptureDeviceLeavingAtOnceShowsNoBoxAfterwards) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    const fs::path script = dir_ / "leave.txt";
    std::ofstream(script)
        << reachHome("Ana") << ReachIntro() << "click-control 1201\nwait-screen 170 30\nclick-control 1203\n"
        << "wait-log the message box \"No audio capture device could be opened 60\n" << "key Return\n"
        << clickGlobal(kHome) << "wait-screen 102 40\n" << Shot("102.png") << "log walked\nquit\n";
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    const std::size_t left = text.find("CONV: OnCanvasKillActive");
    ASSERT_NE(left, std::string::npos);
    EXPECT_NE(text.find("asrRecBreak Error Code: 26 (not shown: the screen that listened is being left)", left),
              std::string::npos);
    EXPECT_EQ(text.find("the message box", left), std::string::npos) << text.substr(left, 3000);
}

// The same, the program closed (its title strip's close button) during the engine's wait: the close
// leaves the conversation inside that wait, and what the rest of the wait meets is logged, not shown
// as a box the learner must answer before the program ends.
TEST_P(ConversationWalk, WithoutACaptureDeviceClosingDuringTheEnginesWaitShowsNoBox) {
    const std::string display = displayFor(GetParam());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    constexpr int kCloseX = 1016, kCloseY = 10;
    const fs::path script = dir_ / "close.txt";
    std::ofstream(script)
        << reachHome("Ana") << ReachIntro() << "click-control 1201\nwait-screen 170 30\nclick-control 1203\n"
        << "wait-log the message box \"No audio capture device could be opened 60\n" << "key Return\n"
        << "wait-log asrRecBreak Error Code: 26\" waits 40\n" << "key Return\n"
        << "wait-log KWSS: Waiting For: Idle 10\n" << click(kCloseX, kCloseY) << "wait-log never logged 60\n";
    // The program closed before the script's last wait was met.
    ASSERT_EQ(run("--script " + script.string(), display), 4) << log();
    const std::string text = log();
    EXPECT_EQ(text.find("not met within"), std::string::npos) << text;
    const std::size_t left = text.find("CONV: OnCanvasKillActive");
    ASSERT_NE(left, std::string::npos);
    EXPECT_EQ(text.find("the message box", left), std::string::npos) << text.substr(left, 3000);
    EXPECT_NE(text.find("asrRecAcqClose Error Code: 26 (not shown: the screen that listened is being left)", left),
              std::string::npos);
    EXPECT_NE(text.find("KWSS: SpeechServer Destroyed", left), std::string::npos) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(Display, ConversationWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const auto& info) { return info.param ? "UnderX" : "Headless"; });

} // namespace conversation_walk

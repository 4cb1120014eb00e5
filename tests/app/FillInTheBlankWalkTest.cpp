// The fill-in-the-blank activities in the program on the sample course, walked through its script
// hook as a learner reaches them: chapter 01's vocabulary drill by the lesson bar, its "Completar"
// row with a wrong and a right choice from a gap's drop-down list and a typed answer left by Tab,
// the answers shown and hidden; the typed kind with the character bar; then the practice screen's
// reading text with its questions, a phrase's tip and its second page; last the grammar drill's typed
// exercise. A second walk hears a question's sound and picks from a list in the listening kind, types
// the dialog's listening kind to its end (Enter, Escape and Tab each moving on), starts it anew, and
// after a restart finds the result on the progress screen and in the learner's file. The clock is
// fixed, so the questions shown and the drop-down lists' orders are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace fib_walk {

// The first question's gap box on 164 (question 824: "Excuse me, can you [help;helps;helping] me")
// and its drop-down button's command; the list opens left of the button, "helps" first, "help" second.
constexpr ui::Rect kFirstBox{380, 148, 448, 172};
constexpr int kFirstDropDown = 1824;
constexpr int kHelpsX = 420, kHelpsY = 181, kHelpX = 417, kHelpY = 200;
// The second question's box (question 820: "The [taxi;train;plane] is outside the hotel.").
constexpr int kSecondBoxX = 305, kSecondBoxY = 198;
constexpr ui::Rect kSecondBox{276, 186, 334, 210};
// The grammar drill's fill-in-the-blank row: its first box (question 896: "They [are] in the taxi.").
constexpr int kDrillBoxX = 310, kDrillBoxY = 159;
constexpr ui::Rect kDrillBox{286, 148, 336, 172};
// The practice screen's reading row (the story's, the row under "Historia") and the reading area.
constexpr int kReadingRowX = 29, kReadingRowY = 567;
constexpr ui::Rect kReadingText{228, 144, 970, 252};
// The reading text's first run, which a hover turns white, and where its tip shows below the pointer.
constexpr int kFirstRunX = 280, kFirstRunY = 154;
constexpr ui::Rect kFirstRun{229, 146, 617, 162};
constexpr ui::Rect kTipBelow{282, 176, 570, 190};
// The listening kind on 164 (activity 891, questions 830 828 831 834 835): question 830's sound and
// its second gap ("I [have;has] a [passport;ticket;suitcase] in my bag."), whose list offers
// "ticket", "passport", "suitcase" from the top. Both gaps' drop-down buttons have the command 1830;
// the script's click-control finds the second gap's.
constexpr ui::Rect kListenSecondBox{385, 148, 455, 172};
constexpr int kPassportX = 430, kPassportY = 200;
// The dialog's listening kind on 313 (activity 897, questions 882 881 877 878 883): its first box
// ("We [are] from Mexico.") and its last ("How [much] is the room?").
constexpr int kDialogFirstX = 335, kDialogFirstY = 159;
constexpr ui::Rect kDialogFirstBox{312, 148, 362, 172};
constexpr int kDialogLastX = 352, kDialogLastY = 317;
constexpr ui::Rect kDialogLastBox{320, 306, 385, 328};
constexpr ui::Rect kDialogSecondLine{285, 188, 1005, 224}; // question 881's two boxes in their text
constexpr ui::Rect kPanelButton{916, 722, 1012, 756};     // "Respuestas", then "De nuevo"
constexpr int kProgressTravelX = 94, kProgressTravelY = 532;

int reddish(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) > 80 && testsupport::green(p) < 40 && testsupport::blue(p) < 40;
    });
}
int tealish(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) < 60 && testsupport::green(p) > 70 && testsupport::blue(p) > 70 &&
               std::abs(static_cast<int>(testsupport::green(p)) - static_cast<int>(testsupport::blue(p))) < 25;
    });
}
int darkish(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) + testsupport::green(p) + testsupport::blue(p) < 150;
    });
}

const char* const kShots[] = {"fib.png",    "wrong.png",    "right.png", "typed.png", "answers.png", "hidden.png",
                              "reading.png", "tip.png", "reading2.png", "drill.png"};

class FillInTheBlankWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Script() const {
        auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
        auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
        const std::string dropDown = "click-control " + std::to_string(kFirstDropDown) + "\n";
        return reachHome() + "clock 1800000000\n" + reachFirstTravelChapter() + step(146) + step(164) +
               "click-control Completar\nwait-log activity 890 shows questions 824 30\n" + shot("fib.png") +
               "# a wrong choice, then the right one\n" + dropDown + click(kHelpsX, kHelpsY) + shot("wrong.png") +
               dropDown + click(kHelpX, kHelpY) + shot("right.png") +
               "# a typed answer, left by Tab\n" + click(kSecondBoxX, kSecondBoxY) + "type Taxi\nkey Tab\n" +
               shot("typed.png") + "click-control 21569\n" + shot("answers.png") + "click-control 21569\n" +
               shot("hidden.png") + "click-control Escribir la palabra\nwait-log activity 892 shows questions\n" +
               step(135) + step(166) + step(313) + click(kReadingRowX, kReadingRowY) +
               "wait-log activity 6 shows questions\n" + shot("reading.png") + "hover " + std::to_string(kFirstRunX) +
               " " + std::to_string(kFirstRunY) + "\nwait-log Fill in the blank: tip \"Ana Torres llega a Nueva York\n" +
               shot("tip.png") + "click-control 1652\n" +
               shot("reading2.png") + "# the grammar drill's typed exercise under topic 5\n" + step(168) + step(336) +
               "click-control Escribir la palabra\nwait-log activity 899 shows questions 896 30\n" +
               click(kDrillBoxX, kDrillBoxY) + "type are\nkey Tab\n" + shot("drill.png") + "log walked\nquit\n";
    }
};

TEST_P(FillInTheBlankWalk, GapsAreFilledCheckedAndShownBesideTheReadingText) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << Script();
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);

    std::map<std::string, ui::Bitmap> shots;
    for (const char* name : kShots) {
        auto picture = ui::loadPng(dir_ / name);
        ASSERT_TRUE(picture) << name;
        shots.emplace(name, std::move(*picture));
    }
    // The empty box, a wrong choice in red, the right one in teal; the typed answer in teal.
    EXPECT_EQ(reddish(shots.at("fib.png"), kFirstBox) + tealish(shots.at("fib.png"), kFirstBox), 0);
    EXPECT_GT(reddish(shots.at("wrong.png"), kFirstBox), 10);
    EXPECT_GT(tealish(shots.at("right.png"), kFirstBox), 10);
    EXPECT_EQ(reddish(shots.at("right.png"), kFirstBox), 0);
    EXPECT_GT(tealish(shots.at("typed.png"), kSecondBox), 10);
    // Shown answers fill the empty boxes; hidden again, the learner's own text is back.
    const ui::Rect thirdQuestion{250, 220, 400, 244};
    EXPECT_GT(darkish(shots.at("answers.png"), thirdQuestion), darkish(shots.at("hidden.png"), thirdQuestion));
    EXPECT_GT(tealish(shots.at("hidden.png"), kSecondBox), 10);
    // The hovered run turns white and its tip shows below it.
    const auto white = [](const ui::Bitmap& b, const ui::Rect& r) { return testsupport::countWhite(b, r); };
    EXPECT_GT(white(shots.at("tip.png"), kFirstRun), white(shots.at("reading.png"), kFirstRun) + 2000);
    EXPECT_GT(testsupport::countDiffering(shots.at("reading.png"), shots.at("tip.png"), kTipBelow), 1000);
    // The reading text's pages: a full first page, a short second one.
    EXPECT_GT(darkish(shots.at("reading.png"), kReadingText), 3 * darkish(shots.at("reading2.png"), kReadingText));
    EXPECT_GT(darkish(shots.at("reading2.png"), kReadingText), 100);
    // On the grammar drill the activity's own category holds (its topic is 5): no reading text, the
    // first question's number at the top of the area, and the typed answer is checked.
    EXPECT_GT(darkish(shots.at("drill.png"), {228, 148, 246, 172}), 5);
    EXPECT_GT(tealish(shots.at("drill.png"), kDrillBox), 10);
}

TEST_P(FillInTheBlankWalk, ListenedTypedToTheEndRecordedAndShownAfterARestart) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    const std::string display = displayFor(GetParam());
    ASSERT_FALSE(display.empty());
    auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
    auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
    // The last box's answer is typed wrong first: left by Enter it turns red, the run goes on; put
    // right and left by Tab, the run completes.
    const std::string walk =
        reachHome() + "clock 1800000000\n" + reachFirstTravelChapter() + step(146) + step(164) +
        "# the listening kind: a question's sound, then a choice from its second gap's list\n"
        "click-control Escuchar y completar\nwait-log activity 891 shows questions 830 30\n"
        "click-control 830\nwait-log Fill in the blank: played SND_VS_EN01VSS0830\n"
        "click-control 1830\n" + click(kPassportX, kPassportY) + shot("listen-choice.png") + step(135) + step(166) +
        step(313) + "# the dialog's listening kind, typed to its end\n"
        "click-control Escuchar y escribir\nwait-log activity 897 shows questions 882 881 877 878 883 30\n" +
        click(kDialogFirstX, kDialogFirstY) +
        "type ARE\nkey Return\ntype key\nkey Escape\ntype taxi \nkey Tab\ntype is\nkey Return\ntype passport\nkey Escape\n"
        "type ticket\nkey Return\ntype many\nkey Return\n" + shot("dialog-typed.png") + click(kDialogLastX, kDialogLastY) +
        "key End\nkey Backspace\nkey Backspace\nkey Backspace\nkey Backspace\ntype much\nkey Tab\n"
        "wait-log Fill in the blank: activity 897 completed\n" + shot("dialog-done.png") +
        "click-control 81262\nwait-log Fill in the blank: activity 897 starts a new run\n" + shot("dialog-new.png") +
        "log walked\nquit\n";
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << walk;
    ASSERT_EQ(run("--script " + script.string(), display), 0) << log();
    const std::string first = log();
    EXPECT_NE(first.find("walked"), std::string::npos);
    // The question's sound and each typed answer's sound were heard to their ends.
    for (const char* sound : {"SND_VS_EN01VSS0830", "SND_VS_EN01VSNS0882", "SND_VS_EN01VSNS0883"})
        EXPECT_NE(first.find(std::string("Fill in the blank: played ") + sound), std::string::npos) << sound;

    const ui::Bitmap choice = loadShot("listen-choice.png"), typed = loadShot("dialog-typed.png"),
                     done = loadShot("dialog-done.png"), fresh = loadShot("dialog-new.png");
    EXPECT_GT(tealish(choice, kListenSecondBox), 10);
    // Enter, Escape and Tab each moved on with the dialog open: the answers before the last are
    // teal, the last one red, and the questions' text is still there (the focus is back in the
    // first box, its text selected).
    EXPECT_GT(tealish(typed, kDialogSecondLine), 20);
    EXPECT_EQ(reddish(typed, kDialogSecondLine), 0);
    EXPECT_GT(reddish(typed, kDialogLastBox), 10);
    EXPECT_GT(darkish(typed, {285, 150, 312, 168}), 5); // "We"
    // Completed: every answer teal and the panel button changed; a new run empties the boxes.
    EXPECT_GT(tealish(done, kDialogFirstBox), 10);
    EXPECT_GT(tealish(done, kDialogLastBox), 10);
    EXPECT_EQ(reddish(done, kDialogLastBox), 0);
    EXPECT_GT(testsupport::countDiffering(typed, done, kPanelButton), 100);
    EXPECT_EQ(tealish(fresh, kDialogFirstBox) + tealish(fresh, kDialogLastBox) + tealish(fresh, kDialogSecondLine), 0);
    EXPECT_EQ(testsupport::countDiffering(typed, fresh, kPanelButton), 0);

    // After a restart the progress screen reports the activity done under the dialog, and the
    // learner's file holds it: section 8, type 11, ordinal 0, score 100, chapter 01.
    const fs::path again = dir_ / "again.txt";
    std::ofstream(again) << signInAgain() << "navigate 161\nwait-screen 161 30\n"
                         << click(kProgressTravelX, kProgressTravelY) << shot("progress.png") << "quit\n";
    ASSERT_EQ(run("--script " + again.string(), display), 0) << log();
    const std::string report = log();
    const std::size_t dialog = report.find("Progress report of lesson 01: == Di");
    ASSERT_NE(dialog, std::string::npos) << report;
    EXPECT_NE(report.find("Progress report of lesson 01: [done] Escuchar y escribir", dialog), std::string::npos) << report;
    using Result = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::string>;
    std::vector<Result> results; // section, type, ordinal, score, chapter
    forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
        results.emplace_back(r.m_nSection, r.m_nActivity, r.m_nItem, r.m_nScore, r.m_strLesson);
    });
    EXPECT_EQ(results, (std::vector<Result>{{8, 11, 0, 100, "01"}}));
    // Its row (under "Opción múltiple") has the tick; the rows above it have none.
    constexpr ui::Pixel kTick = 0xFF008000;
    const ui::Bitmap progress = loadShot("progress.png");
    EXPECT_GT(testsupport::countColour(progress, kTick, {612, 288, 632, 304}), 30);
    EXPECT_EQ(testsupport::countColour(progress, kTick, {612, 180, 632, 284}), 0);
}

INSTANTIATE_TEST_SUITE_P(Display, FillInTheBlankWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace fib_walk

// The fill-in-the-blank activities in the program on the sample course, walked through its script
// hook as a learner reaches them: chapter 01's vocabulary drill by the lesson bar, its "Completar"
// row with a wrong and a right choice from a gap's drop-down list and a typed answer left by Tab,
// the answers shown and hidden; the typed kind with the character bar; then the practice screen's
// reading text with its questions and its second page; last the grammar drill's typed exercise. The clock is fixed, so the questions shown
// and the drop-down lists' orders are known.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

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
// The practice screen's reading row (the second row under "Historia") and the reading area.
constexpr int kReadingRowX = 29, kReadingRowY = 643;
constexpr ui::Rect kReadingText{228, 144, 970, 252};

int reddish(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) > 150 && testsupport::green(p) < 80 && testsupport::blue(p) < 80;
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

const char* const kShots[] = {"fib.png", "wrong.png", "right.png", "typed.png", "answers.png", "hidden.png",
                              "reading.png", "reading2.png", "drill.png"};

class FillInTheBlankWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Script() const {
        auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
        auto step = [](int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; };
        const std::string dropDown = "click-control " + std::to_string(kFirstDropDown) + "\n";
        return reachHome() + "clock 1800000000\n" + reachFirstTravelChapter() + step(146) + step(164) +
               "click-control Completar\nwait-log activity 890 shows questions 824\n" + shot("fib.png") +
               "# a wrong choice, then the right one\n" + dropDown + click(kHelpsX, kHelpsY) + shot("wrong.png") +
               dropDown + click(kHelpX, kHelpY) + shot("right.png") +
               "# a typed answer, left by Tab\n" + click(kSecondBoxX, kSecondBoxY) + "type Taxi\nkey Tab\n" +
               shot("typed.png") + "click-control 21569\n" + shot("answers.png") + "click-control 21569\n" +
               shot("hidden.png") + "click-control Escribir la palabra\nwait-log activity 892 shows questions\n" +
               step(135) + step(166) + step(313) + click(kReadingRowX, kReadingRowY) +
               "wait-log activity 898 shows questions\n" + shot("reading.png") + "click-control 1652\n" +
               shot("reading2.png") + "# the grammar drill's typed exercise under topic 5\n" + step(168) + step(336) +
               "click-control Escribir la palabra\nwait-log activity 899 shows questions 896\n" +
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
    // The reading text's pages: a full first page, a short second one.
    EXPECT_GT(darkish(shots.at("reading.png"), kReadingText), 3 * darkish(shots.at("reading2.png"), kReadingText));
    EXPECT_GT(darkish(shots.at("reading2.png"), kReadingText), 100);
    // On the grammar drill the activity's own category holds (its topic is 5): no reading text, the
    // first question's number at the top of the area, and the typed answer is checked.
    EXPECT_GT(darkish(shots.at("drill.png"), {228, 148, 246, 172}), 5);
    EXPECT_GT(tealish(shots.at("drill.png"), kDrillBox), 10);
}

INSTANTIATE_TEST_SUITE_P(Display, FillInTheBlankWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace fib_walk

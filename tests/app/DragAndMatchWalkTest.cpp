// The drag-and-match activities in the program on the sample course, walked through its script hook
// as a learner reaches them: chapter 01's vocabulary drill by the lesson bar, each of its five kinds
// with a wrong and a right drag of a piece onto a box, a box's sound, BEGIN and HEAR AGAIN, CHECK
// of the pictures on numbers, START_NEW; then the grammar drill's pictures on numbers, all right.
// The clock is fixed, so every deal is known (the log names it) and with it where each piece lies.
// After a restart the progress screen checks the drills' drag and match and the learner's file
// holds every result. Shots are checked by their pixels.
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

namespace drag_walk {

// The activity area of the exercise screens in the 1024 layout starts at (220, 140).
// Types 13 and 15: boxes 468 x 30 from y 175 down, pieces from y 655 up, a row every 33 pixels.
constexpr int kLongX = 617;
constexpr int LongBoxY(int i) { return 190 + 33 * i; }
constexpr int LongPieceY(int i) { return 670 - 33 * i; }
constexpr ui::Rect LongBox(int i) { return {383, 175 + 33 * i, 851, 205 + 33 * i}; }
constexpr ui::Rect LongPiece(int i) { return {383, 655 - 33 * i, 851, 685 - 33 * i}; }
// Types 14 and 16: boxes 75 x 75 at x 233, pieces 185 x 75 at x 520, a row every 78 pixels from
// y 195; a right piece snaps right of its box (x 309).
constexpr int kShortBoxX = 270, kShortPieceX = 612;
constexpr int ShortY(int row) { return 232 + 78 * row; }
constexpr ui::Rect ShortPiece(int row) { return {520, 195 + 78 * row, 705, 270 + 78 * row}; }
constexpr ui::Rect Snapped(int row) { return {309, 195 + 78 * row, 494, 270 + 78 * row}; }
// Type 17: 85 x 85 squares, the numbered boxes from (260, 155), the pictures from (260, 620).
constexpr int SquareX(int i) { return 302 + 85 * i; }
constexpr int kSquareBoxY = 197, kSquarePieceY = 662;
constexpr ui::Rect SquareBox(int i) { return {260 + 85 * i, 155, 345 + 85 * i, 240}; }
constexpr ui::Rect SquarePiece(int i) { return {260 + 85 * i, 620, 345 + 85 * i, 705}; }
// A square without its edge and corners (a picture's transparent corners show what lay below it).
constexpr ui::Rect Inner(const ui::Rect& r) { return {r.left + 8, r.top + 8, r.right - 8, r.bottom - 8}; }
// The progress screen: the travel course's first chapter, the check marks of the dialog rows.
constexpr int kTravelAirportX = 94, kTravelAirportY = 532;
constexpr ui::Rect kChecks{612, 307, 632, 389};
constexpr ui::Rect kUncheckedRows{612, 178, 632, 284};

constexpr ui::Pixel kGround = 0xFFF0E6CD; // EXERCISE_BACKGROUND
constexpr ui::Pixel kTeal = 0xFF006666;   // TEAL_TEXT, the highlight's frame

std::string Drag(int x1, int y1, int x2, int y2) {
    return "drag " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " + std::to_string(y2) + "\n";
}
std::string Step(int screen) { return click(kRightArrowX, kLessonBarY) + "wait-screen " + std::to_string(screen) + " 30\n"; }
// The log line of a drop: the piece's and the box's keys and what came of it.
std::string Dropped(int activity, int piece, int box, const char* outcome) {
    return "wait-log Drag and match " + std::to_string(activity) + ": piece " + std::to_string(piece) + " dropped on box " +
           std::to_string(box) + ", " + outcome + "\n";
}
// Nothing but the activity's ground: a hidden or a moved window.
bool bare(const ui::Bitmap& b, const ui::Rect& r) { return testsupport::countNot(b, kGround, r) == 0; }
int green(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::green(p) > 100 && testsupport::red(p) < 60 && testsupport::blue(p) < 60;
    });
}
int yellowish(const ui::Bitmap& b, const ui::Rect& r) {
    return testsupport::countWhere(b, r, [](ui::Pixel p) {
        return testsupport::red(p) > 200 && testsupport::green(p) > 150 && testsupport::blue(p) < 100;
    });
}

class DragAndMatchWalk : public ProgramRun, public ::testing::WithParamInterface<bool> {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    void Walk(const std::string& name, const std::string& script) {
        const fs::path file = dir_ / name;
        std::ofstream(file) << script;
        const int status = run("--script " + file.string(), display_);
        fs::copy_file(dir_ / "log.txt", dir_ / (name + ".log"), fs::copy_options::overwrite_existing);
        ASSERT_EQ(status, 0) << log();
    }
    std::string display_;
};

TEST_P(DragAndMatchWalk, EachKindIsDraggedJudgedAndRecorded) {
    if (GetParam() && !testsupport::haveProgram("Xvfb")) GTEST_SKIP() << "no Xvfb";
    display_ = displayFor(GetParam());
    ASSERT_FALSE(display_.empty());
    const std::string script =
        "clock 1800000000\n" + reachHome() + reachFirstTravelChapter() + Step(146) + Step(164) +
        "# words onto translations: boxes el hotel (711), un transporte (710); pieces the hotel (742), the taxi (740)\n"
        "click-control Arrastrar y unir\nwait-log Drag and match 700 deals boxes 711 710; pieces 742 740 30\n" + Shot("13.png") +
        Drag(kLongX, LongPieceY(0), kLongX, LongBoxY(1)) + Dropped(700, 742, 710, "wrong") + Shot("13-wrong.png") +
        Drag(kLongX, LongPieceY(1), kLongX, LongBoxY(1)) + "wait-log Drag and match 700 plays SND_VS_EN01VSS0770\n" +
        Shot("13-right.png") + Drag(kLongX, LongPieceY(0), kLongX, LongBoxY(0)) + Dropped(700, 742, 711, "right") +
        "click-control 21574\nwait-log Drag and match 700 deals boxes 711 710; pieces 742 741 30\n" +
        "# words beside pictures: ticket (715), map (714), key (713) boxes; pieces the ticket, map, key from the bottom\n"
        "click-control Junto a la imagen\nwait-log Drag and match 701 deals boxes 715 714 713; pieces 745 744 743 30\n" +
        Shot("14.png") + "click-control 21596\nwait-log Drag and match 701 plays SND_VS_EN01VSS0701\nclick-control 21597\n" +
        Drag(kShortPieceX, ShortY(1), kShortBoxX, ShortY(1)) + Dropped(701, 744, 714, "right") +
        Drag(kShortPieceX, ShortY(0), kShortBoxX, ShortY(0)) + Dropped(701, 743, 715, "wrong") + Shot("14-drops.png") +
        Drag(kShortPieceX, ShortY(2), kShortBoxX, ShortY(0)) + Drag(kShortPieceX, ShortY(0), kShortBoxX, ShortY(2)) +
        Dropped(701, 743, 713, "right") + "click-control 21574\nwait-log Drag and match 701 deals boxes 713 715 714 30\n" +
        "# heard boxes: el café (717), la playa (716); pieces the coffee (747), the beach (746)\n"
        "click-control Escuchar y arrastrar\nwait-log Drag and match 702 deals boxes 717 716; pieces 747 746 30\n" +
        click(kLongX, LongBoxY(1)) + "wait-log Drag and match 702 plays SND_VS_EN01VSS0716\n" +
        Drag(kLongX, LongPieceY(1), kLongX, LongBoxY(1)) + Dropped(702, 746, 716, "right") +
        Drag(kLongX, LongPieceY(0), kLongX, LongBoxY(1)) + Dropped(702, 747, 716, "wrong") + Shot("15-drops.png") +
        Drag(kLongX, LongPieceY(0), kLongX, LongBoxY(0)) + Dropped(702, 747, 717, "right") + click(kLongX, LongBoxY(1)) +
        "# words beside translations: la llave (720), un transporte (719); the key, the taxi, the bus from the bottom\n"
        "click-control Arrastrar y escuchar\nwait-log Drag and match 703 deals boxes 720 719; pieces 751 750 749 30\n" +
        Drag(kShortPieceX, ShortY(1), kShortBoxX, ShortY(1)) + Dropped(703, 750, 719, "right") +
        Drag(kShortPieceX, ShortY(2), kShortBoxX, ShortY(1)) + Dropped(703, 751, 719, "wrong") +
        Drag(kShortPieceX, ShortY(0), kShortBoxX, ShortY(1)) + Dropped(703, 749, 719, "right") + Shot("16-drops.png") +
        Drag(kShortPieceX, ShortY(2), kShortBoxX, ShortY(0)) + Dropped(703, 751, 720, "right") +
        click(kShortBoxX, ShortY(0)) + "wait-log Drag and match 703 plays SND_VS_EN01VSS0720\n" +
        "# pictures on numbers: 1 el hotel (722), 2 la maleta (723); the hotel (752), the suitcase (753) left to right\n" +
        "click-control Imágenes y números\nwait-log Drag and match 704 deals boxes 722 723; pieces 752 753 30\n" + Shot("17.png") +
        "click-control 21596\nwait-log Drag and match 704 plays SND_VS_EN01VSS0704\n" +
        Drag(SquareX(1), kSquarePieceY, SquareX(0), kSquareBoxY) + Dropped(704, 753, 722, "placed") + Shot("17-placed.png") +
        Drag(SquareX(0), kSquarePieceY, SquareX(1), kSquareBoxY) + Dropped(704, 752, 723, "placed") +
        "click-control 21575\nwait-log Drag and match 704 checked: 0 of 2 right\n" + Shot("17-checked.png") +
        Drag(SquareX(0), kSquarePieceY, SquareX(0), kSquareBoxY) + Drag(SquareX(1), kSquarePieceY, SquareX(1), kSquareBoxY) +
        "click-control 21575\nwait-log Drag and match 704 checked: 2 of 2 right\n" + Shot("17-done.png") +
        "# the grammar drill: the taxi (814), the hotel (815), the plane (816) on 1, 2, 3 (811 to 813)\n" + Step(135) +
        Step(166) + Step(313) + Step(168) + Step(336) + "click-control Imágenes y números\n" +
        "wait-log Drag and match 810 deals boxes 811 812 813; pieces 816 814 815 30\nclick-control 21596\n"
        "wait-log Drag and match 810 plays SND_VS_EN01VSS0810\n" + Shot("336.png") +
        Drag(SquareX(1), kSquarePieceY, SquareX(0), kSquareBoxY) + Drag(SquareX(2), kSquarePieceY, SquareX(1), kSquareBoxY) +
        Drag(SquareX(0), kSquarePieceY, SquareX(2), kSquareBoxY) +
        "click-control 21575\nwait-log Drag and match 810 checked: 3 of 3 right\n" + Shot("336-done.png") + "log walked\nquit\n";
    Walk("walk.txt", script);
    const std::string text = log();
    EXPECT_NE(text.find("walked"), std::string::npos);
    // BEGIN and HEAR AGAIN each play the instruction; a click on a heard box plays the sound it kept
    // from its match.
    const auto count = [&](const std::string& part) {
        std::size_t n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("Drag and match 701 plays SND_VS_EN01VSS0701"), 2u);
    EXPECT_EQ(count("Drag and match 702 plays SND_VS_EN01VSS0776"), 2u);
    EXPECT_EQ(count("Drag and match 704 plays SND_VS_EN01VSS0704"), 1u);

    // Words onto translations: the wrong piece went home; the right one matched its box, whose caption
    // became the match text, and was used up; no highlight is left behind.
    const ui::Bitmap first = loadShot("13.png"), wrong = loadShot("13-wrong.png"), right = loadShot("13-right.png");
    EXPECT_EQ(countDiffering(first, wrong, LongPiece(0)), 0);
    EXPECT_GT(countDark(right, LongBox(1)), countDark(first, LongBox(1)) + 50) << "the taxi = un transporte";
    EXPECT_TRUE(bare(right, LongPiece(1)));
    EXPECT_EQ(countColour(right, kTeal, LongBox(1)), 0);
    EXPECT_GT(countDark(first, LongPiece(1)), 50);
    // Words beside pictures: the map went right of its box, the key home.
    const ui::Bitmap beside = loadShot("14.png"), besideDrops = loadShot("14-drops.png");
    EXPECT_EQ(countDark(beside, Snapped(1)), 0);
    EXPECT_GT(countDark(besideDrops, Snapped(1)), 50);
    EXPECT_TRUE(bare(besideDrops, ShortPiece(1)));
    EXPECT_EQ(countDiffering(beside, besideDrops, ShortPiece(0)), 0);
    // Heard boxes: the matched box shows its second frame (yellow), the other not.
    const ui::Bitmap heard = loadShot("15-drops.png");
    EXPECT_GT(yellowish(heard, LongBox(1)), 500);
    EXPECT_EQ(yellowish(heard, LongBox(0)), 0);
    // Words beside translations: the bus took the taxi's place beside the box, the taxi is hidden.
    const ui::Bitmap translations = loadShot("16-drops.png");
    EXPECT_GT(countDark(translations, Snapped(1)), 50);
    for (int row : {0, 1}) EXPECT_TRUE(bare(translations, ShortPiece(row))) << row;
    // Pictures on numbers: a placed picture hides its box; CHECK sends both wrong ones home and shows
    // their boxes again; all right, both lie on their boxes.
    const ui::Bitmap squares = loadShot("17.png"), placed = loadShot("17-placed.png"), checked = loadShot("17-checked.png"),
                     done = loadShot("17-done.png");
    EXPECT_GT(countDiffering(squares, placed, SquareBox(0)), 2000);
    EXPECT_EQ(countDiffering(placed, checked, SquareBox(1)), 0);
    for (int i : {0, 1}) {
        EXPECT_EQ(countDiffering(squares, checked, SquareBox(i)), 0) << i;
        EXPECT_EQ(countDiffering(squares, checked, Inner(SquarePiece(i))), 0) << i;
        EXPECT_TRUE(bare(done, SquarePiece(i))) << i;
    }
    EXPECT_GT(countDiffering(squares, done, SquareBox(0)), 2000);
    // The grammar drill's three pictures lie on their numbers.
    const ui::Bitmap grammar = loadShot("336.png"), grammarDone = loadShot("336-done.png");
    for (int i : {0, 1, 2}) {
        EXPECT_GT(testsupport::countNot(grammar, kGround, Inner(SquareBox(i))), 10) << "the number " << i + 1;
        EXPECT_GT(countDiffering(grammar, grammarDone, SquareBox(i)), 2000) << i;
        EXPECT_TRUE(bare(grammarDone, SquarePiece(i))) << i;
    }

    // After a restart: the progress screen checks the four kinds it names in the dialog category.
    Walk("again.txt", signInAgain() + "navigate 161\nwait-screen 161 30\n" + click(kTravelAirportX, kTravelAirportY) +
                          "wait-log Progress report of lesson 01: [done] Arrastrar y escuchar\n" + Shot("161.png") + "quit\n");
    for (const char* name : {"Arrastrar y unir", "Junto a la imagen", "Escuchar y arrastrar", "Arrastrar y escuchar"})
        EXPECT_NE(log().find(std::string("Progress report of lesson 01: [done] ") + name), std::string::npos) << name;
    const ui::Bitmap progress = loadShot("161.png");
    EXPECT_GT(green(progress, kChecks), 150);
    EXPECT_EQ(green(progress, kUncheckedRows), 0);
    // The learner's file: the drills' results in the dialog section (8) with a wrong drop each
    // (one of two pairs, one of three), the grammar drill's pictures in section 7; each the first
    // activity of its kind on its screen, in chapter 01.
    std::vector<std::tuple<unsigned, unsigned, unsigned, unsigned>> results; // section, type, score, ordinal
    forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
        EXPECT_EQ(r.m_strLesson, "01");
        results.emplace_back(r.m_nSection, r.m_nActivity, r.m_nScore, r.m_nItem);
    });
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::tuple<unsigned, unsigned, unsigned, unsigned>>{
                           {7, 17, 100, 0}, {8, 13, 50, 0}, {8, 14, 67, 0}, {8, 15, 50, 0}, {8, 16, 67, 0}, {8, 17, 100, 0}}));
}

INSTANTIATE_TEST_SUITE_P(Display, DragAndMatchWalk, ::testing::ValuesIn(walkDisplays()),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "UnderXvfb" : "Headless"; });

} // namespace drag_walk

// The drag-and-match activity: its pairs and deals, each type's drops, type 17's check, the scores
// recorded once per deal, and activities without pairs.
#include <gtest/gtest.h>

#include <limits>

#include "VocabularyFixture.h"
#include "data/ExerciseRecords.h"
#include "exercises/activities/ExDragAndMatch.h"
#include "tests/support/LogLines.h"

namespace {

using namespace exercise_test;

// The two places in MISSING_PICTURE take the picture's name and where it was looked for, "chapter"
// or "global" in the messages the tests expect.
constexpr const char* kDragVariables = R"x(BEGIN = "Begin"
START_NEW = "Start new"
HEAR_AGAIN = "Hear again"
CHECK_ANSWER = "Check"
TEAL_TEXT = RGB(0, 102, 102)
MISSING_PICTURE = "Missing %s (%s)"
)x";

// Adds the activity's own box and piece artwork to the prompts' pictures. Each of the five kinds
// is stored under a name ending in 640 and one ending in 800, and each gets its own id, 3101 to
// 3110.
void DragArtwork(resources::LibraryWriter& w) {
    PictureArtwork(w);
    int id = 3100;
    for (const char* name : {"STATLONG", "DRAGLONG", "SNDLONG", "STATSHORT", "DRAGSHORT"}) {
        const std::string art = std::string("ANI_EXERCISE_ITEMS_DRAGANDMATCH_") + name;
        AddArtwork(w, art + "640", ++id, 30, 20, 50, 2);
        AddArtwork(w, art + "800", ++id, 30, 20, 50, 2);
    }
}

// A pair row: box number, piece number (1-based within the activity), match text and sound.
struct PairRow {
    // Box and piece numbers are added to 700 and 710 to form the keys: {1, 2} joins box 701 to
    // piece 712.
    int box;
    int piece;
    const char* text = "";
    const char* sound = "";
};

// An exercise screen switched to the grammar exercises' mode.
class GrammarModeScreen : public CCanvasExercise {
public:
    // Adds the one mode bit and leaves the others as they are. It can be called only once the
    // screen exists, so the tests that use it expect the mode to be read when a score is recorded.
    void Grammar() { m_nMode |= EXERCISE_GRAMMAR; }
};

// Fixture that runs the activity on a real exercise screen. A test first writes chapter records
// with Data, then opens the screen with Make, which deals at once, and then acts through Drop or
// the activity's commands. Data must come first, because the opening screen reads the records.
class DragAndMatchTest : public VocabularyTest {
protected:
    // The artwork is a parameter so that a derived fixture can open the same activity with some of
    // it absent.
    explicit DragAndMatchTest(const std::function<void(resources::LibraryWriter&)>& artwork = DragArtwork)
        : VocabularyTest(kDragVariables, artwork) {}
    void SetUp() override {
        VocabularyTest::SetUp();
        // Reset by the fixture's own layout: the tests' layout is the 640 one.
        ASSERT_EQ(GetLayoutMode(), 0);
    }
    // Activity 1 with drag-and-match 700: boxes 701.., pieces 711.., the rows given; a foreign
    // box and piece (of 799) are in the lists too and must not be paired.
    void Data(const std::vector<PairRow>& rows, int boxes, int pieces, const char* boxPicture = "") {
        ChapterDataManager& d = frame.info.m_ChapterDataManager;
        // A test may call Data several times, so the records of the earlier call go first, both
        // from the list and, where it has a map, from the map's order.
        for (DataList* list : {&d.m_dlDragAndMatch, &d.m_dlStaticPrompts, &d.m_dlDraggablePrompts, &d.m_dlDragManager}) {
            list->RemoveAll();
            if (list->GetMap()) list->GetMap()->OrderMap().RemoveAll();
        }
        auto dm = std::make_unique<CDATACDragAndMatch>();
        dm->m_nKey = dm->m_nID = 700;
        // Activity 1 is the one that Make opens; this number ties the prompts to it.
        dm->m_nActivityID = 1;
        dm->m_strSound = "SND_DM_INSTRUCTION";
        d.m_dlDragAndMatch.Add(std::move(dm));
        // One round more than asked for makes the foreign box: with three boxes the keys are 701,
        // 702, 703 and 790, the last belonging to exercise 799.
        for (int i = 1; i <= boxes + 1; ++i) {
            auto b = std::make_unique<CDATACStaticPrompts>();
            b->m_nKey = b->m_nID = static_cast<std::uint32_t>(i <= boxes ? 700 + i : 790);
            b->m_nExerciseID = i <= boxes ? 700 : 799;
            b->m_strText1 = "box" + std::to_string(i);
            b->m_strSound = "SND_BOX" + std::to_string(i);
            b->m_strPicture = boxPicture;
            d.m_dlStaticPrompts.Add(std::move(b));
        }
        for (int i = 1; i <= pieces + 1; ++i) {
            auto p = std::make_unique<CDATACDraggablePrompts>();
            p->m_nKey = p->m_nID = static_cast<std::uint32_t>(i <= pieces ? 710 + i : 791);
            p->m_nExerciseID = i <= pieces ? 700 : 799;
            p->m_strText1 = "piece" + std::to_string(i);
            // Six pictures are used in turn, so the seventh piece has PIC_A again.
            p->m_strPicture = "PIC_" + std::string(1, static_cast<char>('A' + (i - 1) % 6));
            d.m_dlDraggablePrompts.Add(std::move(p));
        }
        int key = 720;
        // Rows get rising keys from 721 in the order they are added. The tests rely on that order
        // as the order of the pairs.
        auto add = [&](std::uint32_t box, std::uint32_t piece, const char* text, const char* sound) {
            auto r = std::make_unique<CDATACDragManager>();
            r->m_nKey = r->m_nID = static_cast<std::uint32_t>(++key);
            r->m_nStaticPromptID = box;
            r->m_nDraggablePromptID = piece;
            r->m_strText = text;
            r->m_strSound = sound;
            d.m_dlDragManager.Add(std::move(r));
        };
        for (const PairRow& r : rows)
            add(static_cast<std::uint32_t>(700 + r.box), static_cast<std::uint32_t>(710 + r.piece), r.text, r.sound);
        // Both prompts of this row belong to the foreign exercise, so pairing has to look at whose
        // prompts a row joins and not just take the whole table.
        add(790, 791, "", "");
        add(701, 791, "", ""); // a piece of another activity: no pair
    }
    template <class Screen = CCanvasExercise>
    CExDragAndMatch& Make(int type, int perDeal, std::uint16_t screenId = kIdVocabularyDrill) {
        // An earlier screen is closed before the new activity is set up. Its activity goes with
        // it, so references and window pointers from an earlier Make must not be used after this
        // line.
        screen.reset();
        Records({{1, type, 2, "", 1}});
        auto* record = dynamic_cast<CDATACActivitiesManager*>(
            frame.info.m_ChapterDataManager.m_dlChapterActivitiesManager.GetMap()->Lookup(1));
        // Must be set before the screen opens, since the first deal is made while it opens and
        // uses this count.
        record->m_nValue = perDeal;
        Open<Screen>(screenId);
        // The activity belongs to the screen, so this pointer is good until the next Make.
        dialog = dynamic_cast<CExDragAndMatch*>(screen->GetActivity());
        EXPECT_NE(dialog, nullptr);
        return *dialog;
    }
    // The box or piece standing for prompt `n` (1-based) of the activity.
    CDragAnimation* Box(int n) const { return Find(dialog->GetBoxes(), 700 + n); }
    CDragAnimation* Piece(int n) const { return Find(dialog->GetPieces(), 710 + n); }
    static CDragAnimation* Find(const std::vector<CDragAnimation*>& list, int key) {
        // Windows are found by the key of their record and not by their place in the list, so a
        // test does not depend on the order in which a deal lays them out. A prompt that was not
        // dealt gives null.
        for (CDragAnimation* w : list)
            if (static_cast<const CDATABase*>(w->m_pRecord)->GetKey() == static_cast<std::uint32_t>(key)) return w;
        return nullptr;
    }
    // Drops the piece with its top-left corner at the box's centre.
    void Drop(CDragAnimation* piece, CDragAnimation* box) {
        // A missing window ends this helper but not the test that called it, which goes on with
        // its own checks.
        ASSERT_TRUE(piece && box);
        const Rect b = box->GetParentRect();
        const ui::Point at{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        const Rect p = piece->GetParentRect();
        ui::moveWindow(piece->GetSafeHwnd(), Rect::fromSize(at.x, at.y, p.width(), p.height()), false);
        // The handler is called directly, without mouse input. The point is the piece's new
        // top-left corner, so it lies on the piece and on the box beneath it at once.
        dialog->OnDragDrop(piece, at);
        desk.pumpPending();
    }
    // The missing-picture messages shown.
    std::vector<std::string> Missing() const {
        std::vector<std::string> out;
        for (const std::string& box : boxes)
            if (box.rfind("Missing ", 0) == 0) out.push_back(box);
        return out;
    }
    // A null window counts as not shown.
    static bool Shown(const CDragAnimation* w) { return w && ui::isWindowVisible(w->GetSafeHwnd()); }
    std::vector<int> DealtKeys() const {
        std::vector<int> out;
        for (const auto* s : dialog->GetDealtStatics()) out.push_back(static_cast<int>(s->GetKey()));
        return out;
    }

    RegisteredExerciseScreens registered;
    CExDragAndMatch* dialog = nullptr; // the screen's
};

TEST_F(DragAndMatchTest, PairsDealsAndRedeals) {
    // The count of boxes can be below the count of pairs, since a box in two pairs is dealt once:
    // the first case has three pairs on two boxes. The start moves by the count from the file
    // modulo the pairs, so 9 over two pairs gives 1 although just two are dealt.
    struct Case {
        const char* name;
        int perDeal;
        std::vector<PairRow> rows;
        int boxes, pieces;
        int dealt;      // pairs of the first deal
        int dealStart;  // after it
        std::size_t statics;
    } cases[] = {
        {"a box in two pairs", 3, {{1, 1}, {1, 2}, {2, 3}}, 2, 3, 3, 0, 2},
        {"more per deal than pairs: each once", 9, {{1, 1}, {2, 2}}, 2, 2, 2, 1, 2},
        {"a deal of one box is dealt again", 1, {{1, 1}, {2, 2}, {3, 3}}, 3, 3, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data(c.rows, c.boxes, c.pieces);
        CExDragAndMatch& d = Make(13, c.perDeal);
        EXPECT_EQ(d.GetPairs().size(), c.rows.size()) << "the other activity's prompts are left out";
        EXPECT_EQ(d.GetDealtPairs(), c.dealt);
        EXPECT_EQ(d.GetDealtStatics().size(), c.statics);
        // A deal of a single box is followed by further deals, so its start is checked after the
        // loop.
        if (c.perDeal != 1) {
            EXPECT_EQ(d.GetDealStart(), c.dealStart);
        }
    }
    // One pair per deal: the first deal and three re-deals, each with one box: four deals in all.
    EXPECT_EQ(dialog->GetDealStart(), (4 * 1) % 3);
    // START_NEW goes round the list.
    std::vector<int> seen;
    // The activity of the last case is still open with its start at 1, the second pair, so 702
    // comes first, then 703, and then the list begins again with 701.
    for (int i = 0; i < 3; ++i) {
        dialog->OnExerciseCommand(CExDragAndMatch::kStartNew, 0);
        seen.push_back(DealtKeys().at(0));
    }
    EXPECT_EQ(seen, (std::vector<int>{702, 703, 701}));
}

// The pairs a deal come from the chapter file as they stand: the count is kept within 0 and the
// pairs when the activity is set, and each deal moves the start on by the count modulo the pairs,
// so that no deal start leaves the list however often it deals.
TEST_F(DragAndMatchTest, PairsPerDealFromTheFileStayWithinThePairs) {
    testsupport::LogLines log;
    // The sink is shared by the whole program and points to a local object, so it has to be taken
    // out again before the test returns.
    platform::setLogSink(&log);
    const struct {
        int perDeal;
        int kept;
        // The step comes from the file's count, not from the one kept: 4 is kept as 3 but moves
        // the start by 4 % 3 = 1. With the largest int, adding the unreduced count to a start of 1
        // would overflow, so the start has to be kept in range by reducing the count.
        int step; // the deal start's move a deal, round three pairs
    } cases[] = {{0, 0, 0}, {-7, 0, 0}, {std::numeric_limits<int>::min(), 0, 0}, {3, 3, 0}, {4, 3, 1},
                 {std::numeric_limits<int>::max(), 3, std::numeric_limits<int>::max() % 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perDeal);
        log.clear();
        Data({{1, 1}, {2, 2}, {3, 3}}, 3, 3);
        CExDragAndMatch& d = Make(13, c.perDeal);
        EXPECT_EQ(d.GetPairsPerDeal(), c.kept);
        EXPECT_EQ(log.has("pairs a deal; nothing is dealt"), c.kept == 0);
        // With a count of 4 the starts seen in the loop are 1, 2, 0 and 1. With 3 the start stays
        // at 0, as each deal goes once round the list.
        int start = c.kept > 0 ? c.step : 0; // the first deal has been dealt
        for (int deal = 0; deal < 4; ++deal) {
            EXPECT_EQ(d.GetDealtPairs(), c.kept) << deal;
            EXPECT_EQ(d.GetBoxes().size(), static_cast<std::size_t>(c.kept)) << deal;
            EXPECT_EQ(d.GetDealStart(), start) << deal;
            d.OnExerciseCommand(CExDragAndMatch::kStartNew, 0);
            start = (start + c.step) % 3;
        }
    }
    platform::setLogSink(nullptr);
}

TEST_F(DragAndMatchTest, TypeThirteenBoxUsedTwiceAndTheScore) {
    Data({{1, 1, "matched one", ""}, {1, 2, "matched two", "SND_MATCH"}, {2, 3}, {3, 4}}, 3, 4);
    CExDragAndMatch& d = Make(13, 4);
    ASSERT_EQ(d.GetDealtPairs(), 4);
    // The box takes part in two pairs and has to stay until both are made.
    EXPECT_EQ(Box(1)->m_nUsesLeft, 2);
    EXPECT_EQ(Box(1)->m_strCaption, "box1");
    EXPECT_EQ(Piece(1)->m_strCaption, "piece1");

    // Three wrong drops: each goes home, the wrong sound is asked for.
    const Rect home = Piece(1)->GetParentRect();
    boxes.clear();
    // Piece 1 pairs with box 1 alone, so each of these drops is wrong, and the piece is back home
    // before the next one.
    for (int i = 0; i < 3; ++i) Drop(Piece(1), Box(2));
    EXPECT_EQ(d.GetWrong(), 3);
    EXPECT_EQ(Piece(1)->GetParentRect(), home);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_EX_WRONG", "SND_EX_WRONG", "SND_EX_WRONG"}));

    const auto scores = ScoresOf(8, 13, [&] {
        Drop(Piece(1), Box(1));
        EXPECT_EQ(Box(1)->m_strCaption, "matched one");
        EXPECT_TRUE(Shown(Box(1))) << "a box of two pairs stays after the first";
        EXPECT_FALSE(Shown(Piece(1))) << "a piece used up goes";
        Drop(Piece(2), Box(1));
        EXPECT_EQ(Box(1)->m_strCaption, "matched two");
        EXPECT_EQ(Box(1)->m_strSound, "SND_MATCH");
        Drop(Piece(3), Box(2));
        Drop(Piece(4), Box(3));
        EXPECT_EQ(d.GetMatched(), 4);
        // A second drop of a spent piece (as by a script) records nothing more.
        Drop(Piece(4), Box(3));
    });
    // With four pairs, three wrong drops give 100 - 3 x 25 = 25. The drops made before the scores
    // were collected count too, because they belong to the same deal.
    EXPECT_EQ(scores, (std::vector<unsigned>{25}));
}

TEST_F(DragAndMatchTest, ScoreNeverBelowTen) {
    Data({{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 4, 4);
    CExDragAndMatch& d = Make(13, 4);
    // Eight wrong drops on four pairs would give 100 - 8 x 25 = -100, so the expected 10 is the
    // lower limit at work.
    for (int i = 0; i < 8; ++i) Drop(Piece(1), Box(2));
    const auto scores = ScoresOf(8, 13, [&] {
        for (int i = 1; i <= 4; ++i) Drop(Piece(i), Box(i));
    });
    EXPECT_EQ(d.GetWrong(), 8);
    EXPECT_EQ(scores, (std::vector<unsigned>{10}));
}

TEST_F(DragAndMatchTest, TypeFourteenSnapsRightOfTheBoxAndReplaces) {
    Data({{1, 1}, {1, 2}, {2, 3}}, 2, 3);
    Make(14, 3);
    // The second button serves two commands in turn: it reads "Begin" until the exercise has begun
    // and "Start new" afterwards.
    EXPECT_EQ(screen->GetButton(2)->GetText(), "Begin");
    Drop(Piece(1), Box(1));
    const Rect box = Box(1)->GetParentRect();
    const Rect placed = Piece(1)->GetParentRect();
    // The piece is placed beside the box, one pixel past its right edge and level with its top, so
    // the box stays in view.
    EXPECT_EQ(placed.left, box.right + 1);
    EXPECT_EQ(placed.top, box.top);
    EXPECT_FALSE(Piece(1)->m_bDraggable);
    Drop(Piece(2), Box(1));
    EXPECT_FALSE(Shown(Piece(1))) << "the second right piece hides the first";
    EXPECT_TRUE(Shown(Piece(2)));
    dialog->OnExerciseCommand(CExDragAndMatch::kBegin, 0);
    EXPECT_EQ(screen->GetButton(1)->GetText(), "Hear again");
    EXPECT_EQ(screen->GetButton(2)->GetText(), "Start new");
}

TEST_F(DragAndMatchTest, TypeFifteenShowsTheSecondFrameAndPlaysTheMatchSound) {
    Data({{1, 1, "", "SND_MATCH1"}, {2, 2}}, 2, 2);
    Make(15, 2);
    EXPECT_TRUE(Box(1)->m_strCaption.empty());
    EXPECT_TRUE(Box(1)->m_bHoverCursor);
    boxes.clear();
    // Stands in for a click on the box, which the message names by its window object. Before the
    // match the box plays its own sound, SND_BOX1.
    ui::sendMessage(dialog->GetSafeHwnd(), MSG_BUTTON_UP, reinterpret_cast<ui::WPARAM>(Box(1)), 0);
    Drop(Piece(1), Box(1));
    // Frames count from 0, so 1 is the second picture, shown once the box is matched.
    EXPECT_EQ(Box(1)->m_nFrame, 1);
    ui::sendMessage(dialog->GetSafeHwnd(), MSG_BUTTON_UP, reinterpret_cast<ui::WPARAM>(Box(1)), 0);
    // The middle sound comes from the drop itself, and the last from the click after it, which now
    // plays the pair's sound in place of the box's own.
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"SND_BOX1", "SND_MATCH1", "SND_MATCH1"}));
}

TEST_F(DragAndMatchTest, TypeSeventeenCoversBoxesAndChecks) {
    Data({{1, 1}, {2, 2}, {3, 3}}, 3, 3);
    CExDragAndMatch& d = Make(17, 3);
    EXPECT_EQ(DealtKeys(), (std::vector<int>{701, 702, 703})) << "boxes in pair order";
    EXPECT_EQ(Box(1)->m_strCaption, "1");
    EXPECT_EQ(Box(3)->m_strCaption, "3");
    EXPECT_EQ(Box(2)->GetParentRect().left, Box(1)->GetParentRect().right) << "the next box to the right";
    const Rect home2 = Piece(2)->GetParentRect();
    Drop(Piece(1), Box(1));
    EXPECT_FALSE(Shown(Box(1)));
    EXPECT_EQ(Piece(1)->GetParentRect(), Box(1)->GetParentRect());
    // Box 1 is hidden under piece 1, so it cannot be a target and piece 3 must not land there.
    Drop(Piece(3), Box(1));
    EXPECT_NE(Piece(3)->GetParentRect(), Box(1)->GetParentRect()) << "a covered box takes no second piece";
    // Pieces 2 and 3 are put on each other's boxes. This type takes a wrong piece without judging
    // it, so that the check has something to find.
    Drop(Piece(2), Box(3));
    Drop(Piece(3), Box(2));
    // One right piece out of three records no score. The check sends the wrong pieces home and
    // uncovers their boxes, while the right piece stays where it is.
    const auto first = ScoresOf(8, 17, [&] { d.OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0); });
    EXPECT_TRUE(first.empty());
    EXPECT_TRUE(Shown(Box(3))) << "a wrong piece's box shows again";
    EXPECT_TRUE(Shown(Box(2)));
    EXPECT_EQ(Piece(2)->GetParentRect(), home2);
    EXPECT_TRUE(Piece(2)->m_bDraggable);
    EXPECT_FALSE(Shown(Box(1)));
    Drop(Piece(2), Box(2));
    Drop(Piece(3), Box(3));
    const auto second = ScoresOf(8, 17, [&] {
        d.OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0);
        d.OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0);
    });
    // The earlier failed check costs nothing: the score is 100 once all pieces are right. The
    // second check in a row must not record it again.
    EXPECT_EQ(second, (std::vector<unsigned>{100})) << "recorded once";
}

TEST_F(DragAndMatchTest, GrammarScreensRecordInSectionSevenForEveryType) {
    for (int type : {13, 17}) {
        SCOPED_TRACE(type);
        Data({{1, 1}}, 1, 1);
        Make<GrammarModeScreen>(type, 1);
        static_cast<GrammarModeScreen&>(*screen).Grammar();
        // One sequence serves both types: type 13 records at the last right drop and type 17 at
        // the check, so each must give exactly one score.
        const auto scores = ScoresOf(7, static_cast<unsigned>(type), [&] {
            Drop(Piece(1), Box(1));
            dialog->OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0);
        });
        EXPECT_EQ(scores, (std::vector<unsigned>{100}));
    }
}

TEST_F(DragAndMatchTest, WithoutPairsNothingIsShownOrJudged) {
    for (int type : {13, 17}) {
        SCOPED_TRACE(type);
        // Prompts exist here but the rows given are empty; what is left joins foreign prompts, so
        // the activity has no pair at all.
        Data({}, 2, 2);
        CExDragAndMatch& d = Make(type, 3);
        EXPECT_TRUE(d.GetBoxes().empty());
        EXPECT_TRUE(d.GetPieces().empty());
        const auto scores = ScoresOf(8, static_cast<unsigned>(type), [&] {
            d.OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0);
            d.OnExerciseCommand(CExDragAndMatch::kStartNew, 0);
        });
        EXPECT_TRUE(scores.empty());
        EXPECT_TRUE(d.GetBoxes().empty());
    }
}

TEST_F(DragAndMatchTest, DropTargetUnderThePointElseOverlapped) {
    Data({{1, 1}, {2, 2}}, 2, 2);
    CExDragAndMatch& d = Make(13, 2);
    CDragAnimation* piece = Piece(1);
    const Rect b1 = Box(1)->GetParentRect();
    const Rect b2 = Box(2)->GetParentRect();
    // Over the box directly.
    EXPECT_EQ(d.FindDropTarget({b2.left + 2, b2.top + 2}, piece), Box(2));
    // Over the dragged piece itself: the box it overlaps.
    ui::moveWindow(piece->GetSafeHwnd(), b1.offset(5, 5), false);
    EXPECT_EQ(d.FindDropTarget({b1.left + 6, b1.top + 6}, piece), Box(1));
    // A hidden box is passed by.
    ui::showWindow(Box(1)->GetSafeHwnd(), ui::SW_HIDE);
    // The piece is moved clear of the boxes so that overlap cannot find one, which leaves the
    // hidden box under the point as the sole candidate.
    ui::moveWindow(piece->GetSafeHwnd(), Rect::fromSize(0, 400, 10, 10), false);
    EXPECT_EQ(d.FindDropTarget({b1.left + 2, b1.top + 2}, piece), nullptr);
    // The highlight follows the moves.
    d.OnDragMove(piece, {b2.left + 2, b2.top + 2});
    EXPECT_EQ(d.GetHighlight(), Box(2));
    EXPECT_TRUE(Box(2)->m_bHighlighted);
    d.OnDragMove(piece, {0, 0});
    EXPECT_EQ(d.GetHighlight(), nullptr);
    EXPECT_FALSE(Box(2)->m_bHighlighted);
}

TEST_F(DragAndMatchTest, MouseDragDropsOnTheBox) {
    Data({{1, 1}}, 1, 1);
    Make(13, 1);
    CDragAnimation* piece = Piece(1);
    CDragAnimation* box = Box(1);
    // Injected mouse input uses screen positions, so the point 2 pixels inside the piece is
    // converted, as is the target, which starts out in the dialog's coordinates.
    const ui::Point from = ui::clientToScreen(piece->GetSafeHwnd(), {2, 2});
    const Rect b = box->GetParentRect();
    const ui::Point to = ui::clientToScreen(dialog->GetSafeHwnd(), {b.left + 4, b.top + 4});
    const auto scores = ScoresOf(8, 13, [&] {
        desk.injectMouseMove(from);
        desk.injectMouseDown(from);
        desk.injectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        desk.injectMouseMove(to);
        // The queue is pumped while the button is still down, because the highlight exists just
        // during the drag and is gone after the release.
        desk.pumpPending();
        EXPECT_EQ(dialog->GetHighlight(), box);
        desk.injectMouseUp(to);
        desk.pumpPending();
    });
    EXPECT_EQ(dialog->GetMatched(), 1);
    EXPECT_EQ(dialog->GetHighlight(), nullptr);
    EXPECT_EQ(scores, (std::vector<unsigned>{100}));
}

// Missing pictures: the prompts' own (from the chapter) and the exercise artwork (the screen's own).
// Each is named once in a message; the windows stay, without a picture, and drops are still judged.
TEST_F(DragAndMatchTest, MissingPicturesAreNamedAndTheDealGoesOn) {
    Data({{1, 1}, {2, 2}}, 2, 2);
    ChapterDataManager& d = frame.info.m_ChapterDataManager;
    // Changed after Data and before Make, because the pictures are loaded as the screen opens. The
    // foreign piece is changed too, but it is not dealt and adds no message.
    d.m_dlDraggablePrompts.ForEach([](CDATABase* r) { static_cast<CDATACDraggablePrompts*>(r)->m_strPicture = "PIC_GONE"; });
    boxes.clear();
    CExDragAndMatch& dm = Make(17, 2);
    ASSERT_EQ(dm.GetPieces().size(), 2u);
    // There is one message for each piece window, so the same name appears twice.
    EXPECT_EQ(Missing(), (std::vector<std::string>{"Missing PIC_GONE (chapter)", "Missing PIC_GONE (chapter)"}));
    EXPECT_FALSE(Piece(1)->HasPicture());
    EXPECT_TRUE(Box(1)->HasPicture());
    Drop(Piece(1), Box(1));
    Drop(Piece(2), Box(2));
    const auto scores = ScoresOf(8, 17, [&] { dm.OnExerciseCommand(CExDragAndMatch::kCheckAnswer, 0); });
    EXPECT_EQ(scores, (std::vector<unsigned>{100}));
}

// Opens the activity with the prompts' pictures in the library but none of the five kinds of
// drag-and-match artwork.
class DragAndMatchWithoutArtwork : public DragAndMatchTest {
protected:
    DragAndMatchWithoutArtwork() : DragAndMatchTest(PictureArtwork) {}
};

TEST_F(DragAndMatchWithoutArtwork, EachMissingArtworkIsNamedAndDropsAreJudged) {
    Data({{1, 1}, {2, 2}}, 2, 2);
    boxes.clear();
    CExDragAndMatch& dm = Make(13, 2);
    // The messages show the order of work: the windows of both boxes are made before those of the
    // pieces, and each asks for its artwork itself. The names end in 640 because the tests run in
    // that layout.
    EXPECT_EQ(Missing(), (std::vector<std::string>{"Missing ANI_EXERCISE_ITEMS_DRAGANDMATCH_STATLONG640 (global)",
                                                   "Missing ANI_EXERCISE_ITEMS_DRAGANDMATCH_STATLONG640 (global)",
                                                   "Missing ANI_EXERCISE_ITEMS_DRAGANDMATCH_DRAGLONG640 (global)",
                                                   "Missing ANI_EXERCISE_ITEMS_DRAGANDMATCH_DRAGLONG640 (global)"}));
    ASSERT_EQ(dm.GetBoxes().size(), 2u);
    EXPECT_FALSE(Box(1)->HasPicture());
    EXPECT_EQ(Box(1)->m_strCaption, "box1");
    desk.pumpPending(); // painting without a picture draws nothing
    const auto scores = ScoresOf(8, 13, [&] {
        // One wrong drop on two pairs takes half the score, 100 - 50 = 50, just as it would with
        // the artwork present.
        Drop(Piece(1), Box(2));
        Drop(Piece(1), Box(1));
        Drop(Piece(2), Box(2));
    });
    EXPECT_EQ(scores, (std::vector<unsigned>{50}));
}

} // namespace

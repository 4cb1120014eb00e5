// The exercise screen over a chapter's activity records: which rows each screen id lists and in
// what order, the ordinals recorded with results, the rows chosen and the commands passed to the
// activity dialog, the instructions, and the panel under the dialog.
#include <gtest/gtest.h>

#include "ExerciseFixture.h"
#include "framework/ButtonTab.h"
#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "shell/MainApp.h"

namespace {

using namespace exercise_test;

// Vocabulary (2), dialog (8), story (5) and action (6) records; the map walks them by category and
// order: positions 0 key 1, 1 key 2, 2 key 5, 3 key 6, 4 key 3, 5 key 4.
const std::vector<Rec> kChapter = {
    {1, 4, 2, "Own words", 1}, {2, 5, 2, "", 2},  {3, 4, 8, "Dialog words", 1},
    {4, 30, 8, "", 2},         {5, 18, 5, "", 1}, {6, 18, 6, "", 1},
};

std::unique_ptr<CExerciseBase> StandIn(const ActivityRequest& request, int shown = 3) {
    return std::make_unique<StandInDialog>(request.screen, shown);
}

class CanvasExerciseTest : public ExerciseTest {};

TEST_F(CanvasExerciseTest, EachScreenListsItsCategoriesUnderOneHeaderEach) {
    const std::vector<std::string> dialogAndStory = {"[Dialog]", "Listen", "Choose", "[Story]", "Story"};
    const struct {
        std::uint16_t id;
        int mode;
        std::vector<std::string> rows;
    } cases[] = {
        {kIdVocabularyDrill, 0x01, {"[Vocabulary]", "Listen", "Look and say"}},
        {kIdPractice, 0x02, dialogAndStory},
        {kIdBasicDrill, 0x40, {"[Vocabulary]", "Listen", "Look and say", "[Dialog]", "Listen", "Choose", "[Story]", "Story"}},
        {999, 0x02, dialogAndStory},
    };
    Records(kChapter);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        screen.reset();
        CCanvasExercise& s = Open(c.id);
        EXPECT_EQ(s.GetMode(), c.mode);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(s.GetIntroPromptName(), "SND_PROMPT_SCRINTRODrill");
        // The first row after the leading header is shown and selected.
        EXPECT_EQ(s.GetCurrentIndex(), 1);
        EXPECT_TRUE(s.GetItems()[1]->m_btnRow->IsSelected());
        EXPECT_FALSE(s.GetItems()[1]->m_btnRow->GetMouseInput());
        EXPECT_TRUE(s.GetItems()[2]->m_btnRow->GetMouseInput());
    }
    EXPECT_TRUE(boxes.empty());
    screen.reset();
    Open(kIdGrammarExercise);
    EXPECT_EQ(screen->GetIntroPromptName(), "SND_PROMPT_SCRINTROGram");
}

TEST_F(CanvasExerciseTest, OrdinalsCountEachTypeOnEachSide) {
    // Map order: 1, 2, 5 (vocabulary), 4 (story), 3, 6 (dialog); 7 is an action record, never listed.
    Records({{1, 4, 2, "", 1}, {2, 4, 2, "", 2}, {3, 4, 8, "", 1}, {4, 4, 5, "", 1}, {5, 5, 2, "", 3}, {6, 4, 8, "", 2},
             {7, 4, 6, "", 1}});
    CCanvasExercise& s = Open(kIdBasicDrill);
    EXPECT_EQ(s.GetOrdinals(), (std::vector<int>{0, 1, 0, 2, -1, 0, 1}));
}

TEST_F(CanvasExerciseTest, UnknownTypesAreReportedOnceEachAndStayListed) {
    Records({{1, 6, 2, "", 1}, {2, 18, 2, "", 2}, {3, 6, 2, "", 3}, {4, 4, 2, "", 4}});
    CCanvasExercise& s = Open(kIdVocabularyDrill);
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "PLVProgressReport: Unknown or unexpected activity encountered.")));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Vocabulary]", "Retired six", "Conversation", "Retired six", "Listen"}));
    // Type 18 counts 0; the unknown ones count nothing.
    EXPECT_EQ(s.GetOrdinals(), (std::vector<int>{-1, 0, -1, 0}));
    // The unknown row shows nothing: no dialog, no heading.
    EXPECT_EQ(s.GetActivity(), nullptr);
    EXPECT_FALSE(Visible(s.GetHeadingTab()));
}

TEST_F(CanvasExerciseTest, ManyRecordsKeepTheirOrdinals) {
    std::vector<Rec> records;
    for (int i = 1; i <= 25; ++i) records.push_back({i, 4, 2, "", i});
    Records(records);
    CCanvasExercise& s = Open(kIdVocabularyDrill);
    ASSERT_EQ(s.GetOrdinals().size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_EQ(s.GetOrdinals()[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(s.GetItems().size(), 26u);
}

TEST_F(CanvasExerciseTest, SortIsByGroupThenOrderAndKeepsTies) {
    // The header takes the order of its first record (2); a record of order 0 walks last in the map
    // (by its key) and rises above the header; a tie with the header keeps the header first.
    Records({{3, 4, 8, "", 2}, {4, 30, 8, "", 3}, {9, 12, 8, "", 0}, {5, 18, 5, "", 1}});
    Open(kIdPractice);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"How do you say", "[Dialog]", "Listen", "Choose", "[Story]", "Story"}));
}

TEST_F(CanvasExerciseTest, AChapterWithoutRecordsShowsNothing) {
    Records({});
    CCanvasExercise& s = Open(kIdPractice);
    EXPECT_TRUE(s.GetItems().empty());
    EXPECT_EQ(s.GetActivity(), nullptr);
    EXPECT_EQ(s.GetPanel(), nullptr);
    EXPECT_EQ(s.GetShownIndex(), 0);
}

TEST_F(CanvasExerciseTest, RowsBuildTheirDialogWithThePanelButtons) {
    Records(kChapter);
    MakerGuard maker(4, [](const ActivityRequest& r) { return StandIn(r); });
    CCanvasExercise& s = Open(kIdPractice);
    auto* dialog = dynamic_cast<StandInDialog*>(s.GetActivity());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->buttons, (std::vector<TButtonFlex*>{s.GetButton(1), s.GetButton(2), s.GetButton(3)}));
    // Listen and click renumbers BUTTON1 and BUTTON2 after its creation; BUTTON3 keeps its pair.
    EXPECT_EQ(s.GetButton(1)->GetCommandId(), 21644);
    EXPECT_EQ(s.GetButton(2)->GetCommandId(), 21642);
    EXPECT_EQ(s.GetButton(3)->GetCommandId(), 3);
    EXPECT_EQ(s.GetButton(3)->GetUserValue(), 1061);
    EXPECT_EQ(dialog->m_nActivityType, 4);
    EXPECT_EQ(dialog->m_nActivityOrdinal, 0);
    EXPECT_TRUE(Visible(dialog));
    EXPECT_EQ(ChildRect(*dialog), s.GetActivityArea());
    EXPECT_TRUE(Visible(s.GetHeadingTab()));
    EXPECT_EQ(s.GetHeadingTab()->GetText(), "Listen");
    EXPECT_EQ(s.GetActivityArea(), (Rect{220, g_nRowHeight, 630, ui::getClientRect(s.GetSafeHwnd()).bottom - 10 - g_nFlexButtonHeight}));

    // The same row again rebuilds nothing.
    TButtonFlex* panel = s.GetPanel();
    Post(1);
    EXPECT_EQ(s.GetActivity(), dialog);
    EXPECT_EQ(s.GetPanel(), panel);

    // Commands above 20000 reach the dialog less 20000.
    Post(20005, 7);
    EXPECT_EQ(dialog->commands, (std::vector<std::pair<unsigned, int>>{{5, 7}}));

    // A row the dialog posts moves the screen: the story row has no dialog, and the heading hides.
    ui::postMessage(s.GetSafeHwnd(), MSG_FLEXBUTTON_UP, 4, 0);
    desk.pumpPending();
    EXPECT_EQ(s.GetCurrentIndex(), 4);
    EXPECT_EQ(s.GetActivity(), nullptr);
    EXPECT_FALSE(Visible(s.GetHeadingTab()));
    EXPECT_TRUE(s.GetItems()[4]->m_btnRow->IsSelected());
    EXPECT_FALSE(s.GetItems()[1]->m_btnRow->IsSelected());
    // With no dialog a command has nobody to go to.
    Post(20005, 7);

    // A row past the list removes the dialog and shows nothing.
    Post(1);
    ASSERT_NE(s.GetActivity(), nullptr);
    Post(40);
    EXPECT_EQ(s.GetActivity(), nullptr);
    EXPECT_EQ(s.GetShownIndex(), 40);
}

TEST_F(CanvasExerciseTest, FinishedRunsGoToTheScreen) {
    struct Finishing : CCanvasExercise {
        void OnActivitiesFinished() override { ++finished; }
        int finished = 0;
    };
    Records(kChapter);
    auto& s = Open<Finishing>(kIdPractice);
    Post(99);
    EXPECT_EQ(s.finished, 1);
    EXPECT_EQ(s.GetCurrentIndex(), 1);
}

TEST_F(CanvasExerciseTest, ParticularsOfTheTypes) {
    struct Parts : CCanvasExercise {
        void OnActivityPart(int part) override { parts.push_back(part); }
        std::vector<int> parts;
    };
    Records({{1, 27, 8, "", 1}, {2, 29, 8, "", 2}, {3, 28, 8, "", 3}, {4, 30, 8, "", 4}, {5, 5, 8, "", 5},
             {6, 13, 8, "", 6}});
    MakerGuard lamp(5, [](const ActivityRequest& r) { return StandIn(r); });
    std::vector<ActivityRequest> requests;
    MakerGuard drag(13, [&](const ActivityRequest& r) {
        requests.push_back(r);
        return StandIn(r);
    });
    auto& s = Open<Parts>(kIdPractice);
    // Row 1 (27) showed at activation; each choice of a retired row shows its box again.
    Post(2);
    Post(1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Communication needs to be removed from the database",
                                               "Match It needs to be removed from the database",
                                               "Communication needs to be removed from the database"}));
    EXPECT_EQ(s.GetActivity(), nullptr);
    Post(3);
    Post(4);
    EXPECT_EQ(s.parts, (std::vector<int>{1, 0}));
    // See and say gets the lamp in place of BUTTON2.
    Post(5);
    auto* dialog = dynamic_cast<StandInDialog*>(s.GetActivity());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->buttons, (std::vector<TButtonFlex*>{s.GetButton(1), s.GetLampButton(), s.GetButton(3)}));
    EXPECT_EQ(ChildRect(*s.GetLampButton()), ChildRect(*s.GetButton(2)));
    // Drag and match is told its record and area, and clips its children.
    Post(6);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].key, 6);
    EXPECT_EQ(requests[0].type, 13);
    EXPECT_EQ(requests[0].category, 8);
    EXPECT_EQ(requests[0].templateId, 173u);
    EXPECT_EQ(requests[0].activityArea, s.GetActivityArea());
    EXPECT_EQ(requests[0].background, GetAppColor("EXERCISE_BACKGROUND"));
    ASSERT_NE(s.GetActivity(), nullptr);
    EXPECT_TRUE(ui::getStyle(s.GetActivity()->GetSafeHwnd()) & ui::WS_CLIPCHILDREN);
}

TEST_F(CanvasExerciseTest, InstructionsAreTheRecordsOrTheirTypesDefault) {
    Records({{1, 4, 2, "Own words", 1}, {2, 5, 2, "", 2}, {3, 30, 2, "", 3}});
    MakerGuard listen(4, [](const ActivityRequest& r) { return StandIn(r); });
    MakerGuard look(5, [](const ActivityRequest& r) { return StandIn(r); });
    MakerGuard choose(30, [](const ActivityRequest& r) { return StandIn(r); });
    CCanvasExercise& s = Open(kIdVocabularyDrill);
    const struct {
        unsigned row;
        const char* text;
    } cases[] = {{1, "Own words"}, {2, "Look and say"}, {3, ""}};
    for (const auto& c : cases) {
        Post(c.row);
        EXPECT_EQ(s.GetInstructions(), c.text) << c.row;
        ASSERT_NE(s.GetInstructionLabel(), nullptr);
        EXPECT_TRUE(Visible(s.GetInstructionLabel()));
        EXPECT_EQ(s.GetInstructionLabel()->GetText(), c.text);
        EXPECT_EQ(ChildRect(*s.GetInstructionLabel()), s.GetInstructionRect());
    }
    // One empty row below the last row, up to 8 pixels short of the activity area.
    EXPECT_EQ(s.GetInstructionRect(), (Rect{20, s.GetActivityArea().top + 5 * g_nFlexButtonHeight, 212,
                                            s.GetActivityArea().bottom}));

    // The pre-test shows none.
    screen.reset();
    CCanvasExercise& pretest = Open(kIdPreTest);
    EXPECT_EQ(pretest.GetMode(), 0x80);
    ASSERT_NE(pretest.GetActivity(), nullptr);
    EXPECT_EQ(pretest.GetInstructionLabel(), nullptr);
}

TEST_F(CanvasExerciseTest, PanelReachesTheLeftmostVisibleButton) {
    Records({{1, 4, 2, "", 1}});
    for (int shown : {3, 2, 1, 0}) {
        SCOPED_TRACE(shown);
        MakerGuard maker(4, [shown](const ActivityRequest& r) { return StandIn(r, shown); });
        screen.reset();
        CCanvasExercise& s = Open(kIdVocabularyDrill);
        ASSERT_NE(s.GetActivity(), nullptr);
        const Rect dialog = ChildRect(*s.GetActivity());
        const Rect panel = ChildRect(*s.GetPanel());
        EXPECT_TRUE(Visible(s.GetPanel()));
        EXPECT_EQ(panel.left, dialog.left);
        EXPECT_EQ(panel.top, dialog.bottom);
        EXPECT_EQ(panel.height(), g_nFlexButtonHeight);
        EXPECT_EQ(panel.right, shown == 0 ? dialog.right : ChildRect(*s.GetButton(shown)).left);
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(Visible(s.GetButton(n)), n <= shown) << n;
    }
    // A row without a dialog: the panel over the whole strip, the buttons hidden.
    Records({{1, 18, 2, "", 1}});
    screen.reset();
    CCanvasExercise& s = Open(kIdVocabularyDrill);
    EXPECT_EQ(s.GetActivity(), nullptr);
    const Rect area = s.GetActivityArea();
    EXPECT_EQ(ChildRect(*s.GetPanel()), (Rect{area.left, area.bottom, area.right, area.bottom + g_nFlexButtonHeight}));
    for (int n = 1; n <= 3; ++n) EXPECT_FALSE(Visible(s.GetButton(n)));
}

TEST_F(CanvasExerciseTest, GrammarRowsShowTheirPageInTheSharedBrowser) {
    struct Grammar : CCanvasExercise {
        void BuildActivityList() override { AddItem("Page", 0, 42, 0, 1, 1, 0); }
        void ShowPage(int page) override { pages.push_back(page); }
        std::vector<int> pages;
    };
    app.InitInternet();
    ASSERT_NE(GetInternetManager(), nullptr);
    auto& s = Open<Grammar>(kIdGrammarExercise);
    EXPECT_EQ(s.pages, (std::vector<int>{42}));
    ASSERT_NE(s.GetBrowser(), nullptr);
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), &s);
    EXPECT_TRUE(Visible(s.GetBrowser()));
    EXPECT_EQ(ChildRect(*s.GetBrowser()), s.GetActivityArea());
    EXPECT_EQ(s.GetHeadingTab()->GetText(), "Grammar");
    EXPECT_TRUE(Visible(s.GetHeadingTab()));
    // Leaving hands the browser back.
    s.ActivateCanvas(false);
    EXPECT_EQ(s.GetBrowser(), nullptr);
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), nullptr);
    EXPECT_EQ(s.GetShownIndex(), -1);
    EXPECT_TRUE(s.GetItems().empty());
}

TEST_F(CanvasExerciseTest, ComingBackListsTheChapterOpenThen) {
    Records(kChapter);
    MakerGuard maker(4, [](const ActivityRequest& r) { return StandIn(r); });
    CCanvasExercise& s = Open(kIdVocabularyDrill);
    ASSERT_NE(s.GetActivity(), nullptr);
    s.ActivateCanvas(false);
    EXPECT_EQ(s.GetActivity(), nullptr);
    EXPECT_EQ(s.GetPanel(), nullptr);
    Records({{7, 5, 2, "", 1}, {8, 4, 2, "", 2}});
    Open(kIdVocabularyDrill);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Vocabulary]", "Look and say", "Listen"}));
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(s.GetActivity(), nullptr);
    Post(2);
    EXPECT_NE(s.GetActivity(), nullptr);
}

} // namespace

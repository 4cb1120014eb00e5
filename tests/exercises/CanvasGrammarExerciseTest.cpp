// The grammar exercise screens: the chapter's grammar pages (168) and exercises (336) under their
// topics, the ordinals of the exercises, the pages in the browser, and leaving with a dialog on show.
#include "exercises/CanvasGrammarExercise.h"
#include "framework/InternetManager.h"
#include "tests/exercises/GrammarFixture.h"

namespace exercise_test {
namespace {

// Lets the screen build its rows and choose pages as usual, but collects each address in `pages`,
// so a test can compare exact addresses in the order they were asked for.
class GrammarExercises : public CCanvasGrammarExercise {
public:
    std::vector<std::string> pages;

protected:
    // The base method is not called, so no page loads in these tests.
    void NavigateTo(const std::string& address) override { pages.push_back(address); }
};

// A stand-in dialog that counts being told it is hidden.
class HiddenCounter : public StandInDialog {
public:
    // The count is kept in the test, not in the dialog, so it can still be read once the screen
    // has let go of the dialog.
    HiddenCounter(CCanvasExercise* screen, int* hides) : StandInDialog(screen, 1), m_pHides(hides) {}
    int OnHide() override {
        ++*m_pHides;
        return StandInDialog::OnHide();
    }

private:
    int* m_pHides;
};

class CanvasGrammarExerciseTest : public GrammarTest {
protected:
    CanvasGrammarExerciseTest() : GrammarTest("Implementation4 = \"Listen\"\n") {}
    void SetUp() override {
        GrammarTest::SetUp();
        // Fields are key, category, chapter, title, page reference and level. Stored as 3, 1, 2 so
        // that a list in key order can't come from the stored order by chance; topic 2 has no
        // reference and falls back to its numbered page.
        Topics({{3, 1, "01", "Pronouns", "FILE:grammar03", 1},
                {1, 1, "01", "To be", "FILE:grammar01", 1},
                {2, 1, "01", "Have", "", 1}});
        // Activities: listen and click, see and say, see it say it, multiple choice, a conversation.
        Records({{11, 4, 2, "", 1}, {12, 5, 2, "", 2}, {13, 28, 8, "", 1}, {14, 30, 8, "", 2}, {15, 18, 5, "", 1},
                 {16, 4, 2, "", 3}});
    }
    // Grammar records of the chapter: activity key, topic key, in stored order.
    void Links(const std::vector<std::pair<int, int>>& links) {
        // Clears the earlier records first, so a test can call this again for its next screen.
        // Activity key 0 stands for a topic's grammar page; ids count up from 1.
        DataList& list = frame.info.m_ChapterDataManager.m_dlChapterGrammarManager;
        list.RemoveAll();
        int id = 0;
        for (const auto& [activity, topic] : links) {
            auto record = std::make_unique<CDATACGrammarManager>();
            record->m_nID = static_cast<std::uint32_t>(++id);
            record->m_nValue1 = static_cast<std::uint32_t>(activity);
            record->m_nValue2 = static_cast<std::uint32_t>(topic);
            list.Add(std::move(record));
        }
    }
    GrammarExercises& Show(std::uint16_t id) { return Open<GrammarExercises>(id); }
    // Row: caption, key, topic, position, ordinal (-1 for none).
    std::vector<std::string> Described() const {
        std::vector<std::string> out;
        for (const auto& item : screen->GetItems()) {
            const auto& ordinals = screen->GetOrdinals();
            // A position outside the ordinals gives -9, which no expected row contains, so a bad
            // index fails the comparison instead of reading past the end.
            const int ordinal = item->m_nIndex >= 0 && static_cast<std::size_t>(item->m_nIndex) < ordinals.size()
                                    ? ordinals[static_cast<std::size_t>(item->m_nIndex)]
                                    : -9;
            out.push_back((item->IsHeader() ? "[" + item->m_strText + "]" : item->m_strText) + " " +
                          std::to_string(item->m_nKey) + " " + std::to_string(item->m_nCategory) + " " +
                          std::to_string(item->m_nIndex) + " " + std::to_string(item->IsHeader() ? -1 : ordinal));
        }
        return out;
    }
};

TEST_F(CanvasGrammarExerciseTest, PagesAndExercisesAreListedByTopicWithPagesFirst) {
    // Out of topic order; topic 1 has a page and two exercises; activity 99 names nothing.
    Links({{11, 3}, {0, 3}, {12, 1}, {0, 1}, {16, 1}, {99, 2}, {15, 2}});
    Show(kIdGrammarExercise);
    // Positions follow the stored order, counted from 2: {0, 3} is stored second and gets 3, {0,
    // 1} is fourth and gets 5. The header carries the key and position of the first stored page.
    // {99, 2} is listed as a page of Have because its activity is unknown. Pages have no ordinal,
    // hence -1.
    EXPECT_EQ(Described(), (std::vector<std::string>{"[Pages] 0 0 3 -1", "To be 0 1 5 -1", "Have 0 2 7 -1",
                                                     "Pronouns 0 3 3 -1"}));
    EXPECT_TRUE(boxes.empty());

    // The next Show uses another canvas id, so the old screen has to go first.
    screen.reset();
    Show(kIdGrammarDrill);
    // One counter per type; a conversation (18) has ordinal 0.
    EXPECT_EQ(Described(), (std::vector<std::string>{"[Exercises] 11 0 2 -1", "Look and say 12 1 4 0", "Listen 16 1 6 1",
                                                     "Conversation 15 2 8 0", "Listen 11 3 2 0"}));
    EXPECT_TRUE(boxes.empty());
}

// A header comes only with rows of its own kind: two exercises leave the page screen empty, and
// one page leaves the exercise screen empty.
TEST_F(CanvasGrammarExerciseTest, OnlyOneKindListedGivesNoOtherRows) {
    Links({{11, 1}, {12, 1}});
    Show(kIdGrammarExercise);
    EXPECT_TRUE(Rows().empty()) << "no page: nothing listed, no header";
    screen.reset();
    Links({{0, 1}});
    Show(kIdGrammarDrill);
    EXPECT_TRUE(Rows().empty());
}

TEST_F(CanvasGrammarExerciseTest, UnexpectedTypesRaiseTheMessageAndStayListed) {
    Links({{13, 1}, {14, 2}});
    int made = 0;
    MakerGuard guard(28, [&made](const ActivityRequest& r) {
        ++made;
        return std::make_unique<StandInDialog>(r.screen, 1);
    });
    auto& s = Show(kIdGrammarDrill);
    // The list is built twice on activation (the exercise screen's, then this screen's own).
    ASSERT_FALSE(boxes.empty());
    // Both builds raise the same messages, so the total is even, whatever the number per build.
    EXPECT_EQ(boxes.size() % 2, 0u);
    EXPECT_EQ(boxes[0], "PLVProgressReport: Unknown or unexpected activity encountered.");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Exercises]", "See it, say it", "Choose"}));
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(made, 1) << "row 1 shown when chosen";
    ASSERT_NE(s.GetActivity(), nullptr);
}

TEST_F(CanvasGrammarExerciseTest, PagesShowInTheBrowserByReferenceOrNumber) {
    Page("grammar01.html");
    Links({{0, 1}, {99, 2}, {0, 3}, {0, 4}});
    auto& s = Show(kIdGrammarExercise);
    // Row 1 is chosen on activation, so its page is asked for before any click. The file exists,
    // so its stored lower-case name is used.
    EXPECT_EQ(s.pages, (std::vector<std::string>{InHtml("grammar01.html")}));
    ASSERT_NE(s.GetBrowser(), nullptr);
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), &s);
    Post(2); // Have: no "FILE:", its numbered page
    Post(3);
    Post(4); // topic 4 is not in the course: nothing
    // Topic 2 has no reference and gives EEGR02.html, from its key in two digits. Topic 3 names
    // grammar03, for which there is no file, so the name is asked for in capitals.
    EXPECT_EQ(s.pages, (std::vector<std::string>{InHtml("grammar01.html"), InHtml("EEGR02.html"), InHtml("GRAMMAR03.html")}));
    EXPECT_EQ(s.GetIntroPromptName(), "SND_PROMPT_SCRINTROGramm");
}

TEST_F(CanvasGrammarExerciseTest, RowsWrapBesideTheAreaWithTheInstructionsRightBelow) {
    Links({{0, 1}, {0, 2}});
    auto& s = Show(kIdGrammarExercise);
    const Rect area = s.GetActivityArea();
    // Ends as the bottom of the last row, where the instructions must begin.
    int bottom = 0;
    for (const auto& item : s.GetItems()) {
        ASSERT_NE(item->m_btnRow, nullptr);
        const Rect row = ChildRect(*item->m_btnRow);
        EXPECT_EQ(row.right, area.left - 5);
        bottom = row.bottom;
    }
    EXPECT_EQ(s.GetInstructionRect(), (Rect{20, bottom, area.left - 5, area.bottom}));
    EXPECT_EQ(s.GetItems()[1]->m_btnRow->IsSelected(), 1);
}

TEST_F(CanvasGrammarExerciseTest, LeavingTellsTheDialogItIsHiddenOnceAndReturningShowsRowOneAgain) {
    Links({{11, 1}, {16, 1}});
    int hides = 0;
    // Activities 11 and 16 are both of type 4, so each row's dialog is a HiddenCounter.
    MakerGuard guard(4, [&hides](const ActivityRequest& r) { return std::make_unique<HiddenCounter>(r.screen, &hides); });
    auto& s = Show(kIdGrammarDrill);
    Post(2);
    ASSERT_NE(s.GetActivity(), nullptr);
    EXPECT_EQ(s.GetCurrentIndex(), 2);
    // Changing from row 1 to row 2 may already have counted, so only the difference from here on
    // is checked.
    const int before = hides;
    s.ActivateCanvas(false);
    EXPECT_EQ(hides, before + 1);
    EXPECT_EQ(s.GetActivity(), nullptr);
    // The dialog is already gone, so a second deactivation must not report it hidden again.
    s.ActivateCanvas(false);
    EXPECT_EQ(hides, before + 1);

    // `s` is used after this call, so the same screen object is activated again. It was left on
    // row 2 and must come back on row 1.
    Show(kIdGrammarDrill);
    EXPECT_EQ(s.GetCurrentIndex(), 1);
    EXPECT_EQ(s.GetShownIndex(), 1);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"[Exercises]", "Listen", "Listen"}));
}

} // namespace
} // namespace exercise_test

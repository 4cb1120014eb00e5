// The grammar reference screen: the topic list by level and category, the selection that passes over
// headings, the pages sent to the browser, and the Exercises button.
#include "exercises/CanvasGrammar.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/InternetManager.h"
#include "framework/WebBrowser.h"
#include "tests/exercises/GrammarFixture.h"
#include "tests/support/PumpUntil.h"

namespace exercise_test {
namespace {

// Records the pages asked for and the chapters opened instead of going to them.
class Grammar : public CCanvasGrammar {
public:
    std::vector<std::string> pages;
    std::vector<std::string> chapters;
    // The answer OpenChapter gives, so a test can play both a chapter that opens and one that does
    // not.
    bool chapterOpens = true;

protected:
    void NavigateTo(const std::string& address) override { pages.push_back(address); }
    bool OpenChapter(const std::string& chapter) override {
        chapters.push_back(chapter);
        return chapterOpens;
    }
};

class CanvasGrammarTest : public GrammarTest {
protected:
    void SetUp() override {
        GrammarTest::SetUp();
        Categories({{1, "Verbs"}, {2, "Phrases"}, {3, "Nouns"}});
        // Fields are key, category, chapter, title, page reference and level. No topic belongs to
        // Nouns, so that heading must not show. Can and Hello have no reference and use their
        // numbered pages.
        Topics({
            {1, 1, "01", "To be", "FILE:grammar01", 1},
            {2, 2, "02", "Where is", "FILE:grammar02", 1},
            {5, 1, "01", "Can", "", 2},
            {12, 2, "50", "Hello", "", 3},
            {7, 1, "02", "Articles", "file:intro", 2},
        });
        // Only these two pages exist on disk; other references keep the name as asked, in
        // capitals.
        Page("grammar01.html");
        Page("intro.html");
    }
    Grammar& Show() {
        auto made = std::make_unique<Grammar>();
        made->SetCanvasId(kIdGrammarScreen);
        EXPECT_TRUE(made->Create("CCanvasGrammar", "BCK_EXTEND"));
        ui::showWindow(made->GetSafeHwnd(), ui::SW_SHOW);
        screen = std::move(made);
        screen->ActivateCanvas(true);
        desk.pumpPending();
        return static_cast<Grammar&>(*screen);
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        auto& s = static_cast<Grammar&>(*screen);
        TOWNERDRAWLB* list = s.GetTopicList();
        for (std::size_t i = 0; i < list->GetRecordCount(); ++i) {
            const TOWNERDRAWLB::Record* r = list->GetRecord(static_cast<int>(i));
            // A line without a topic is a heading. The list's own record must agree, since the
            // screen and the list box each keep their own idea of what a line is.
            const bool heading = s.TopicAt(static_cast<int>(i)) == nullptr;
            EXPECT_EQ(heading, r->m_nKind == TOWNERDRAWLB::LINE_HEADING) << r->m_strText;
            out.push_back(heading ? "[" + r->m_strText + "]" : r->m_strText);
        }
        return out;
    }
    // The learner moves the list's selection to `line`.
    void Choose(int line) {
        // Cast to the base class because the shared browser test puts a plain CCanvasGrammar in
        // `screen`. Lines, Selected and G cast to Grammar and must not be used there.
        const ui::HWND list = static_cast<CCanvasGrammar&>(*screen).GetTopicList()->GetSafeHwnd();
        // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE command is sent by hand on
        // the next line.
        ui::sendMessage(list, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(line), 0);
        ui::sendMessage(screen->GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(CCanvasGrammar::kTopicList, ui::LBN_SELCHANGE), 0);
    }
    // The list box's own selection, compared in the tests with the screen's GetCurSel, because the
    // screen may move the selection off a heading and both must then agree.
    int Selected() const {
        return static_cast<int>(ui::sendMessage(G().GetTopicList()->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    }
    Grammar& G() const { return static_cast<Grammar&>(*screen); }
};

TEST_F(CanvasGrammarTest, EachLevelListsItsTopicsUnderTheirCategoriesThenAllInTitleOrder) {
    auto& s = Show();
    EXPECT_EQ(s.GetLevel(), 0) << "the level of a new screen counts as all";
    EXPECT_EQ(s.GetLevelTab(0)->GetTabState(), 0);
    struct Case {
        unsigned tab;
        std::vector<std::string> lines;
    } cases[] = {
        {CCanvasGrammar::kAllTab,
         {"[Phrases]", "   Hello", "   Where is", "[Verbs]", "   Articles", "   Can", "   To be", "[All topics]",
          "   Articles", "   Can", "   Hello", "   To be", "   Where is"}},
        {CCanvasGrammar::kLevelTab1, {"[Phrases]", "   Where is", "[Verbs]", "   To be", "[All topics]", "   To be", "   Where is"}},
        // No phrase at level 2: its heading goes.
        {CCanvasGrammar::kLevelTab2, {"[Verbs]", "   Articles", "   Can", "[All topics]", "   Articles", "   Can"}},
        {CCanvasGrammar::kLevelTab3, {"[Phrases]", "   Hello", "[All topics]", "   Hello"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        Post(c.tab);
        // Each topic stands twice, under its category and again under [All topics]. With every
        // level shown that makes 13 lines: three headings and five topics twice.
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_EQ(s.GetCurSel(), 1);
        EXPECT_EQ(Selected(), 1);
        // State 0 marks the chosen tab, so exactly one tab may have it. The tab ids run on from
        // kAllTab in level order: kLevelTab2 less kAllTab is 2.
        for (int level = 0; level <= 3; ++level)
            EXPECT_EQ(s.GetLevelTab(level)->GetTabState() == 0, level == static_cast<int>(c.tab - CCanvasGrammar::kAllTab));
    }
    // The tabs' button-up message does the same.
    ui::sendMessage(s.GetSafeHwnd(), MSG_BUTTON_UP, CCanvasGrammar::kLevelTab1, 0);
    EXPECT_EQ(s.GetLevel(), 1);
    Post(9999);
    EXPECT_EQ(s.GetLevel(), 1) << "other commands are ignored";
}

TEST_F(CanvasGrammarTest, EmptyCategoryNamesComeFirstAndEqualTitlesKeepTheirReadingOrder) {
    // These are added to the categories and topics from SetUp, which is why 3, 2 and 1 (Nouns,
    // Phrases, Verbs) follow Adverbs below.
    Categories({{4, ""}, {5, "Adverbs"}, {6, ""}});
    Topics({{20, 4, "01", "Same", "", 1}, {21, 6, "01", "Same", "", 1}, {22, 5, "01", "Adverb", "", 1}});
    auto& s = Show();
    // The reading order is the lists' own walk.
    std::vector<std::uint32_t> empties, same;
    frame.info.m_GlobalDataManager.m_dlGrammarCategories.ForEach([&](CDATABase* r) {
        auto* c = static_cast<CDATAGGrammarCategories*>(r);
        // Empty names come out in reverse of the walk, while equal titles keep the walk's order.
        // The expected keys are therefore worked out from the walk, not written down.
        if (c->m_strName.empty()) empties.insert(empties.begin(), c->m_nID); // each goes first
    });
    frame.info.m_GlobalDataManager.m_dlGrammar.ForEach([&](CDATABase* r) {
        auto* t = static_cast<CDATAGGrammar*>(r);
        if (t->m_strText1 == "Same") same.push_back(t->m_nID);
    });
    std::vector<std::uint32_t> categories, titles;
    for (const auto* c : s.GetCategories()) categories.push_back(c->m_nID);
    for (const auto* t : s.GetTopics())
        if (t->m_strText1 == "Same") titles.push_back(t->m_nID);
    ASSERT_EQ(empties.size(), 2u);
    EXPECT_EQ(categories, (std::vector<std::uint32_t>{empties[0], empties[1], 5, 3, 2, 1}));
    EXPECT_EQ(titles, same);
    // Headings of empty names are lines like the others.
    EXPECT_EQ(Lines().front(), "[]");
}

TEST_F(CanvasGrammarTest, PagesByReferenceOrNumberFoundWithoutRegardToCase) {
    auto& s = Show();
    // Line 1 (Hello, topic 12) is selected; activation shows its page.
    ASSERT_EQ(s.pages.size(), 1u);
    // Topic 12 has no reference, so its key makes the page name EEGR12.html.
    EXPECT_EQ(s.pages[0], InHtml("EEGR12.html"));
    struct Case {
        int line;
        std::string page;
    } cases[] = {
        {2, InHtml("GRAMMAR02.html")}, // Where is: no such file, named as asked
        {4, InHtml("intro.html")},                                          // file:intro, stored in lower case
        {5, InHtml("EEGR05.html")},
        {6, InHtml("grammar01.html")},
    };
    for (const Case& c : cases) {
        // Emptied before each choice, so a size of 1 shows that a single change of line asks for a
        // single page.
        s.pages.clear();
        Choose(c.line);
        ASSERT_EQ(s.pages.size(), 1u) << c.line;
        EXPECT_EQ(s.pages[0], c.page);
    }
    s.pages.clear();
    Choose(6);
    EXPECT_TRUE(s.pages.empty()) << "the same line again shows nothing new";
}

TEST_F(CanvasGrammarTest, TheSelectionPassesOverHeadings) {
    auto& s = Show();
    // [Phrases] Hello, Where is, [Verbs], Articles...
    Choose(4);
    EXPECT_EQ(s.GetCurSel(), 4);
    Choose(3); // up onto [Verbs]: the line above
    EXPECT_EQ(s.GetCurSel(), 2);
    EXPECT_EQ(Selected(), 2);
    Choose(0); // the first heading: the line below
    EXPECT_EQ(s.GetCurSel(), 1);
    EXPECT_EQ(Selected(), 1);
    s.pages.clear();
    // No selection at all leaves the screen's line as it was and asks for no page.
    Choose(-1);
    EXPECT_EQ(s.GetCurSel(), 1);
    EXPECT_TRUE(s.pages.empty());
}

// The keys walk every topic line in both directions, passing over each heading; a click on a heading
// selects the line below it, whether the selection was above, right below or further below.
TEST_F(CanvasGrammarTest, UpAndDownReachEveryTopicAndAClickedHeadingGivesTheLineBelow) {
    auto& s = Show();
    const std::vector<std::string> lines = Lines();
    std::vector<int> topics;
    std::vector<int> headings;
    // Lines puts headings in brackets and topic lines begin with spaces, so the first character
    // tells them apart. Here the headings are 0, 3 and 7, and the other ten lines are topics.
    for (std::size_t i = 0; i < lines.size(); ++i) (lines[i].front() == '[' ? headings : topics).push_back(static_cast<int>(i));
    ASSERT_GE(headings.size(), 3u) << "two categories and all topics";
    const ui::HWND list = s.GetTopicList()->GetSafeHwnd();
    const auto press = [&](unsigned key) {
        ui::sendMessage(list, ui::WM_KEYDOWN, key, 0);
        desk.pumpPending();
        // Checked after each key, so a screen and a list box that drift apart are caught at the
        // step where it happens.
        EXPECT_EQ(s.GetCurSel(), Selected());
        return Selected();
    };
    std::vector<int> down{Selected()};
    // Eleven presses for ten topics: nine reach the last line and two more must stay there.
    for (std::size_t i = 1; i < topics.size() + 2; ++i) down.push_back(press(ui::VK_DOWN));
    std::vector<int> expected = topics;
    expected.push_back(topics.back()); // the last line holds
    expected.push_back(topics.back());
    EXPECT_EQ(down, expected);
    std::vector<int> up{Selected()};
    for (std::size_t i = 1; i < topics.size() + 1; ++i) up.push_back(press(ui::VK_UP));
    expected.assign(topics.rbegin(), topics.rend());
    expected.push_back(topics.front()); // the first heading turns the selection back down
    EXPECT_EQ(up, expected);

    const auto click = [&](int line) {
        ui::Rect r;
        // A failed ASSERT leaves only this lambda, not the test, and needs the lambda to return
        // void.
        ASSERT_NE(ui::sendMessage(list, ui::LB_GETITEMRECT, static_cast<ui::WPARAM>(line), reinterpret_cast<ui::LPARAM>(&r)),
                  ui::LB_ERR);
        const ui::LPARAM at = ui::MAKELPARAM(r.left + 5, (r.top + r.bottom) / 2);
        // Through the message loop, as the mouse's messages come.
        ui::postMessage(list, ui::WM_LBUTTONDOWN, ui::MK_LBUTTON, at);
        ui::postMessage(list, ui::WM_LBUTTONUP, 0, at);
        desk.pumpPending();
    };
    const int second = headings[1];
    // With the heading at 3 the starts are 1, 4 and 12, and each must end on 4. From 4 the click
    // lands on the same heading the Up key would reach, yet Up goes on to 2, so the direction of
    // the move alone can't decide the result.
    for (const int from : {topics.front(), second + 1, topics.back()}) { // above, right below, further below
        SCOPED_TRACE(from);
        Choose(from);
        click(second);
        EXPECT_EQ(Selected(), second + 1);
        EXPECT_EQ(s.GetCurSel(), second + 1);
    }
    // The Up key from right below the heading still goes over it to the line above.
    press(ui::VK_UP);
    EXPECT_EQ(s.GetCurSel(), second - 1);
}

TEST_F(CanvasGrammarTest, ExercisesOpenTheTopicsChapterOnTheGrammarExercises) {
    auto& s = Show();
    Choose(6); // To be, chapter 01
    // First the refusal: the chapter is asked for, but nothing is navigated to and the list stays.
    s.chapterOpens = false;
    Post(CCanvasGrammar::kExercisesButton);
    EXPECT_EQ(s.chapters, (std::vector<std::string>{"01"}));
    EXPECT_TRUE(frame.navigations.empty());
    EXPECT_NE(s.GetTopicList(), nullptr) << "a chapter that does not open keeps the learner here";

    s.chapterOpens = true;
    Post(CCanvasGrammar::kExercisesButton);
    EXPECT_EQ(frame.navigations, (std::vector<int>{kIdGrammarDrill}));
    // Once the chapter opens, the screen takes its controls down as it navigates, before the frame
    // deactivates it.
    EXPECT_EQ(s.GetTopicList(), nullptr);
    EXPECT_EQ(s.GetExercisesButton(), nullptr);
    // The frame deactivates it again on leaving.
    s.ActivateCanvas(false);
    // Deactivating must bear being repeated on a screen whose controls are already gone.
    s.ActivateCanvas(false);
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), &s) << "the browser stays lent until the screen goes";
    // Destroying the screen gives the browser back. `s` refers to nothing from here on.
    screen.reset();
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), nullptr);
}

TEST_F(CanvasGrammarTest, ExercisesWithAnEmptyListDoNothing) {
    frame.info.m_GlobalDataManager.m_dlGrammar.RemoveAll();
    auto& s = Show();
    // Category headings go when they have no topics, but [All topics] stays even over an empty
    // list. No topic can be selected, so the button has no chapter to open.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"[All topics]"}));
    Post(CCanvasGrammar::kExercisesButton);
    EXPECT_TRUE(s.chapters.empty());
    EXPECT_TRUE(frame.navigations.empty());
    EXPECT_TRUE(s.pages.empty());
}

TEST_F(CanvasGrammarTest, AReferenceLeavingTheHtmlFolderShowsNothingAndLogsOnce) {
    frame.info.m_GlobalDataManager.m_dlGrammar.RemoveAll();
    Topics({{1, 1, "01", "A", "FILE:..\\x", 1}, {2, 1, "01", "B", "FILE:/etc/x", 1}, {3, 1, "01", "C", "FILE:sub\\page", 1}});
    auto& s = Show();
    EXPECT_TRUE(s.pages.empty());
    EXPECT_EQ(log.count("is not inside the HTML folder"), 1u);
    Choose(2);
    EXPECT_TRUE(s.pages.empty());
    EXPECT_EQ(log.count("is not inside the HTML folder"), 2u);
    Choose(3);
    ASSERT_EQ(s.pages.size(), 1u) << "a subfolder of the HTML folder is fine";
    // The backslash in the reference separates folders, and as no such file exists both parts are
    // asked for in capitals.
    EXPECT_EQ(s.pages[0], (fs::path(GetDataPath()) / "HTML" / "SUB" / "PAGE.html").string());
}

TEST_F(CanvasGrammarTest, TheScreenIsLaidOutAroundTheBrowser) {
    auto& s = Show();
    ASSERT_NE(s.GetBrowser(), nullptr);
    EXPECT_EQ(GetInternetManager()->GetBrowserCanvas(), &s);
    const Rect browser = ChildRect(*s.GetBrowser());
    EXPECT_EQ(browser, s.GetActivityArea());
    // The rectangle 200,.. to 600,400 - 2 buttons of the 632 x 426 reference client, placed in the
    // client as it is by the browser's anchor: its left in proportion, its right and bottom at the
    // same distance from the client's edges.
    const Rect client = ui::getClientRect(s.GetSafeHwnd());
    // In a client 632 wide the left edge is 200 and the right edge 600. In a wider one the left
    // edge moves in proportion, while the right keeps its 32 pixels from the client's edge.
    EXPECT_EQ(browser.left, client.width() * 200 / 632);
    EXPECT_EQ(browser.top, 21 + g_nRowHeight + 5);
    EXPECT_EQ(browser.right, client.width() - (632 - 600));
    EXPECT_EQ(browser.bottom, client.height() - (426 - (400 - 2 * g_nFlexButtonHeight)));
    const Rect list = ChildRect(*s.GetTopicList());
    EXPECT_EQ(list.right, browser.left - 10);
    EXPECT_EQ(list.bottom, browser.bottom);
    EXPECT_EQ(list.left, 18);
    EXPECT_EQ(list.top, 147);
    EXPECT_EQ(ChildRect(*s.GetLevelTab(0)).right, list.right);
    const Rect panel = ChildRect(*s.GetGrammarPanel());
    EXPECT_EQ(panel, (Rect{browser.left, browser.bottom, browser.right, browser.bottom + g_nFlexButtonHeight}));
    const Rect exercises = ChildRect(*s.GetExercisesButton());
    EXPECT_EQ(exercises, (Rect{list.right - 100, panel.top, list.right, panel.bottom}));
    // The list panel and the Exercises button, 100 wide, share the strip under the list without a
    // gap.
    EXPECT_EQ(ChildRect(*s.GetListPanel()), (Rect{list.left, list.bottom, exercises.left, panel.bottom}));
    EXPECT_EQ(ChildRect(*s.GetGrammarHeading()), (Rect{browser.left, browser.top - g_nRowHeight, browser.right, browser.top}));
    EXPECT_EQ(s.GetIntroPromptName(), "SND_PROMPT_SCRINTROGram");
}

TEST_F(CanvasGrammarTest, TheSharedBrowserShowsAPageAndItsErrorPageForAMissingOne) {
    frame.info.m_GlobalDataManager.m_dlGrammar.RemoveAll();
    Topics({{1, 1, "01", "A", "FILE:grammar01", 1}, {2, 1, "01", "B", "FILE:missing", 1}});
    // A plain CCanvasGrammar instead of Show's recording one, so that pages really load in the
    // browser.
    auto made = std::make_unique<CCanvasGrammar>();
    made->SetCanvasId(kIdGrammarScreen);
    ASSERT_TRUE(made->Create("CCanvasGrammar", "BCK_EXTEND"));
    ui::showWindow(made->GetSafeHwnd(), ui::SW_SHOW);
    screen = std::move(made);
    screen->ActivateCanvas(true);
    platform::web::Browser* view = screen->GetBrowser() ? screen->GetBrowser()->GetBrowser() : nullptr;
    ASSERT_NE(view, nullptr);
    // Not being busy is also true before loading starts, so the wait asks for an entry in the
    // history as well.
    ASSERT_TRUE(testsupport::pumpUntil(desk, [&] { return !view->busy() && view->historyLength() > 0; }));
    EXPECT_FALSE(view->showsErrorPage());
    EXPECT_NE(view->pageText().find("grammar01.html"), std::string::npos);
    Choose(2);
    // No file matches the second topic's reference, so the browser must end on its error page.
    ASSERT_TRUE(testsupport::pumpUntil(desk, [&] { return !view->busy() && view->showsErrorPage(); }));
}

} // namespace
} // namespace exercise_test

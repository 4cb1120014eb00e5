// The two navigation bars on the frame: their bars and items, clicks and the back item, the lesson
// bar's twins and titles, and the frame's arrangement of both bars by the active screen's flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "framework/Canvas.h"
#include "shell/GlobalNavBar.h"
#include "shell/LessonNavBar.h"

namespace {

using namespace shell_test;
using ui::LPARAM;
using ui::WPARAM;

void navBarArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_TOOLBARCRACK", 1, 24, 24, 64);
    AddArtwork(w, "ANI_NAVBARCRACK", 2, 24, 24, 65);
    AddArtwork(w, "ANI_BAR", 3, 4, 30, 66, 3);
    AddArtwork(w, "ANI_LEFT_ARROW", 4, 16, 16, 67, 3);
    AddArtwork(w, "ANI_RIGHT_ARROW", 5, 16, 16, 68, 3);
}

const char* const kVariables =
    "HOME = \"Home\"\nBACK_MSG = \"Back\"\nPROGRESS = \"Progress\"\nCUSTOMIZATION = \"Settings\"\n"
    "DICTIONARY = \"Dictionary\"\nGrammar = \"Grammar\"\nONLINE = \"Online\"\nHELP = \"Help\"\n"
    "NAVBAR_MENU = \"Menu\"\nINTRODUCTION_MAINFRM = \"Introduction\"\nVocabulary = \"Words\"\n"
    "Dialogue = \"Dialogue\"\nVocDrill = \"Drill\"\n"
    "BACK_HOME = \"Back home\"\nBACK_LESSON = \"Back to the lesson\"\nBACK_MENU = \"Back to the menu\"\n"
    "CCanvasCustom = \"Your settings\"\nTITLE_WIDTH = 120\nTITLE_HEIGHT = 30\nTITLE_WIDTH_640 = 70\n";

// A screen as the bars see it: a name, an id and flags.
class Screen : public TCanvas {
public:
    Screen(const std::string& name, std::uint16_t id, std::uint32_t flags) {
        m_strName = name;
        SetCanvasIdValue(id);
        SetFlags(flags);
    }
};

// The frame's navigation as the test sets it, and what reaches the frame.
class NavFrame : public TestFrame {
public:
    void RestoreNavigation(const NavRecord* record) override { ++restored; }
    std::vector<std::pair<WPARAM, LPARAM>> navigations;
    int restored = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == MSG_NAVIGATE) {
            navigations.emplace_back(wParam, lParam);
            return 0;
        }
        return TestFrame::WindowProc(message, wParam, lParam);
    }
};

class NavBars : public ::testing::Test {
protected:
    explicit NavBars(int layoutMode = 1)
        : app(::testing::UnitTest::GetInstance()->current_test_info()->name(), kVariables, navBarArtwork) {
        app.SetLayoutModeValue(layoutMode);
    }
    void SetUp() override {
        ASSERT_TRUE(LoadProgramResources());
        ASSERT_TRUE(frame.CreateFrame(Rect{0, 0, 800, 600}, "Parlavo"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        app.SetMainWindow(&frame);
        ASSERT_TRUE(global.Create(&frame, "DEFAULT"));
        ASSERT_TRUE(lesson.Create(&frame, "ANI_NAVBARCRACK"));
        lesson.SetNavigationSource([this] { return view; });
        ui::showWindow(global.GetSafeHwnd(), ui::SW_SHOW);
        ui::showWindow(lesson.GetSafeHwnd(), ui::SW_SHOW);
        frame.RecalcBars();
        desk.pumpPending();
    }
    void TearDown() override { app.SetMainWindow(nullptr); }
    // Clicks the middle of an item of the bar's current bar.
    void ClickItem(TDataBarToolBar& bar, int value) {
        desk.pumpPending();
        TDataBarItem* item = bar.GetCurrentBar()->FindItem(value);
        ASSERT_NE(item, nullptr) << value;
        ASSERT_FALSE(item->m_rect.empty()) << value;
        const Rect r = item->m_rect;
        // A click elsewhere first, so that two clicks on one place are never a double click.
        desk.injectClick(ui::clientToScreen(frame.GetSafeHwnd(), {400, 500}));
        desk.injectClick(ui::clientToScreen(bar.GetSafeHwnd(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        desk.pumpPending();
    }
    static std::vector<int> Values(const TDataBar* bar) {
        std::vector<int> v;
        for (const auto& item : bar->GetItems()) v.push_back(item->m_nValue);
        return v;
    }
    static const TDataBarItem* BackItem(const TDataBar* bar) { return bar->m_pTitleItem; }

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    ShellApp app;
    NavFrame frame;
    CGlobalNavBar global;
    CLessonNavBar lesson;
    shell::NavigationView view{true, true, true, 102, 141, 141, 0};
};

TEST_F(NavBars, GlobalBarStartsLockedAndOnlyHelpWorksThere) {
    EXPECT_EQ(global.GetCurrentBarId(), 8);
    EXPECT_EQ(global.GetHeight(), 22);
    EXPECT_EQ(Values(global.FindBar(1)), (std::vector<int>{102, 344, 161, 160, 345, 167, 307, 311}));
    const TDataBar* locked = global.FindBar(8);
    ASSERT_EQ(locked->GetItems().size(), 8u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_GT(locked->GetItems()[i]->m_nValue, 1000);
        EXPECT_EQ(locked->GetItems()[i]->m_strTitle, global.FindBar(1)->GetItems()[i]->m_strTitle);
    }
    ClickItem(global, locked->GetItems()[0]->m_nValue);
    EXPECT_TRUE(frame.navigations.empty()) << "a locked title does not navigate";
    ClickItem(global, 311);
    ASSERT_EQ(frame.navigations.size(), 1u);
    EXPECT_EQ(frame.navigations[0], (std::pair<WPARAM, LPARAM>{8, 311}));

    global.SelectBar(1);
    for (int value : {102, 344, 161, 160, 345, 167, 307}) ClickItem(global, value);
    ASSERT_EQ(frame.navigations.size(), 8u);
    EXPECT_EQ(frame.navigations[1], (std::pair<WPARAM, LPARAM>{1, 102}));
    EXPECT_EQ(frame.navigations[7], (std::pair<WPARAM, LPARAM>{1, 307}));
}

TEST_F(NavBars, LessonBarStartsOnTheChangeBarAndReportsFullBarsAsCollapsed) {
    EXPECT_EQ(lesson.GetHeight(), 50);
    EXPECT_EQ(lesson.GetCurrentBarId(), 7);
    // Bar 4's introduction starts selected; bar 5 has nothing selected.
    EXPECT_TRUE(lesson.FindBar(4)->FindItem(317)->m_bSelected);
    for (const auto& item : lesson.FindBar(5)->GetItems()) EXPECT_FALSE(item->m_bSelected) << item->m_strTitle;
    lesson.SelectBar(4);
    EXPECT_EQ(lesson.GetCurrentBarId(), 3);
    lesson.SelectBar(5);
    EXPECT_EQ(lesson.GetCurrentBarId(), 6);
    for (int bar : {3, 4, 5, 6, 7}) ASSERT_NE(BackItem(lesson.FindBar(bar)), nullptr) << bar;
}

TEST_F(NavBars, BackItemsPostTheirBackValueOrRestoreTheSavedNavigation) {
    struct Case {
        int bar;
        shell::NavigationView view;
        LPARAM posted; // 0: the frame restores its saved back target
    };
    const Case cases[] = {
        {3, {true, true, true, 146, 321, 321, 0}, 321},
        {6, {true, true, true, 226, 341, 341, 0}, 341},
        {5, {true, true, true, 226, 339, 339, 2}, 339},
        {7, {true, true, true, 347, 160, 160, 0}, 160},
        {7, {true, true, true, 161, 146, 146, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        view = c.view;
        frame.navigations.clear();
        frame.restored = 0;
        lesson.SelectBar(c.bar);
        ClickItem(lesson, BackItem(lesson.FindBar(c.bar))->m_nValue);
        if (c.posted == 0) {
            EXPECT_TRUE(frame.navigations.empty());
            EXPECT_EQ(frame.restored, 1);
        } else {
            ASSERT_EQ(frame.navigations.size(), 1u);
            EXPECT_EQ(frame.navigations[0], (std::pair<WPARAM, LPARAM>{static_cast<WPARAM>(c.bar), c.posted}));
        }
    }
}

TEST_F(NavBars, ChangeBarTakesTheScreensTitleAndABackLabelForWhereTheLearnerCameFrom) {
    Screen settings("CCanvasCustom", 160, 0x4800);
    view = {true, true, true, 160, 102, 102, 0};
    lesson.SetItemText(7, "Change", &settings);
    const TDataBar* change = lesson.FindBar(7);
    EXPECT_EQ(change->FindItem(340)->m_strTitle, "Your settings");
    EXPECT_EQ(BackItem(change)->m_strTitle, "Back home");

    desk.pumpPending();
    const Rect homeLabel = BackItem(change)->m_rect;
    view = {true, true, true, 160, 146, 146, 0};
    lesson.SetItemText(7, "Change", &settings);
    EXPECT_EQ(BackItem(change)->m_strTitle, "Back to the lesson");
    const Rect lessonLabel = BackItem(change)->m_rect;
    EXPECT_EQ(lessonLabel.right, homeLabel.right) << "right-aligned";
    EXPECT_LT(lessonLabel.left, homeLabel.left) << "the longer label grows to the left";

    // A screen without a title of its own shows the given text and the plain menu label.
    Screen menu("CCanvasBasicMain", 322, 0x4040);
    view = {true, true, true, 322, 102, 102, 0};
    lesson.SetItemText(7, "Change", &menu);
    EXPECT_EQ(change->FindItem(340)->m_strTitle, "Change");
    EXPECT_EQ(BackItem(change)->m_strTitle, "Menu");
}

TEST_F(NavBars, TwinBarsShareTitlesAndTheCollapsedTitleOpensTheFullBar) {
    lesson.SetItemText(4, "Chapter 1");
    EXPECT_EQ(lesson.FindBar(3)->FindItem(340)->m_strTitle, "Chapter 1");
    EXPECT_EQ(lesson.FindBar(4)->FindItem(340)->m_strTitle, "Chapter 1");
    lesson.SetItemText(6, "Greetings");
    EXPECT_EQ(lesson.FindBar(5)->FindItem(340)->m_strTitle, "Greetings");

    lesson.SetItemTitle(4, "Words");
    EXPECT_EQ(lesson.FindBar(3)->FindItem(327)->m_strTitle, "Words");
    lesson.SetItemTitle(5, "Dialogue");
    EXPECT_EQ(lesson.FindBar(6)->FindItem(327)->m_strTitle, "Dialogue");

    lesson.SelectBar(3);
    lesson.OnItemActivated(3, 327);
    EXPECT_EQ(lesson.GetCurrentBar()->GetId(), 4);
    lesson.SelectBar(6);
    lesson.OnItemActivated(6, 327);
    EXPECT_EQ(lesson.GetCurrentBar()->GetId(), 5);
}

TEST_F(NavBars, HighlightingABarSelectsTheCurrentScreenInBothTwins) {
    view.currentId = 146;
    lesson.HighlightBar(4);
    EXPECT_TRUE(lesson.FindBar(4)->FindItem(146)->m_bSelected);
    EXPECT_FALSE(lesson.FindBar(4)->FindItem(317)->m_bSelected);
    lesson.SelectItemByValue(164);
    EXPECT_TRUE(lesson.FindBar(4)->FindItem(164)->m_bSelected);
    // Hidden, the bar selects nothing.
    ui::showWindow(lesson.GetSafeHwnd(), ui::SW_HIDE);
    lesson.SelectItemByValue(135);
    EXPECT_FALSE(lesson.FindBar(4)->FindItem(135)->m_bSelected);
}

TEST_F(NavBars, ScreenFlagsArrangeTheBars) {
    struct Case {
        std::uint32_t flags;
        bool global, lesson;
        int lessonBar, offset, state;
    };
    const Case cases[] = {
        {0x20, true, true, 4, 50, 5},
        {0x41, true, false, 4, 0, 0},
        {0x4800, true, true, 7, 50, 5},
        {0x1000, false, false, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        lesson.SelectBar(4);
        Screen screen("CCanvasCustom", 160, c.flags);
        screen.SetLessonBarState(5);
        shell::ArrangeNavBars(screen, global, lesson, frame);
        EXPECT_EQ(ui::isWindowVisible(global.GetSafeHwnd()), c.global);
        EXPECT_EQ(ui::isWindowVisible(lesson.GetSafeHwnd()), c.lesson);
        EXPECT_EQ(lesson.GetCurrentBar()->GetId(), c.lessonBar);
        EXPECT_EQ(screen.GetBarOffset(), c.offset);
        EXPECT_EQ(lesson.GetBarState(), c.state);
    }
}

// The bar after its arrows stepped on, when a screen other than the one stepped to shows: a lesson
// or chapter left for a screen without the lesson bar (home) or with its "Change" form (the lessons
// menu, the course menu) and entered again, whose entry picks its section while the bar is still
// hidden (a hidden bar selects nothing); a section reached by "Atrás" after the arrow's step has
// shown the next one; and "Atrás" while a step still awaits its commit. Once the bar shows, it names
// the screen's own section, selects it and its arrow steps on from it, not on from the section
// stepped to before.
TEST_F(NavBars, AScreenOtherThanTheSteppedOneShowsAndStepsFromItsOwnSection) {
    struct {
        const char* way;
        int collapsed, full; // the course's bars
        int from;            // the screen shown first: a lesson's (or chapter's) first screen or a section
        int steps;
        int stepped;         // the section the steps reached
        Screen left;         // the screen shown next (id 0: none, the step still awaits its commit)
        int again;           // the screen shown after it
        int next;            // the arrow's next section from there
    } cases[] = {
        {"basic lesson, home", 6, 5, 330, 4, 333, Screen("CCanvasHome", 102, 0x41), 330, 226},
        {"basic lesson, lessons menu", 6, 5, 330, 1, 226, Screen("CCanvasBasicLessonsMenu", 341, 0x4020), 330, 226},
        {"travel chapter, course menu", 3, 4, 317, 1, 146, Screen("CCanvasExtCourseMain", 321, 0x4000), 317, 146},
        {"Atrás after a step, basic lesson", 6, 5, 330, 1, 226, Screen("CBasicVoc", 226, 0x20), 330, 226},
        {"Atrás after a step, basic section", 6, 5, 226, 1, 332, Screen("CBasicCom", 332, 0x20), 226, 332},
        {"Atrás after a step, travel chapter", 3, 4, 146, 1, 164, Screen("CVocDrill", 164, 0x20), 146, 164},
        {"Atrás while a step awaits its commit", 6, 5, 226, 1, 332, Screen("", 0, 0), 330, 226},
    };
    const auto show = [&](int collapsed, int full, int id) {
        Screen screen("CLessonScreen", static_cast<std::uint16_t>(id), 0x20);
        // A lesson's first screen picks its bar and names its section before it shows.
        if (id == 330 || id == 317) {
            lesson.SelectBar(collapsed);
            lesson.SetItemTitle(full, "Introduction");
            lesson.SelectItemByValue(id);
        }
        shell::ArrangeNavBars(screen, global, lesson, frame);
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.way);
        lesson.SelectBar(c.collapsed);
        show(c.collapsed, c.full, c.from);
        for (int step = 0; step < c.steps; ++step) lesson.StepNext(c.full);
        const TDataBar* full = lesson.FindBar(c.full);
        ASSERT_TRUE(full->FindItem(c.stepped)->m_bSelected);
        if (c.left.GetCanvasIdValue() != 0) {
            shell::ArrangeNavBars(c.left, global, lesson, frame);
            lesson.SelectBar(c.collapsed);
        }

        show(c.collapsed, c.full, c.again);
        EXPECT_EQ(lesson.FindBar(c.collapsed)->FindItem(327)->m_strTitle, full->FindItem(c.again)->m_strTitle);
        EXPECT_TRUE(full->FindItem(c.again)->m_bSelected);
        EXPECT_FALSE(full->FindItem(c.stepped)->m_bSelected);
        EXPECT_FALSE(lesson.SteppedTo(c.stepped)) << "a commit still to come posts nothing";
        const TDataBarItem* next = lesson.StepNext(c.full);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->m_nValue, c.next);
        lesson.ForgetSteps(); // the next case starts afresh
    }
}

class NavBars640 : public NavBars {
protected:
    NavBars640() : NavBars(0) {}
};

// The bars' title cells take the course's narrower width in the 640 layout, where there is one.
TEST_F(NavBars, TitleCellsAreTheTitleWidthWide) {
    EXPECT_EQ(lesson.MeasureItem(lesson.FindBar(4)->FindItem(340)), (ui::Size{120, 30}));
}

TEST_F(NavBars640, TitleCellsAreThe640TitleWidthWide) {
    EXPECT_EQ(lesson.MeasureItem(lesson.FindBar(4)->FindItem(340)), (ui::Size{70, 30}));
    lesson.SetItemText(3, "Somewhere", nullptr);
    EXPECT_EQ(lesson.FindBar(3)->FindItem(340)->m_rect.right, 70);
}

TEST_F(NavBars640, FullBarsHaveNoBackItem) {
    EXPECT_EQ(lesson.GetHeight(), 44);
    EXPECT_EQ(BackItem(lesson.FindBar(4)), nullptr);
    EXPECT_EQ(BackItem(lesson.FindBar(5)), nullptr);
    for (int bar : {3, 6, 7}) EXPECT_NE(BackItem(lesson.FindBar(bar)), nullptr) << bar;
}

} // namespace

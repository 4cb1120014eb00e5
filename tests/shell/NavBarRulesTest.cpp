/*
 * Checks the rules that decide which navigation bars a screen gets, which items they hold and
 * where the back item leads. The functions take bar numbers, screen flags and a NavigationView,
 * and return plain values, so no window or frame is needed. Most tests walk a table of cases and
 * name the failing one through SCOPED_TRACE. Bars 1 and 8 are the global bars, 3 to 6 the lesson
 * bars in two pairs, and 7 the "Change" bar; several tables build on that numbering.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/NavBarRules.h"

namespace {

using shell::NavBarItem;
using shell::NavigationView;

std::vector<int> values(const std::vector<NavBarItem>& items) {
    std::vector<int> v;
    for (const NavBarItem& item : items) v.push_back(item.value);
    return v;
}

// Finds the back item by its 0x2000 flag, since its place depends on how many sections come before
// it. The pointer goes into the caller's vector, which must outlive it; null means the bar has no
// back item.
const NavBarItem* backItem(const std::vector<NavBarItem>& items) {
    for (const NavBarItem& item : items)
        if (item.flags & 0x2000) return &item;
    return nullptr;
}

// Builds a view in which the frame, the current screen and the previous screen are all present;
// tests clear one of these flags afterwards. The values are given by position, so the order has to
// match the fields of NavigationView.
NavigationView view(int current, int previous, int back, int courseMode = 0) {
    return {true, true, true, current, previous, back, courseMode};
}

TEST(NavBarItems, GlobalBarsOfferTheSameTitlesButOnlyTheActiveOneNavigates) {
    const auto active = shell::GlobalBarItems(1);
    const auto locked = shell::GlobalBarItems(8);
    ASSERT_EQ(active.size(), 8u);
    ASSERT_EQ(locked.size(), 8u);
    EXPECT_EQ(values(active), (std::vector<int>{102, 344, 161, 160, 345, 167, 307, 311}));
    // Stops before the eighth item: HELP keeps its value 311 and its 0x80 flags on both bars, so
    // it works on the locked one too. For the other seven, the locked flags differ by the added
    // bit 0x10.
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(active[i].title);
        EXPECT_EQ(locked[i].title, active[i].title);
        EXPECT_EQ(locked[i].value, 0) << "automatic values never name a screen";
        EXPECT_EQ(locked[i].flags, 0x90u) << "static: a click posts nothing";
        EXPECT_EQ(locked[i].titleStyle, 18);
        EXPECT_EQ(active[i].flags, 0x80u);
        EXPECT_EQ(active[i].side, 1);
    }
    for (const auto* bar : {&active, &locked}) {
        EXPECT_EQ(bar->back().title, "HELP");
        EXPECT_EQ(bar->back().value, 311);
        EXPECT_EQ(bar->back().side, 2);
        EXPECT_EQ(bar->back().flags, 0x80u);
    }
    // Bar 3 is a lesson bar, and the global builder answers it with an empty list.
    EXPECT_TRUE(shell::GlobalBarItems(3).empty());
}

TEST(NavBarItems, LessonBarsHaveTheirSectionsAndTheFullBarsLoseTheBackItemAt640) {
    struct Case {
        int bar;
        std::vector<int> sections; // the values after the six-item head, back item left out
        int left, right, back;
        bool backAt640;
    };
    const Case cases[] = {
        {3, {327}, 315, 316, 321, true},
        {6, {327}, 343, 342, 341, true},
        {4, {317, 146, 164, 135, 166, 313, 168, 336, 337, 137}, 315, 316, 321, false},
        {5, {330, 226, 332, 334, 333}, 343, 342, 321, false},
    };
    for (const Case& c : cases) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE("bar " + std::to_string(c.bar) + " layout " + std::to_string(mode));
            const auto items = shell::LessonBarItems(c.bar, mode);
            // Layout 0 is the 640 one, where only the bars with a single section keep their back
            // item. Bar 4 thus has 6 + 10 = 16 items in layout 0 and 17 in the others, while bar 3
            // has 6 + 1 + 1 = 8 in each.
            const bool hasBack = mode != 0 || c.backAt640;
            // Has to stop the test on failure, because the lines below index the items by
            // position.
            ASSERT_EQ(items.size(), 6 + c.sections.size() + (hasBack ? 1 : 0));
            EXPECT_EQ(items[0].value, 340);
            EXPECT_EQ(items[0].flags, 0xC90u);
            EXPECT_EQ(items[0].titleStyle, 20);
            EXPECT_EQ(items[1].source, NavBarItem::Title::Blank);
            EXPECT_EQ(items[2].title, "ANI_BAR");
            EXPECT_EQ(items[3].source, NavBarItem::Title::Blank);
            EXPECT_EQ(items[4].value, c.left);
            EXPECT_EQ(items[5].value, c.right);
            for (std::size_t i = 0; i < c.sections.size(); ++i) EXPECT_EQ(items[6 + i].value, c.sections[i]);
            const NavBarItem* back = backItem(items);
            ASSERT_EQ(back != nullptr, hasBack);
            if (back) {
                EXPECT_EQ(back->value, c.back);
                EXPECT_EQ(back->title, "NAVBAR_MENU");
                EXPECT_EQ(back->side, 2);
            }
        }
    }
    // Only the extended course's introduction starts selected; the basic full bar has none.
    const auto full4 = shell::LessonBarItems(4, 1);
    // 0x106 contains the selected bit 0x4, which the next line expects to be clear in each item of
    // bar 5.
    EXPECT_EQ(full4[6].flags, 0x106u);
    for (const NavBarItem& item : shell::LessonBarItems(5, 1)) EXPECT_EQ(item.flags & 0x4, 0u) << item.title;
    // The collapsed bars' section title opens the full bar.
    EXPECT_EQ(shell::LessonBarItems(3, 0)[6].flags, 0xB0u);
    EXPECT_EQ(shell::LessonBarItems(3, 0)[6].titleStyle, 21);

    // The "Change" bar does without the six-item head: it has a literal title and an item that
    // carries the back flag 0x2000 and starts with the value 102.
    const auto change = shell::LessonBarItems(7, 0);
    ASSERT_EQ(change.size(), 2u);
    EXPECT_EQ(change[0].title, "Global Navbar");
    EXPECT_EQ(change[0].source, NavBarItem::Title::Literal);
    EXPECT_EQ(change[0].flags, 0x4090u);
    EXPECT_EQ(change[1].value, 102);
    EXPECT_EQ(change[1].flags, 0x2080u);
}

TEST(LessonBackValue, CourseBarsGoToTheirMenus) {
    EXPECT_EQ(shell::LessonBackValue(3, view(146, 321, 321)), 321);
    EXPECT_EQ(shell::LessonBackValue(4, view(146, 321, 321)), 321);
    EXPECT_EQ(shell::LessonBackValue(5, view(226, 341, 341)), 341);
    EXPECT_EQ(shell::LessonBackValue(6, view(226, 341, 341)), 341);
    // A downloaded lesson returns to the downloaded-lessons menu.
    EXPECT_EQ(shell::LessonBackValue(5, view(226, 339, 339, 2)), 339);
    // Course mode 2 replaces the menu 341 with 339 for both bars of the pair.
    EXPECT_EQ(shell::LessonBackValue(6, view(226, 339, 339, 2)), 339);
    // The global bars have no back target, so the answer is 0.
    EXPECT_EQ(shell::LessonBackValue(1, view(102, 141, 141)), 0);
    EXPECT_EQ(shell::LessonBackValue(8, view(102, 141, 141)), 0);
}

// The previous screen stays 102 throughout, so the differences come from the current screen and
// the back target alone. A result of 0 names no screen and leaves the return to the frame.
// Settings (160) show the split: with back target 102 the result is 0, but with 161, one of the
// sibling screens, it is 102. Some screens pass their back target on, as 221 does with 320, while
// 336 goes to 167 although its target is 168.
TEST(LessonBackValue, ChangeBarByTheCurrentScreenAndTheSavedBackTarget) {
    struct Case {
        int current, back, expected;
    };
    const Case cases[] = {
        {308, 308, 102}, // the media screen records itself as the back target
        {146, 146, 102},
        {160, 102, 0},   // settings from home: the frame restores its saved navigation
        {161, 146, 0},   // progress from a lesson: back to that lesson
        {160, 161, 102}, {161, 307, 102}, {167, 160, 102}, {307, 167, 102},
        {201, 102, 102}, {308, 102, 102}, {320, 102, 102}, {321, 102, 102}, {322, 102, 102}, {339, 102, 102},
        {221, 320, 320}, {225, 320, 320},
        {325, 322, 322}, {341, 322, 322},
        {335, 201, 201},
        {336, 168, 167},
        {347, 160, 160}, // credits go back to settings
        {102, 141, 0}, {226, 341, 0}, {220, 320, 0}, {226, 320, 0},
        {346, 102, 0}, {346, 321, 0}, // the course choice asked for by its own id: any other screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("current " + std::to_string(c.current) + " back " + std::to_string(c.back));
        EXPECT_EQ(shell::LessonBackValue(7, view(c.current, 102, c.back)), c.expected);
    }
}

TEST(LessonBackValue, WithoutFrameOrCurrentScreenIsZero) {
    for (int bar : {3, 5, 7}) {
        NavigationView v = view(347, 160, 160);
        // Proves that this view gives a target for each of the three bars, so the zeros below can
        // only come from the cleared flag.
        EXPECT_NE(shell::LessonBackValue(bar, v), 0);
        v.hasFrame = false;
        EXPECT_EQ(shell::LessonBackValue(bar, v), 0);
        v = view(347, 160, 160);
        v.hasCurrentScreen = false;
        EXPECT_EQ(shell::LessonBackValue(bar, v), 0);
    }
    // Without a previous screen (the one before was deleted when it was left) a course's bars still
    // lead to its menu; the "Change" bar restores the saved navigation.
    const struct {
        int bar, courseMode, expected;
    } cases[] = {{3, 1, 321}, {4, 1, 321}, {5, 0, 341}, {6, 0, 341}, {6, 2, 339}, {7, 0, 0}};
    for (const auto& c : cases) {
        // The back target 330 is none of the expected values, which shows that the lesson bars
        // take their menu from the bar number and the course mode. Bar 6 gives 341 in mode 0 and
        // 339 in mode 2.
        NavigationView v = view(226, 330, 330, c.courseMode);
        v.hasPreviousScreen = false;
        EXPECT_EQ(shell::LessonBackValue(c.bar, v), c.expected) << "bar " << c.bar;
    }
}

// The result is the name of a text variable, not the text itself, and is empty where no label
// applies. Usually the previous screen decides. When that was itself a screen such as 161, the
// back target does: 102 gives BACK_HOME and 146 gives BACK_LESSON.
TEST(LessonBackLabel, NamesWhereTheLearnerCameFrom) {
    struct Case {
        int screen, previous, back;
        const char* expected;
    };
    const Case cases[] = {
        {160, 102, 102, "BACK_HOME"},
        {161, 146, 146, "BACK_LESSON"},
        {167, 102, 102, "BACK_HOME"},
        {307, 226, 226, "BACK_LESSON"},
        // Through the progress screen: the saved back target tells where the learner came from.
        {160, 161, 102, "BACK_HOME"},
        {160, 161, 146, "BACK_LESSON"},
        {307, 347, 102, "BACK_HOME"},
        {336, 167, 167, "BACK_GRAMMAR"},
        {347, 160, 102, "BACK_MENU"},
        {102, 141, 141, ""},
        {321, 102, 102, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("screen " + std::to_string(c.screen) + " previous " + std::to_string(c.previous));
        EXPECT_EQ(shell::LessonBackLabelVariable(7, c.screen, view(c.screen, c.previous, c.back)), c.expected);
    }
    // The same settings view gives BACK_HOME on bar 7; on a lesson bar there is no label.
    EXPECT_EQ(shell::LessonBackLabelVariable(3, 160, view(160, 102, 102)), "");
}

// Bars 3 and 4 are twins, as are 5 and 6, and each pair reports the id of its single-section bar:
// 4 reports 3, and 5 reports 6. A twin of 0 means there is none. Bar 7 has a text item value but
// no title item value, and the unknown bar 0 gets its own number and zeros.
TEST(LessonBarIds, TwinsReportedIdsAndItemValues) {
    struct Case {
        int bar, twin, reported, titleValue, textValue;
    };
    const Case cases[] = {
        {1, 0, 1, 0, 0}, {3, 4, 3, 327, 340}, {4, 3, 3, 327, 340}, {5, 6, 6, 327, 340},
        {6, 5, 6, 327, 340}, {7, 0, 7, 0, 340}, {8, 0, 8, 0, 0}, {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        EXPECT_EQ(shell::LessonTwinBar(c.bar), c.twin);
        EXPECT_EQ(shell::LessonReportedBarId(c.bar), c.reported);
        EXPECT_EQ(shell::LessonTitleItemValue(c.bar), c.titleValue);
        EXPECT_EQ(shell::LessonTextItemValue(c.bar), c.textValue);
    }
}

// In these cases 0x20 brings the lesson bar, 0x4000 brings it in its "Change" form, and 0x1000
// hides both bars whatever else is set. So 0x5000, which is 0x4000 with 0x1000, still reports the
// "Change" form while showing nothing.
TEST(NavBarPlan, ScreenFlagsDecideTheBars) {
    struct Case {
        std::uint32_t flags;
        bool change, global, lesson;
    };
    const Case cases[] = {
        {0x0, false, true, false},
        {0x41, false, true, false},      // home: no lesson bar
        {0x20, false, true, true},       // lesson screen
        {0x79, false, true, true},
        {0x4800, true, true, true},      // settings: the "Change" bar
        {0x24048, true, true, true},
        {0x1000, false, false, false},   // no bars
        {0x1020, false, false, false},
        {0x5000, true, false, false},    // the "Change" bar is chosen, then both bars hidden
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        const shell::NavBarPlan plan = shell::PlanNavBars(c.flags);
        EXPECT_EQ(plan.changeForm, c.change);
        EXPECT_EQ(plan.showGlobal, c.global);
        EXPECT_EQ(plan.showLesson, c.lesson);
        // The lesson state and the offset go with the lesson bar being shown, not with the form
        // chosen: for 0x5000 both are false although changeForm is true.
        EXPECT_EQ(plan.lessonStateFromScreen, c.lesson);
        EXPECT_EQ(plan.offsetIsLessonHeight, c.lesson);
    }
}

} // namespace

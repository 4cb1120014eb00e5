// The paged menu of text buttons: pages and arrows, labels and check marks, clearing, and the
// chapters of a course category read from the built course.
#include "ControlsFixture.h"

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "framework/MenuButtonList.h"
#include "resources/TResourceAnimation.h"

namespace controls_test {
namespace {

// Builds menu lists on a canvas inside a shown frame and checks which buttons are visible, where
// they sit and what artwork they hold. menuListArtwork writes the animations that the buttons look
// up by name, and the Menus fixture hands it to ControlsTest. Lists are filled with AddEntry or,
// for a course, with FillChapters, which reads the records held by CourseFrame's InfoManager.
// Pages turn with ShowPage or a click on an arrow, and each test makes its own lists on the
// fixture's canvas.
void menuListArtwork(resources::LibraryWriter& w) {
    AddArtwork(w, "ANI_TEXTART", 400, {Solid(8, 8, 30), Solid(8, 8, 31), Solid(8, 8, 32)});
    AddArtwork(w, "ANI_BUTTONS_CHECKMARK", 401, {Solid(8, 8, 33), Solid(8, 8, 34), Solid(8, 8, 35)});
    AddArtwork(w, "ANI_BUTTONS_BLANK", 402, {Solid(8, 8, 36), Solid(8, 8, 37), Solid(8, 8, 38)});
    AddArtwork(w, "ANI_FLEX2", 403, {Solid(30, 30, 40), Solid(30, 30, 41)});
    AddArtwork(w, "ANI_UP", 404, {Solid(6, 6, 50)});
    AddArtwork(w, "ANI_DOWN", 405, {Solid(6, 6, 51)});
}

// The frame holds the course data, as the program's frame does.
class CourseFrame : public TFrameWindow {
public:
    InfoManager* GetInfoManager() override { return &info; }
    InfoManager info{""};
};

class Menus : public ControlsTest {
protected:
    Menus() : ControlsTest(menuListArtwork) {}
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_TRUE(frame.CreateFrame({0, 0, 640, 480}, "menus"));
        // A child window counts as visible only while its parents are, so the frame has to be
        // shown for Visible() to mean anything.
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        ASSERT_TRUE(screen.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 632, 426}, &frame));
    }
    // The hook is set outside the fixture and one test installs its own; clearing it keeps that
    // one from reaching later tests.
    void TearDown() override { framework::SetLessonNameHook(nullptr); }
    static bool Visible(const TWnd* w) { return w && ui::isWindowVisible(w->GetSafeHwnd()); }
    ui::Rect InScreen(const TWnd* w) {
        return ui::mapWindowRect({}, screen.GetSafeHwnd(), ui::getWindowRect(w->GetSafeHwnd()));
    }

    CourseFrame frame;
    // Declared after frame because it is built from its address; members go in reverse, so the
    // canvas is also destroyed first.
    TCanvas screen{&frame};
};

TEST_F(Menus, TwentyFiveEntriesMakeThreePagesWithArrows) {
    TMenuButtonList list(40, 30, 200, 20, &screen, 10);
    // All are added for page 0 with a gap of 4, and the list itself goes on to a new page after
    // each ten: 10, 10 and 5. Commands run from 100 to 124.
    for (int i = 0; i < 25; ++i) list.AddEntry("Entry " + std::to_string(i), 100 + i, i, kNormalStyle, kHoverStyle, 0, 4, 0, 1, "");
    ASSERT_EQ(list.GetPageCount(), 3);
    EXPECT_EQ(list.GetEntries(0).size(), 10u);
    EXPECT_EQ(list.GetEntries(1).size(), 10u);
    EXPECT_EQ(list.GetEntries(2).size(), 5u);
    EXPECT_EQ(list.GetAddedCount(), 25);
    ASSERT_NE(list.GetPreviousArrow(), nullptr);
    ASSERT_NE(list.GetNextArrow(), nullptr);
    // Each entry of a page below the one before, by its gap.
    const auto page0 = list.GetEntries(0);
    // Position 40,30 with the list's 200 by 20 entries gives 40,30 to 240,50; the next entry
    // starts at 50 + 4 = 54.
    EXPECT_EQ(InScreen(page0[0]), (ui::Rect{40, 30, 240, 50}));
    EXPECT_EQ(InScreen(page0[1]).top, InScreen(page0[0]).bottom + 4);
    EXPECT_EQ(InScreen(page0[1]).left, 40);
    EXPECT_EQ(list.GetFirstItemId(), 100);

    struct Expect {
        int page;
        bool previous, next;
    };
    for (const Expect e : {Expect{0, false, true}, Expect{1, true, true}, Expect{2, true, false}}) {
        SCOPED_TRACE(e.page);
        list.ShowPage(e.page);
        EXPECT_EQ(Visible(list.GetPreviousArrow()), e.previous);
        EXPECT_EQ(Visible(list.GetNextArrow()), e.next);
        for (int p = 0; p < 3; ++p)
            for (TButtonText* entry : list.GetEntries(p)) EXPECT_EQ(Visible(entry), p == e.page);
    }
    list.ShowPage(3);
    list.ShowPage(-1);
    EXPECT_EQ(list.GetCurrentPage(), 2) << "pages that do not exist change nothing";

    // The previous arrow turns the page back.
    TButtonFlex* previous = list.GetPreviousArrow();
    const ui::Point p = Screen(*previous, {15, 16});
    desk.injectMouseMove(p);
    desk.injectMouseDown(p);
    desk.injectMouseUp(p);
    Pump();
    EXPECT_EQ(list.GetCurrentPage(), 1);
    EXPECT_EQ(previous->GetCommandId(), TMenuButtonList::kPreviousArrowId);
    EXPECT_EQ(list.GetNextArrow()->GetCommandId(), TMenuButtonList::kNextArrowId);

    list.Show(0);
    for (TButtonText* entry : list.GetEntries(1)) EXPECT_FALSE(Visible(entry));
    EXPECT_FALSE(Visible(list.GetPreviousArrow()));
    // Showing the list again brings back the page it was on, 1, not the first.
    list.Show(1);
    EXPECT_TRUE(Visible(list.GetEntries(1).front()));
}

TEST_F(Menus, EntriesGoToPageZeroOrAreLabels) {
    framework::SetLessonNameHook([](const std::string& key) { return key == "01" ? std::string("Lesson one") : std::string(); });
    TMenuButtonList list(40, 30, 200, 20, &screen, -1);
    EXPECT_EQ(list.GetEntriesPerPage(), 10);
    EXPECT_EQ(list.GetFirstItemId(), -1);
    // Filled with other numbers first, to show that a list without entries overwrites the
    // rectangle with an empty one.
    ui::Rect none{1, 2, 3, 4};
    list.GetPageRect(none);
    EXPECT_EQ(none, (ui::Rect{}));
    // Page -1 refuses the entry, while a page number that is too high, such as 7 below, is taken
    // as page 0 here.
    list.AddEntry("ignored", 1, 0, kNormalStyle, kHoverStyle, 0, 0, -1, 0, "");
    EXPECT_EQ(list.GetAddedCount(), 0);

    list.SetCheckMarks(1);
    struct Case {
        const char* name;
        int command;
        std::uint32_t hover;
        int plain;
        std::string key;
        bool interactive;
        const char* artwork; // the artwork copy the entry holds, or none
    };
    // A command of 0 or the hover style 0x10000 makes an entry a label: no mouse input, kind 1, no
    // artwork. The others are kind 3, and their artwork depends on the plain flag first and then
    // on whether the hook has a name for the key, as it does for 01.
    const Case cases[] = {
        {"done chapter", 11, kHoverStyle, 0, "01", true, "ANI_BUTTONS_CHECKMARK"},
        {"chapter not done", 12, kHoverStyle, 0, "02", true, "ANI_BUTTONS_BLANK"},
        {"plain artwork", 13, kHoverStyle, 1, "01", true, "ANI_TEXTART"},
        {"no command", 0, kHoverStyle, 0, "01", false, nullptr},
        {"hover style 0x10000", 14, 0x10000, 0, "01", false, nullptr},
    };
    TResourceManager* manager = app.GetResourceManager();
    for (const Case& c : cases) list.AddEntry(c.name, c.command, 7, kNormalStyle, c.hover, 0, 0, 7, c.plain, c.key);
    const auto entries = list.GetEntries(0);
    ASSERT_EQ(entries.size(), std::size(cases)) << "page 7 of a one-page list is page 0";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries[i]->GetMouseInput(), c.interactive);
        EXPECT_EQ(entries[i]->GetKind(), c.interactive ? 3 : 1);
        EXPECT_EQ(entries[i]->GetClickMode(), TButtonBase::CLICK_MESSAGE);
        EXPECT_EQ(entries[i]->GetUserValue(), 7);
        if (c.artwork) {
            ASSERT_NE(entries[i]->GetArtwork(), nullptr);
            // Ids are compared because the entry holds a copy, not the same object; the lookup is
            // paired with ReleaseResource.
            auto* named = manager->FindResourceByName(RES_ANIMATION, c.artwork, 0, 1, 0);
            EXPECT_EQ(entries[i]->GetArtwork()->GetId(), named->GetId());
            manager->ReleaseResource(named);
        } else {
            EXPECT_EQ(entries[i]->GetArtwork(), nullptr);
        }
    }
    // A list placed near the right edge ends its entries at the reference area's edge, inside the screen.
    TMenuButtonList right(360, 30, 290, 20, &screen, 10);
    right.AddEntry("Plan de estudio", 1, 0, kNormalStyle, kHoverStyle, 0, 0, 0, 0, "");
    right.AddEntry("Grupo de estudio", 2, 0, kNormalStyle, kHoverStyle, 0, 0, 0, 0, "");
    // 360 + 290 would end at 650, but the screen is 632 wide, so the right edge is held there.
    for (const TButtonText* entry : right.GetEntries(0)) EXPECT_EQ(InScreen(entry), (ui::Rect{360, InScreen(entry).top, 632, InScreen(entry).bottom}));

    ui::Rect page;
    list.GetPageRect(page);
    EXPECT_EQ(page.topLeft(), ui::getWindowRect(entries.front()->GetSafeHwnd()).topLeft());
    EXPECT_EQ(page.bottom, ui::getWindowRect(entries.back()->GetSafeHwnd()).bottom);

    // The list named right has entries on the same screen, so the test compares a difference:
    // Clear gives back one anchor per entry, five here.
    const std::size_t anchors = screen.GetAnchorCount();
    list.Clear();
    EXPECT_EQ(screen.GetAnchorCount(), anchors - entries.size());
    EXPECT_EQ(list.GetPageCount(), 1);
    EXPECT_TRUE(list.GetEntries(0).empty());
    EXPECT_EQ(list.GetAddedCount(), 0);
    EXPECT_EQ(list.GetFirstItemId(), -1);
}

TEST_F(Menus, ChaptersOfTheBuiltCourse) {
    frame.info.m_strGlobalPath = std::string(PARLAVO_SOURCE_DIR) + "/course/built/DATA/global.plv";
    ASSERT_TRUE(frame.info.m_GlobalDataManager.LoadAll());
    std::map<int, std::vector<std::pair<int, std::string>>> byCourse;
    frame.info.m_GlobalDataManager.m_dlCourseItems.ForEach([&](CDATABase* r) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(r);
        // Records are kept in table order, with the chapter text turned into a number; the entries
        // below are expected in that same order, with that number as command and user value.
        byCourse[item->m_nCourse].push_back({std::stoi(item->m_strChapter), item->m_strTitle});
    });
    struct Case {
        int category, course;
        const char* title;
    };
    // Categories 2, 3 and 4 show the course of the same number; 5 and 1 show course 2.
    for (const Case c : {Case{2, 2, "Travel"}, Case{3, 3, "Business"}, Case{4, 4, "Everyday Life"}, Case{5, 2, "Travel"},
                         Case{1, 2, "Travel"}}) {
        SCOPED_TRACE(c.category);
        TMenuButtonList list(40, 30, 200, 20, &screen, 10);
        list.FillChapters(c.category, 1, 0, 0);
        EXPECT_EQ(list.GetTitle(), c.title);
        const auto& items = byCourse[c.course];
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(list.GetListedCount(), static_cast<int>(items.size()));
        const auto entries = list.GetEntries(0);
        // Comparing page 0 with the whole course holds only while a course has at most ten
        // chapters, the page size given above.
        ASSERT_EQ(entries.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(entries[i]->GetCommandId(), items[i].first);
            EXPECT_EQ(entries[i]->GetUserValue(), items[i].first);
            EXPECT_EQ(entries[i]->GetText(), items[i].second);
        }
    }
    // The second themed course is "Shopping" in a French course only, the variable read exactly.
    for (const auto& [language, title] : {std::pair<const char*, const char*>{"French", "Shopping"}, {"french", "Business"},
                                          {"Spanish", "Business"}}) {
        SCOPED_TRACE(language);
        NamedValueTable& variables = *GetAppVariables();
        // An existing variable is changed in place; otherwise one is created by reading a line of
        // text. The table outlives a pass, so each pass replaces the language of the one before.
        if (const AppVariable* set = variables.Find("Language")) const_cast<AppVariable*>(set)->text = language;
        else framework::ReadAppVariables(variables, std::string("Language = \"") + language + "\"\n");
        TMenuButtonList list(40, 30, 200, 20, &screen, 10);
        list.FillChapters(3, 1, 0, 0);
        EXPECT_EQ(list.GetTitle(), title);
    }
    TMenuButtonList counted(40, 30, 200, 20, &screen, 10);
    // With the last argument 1 the chapters are counted but no buttons are made.
    counted.FillChapters(2, 1, 0, 1);
    EXPECT_EQ(counted.GetListedCount(), static_cast<int>(byCourse[2].size()));
    EXPECT_EQ(counted.GetAddedCount(), 0);
    TMenuButtonList labels(40, 30, 200, 20, &screen, 10);
    // With the second argument 0 the chapters become labels that take no mouse input.
    labels.FillChapters(2, 0, 0, 0);
    for (TButtonText* entry : labels.GetEntries(0)) EXPECT_FALSE(entry->GetMouseInput());
}

} // namespace
} // namespace controls_test

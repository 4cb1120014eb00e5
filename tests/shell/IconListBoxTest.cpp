/*
 * Exercises a list box that shows a course's lesson titles in two columns, with a check mark
 * before finished ones. The fixture puts course records into the frame's InfoManager, the list
 * reads them from there, and progress added to the same object decides the marks. Some tests need
 * no window and look at the rows alone; those on layout, drawing and the mouse create the list on
 * the frame first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LearnerFixture.h"
#include "shell/IconListBox.h"

namespace {

using namespace learner_test;

class IconListBoxTest : public LearnerTest {
protected:
    // The base SetUp runs first because it signs Ann in. The lessons of course 3 are added with
    // others between them, so a correct list has to filter by course and keep the order of
    // addition. Course 1 has a lesson but no course record.
    void SetUp() override {
        LearnerTest::SetUp();
        GlobalDataManager& global = frame.info.m_GlobalDataManager;
        global.m_dlCourses.Add(Course(2, "Travel"));
        global.m_dlCourses.Add(Course(3, "Business"));
        global.m_dlCourses.Add(Course(4, "Everyday"));
        global.m_dlCourseItems.Add(CourseItem(2, "01", "At the airport"));
        global.m_dlCourseItems.Add(CourseItem(3, "02", "The meeting"));
        global.m_dlCourseItems.Add(CourseItem(1, "50", "Basic"));
        global.m_dlCourseItems.Add(CourseItem(3, "03", "The contract"));
        global.m_dlCourseItems.Add(CourseItem(4, "04", "Shopping"));
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> out;
        for (const IconListItem& item : list.GetItems()) out.push_back(item.text + (item.marked ? " *" : ""));
        return out;
    }
    // Adds a result for one lesson code; the row with that code gains its " *" in Rows() at the
    // next real course switch.
    void Complete(const char* lesson) {
        ProgressResult r;
        r.m_strLesson = lesson;
        r.m_nSection = 9;
        r.m_nActivity = 18;
        r.m_nScore = 90;
        r.m_strDateTime = "12/15/26 09:00";
        frame.info.m_UserDataManager.AddProgress(r);
    }
    // Being a member of the derived class, the list is destroyed before the frame it is created
    // on.
    IconListBox list;
};

TEST_F(IconListBoxTest, ACourseShowsItsLessonsWithTheirMarksAsTheyAreAtTheSwitch) {
    ASSERT_EQ(list.Create(10, 10, 212, 112, &frame, 1, 36), 1);
    list.PrePopulate();
    // Recorded after PrePopulate, so the mark expected below shows that progress is read at the
    // switch and not when the lists are filled.
    Complete("03");
    list.SetCourse(3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"The meeting", "The contract *"}));
    Complete("02");
    list.SetCourse(3); // the same course: the rows stay as they were
    EXPECT_EQ(Rows(), (std::vector<std::string>{"The meeting", "The contract *"}));
    // Course 1 is refused although it has a lesson; all four numbers leave course 3 current.
    for (int outside : {1, 5, 0, -1}) list.SetCourse(outside);
    EXPECT_EQ(list.GetCurrentCourse(), 3);
    list.SetCourse(2);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"At the airport"}));
    list.SetCourse(3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"The meeting *", "The contract *"}));
}

TEST_F(IconListBoxTest, RowsFillTheLeftColumnThenTheRight) {
    ASSERT_EQ(list.Create(0, 0, 202, 102, &frame, 1, 36), 1);
    const Rect client = ui::getClientRect(list.GetSafeHwnd());
    ASSERT_EQ(client.height(), 100);
    ASSERT_EQ(client.width(), 200);
    // With a client height of 100 this gives four rows to a column.
    EXPECT_EQ(list.GetRowHeight(), 25); // style 36 is not registered here
    for (int i = 0; i < 9; ++i) list.AddItem("Lesson " + std::to_string(i), i % 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list.GetItemRect(i), (Rect{30, i * 25, 100, i * 25 + 25})) << i;
    // Row 5, for example, has its top at (5 - 4) * 25 = 25 and its left edge at 130, the 100-pixel
    // column plus the 30-pixel margin.
    for (int i = 4; i < 8; ++i) EXPECT_EQ(list.GetItemRect(i), (Rect{130, (i - 4) * 25, 200, (i - 4) * 25 + 25})) << i;
    EXPECT_EQ(list.GetItemRect(8), (Rect{130, 100, 200, 125})); // below the visible area
    EXPECT_TRUE(list.GetItemRect(9).empty());
    EXPECT_TRUE(list.GetItemRect(-1).empty());
    // Both points have y = 30, which is in the second row of a column: row 1 on the left, 4 + 1 =
    // 5 on the right.
    EXPECT_EQ(list.RowAt(50, 30), 1);
    EXPECT_EQ(list.RowAt(150, 30), 5);
}

TEST_F(IconListBoxTest, TheCheckMarkIsDrawnInTheMarginBeforeAMarkedRow) {
    ASSERT_TRUE(list.HasCheckMark());
    ASSERT_EQ(list.Create(0, 0, 202, 102, &frame, 1, 36), 1);
    list.AddItem("Plain", 0);
    list.AddItem("Done", 1);
    ui::showWindow(list.GetSafeHwnd(), ui::SW_SHOW);
    // The pixels can be read only once the pending paint has been carried out.
    desk.pumpPending();
    const ui::Point origin = ui::clientToScreen(list.GetSafeHwnd(), {0, 0});
    // The mark (12 x 10, colour 200 of the artwork) sits at (30 - 12, top + 5) of its row.
    const ui::Pixel mark = ui::pixelFromRgb(200, 55, (200 * 37) & 0xFF);
    // In row 1 the mark covers x 18 to 29 and y 30 to 39, so (20, 33) falls inside it.
    EXPECT_EQ(desk.frame().at(origin.x + 20, origin.y + 25 + 8), mark);
    EXPECT_NE(desk.frame().at(origin.x + 20, origin.y + 8), mark);
    EXPECT_EQ(desk.frame().at(origin.x + 2, origin.y + 2), ui::pixelFromRgb(255, 255, 255));
}

TEST_F(IconListBoxTest, AnEmptyCourseListIsReadAgainAtEverySwitch) {
    // The lessons from SetUp go first, so that course 4 is empty when PrePopulate reads the lists.
    frame.info.m_GlobalDataManager.m_dlCourseItems.RemoveAll();
    frame.info.m_GlobalDataManager.m_dlCourseItems.Add(CourseItem(2, "01", "At the airport"));
    list.PrePopulate();
    list.SetCourse(2);
    EXPECT_TRUE(list.GetCourseList(4).empty());
    frame.info.m_GlobalDataManager.m_dlCourseItems.Add(CourseItem(4, "04", "Shopping"));
    list.SetCourse(4);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Shopping"}));
}

TEST_F(IconListBoxTest, InteractiveRowsFollowThePointerAndReportClicks) {
    ASSERT_EQ(list.Create(0, 0, 202, 102, &frame, 1, 36), 1);
    for (int i = 0; i < 3; ++i) list.AddItem("Lesson " + std::to_string(i), 0);
    ui::showWindow(list.GetSafeHwnd(), ui::SW_SHOW);
    desk.pumpPending();
    const ui::HWND h = list.GetSafeHwnd();
    ui::sendMessage(h, ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(40, 30));
    EXPECT_EQ(list.GetHoverRow(), -1); // not interactive: ignored
    list.SetInteractive(true);
    ui::sendMessage(h, ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(40, 30));
    EXPECT_EQ(list.GetHoverRow(), 1);
    int clicks = 0;
    ui::sendMessage(h, ui::WM_LBUTTONUP, 0, ui::MAKELPARAM(40, 30));
    ui::MSG message;
    // The click arrives as a message posted to the frame, with the list's window handle in wParam.
    // The equal lower and upper limits take out that message alone.
    while (ui::peekMessage(message, frame.GetSafeHwnd(), MSG_ICONLIST_CLICK, MSG_ICONLIST_CLICK, ui::PM_REMOVE)) {
        EXPECT_EQ(message.wParam, static_cast<ui::WPARAM>(h.toParam()));
        ++clicks;
    }
    EXPECT_EQ(clicks, 1);
}

} // namespace

namespace {

// Replaces the default CheckArtwork, so the resource library has no check mark picture.
void NoArtwork(resources::LibraryWriter&) {}

class IconListBoxWithoutMark : public LearnerTest {
protected:
    IconListBoxWithoutMark() : LearnerTest({}, NoArtwork) {}
};

// A marked row must survive painting when there is no picture to draw.
TEST_F(IconListBoxWithoutMark, RowsAreDrawnWithoutMarks) {
    IconListBox list;
    EXPECT_FALSE(list.HasCheckMark());
    ASSERT_EQ(list.Create(0, 0, 202, 102, &frame, 1, 36), 1);
    list.AddItem("Done", 1);
    ui::showWindow(list.GetSafeHwnd(), ui::SW_SHOW);
    desk.pumpPending();
    EXPECT_EQ(list.GetItems().size(), 1u);
}

} // namespace

// The progress screen over a signed-in learner: the lessons of the courses, the lesson chosen on
// arrival, and the report with its headings, check marks and percentages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LearnerFixture.h"
#include "framework/ButtonTab.h"
#include "framework/OwnerDrawListBox.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/CanvasProgress.h"

namespace {

using namespace learner_test;

class CanvasProgressTest : public LearnerTest {
protected:
    CanvasProgressTest()
        : LearnerTest("Greetings = \"Greetings\"\nGlobalCategory2 = \"Words\"\nGlobalCategory8 = \"Dialog\"\n"
                      "GlobalCategory9 = \"Talk\"\nImplementation29 = \"Quiz\"\n"
                      "NETPACK_TEXT = \"Downloaded lessons\"\n") {}
    void SetUp() override {
        LearnerTest::SetUp();
        GlobalDataManager& global = frame.info.m_GlobalDataManager;
        global.m_dlCourses.Add(Course(2, "Travel"));
        global.m_dlCourses.Add(Course(1, "Basics"));
        global.m_dlCourseItems.Add(CourseItem(2, "01", "At the airport"));
        global.m_dlCourseItems.Add(CourseItem(1, "50", "Greetings and more"));
        global.m_dlCourseItems.Add(CourseItem(2, "02", "At the hotel"));
        global.m_dlCourseItems.Add(CourseItem(1, "51", "Numbers"));
        for (const auto& [lesson, category, activity] :
             std::initializer_list<std::tuple<const char*, int, int>>{{"01", 2, 4}, {"01", 2, 5}, {"01", 2, 4},
                                                                       {"01", 2, 6}, {"01", 8, 29}, {"01", 9, 18}})
            global.m_dlAllChaptersActivities.Add(Activity(lesson, category, activity));
    }
    void TearDown() override {
        screen.reset();
        LearnerTest::TearDown();
    }
    CCanvasProgress& Open() {
        if (!screen) {
            screen = std::make_unique<CCanvasProgress>();
            EXPECT_TRUE(screen->Create("CCanvasProgress", "BCK_MEDIA"));
            ui::showWindow(screen->GetSafeHwnd(), ui::SW_SHOW);
        }
        screen->ActivateCanvas(true);
        desk.pumpPending();
        return *screen;
    }
    void Result(const char* lesson, int category, int activity, int index, int score) {
        ProgressResult r;
        r.m_strLesson = lesson;
        r.m_nSection = static_cast<std::uint32_t>(category);
        r.m_nActivity = static_cast<std::uint32_t>(activity);
        r.m_nItem = static_cast<std::uint32_t>(index);
        r.m_nScore = static_cast<std::uint32_t>(score);
        r.m_strDateTime = "12/15/26 09:00";
        frame.info.m_UserDataManager.AddProgress(r);
    }
    // Rows as "text", "[heading]" or "text *" (check mark).
    static std::vector<std::string> Rows(const TOWNERDRAWLB& list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.GetRecordCount(); ++i) {
            const TOWNERDRAWLB::Record* r = list.GetRecord(static_cast<int>(i));
            out.push_back(r->m_nKind == TOWNERDRAWLB::LINE_HEADING ? "[" + r->m_strText + "]"
                                                                    : r->m_strText + (r->m_nValue ? " *" : ""));
        }
        return out;
    }
    void Select(int row) {
        const ui::HWND list = screen->GetLessonList()->GetSafeHwnd();
        ui::sendMessage(list, ui::LB_SETCURSEL, static_cast<ui::WPARAM>(row), 0);
        ui::sendMessage(screen->GetSafeHwnd(), ui::WM_COMMAND,
                        ui::MAKEWPARAM(CCanvasProgress::kLessonListId, ui::LBN_SELCHANGE),
                        static_cast<ui::LPARAM>(list.toParam()));
    }
    std::unique_ptr<CCanvasProgress> screen;
};

TEST_F(CanvasProgressTest, TheBasicCourseLeadsAndTheOpenLessonIsReported) {
    Result("01", 2, 4, 0, 80);
    Result("01", 2, 4, 1, 70);
    Result("01", 8, 29, 0, 5);
    Result("01", 9, 18, 0, 34);
    frame.SetCurrentChapterId("01");
    Open();
    EXPECT_EQ(Rows(*screen->GetLessonList()),
              (std::vector<std::string>{"[Basics]", "Greetings and more", "Numbers", "[Travel]", "At the airport",
                                        "At the hotel"}));
    EXPECT_EQ(screen->GetRowCodes(), (std::vector<std::string>{"", "50", "51", "", "01", "02"}));
    EXPECT_EQ(screen->GetSelectedLesson(), 4);
    // Two occurrences of one activity, the unnamed type 6 left out, percentages for 27-30 and the
    // conversation (with its second part, not done), the score 5 with a leading blank.
    EXPECT_EQ(Rows(*screen->GetReport()),
              (std::vector<std::string>{"[Words]", "Listen *", "Look and say", "Listen *", "[Dialog]", "Quiz:  5%",
                                        "[Talk]", "Conversation: 34%", "Conversation, part two"}));
    EXPECT_EQ(screen->GetTitleTab()->GetText(), "AT THE AIRPORT");
}

TEST_F(CanvasProgressTest, WithoutAnOwnLessonTheGreetingsAreChosen) {
    for (const char* chapter : {"", "00", "99", "CULTURAL", "77"}) {
        SCOPED_TRACE(chapter);
        frame.SetCurrentChapterId(chapter);
        Open();
        EXPECT_EQ(screen->GetSelectedLesson(), 1);
        EXPECT_TRUE(Rows(*screen->GetReport()).empty()); // lesson 50 lists no activities
    }
    // A heading chosen by the learner shows nothing new; a lesson row shows its report.
    Select(3);
    EXPECT_TRUE(Rows(*screen->GetReport()).empty());
    Select(4);
    EXPECT_EQ(Rows(*screen->GetReport()).front(), "[Words]");
    // No row starting with the wanted text: no selection, no report change.
    auto* greetings = const_cast<AppVariable*>(GetAppVariables()->Find("Greetings"));
    greetings->text = "Nothing like it";
    Open();
    EXPECT_EQ(screen->GetSelectedLesson(), -1);
}

// Downloaded lessons installed in the course data each get a row under a heading of their own, named
// as the downloaded lessons' menu names them, and show their own results; the course's own chapters
// (50 to 59) stay where the courses list them; an uninstalled lesson loses its row at the next visit.
TEST_F(CanvasProgressTest, InstalledDownloadedLessonsAreListedAndReported) {
    GlobalDataManager& global = frame.info.m_GlobalDataManager;
    const auto install = [&](const char* id, const char* title) {
        auto record = std::make_unique<CDATANetpacks>();
        record->m_strChapter = id;
        record->m_strName = title;
        global.m_dlNetpacks.GetList()->AddTail(std::move(record));
    };
    install("A1", "At the station");
    install("55", "A course chapter");
    install("B1", "");
    global.m_dlAllChaptersActivities.Add(Activity("A1", 2, 4));
    global.m_dlAllChaptersActivities.Add(Activity("A1", 8, 29));
    Result("A1", 8, 29, 0, 75);
    Open();
    EXPECT_EQ(Rows(*screen->GetLessonList()),
              (std::vector<std::string>{"[Basics]", "Greetings and more", "Numbers", "[Travel]", "At the airport",
                                        "At the hotel", "[Downloaded lessons]", "At the station", "Netpack B1"}));
    EXPECT_EQ(screen->GetRowCodes(), (std::vector<std::string>{"", "50", "51", "", "01", "02", "", "A1", "B1"}));
    Select(7);
    EXPECT_EQ(Rows(*screen->GetReport()), (std::vector<std::string>{"[Words]", "Listen", "[Dialog]", "Quiz: 75%"}));
    EXPECT_EQ(screen->GetTitleTab()->GetText(), "AT THE STATION");

    // B1 uninstalled, then A1: the rows go, the heading with the last one.
    auto& netpacks = *global.m_dlNetpacks.GetList();
    netpacks.RemoveAndDelete(netpacks.GetTailPosition());
    Open();
    EXPECT_EQ(Rows(*screen->GetLessonList()).back(), "At the station");
    netpacks.RemoveAll();
    Open();
    EXPECT_EQ(Rows(*screen->GetLessonList()),
              (std::vector<std::string>{"[Basics]", "Greetings and more", "Numbers", "[Travel]", "At the airport",
                                        "At the hotel"}));
    EXPECT_EQ(screen->GetRowCodes().size(), 6U);
    // Installed again while the screen is kept: the row comes back.
    install("A1", "At the station");
    Open();
    EXPECT_EQ(Rows(*screen->GetLessonList()).back(), "At the station");
}

} // namespace

// The basic course hub, the basic lessons menu and the course chapter menus on the sample course:
// their entries, pictures and texts, check marks, paging, and where their clicks lead.
#include "tests/shell/ProgramFixture.h"

#include <fstream>
#include <iterator>

#include "data/GlobalRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "shell/CanvasBasicLessonsMenu.h"
#include "shell/CanvasBasicMain.h"
#include "shell/CanvasExtCourseMain.h"
#include "shell/CanvasExtCourseSubMenu.h"
#include "shell/IconListBox.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

// The sample course copied, with one change, for the cases the installed course does not show.
fs::path CopyCourse(const std::string& name, const std::function<void(const fs::path&)>& change) {
    const fs::path copy = fs::path(PARLAVO_TEST_TMP) / ("coursemenus_" + name);
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(kCourse, copy, fs::copy_options::recursive);
    change(copy);
    return copy;
}

void ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

class CourseMenus : public ShellTest {
protected:
    // A learner's file becomes the current one, as the sign-in makes it.
    void SignIn(const std::string& name) {
        InfoManager& info = *frame().GetInfoManager();
        info.m_UserDataManager.ClearAll();
        info.m_strUserPath = info.GetUserFilePath(name + ".usr");
        info.m_UserDataManager.LoadAll();
    }
    // Lesson 50 is done when each of its activities has a result; a travel chapter by its conversation.
    static void CompleteBasicLesson50() {
        RecordProgress(2, 4, 80, 0, true, "50", 1);
        RecordProgress(2, 5, 70, 0, true, "50", 1);
        RecordProgress(8, 28, 60, 0, true, "50", 1);
        RecordProgress(8, 30, 90, 0, true, "50", 1);
    }
    template <class Screen>
    Screen& Shown() {
        auto* screen = dynamic_cast<Screen*>(frame().GetCurrentCanvas());
        if (!screen) throw std::runtime_error("another screen is shown");
        return *screen;
    }
    // A click as the entry's button delivers it.
    void Choose(TCanvas& screen, int commandId) {
        ui::postMessage(screen.GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<ui::WPARAM>(commandId), 0);
        desk.pumpPending();
    }
    // A text button answers the mouse over its text only.
    ui::Point Middle(const TWnd& control) {
        ui::Rect r = ui::getWindowRect(control.GetSafeHwnd());
        if (const auto* text = dynamic_cast<const TButtonText*>(&control)) r = text->GetHitRect().offset(r.left, r.top);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A button takes the mouse at the first move over it and reports hovering from the next.
    void MoveTo(ui::Point p) {
        for (const ui::Point at : {p + ui::Point{-1, 0}, p}) {
            desk.injectMouseMove(at);
            desk.pumpPending();
        }
    }
    void Hover(const TWnd& control) { MoveTo(Middle(control)); }
    void ClickOn(const TWnd& control) {
        Hover(control);
        desk.injectClick(Middle(control));
        desk.pumpPending();
    }
    static std::vector<int> Ids(const TMenuButtonList& menu, int page) {
        std::vector<int> ids;
        for (const TButtonText* entry : menu.GetEntries(page)) ids.push_back(entry->GetCommandId());
        return ids;
    }
    // Whether an entry carries the check mark (else the blank box).
    static bool Checked(const TButtonText& entry) {
        TResource* mark = GetResourceManager()->FindResourceByName(1, "ANI_BUTTONS_CHECKMARK", 0, 1, 0);
        const bool checked = mark && entry.GetArtwork() && entry.GetArtwork()->GetId() == mark->GetId();
        if (mark) GetResourceManager()->ReleaseResource(mark);
        return checked;
    }
    static bool Visible(const TWnd* control) { return control && ui::isWindowVisible(control->GetSafeHwnd()); }
};

// The same program on a changed copy of the course.
class CourseMenusOnACopy : public CourseMenus {
protected:
    explicit CourseMenusOnACopy(const std::function<void(const fs::path&)>& change)
        : copy(CopyCourse(::testing::UnitTest::GetInstance()->current_test_info()->name(), change)) {}
    CourseFolder copy;
};

class WithoutChapter00 : public CourseMenusOnACopy {
protected:
    WithoutChapter00()
        : CourseMenusOnACopy([](const fs::path& c) { fs::remove(c / "DATA" / "Chapter Libraries" / "Chap00.trl"); }) {}
};

class FrenchCourse : public CourseMenusOnACopy {
protected:
    FrenchCourse()
        : CourseMenusOnACopy([](const fs::path& c) {
              ReplaceInFile(c / "DATA" / "App.plv", "Language = \"English\"", "Language = \"French\"");
          }) {}
};

} // namespace

TEST_F(CourseMenus, TheBasicHubShowsTheItemUnderTheMouseAndOpensChapter00BeforeEachPart) {
    Start();
    Go(322);
    auto& hub = Shown<CCanvasBasicMain>();
    ASSERT_TRUE(hub.GetMenu() && hub.GetItemPicture() && hub.GetDescription());
    EXPECT_EQ(Ids(*hub.GetMenu(), 0), (std::vector<int>{338, 328, 341, 324, 325}));
    EXPECT_EQ(hub.GetMenu()->GetEntries(0)[4]->GetText(), GetAppString("CCanvasBasicSims"));
    EXPECT_EQ(hub.GetIntroPromptName(), "SND_PROMPT_SCRINTROBASIC");

    const struct {
        int id;
        const char* picture;
        const char* description;
    } items[] = {
        {338, "ANI_BASICMAIN_ORIENT", "BASIC_ORIENT_DESC"}, {328, "ANI_BASICMAIN_PRETEST", "BASIC_PRETEST_DESC"},
        {341, "ANI_BASICMAIN_LESSONS", "BASIC_LESSONS_DESC"}, {324, "ANI_BASICMAIN_WORDS", "BASIC_WORD_DESC"},
        {325, "ANI_BASICMAIN_SIM", "BASIC_SIM_DESC"},       {0, "ANI_BASICMAIN_ORIENT", "BASIC_ORIENT_DESC"},
        {999, "ANI_BASICMAIN_ORIENT", "BASIC_ORIENT_DESC"},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.id);
        hub.ShowItem(item.id);
        EXPECT_EQ(hub.GetItemPicture()->GetResourceName(), item.picture);
        EXPECT_EQ(hub.GetDescription()->GetText(), GetAppString(item.description));
    }
    // The mouse over an entry shows its item; over the screen itself, the orientation again.
    Hover(*hub.GetMenu()->GetEntries(0)[3]);
    EXPECT_EQ(hub.GetItemPicture()->GetResourceName(), "ANI_BASICMAIN_WORDS");
    MoveTo(ui::clientToScreen(hub.GetSafeHwnd(), {5, 5}));
    EXPECT_EQ(hub.GetItemPicture()->GetResourceName(), "ANI_BASICMAIN_ORIENT");

    // Every part first opens the basic course's chapter.
    ASSERT_TRUE(frame().OpenChapter("01"));
    ClickOn(*hub.GetMenu()->GetEntries(0)[2]);
    EXPECT_EQ(frame().GetCurrentId(), 341);
    EXPECT_EQ(frame().GetChapter(), "00");
    Go(322);
    Choose(Shown<CCanvasBasicMain>(), 324);
    EXPECT_EQ(frame().GetCurrentId(), 324);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WithoutChapter00, AHubWhoseChapterDoesNotOpenStays) {
    Start();
    Go(322);
    Choose(Shown<CCanvasBasicMain>(), 341);
    EXPECT_EQ(frame().GetCurrentId(), 322);
    EXPECT_EQ(boxes, std::vector<std::string>{"The Chapter Resources could not be found"});
}

TEST_F(CourseMenus, TheLessonsMenuPagesElevenUnitsWithTheirPicturesAndMarks) {
    Start();
    SignIn("Ann");
    CompleteBasicLesson50();
    Go(341);
    auto& menu = Shown<CCanvasBasicLessonsMenu>();
    std::vector<std::string> keys;
    for (const auto& unit : menu.GetUnits()) keys.push_back(unit.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"00", "50", "60", "61", "62", "63", "64", "65", "66", "67", "68"}));
    TMenuButtonList& list = *menu.GetMenu();
    ASSERT_EQ(list.GetPageCount(), 2);
    EXPECT_EQ(Ids(list, 0), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(Ids(list, 1), (std::vector<int>{110}));
    EXPECT_EQ(list.GetEntries(0)[1]->GetText(), "Saludos");
    EXPECT_EQ(menu.GetTitle()->GetText(), GetAppString("BASICLESSON_TEXT"));
    EXPECT_EQ(menu.GetPaletteName(), "ANI_BASICSMENU_UNIT1");
    EXPECT_EQ(menu.GetIntroPromptName(), "SND_PROMPT_SCRINTROBASICLESSONS");

    // The done lesson has the check mark, the others the blank box.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Checked(*list.GetEntries(0)[i]), i == 1) << i;

    // Every entry of a full page and the arrow to the next lie inside the screen.
    const ui::Rect screen = ui::getWindowRect(menu.GetSafeHwnd());
    for (const TButtonText* entry : list.GetEntries(0)) {
        const ui::Rect r = ui::getWindowRect(entry->GetSafeHwnd());
        EXPECT_LE(r.bottom, screen.bottom);
    }
    ASSERT_TRUE(Visible(list.GetNextArrow()));
    EXPECT_FALSE(Visible(list.GetPreviousArrow()));
    EXPECT_LE(ui::getWindowRect(list.GetNextArrow()->GetSafeHwnd()).bottom, screen.bottom);
    ClickOn(*list.GetNextArrow());
    EXPECT_EQ(list.GetCurrentPage(), 1);
    EXPECT_TRUE(Visible(list.GetEntries(1)[0]));
    EXPECT_FALSE(Visible(list.GetEntries(0)[0]));
    ClickOn(*list.GetPreviousArrow());
    EXPECT_EQ(list.GetCurrentPage(), 0);

    // Units 1 to 4 have their own picture, the sixth and later share the fifth.
    const std::pair<int, const char*> pictures[] = {{100, "ANI_BASICSMENU_UNIT1"}, {101, "ANI_BASICSMENU_UNIT2"},
                                                    {102, "ANI_BASICSMENU_UNIT3"}, {103, "ANI_BASICSMENU_UNIT4"},
                                                    {104, "ANI_BASICSMENU_UNIT5"}, {105, "ANI_BASICSMENU_UNIT5"},
                                                    {110, "ANI_BASICSMENU_UNIT5"}, {0, "ANI_BASICSMENU_UNIT1"}};
    for (const auto& [id, picture] : pictures) EXPECT_EQ(CCanvasBasicLessonsMenu::UnitPicture(id), picture) << id;
    Hover(*list.GetEntries(0)[5]);
    EXPECT_EQ(menu.GetItemPicture()->GetResourceName(), "ANI_BASICSMENU_UNIT5");

    // Marks follow the learner's lessons at the next showing.
    SignIn("Bea");
    Go(322);
    Go(341);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(Checked(*list.GetEntries(0)[i])) << i;
    EXPECT_EQ(list.GetPageCount(), 2);

    // A unit opens its chapter, then its introduction.
    ClickOn(*list.GetEntries(0)[1]);
    EXPECT_EQ(frame().GetChapter(), "50");
    EXPECT_EQ(frame().GetCurrentId(), 330);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CourseMenus, TheLessonsMenuWithoutUnitsOrWithAMissingChapter) {
    Start();
    DataList& items = frame().GetInfoManager()->m_GlobalDataManager.m_dlCourseItems;
    // A lesson the course data offers but whose chapter is not installed.
    auto missing = std::make_unique<CDATAGCourseItems>();
    missing->m_nID = 90;
    missing->m_nCourse = 1;
    missing->m_strChapter = "77";
    missing->m_strTitle = "Missing";
    missing->m_nValue1 = 99;
    items.Add(std::move(missing));
    Go(341);
    auto& menu = Shown<CCanvasBasicLessonsMenu>();
    ASSERT_EQ(menu.GetUnits().size(), 12U);
    ASSERT_TRUE(frame().OpenChapter("01"));
    Choose(menu, 111);
    EXPECT_EQ(frame().GetCurrentId(), 341);
    EXPECT_EQ(frame().GetChapter(), "01");
    EXPECT_EQ(boxes, std::vector<std::string>{"The Chapter Resources could not be found"});
    // An id past the units does nothing; an id below the units' is a screen.
    Choose(menu, 140);
    EXPECT_EQ(frame().GetCurrentId(), 341);
    Choose(menu, 1);
    EXPECT_EQ(frame().GetCurrentId(), 1);
}

TEST_F(CourseMenus, ABasicCourseWithoutLessonsShowsOnlyTheTitleAndThePicture) {
    Start();
    // The basic course's items moved to a course no menu shows.
    frame().GetInfoManager()->m_GlobalDataManager.m_dlCourseItems.ForEach([](CDATABase* record) {
        auto* item = static_cast<CDATAGCourseItems*>(record);
        if (item->m_nCourse == 1) item->m_nCourse = 9;
    });
    Go(341);
    auto& menu = Shown<CCanvasBasicLessonsMenu>();
    EXPECT_TRUE(menu.GetUnits().empty());
    EXPECT_EQ(menu.GetMenu()->GetEntries(0).size(), 0U);
    EXPECT_EQ(menu.GetMenu()->GetNextArrow(), nullptr);
    EXPECT_TRUE(Visible(menu.GetTitle()));
    EXPECT_EQ(menu.GetItemPicture()->GetResourceName(), "ANI_BASICSMENU_UNIT1");
}

TEST_F(CourseMenus, TheChapterMenuListsItsCourseWithPicturesAndMarks) {
    Start();
    SignIn("Ann");
    RecordProgress(9, 18, 60, 0, true, "02", 2); // the conversation of chapter 02
    frame().ShowCourseChapters(GetAppString("TRAVEL"));
    desk.pumpPending();
    auto& menu = Shown<CCanvasExtCourseSubMenu>();
    EXPECT_EQ(menu.GetCourse(), 2);
    EXPECT_EQ(menu.GetIntroPromptName(), "SND_PROMPT_SCRINTROTRAVEL");
    TMenuButtonList& list = *menu.GetMenu();
    EXPECT_EQ(Ids(list, 0), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.GetEntries(0)[1]->GetText(), "En el hotel");
    EXPECT_FALSE(Checked(*list.GetEntries(0)[0]));
    EXPECT_TRUE(Checked(*list.GetEntries(0)[1]));
    EXPECT_EQ(menu.GetTitle()->GetText(), GetAppString("HOME_TRAVEL_DESC"));
    EXPECT_EQ(menu.GetItemPicture()->GetResourceName(), "ANI_CHAPMENU_01");
    // The list starts 40 pixels right of the picture, at its top.
    const ui::Rect picture = CCanvasMenuBase::ClientRectOf(*menu.GetItemPicture());
    const ui::Rect first = CCanvasMenuBase::ClientRectOf(*list.GetEntries(0)[0]);
    EXPECT_EQ(first.left, picture.right + 40);
    EXPECT_EQ(first.top, picture.top);
    Hover(*list.GetEntries(0)[1]);
    EXPECT_EQ(menu.GetItemPicture()->GetResourceName(), "ANI_CHAPMENU_02");
    EXPECT_EQ(CCanvasExtCourseSubMenu::ChapterPicture(3), "ANI_CHAPMENU_03");
    EXPECT_EQ(CCanvasExtCourseSubMenu::ChapterPicture(12), "ANI_CHAPMENU_12");
    // A chapter without a picture in the libraries: the menu stays and shows the stand-in picture.
    menu.ShowChapterPicture(12);
    desk.pumpPending();
    EXPECT_EQ(menu.GetItemPicture()->GetResourceName(), "ANI_CHAPMENU_12");
    EXPECT_EQ(&Shown<CCanvasExtCourseSubMenu>(), &menu);

    // The same course keeps its menu; another course gets its own.
    frame().ShowCourseChapters(GetAppString("TRAVEL"));
    EXPECT_EQ(&Shown<CCanvasExtCourseSubMenu>(), &menu);
    frame().ShowCourseChapters(GetAppString("EVERYDAY"));
    desk.pumpPending();
    auto& everyday = Shown<CCanvasExtCourseSubMenu>();
    EXPECT_EQ(everyday.GetCourse(), 4);
    EXPECT_EQ(Ids(*everyday.GetMenu(), 0), (std::vector<int>{1}));
    EXPECT_EQ(everyday.GetTitle()->GetText(), GetAppString("HOME_EVERYDAY_DESC"));

    // A chapter opens its goals; one that does not open leaves the menu; the button changes course.
    Choose(everyday, 7);
    EXPECT_EQ(frame().GetCurrentCanvas(), &everyday);
    EXPECT_EQ(boxes, std::vector<std::string>{"The Chapter Resources could not be found"});
    Choose(everyday, 1);
    EXPECT_EQ(frame().GetChapter(), "01");
    EXPECT_EQ(frame().GetCurrentId(), 317);
    frame().ShowCourseChapters(GetAppString("EVERYDAY"));
    desk.pumpPending();
    ClickOn(*everyday.GetChangeCourseButton());
    // The course choice, asked for by its own id, is the course menus' screen.
    EXPECT_EQ(frame().GetCurrentId(), 346);
    ASSERT_NE(dynamic_cast<CCanvasExtCourseMain*>(frame().GetCurrentCanvas()), nullptr);
    EXPECT_EQ(frame().GetCurrentCanvas()->GetCanvasIdValue(), 321);
}

TEST_F(CourseMenus, TheChapterMenuKnowsItsCourseByItsName) {
    Start();
    const struct {
        const char* nameKey; // App.plv text the menu is named by; null: a name of no course
        int course;
        const char* titleKey;
        const char* prompt;
    } cases[] = {
        {"TRAVEL", 2, "HOME_TRAVEL_DESC", "SND_PROMPT_SCRINTROTRAVEL"},
        {"EVERYDAY", 4, "HOME_EVERYDAY_DESC", "SND_PROMPT_SCRINTROEVERYDAY"},
        {"BUSINESS", 3, "HOME_BUS_DESC", "SND_PROMPT_SCRINTROBUSINESS"},
        {"SHOPPING", 3, "HOME_BUS_DESC", "SND_PROMPT_SCRINTROSHOPPING"},
        {nullptr, 2, "COURSE_DESC_TRAVEL", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nameKey ? c.nameKey : "other");
        frame().ShowCourseChapters(c.nameKey ? GetAppString(c.nameKey) : "Otros");
        desk.pumpPending();
        auto& menu = Shown<CCanvasExtCourseSubMenu>();
        EXPECT_EQ(menu.GetCourse(), c.course);
        EXPECT_EQ(menu.GetTitleKey(), c.titleKey);
        EXPECT_EQ(menu.GetIntroPromptName(), c.prompt);
        EXPECT_EQ(menu.GetTitle()->GetText(), GetAppString(c.titleKey));
    }
}

TEST_F(FrenchCourse, TheShoppingMenuHasTheShoppingTitle) {
    Start();
    frame().ShowCourseChapters(GetAppString("SHOPPING"));
    desk.pumpPending();
    auto& menu = Shown<CCanvasExtCourseSubMenu>();
    EXPECT_EQ(menu.GetCourse(), 3);
    EXPECT_EQ(menu.GetTitle()->GetText(), GetAppString("HOME_SHOP_DESC"));
    EXPECT_EQ(menu.GetIntroPromptName(), "SND_PROMPT_SCRINTROSHOPPING");
    EXPECT_EQ(Ids(*menu.GetMenu(), 0), (std::vector<int>{2}));
}

TEST_F(CourseMenus, ALearnerWithoutACourseChoosesOneAndGoesOnToItsChapters) {
    Start();
    SignIn("Ann");
    ASSERT_EQ(GetUserCourse(), 0);
    Go(321);
    auto& courses = Shown<CCanvasExtCourseMain>();
    EXPECT_EQ(courses.GetIntroPromptName(), "SND_PROMPT_SCRINTROEXTCOURSE");
    // Travel, until the learner chooses; leaving by any way keeps it.
    EXPECT_EQ(courses.GetCourse(), 2);
    EXPECT_TRUE(courses.GetRadio(2)->IsSelected());
    EXPECT_FALSE(courses.GetRadio(2)->GetMouseInput());
    EXPECT_FALSE(courses.GetRadio(3)->IsSelected());
    EXPECT_EQ(courses.GetDescription()->GetText(), GetAppString("HOME_TRAVEL_DESC"));
    EXPECT_EQ(courses.GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_TRAVEL");
    EXPECT_EQ(courses.GetChapterList()->GetCurrentCourse(), 2);
    EXPECT_EQ(courses.GetRadio(3)->GetText(), GetAppString("BUSINESS"));
    Go(322);
    EXPECT_EQ(GetUserCourse(), 2);

    // A radio shows its course; the chosen one ignores the mouse. The screen keeps the course
    // menus' id; the frame's current id stays the one asked for.
    Go(346);
    EXPECT_EQ(frame().GetCurrentId(), 346);
    EXPECT_EQ(courses.GetCanvasIdValue(), 321);
    ClickOn(*courses.GetRadio(3));
    EXPECT_EQ(courses.GetCourse(), 3);
    EXPECT_TRUE(courses.GetRadio(3)->IsSelected());
    EXPECT_FALSE(courses.GetRadio(3)->GetMouseInput());
    EXPECT_FALSE(courses.GetRadio(2)->IsSelected());
    EXPECT_TRUE(courses.GetRadio(2)->GetMouseInput());
    EXPECT_EQ(courses.GetDescription()->GetText(), GetAppString("HOME_BUS_DESC"));
    EXPECT_EQ(courses.GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_BUSINESS");
    EXPECT_EQ(courses.GetChapterList()->GetCurrentCourse(), 3);
    ClickOn(*courses.GetRadio(3));
    EXPECT_TRUE(courses.GetRadio(3)->IsSelected()) << "a click on the chosen radio does nothing";
    EXPECT_EQ(courses.GetCourse(), 3);
    ASSERT_EQ(courses.GetChapterList()->GetItems().size(), 1U);
    EXPECT_EQ(courses.GetChapterList()->GetItems()[0].text, "En el hotel");

    // Continue stores the course and shows its chapters.
    ClickOn(*courses.GetContinueButton());
    EXPECT_EQ(GetUserCourse(), 3);
    auto& chapters = Shown<CCanvasExtCourseSubMenu>();
    EXPECT_EQ(chapters.GetCourseName(), GetAppString("BUSINESS"));
    EXPECT_EQ(Ids(*chapters.GetMenu(), 0), (std::vector<int>{2}));
    // The course menus' id now shows the chapters; changing course goes back to the choice.
    Go(102);
    Go(321);
    EXPECT_EQ(&Shown<CCanvasExtCourseSubMenu>(), &chapters);
    ClickOn(*chapters.GetChangeCourseButton());
    EXPECT_EQ(&Shown<CCanvasExtCourseMain>(), &courses);
    EXPECT_TRUE(courses.GetRadio(3)->IsSelected());
    EXPECT_TRUE(boxes.empty());
}

// A course number the screens do not offer (a learner's file may hold any) chooses travel, and the
// course menus' id shows the choice instead of nothing.
TEST_F(CourseMenus, ACourseOfNoKnownNumberShowsTheChoice) {
    Start();
    SignIn("Ann");
    ASSERT_EQ(SetUserCourse(7), 1);
    Go(321);
    auto& courses = Shown<CCanvasExtCourseMain>();
    EXPECT_EQ(courses.GetCourse(), 2);
    EXPECT_TRUE(courses.GetRadio(2)->IsSelected());
    ClickOn(*courses.GetContinueButton());
    EXPECT_EQ(GetUserCourse(), 2);
    EXPECT_EQ(Shown<CCanvasExtCourseSubMenu>().GetCourseName(), GetAppString("TRAVEL"));
}

TEST_F(FrenchCourse, TheBusinessCourseIsShopping) {
    Start();
    SignIn("Ann");
    ASSERT_EQ(SetUserCourse(3), 1);
    Go(346);
    auto& courses = Shown<CCanvasExtCourseMain>();
    EXPECT_EQ(courses.GetRadio(3)->GetText(), GetAppString("SHOPPING"));
    EXPECT_EQ(courses.GetDescription()->GetText(), GetAppString("HOME_SHOP_DESC"));
    EXPECT_EQ(courses.GetItemPicture()->GetResourceName(), "ANI_HOMEMENU_SHOPPING");
    ClickOn(*courses.GetContinueButton());
    EXPECT_EQ(Shown<CCanvasExtCourseSubMenu>().GetCourseName(), GetAppString("SHOPPING"));
}

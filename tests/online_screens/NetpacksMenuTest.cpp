// The downloaded-chapters menu: its lines grouped by category, the empty menu moving on, the
// category picture under the mouse, a chapter opened at its introduction, and the uninstall dialog.
#include <gtest/gtest.h>

#include <fstream>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/NamedValueTable.h"
#include "framework/ButtonText.h"
#include "framework/Picture.h"
#include "online/screens/CanvasNetpacksMenu.h"
#include "online/screens/NetpackEntries.h"
#include "online/screens/NetpackListBox.h"
#include "online/screens/NetpackUninstallDialog.h"
#include "online/screens/Register.h"
#include "platform/core/CourseFolders.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/ScreenIds.h"
#include "tests/online_screens/InstalledChapter.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/LogCapture.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// A comparable copy of a NetpackEntry, reduced to what the tests check.
struct Line {
    std::string text;
    bool heading;
    std::string chapter;
};

std::vector<Line> Lines(const std::vector<NetpackEntry>& entries) {
    std::vector<Line> lines;
    // "-" marks an entry without an item, as the "No lessons" line is. A heading does have an
    // item, but with an empty chapter id, so the two stay distinct in the expected lists.
    for (const auto& e : entries) lines.push_back({e.text, e.heading, e.item ? e.item->m_strChapterId : "-"});
    return lines;
}

// Lets whole vectors of lines be compared; it is found through the namespace of Line.
bool operator==(const Line& a, const Line& b) {
    return a.text == b.text && a.heading == b.heading && a.chapter == b.chapter;
}

// GoogleTest calls this to print a line when a comparison fails: a heading appears as
// "[Business/", a chapter as "Greetings/A1".
void PrintTo(const Line& l, std::ostream* os) { *os << (l.heading ? "[" : "") << l.text << "/" << l.chapter; }

} // namespace

TEST(NetpackEntries, GroupsByCategoryInRecordOrder) {
    struct Case {
        const char* name;
        std::vector<NetpackSource> records;
        bool headings;
        std::vector<Line> expected;
    };
    // The ids 50, 51 and 55 are left out, so a list of only those yields the same "No lessons"
    // line as an empty one. Grouping follows the first appearance of a category: A1 Business, B1
    // Travel, A2 Business, B2 Travel become Business with A1 and A2, then Travel with B1 and B2.
    // An empty category goes under "General", and an empty title becomes "Netpack" and the id.
    // "Business" and "business" share one heading but remain two categories, and the chapter of
    // the second stands first.
    const std::vector<Case> cases = {
        {"none", {}, true, {{"No lessons", false, "-"}}},
        {"course ids only", {{"51", "Travel", "Trips"}, {"55", "", ""}, {"50", "x", ""}}, true, {{"No lessons", false, "-"}}},
        {"one chapter",
         {{"A1", "Greetings", "Business"}},
         true,
         {{"Business", true, ""}, {"Greetings", false, "A1"}}},
        {"a category split by another keeps one heading, record order kept",
         {{"A1", "One", "Business"}, {"B1", "Two", "Travel"}, {"A2", "Three", "Business"}, {"B2", "Four", "Travel"}},
         true,
         {{"Business", true, ""},
          {"One", false, "A1"},
          {"Three", false, "A2"},
          {"Travel", true, ""},
          {"Two", false, "B1"},
          {"Four", false, "B2"}}},
        {"empty title and empty category",
         {{"C7", "", ""}, {"C8", "Named", ""}},
         true,
         {{"General", true, ""}, {"Netpack C7", false, "C7"}, {"Named", false, "C8"}}},
        {"headings matched without regard to case, categories exactly",
         {{"A1", "One", "Business"}, {"A2", "Two", "business"}},
         true,
         {{"Business", true, ""}, {"Two", false, "A2"}, {"One", false, "A1"}}},
        {"a chapter titled like a later category: that category's chapters follow it, without a heading",
         {{"A1", "Travel", "Business"}, {"B1", "Two", "travel"}, {"C1", "Three", "Business"}},
         true,
         {{"Business", true, ""}, {"Travel", false, "A1"}, {"Three", false, "C1"}, {"Two", false, "B1"}}},
        {"no headings: record order, 55 left out",
         {{"A1", "One", "Business"}, {"55", "Course", "Business"}, {"B1", "Two", "Travel"}, {"A2", "Three", "Business"}},
         false,
         {{"One", false, "A1"}, {"Two", false, "B1"}, {"Three", false, "A2"}}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since all cases share the one comparison
        // below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(BuildNetpackEntries(c.records, c.headings, "General", "No lessons")), c.expected);
    }
}

TEST(NetpackEntries, LogsHeadingsAndChapters) {
    testsupport::LogCapture log;
    BuildNetpackEntries({{"A1", "", "Business"}}, true, "General", "None");
    EXPECT_TRUE(log.Contains("Adding heading: Business"));
    // The title is empty in the record, so the log shows the name that was put in its place.
    EXPECT_TRUE(log.Contains("Adding netpack: Netpack A1"));
}

TEST(NetpacksMenuRules, MoveOnAndPictures) {
    // The argument is the screen the learner came from. Coming from the catalog, or from the menu
    // itself, an empty menu leads home; otherwise it leads to the catalog. Were the catalog sent
    // to the catalog again, leaving it for an empty menu would go round in a circle.
    EXPECT_EQ(CCanvasNetpacksMenu::MoveOnTarget(kIdLessonsDownload), kIdHome);
    EXPECT_EQ(CCanvasNetpacksMenu::MoveOnTarget(kIdNetpacksMenu), kIdHome);
    EXPECT_EQ(CCanvasNetpacksMenu::MoveOnTarget(kIdHome), kIdLessonsDownload);
    // With 0, no screen at all, the catalog is the target too.
    EXPECT_EQ(CCanvasNetpacksMenu::MoveOnTarget(0), kIdLessonsDownload);
    // The picture's name is a fixed prefix and the category in capitals; an empty category takes
    // the GENERAL picture.
    EXPECT_EQ(CCanvasNetpacksMenu::CategoryPicture("Business"), "ANI_ONLINEMENU_BUSINESS");
    EXPECT_EQ(CCanvasNetpacksMenu::CategoryPicture(""), "ANI_ONLINEMENU_GENERAL");
}

namespace {

class NetpacksMenu : public shelltest::ShellTest {
protected:
    // The derived fixture passes other display sizes; the tests that use this one directly run at
    // 1024 by 768.
    explicit NetpacksMenu(ui::Size display = {1024, 768}) : ShellTest(shelltest::kCourse, display) {}
    void SetUp() override {
        ShellTest::SetUp();
        RegisterOnlineScreens();
    }
    // Puts a record straight into the course data, without any chapter files: the menu lists such
    // a chapter, but it cannot be opened. It needs the frame's info manager, so it is called after
    // Start, and before the menu opens so that the menu finds the record. The list takes over the
    // record.
    void AddNetpack(std::uint32_t id, const std::string& chapter, const std::string& name, const std::string& category) {
        auto record = std::make_unique<CDATANetpacks>();
        record->m_nID = id;
        record->m_strChapter = chapter;
        record->m_strName = name;
        record->m_strCategory = category;
        frame().GetInfoManager()->m_GlobalDataManager.m_dlNetpacks.GetList()->AddTail(std::move(record));
    }
    // Null when the menu is not the current screen, for instance after an empty menu has moved on.
    CCanvasNetpacksMenu* Menu() { return dynamic_cast<CCanvasNetpacksMenu*>(frame().GetCurrentCanvas()); }
};

} // namespace

// The menu at each display size the program lays out for.
class NetpacksMenuAtSize : public NetpacksMenu, public ::testing::WithParamInterface<ui::Size> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so it can already be read
    // here.
    NetpacksMenuAtSize() : NetpacksMenu(GetParam()) {}
};

// The uninstall button hangs below the category picture, which keeps its aspect and so reaches
// lower than its reference place on the wider screens: a clear gap between them at every size.
TEST_P(NetpacksMenuAtSize, UninstallButtonStandsClearBelowThePicture) {
    Start();
    Go(kIdHome);
    // One chapter is needed, as an empty menu would move on to another screen.
    AddNetpack(900, "A1", "Greetings", "Business");
    Go(kIdNetpacksMenu);
    CCanvasNetpacksMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    const ui::Rect picture = CCanvasMenuBase::ClientRectOf(*menu->GetPicture());
    const ui::Rect button = CCanvasMenuBase::ClientRectOf(*menu->GetUninstallButton());
    // With an empty rectangle the gap below would say nothing about the picture.
    ASSERT_FALSE(picture.empty());
    EXPECT_GE(button.top - picture.bottom, 8) << "picture bottom " << picture.bottom << ", button top " << button.top;
    EXPECT_LT(button.left, picture.left);
    // Moving the button down to clear the picture must not push it out of the menu's own area.
    EXPECT_LE(button.bottom, CCanvasMenuBase::ClientRectOf(*menu).bottom);
}

INSTANTIATE_TEST_SUITE_P(Sizes, NetpacksMenuAtSize,
                         ::testing::Values(ui::Size{640, 480}, ui::Size{800, 600}, ui::Size{1024, 768}),
                         [](const ::testing::TestParamInfo<ui::Size>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, which gives for example "640x480".
                             return std::to_string(info.param.cx) + "x" + std::to_string(info.param.cy);
                         });

TEST_F(NetpacksMenu, WithoutDownloadsMovesOnToTheCatalogFromHome) {
    Start();
    Go(kIdHome);
    // The target depends on the screen the learner comes from, so that screen is checked first.
    ASSERT_EQ(frame().GetCurrentId(), kIdHome);
    Go(kIdNetpacksMenu);
    // Messages still waiting are handled before the check, so a move that the menu has only posted
    // counts as well.
    desk.pumpPending();
    // The sample course's chapter 51 belongs to the course: the menu lists nothing and moves on.
    EXPECT_EQ(frame().GetCurrentId(), kIdLessonsDownload);
}

TEST_F(NetpacksMenu, ListsChaptersHoversAndOpens) {
    Start();
    Go(kIdHome);
    AddNetpack(900, "A1", "Greetings", "Business");
    AddNetpack(901, "B1", "", "");
    Go(kIdNetpacksMenu);
    CCanvasNetpacksMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    NetpackListBox* list = menu->GetList();
    // Two chapters in two categories make four lines: 0 the Business heading, 1 Greetings, 2 the
    // General heading, 3 "Netpack B1". Chapters are therefore at 1 and 3.
    ASSERT_EQ(list->GetCount(), 4);
    EXPECT_TRUE(menu->UninstallLive());
    ASSERT_NE(list->GetItem(1), nullptr);
    EXPECT_EQ(list->GetItem(1)->m_strChapterId, "A1");
    EXPECT_EQ(list->GetItem(3)->m_strChapterId, "B1");

    // The mouse over the first heading, then below the last line.
    const ui::Rect line0 = [&] {
        ui::Rect r;
        ui::sendMessage(list->GetSafeHwnd(), ui::LB_GETITEMRECT, 0, reinterpret_cast<ui::LPARAM>(&r));
        return r;
    }();
    ui::sendMessage(list->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(5, (line0.top + line0.bottom) / 2));
    desk.pumpPending();
    EXPECT_EQ(menu->GetPictureName(), "ANI_ONLINEMENU_BUSINESS");
    // With no line under the mouse the picture goes back to the general one instead of keeping the
    // last category.
    ui::sendMessage(list->GetSafeHwnd(), ui::WM_MOUSEMOVE, 0, ui::MAKELPARAM(5, 1000));
    desk.pumpPending();
    EXPECT_EQ(menu->GetPictureName(), "ANI_ONLINEMENU_GENERAL");

    // A heading opens nothing; an unopenable chapter leaves the learner on the menu.
    EXPECT_FALSE(menu->ChooseLine(0));
    // B1 exists only as a record, so opening it fails and the current screen has to stay the menu.
    EXPECT_FALSE(menu->ChooseLine(3));
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentId(), kIdNetpacksMenu);
}

TEST_F(NetpacksMenu, RefusedRemovalKeepsTheChapter) {
    Start();
    AddNetpack(900, "A1", "Greetings", "Business");
    // No such chapter among the records: the course data refuses and nothing changes.
    EXPECT_FALSE(NetpackUninstallDialog::UninstallChapter("Z9"));
    // The refusal is shown to the learner in exactly one message box, which names the chapter.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Z9"), std::string::npos) << boxes[0];
    // An empty id is refused too, before it could stand for a chapter.
    EXPECT_FALSE(NetpackUninstallDialog::UninstallChapter(""));
    // CourseRecords gives one entry for each record of the course data, the course's own ones
    // included; those are left out later, when the lines are built.
    EXPECT_EQ(static_cast<int>(NetpackListBox::CourseRecords().size()),
              frame().GetInfoManager()->m_GlobalDataManager.m_dlNetpacks.GetList()->GetCount());
}

TEST_F(NetpacksMenu, RemovalTakesTheChaptersFilesFromTheWritableCopy) {
    Start();
    const auto folders = platform::courseFolders();
    ASSERT_TRUE(folders.has_value());
    // A chapter's files are found by its id: the library "Chap" + id and the folder "Speech" + id.
    // The library of Q8 is there to show that a neighbour with a similar name is left alone.
    const fs::path library = folders->writable / "DATA" / "Chapter Libraries" / "ChapQ7.trl";
    const fs::path grammar = folders->writable / "SpeechQ7" / "ENQ7VCBNa.bnf";
    const fs::path other = folders->writable / "DATA" / "Chapter Libraries" / "ChapQ8.trl";
    for (const fs::path& file : {library, grammar, other}) {
        fs::create_directories(file.parent_path());
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the removal.
        std::ofstream(file) << "x";
    }
    NetpackUninstallDialog::RemoveChapterFiles("Q7");
    EXPECT_FALSE(fs::exists(library));
    // The whole grammar folder goes, not only the file in it.
    EXPECT_FALSE(fs::exists(grammar.parent_path()));
    EXPECT_TRUE(fs::exists(other));
    // Nothing there: nothing to do, and no complaint.
    testsupport::LogCapture log;
    // The log capture starts after the first removal, so only this second call can have written to
    // it.
    NetpackUninstallDialog::RemoveChapterFiles("Q7");
    EXPECT_FALSE(log.Contains("stays"));
}

TEST_F(NetpacksMenu, RemovedChapterIsNoLongerTheOpenOne) {
    Start();
    // Unlike AddNetpack this installs the real files together with the record, so the chapter can
    // be opened.
    const fs::path data = onlinetest::InstallChapterA1(*frame().GetInfoManager(), course.dir());
    // An empty path means there is no writable copy to work in.
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(frame().OpenChapter("A1"));
    // The chapter has to be the open one before its removal, or the empty name checked below would
    // prove nothing.
    ASSERT_EQ(frame().GetChapter(), "A1");

    ASSERT_TRUE(NetpackUninstallDialog::UninstallChapter("A1"));
    // The frame must let go of the name as well as the files; a name left behind would still point
    // to a chapter that is gone.
    EXPECT_TRUE(frame().GetChapter().empty());
    EXPECT_FALSE(fs::exists(data / "ChapterA1.plv"));
    EXPECT_FALSE(fs::exists(data / "Chapter Libraries" / "ChapA1.trl"));
    // Asked again, the frame looks for the chapter's files and finds none.
    EXPECT_FALSE(frame().OpenChapter("A1"));
    // A chapter of the course itself still opens, so the refusal above concerns the removed
    // chapter and not the frame as a whole.
    EXPECT_TRUE(frame().OpenChapter("01"));
}

TEST_F(NetpacksMenu, TheUninstallerIsGivenTheChaptersGrammarFolder) {
    CMainApp& app = Start();
    std::string key = app.GetRegistryKey();
    // The same choice of key as for the online settings: the application's own, or else the one in
    // its variables.
    if (key.empty() && app.GetAppVariables()) key = app.GetAppVariables()->GetRegistryKey();
    const std::string section = "Software\\" + key + "\\" + app.GetAppName() + "\\Path";
    app.GetProfileStore().setString(section, "IUCHECK", "");
    // An empty list is the sign that there is no program to start.
    EXPECT_TRUE(NetpackUninstallDialog::UninstallerArguments("A1").empty()) << "no uninstaller: nothing runs";
    app.GetProfileStore().setString(section, "IUCHECK", "/opt/iu check");
    // The first element is the program and the second its argument, "Speech" + id. The path stays
    // one element despite its space and needs no quotes.
    EXPECT_EQ(NetpackUninstallDialog::UninstallerArguments("A1"), (std::vector<std::string>{"/opt/iu check", "SpeechA1"}));
}

// Opening a chapter: its data and its library, and what a failure leaves.
#include "tests/shell/ProgramFixture.h"

#include <fstream>

#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "shell/ScreenIds.h"

using namespace shelltest;

namespace {

std::string currentLibrary() {
    TLibrary* library = GetResourceManager()->GetLibrary(false);
    std::string name = library ? fs::path(library->GetName()).filename().string() : std::string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

TEST_F(ShellTest, OpensAChapterWithItsDataAndLibrary) {
    Start();
    EXPECT_TRUE(frame().OpenChapter("01"));
    EXPECT_EQ(frame().GetChapter(), "01");
    EXPECT_EQ(currentLibrary(), "chap01.trl");
    // Already open: nothing is read again.
    const auto path = frame().GetInfoManager()->m_strChapterPath;
    EXPECT_TRUE(frame().OpenChapter("01"));
    // "1" is compared before its zero is added, so it opens "01" once more, successfully.
    EXPECT_TRUE(frame().OpenChapter("1"));
    EXPECT_EQ(frame().GetChapter(), "01");
    EXPECT_EQ(frame().GetInfoManager()->m_strChapterPath, path);
    // A library that is already the current one opens too.
    EXPECT_TRUE(frame().OpenChapterLibrary("01"));
    EXPECT_TRUE(frame().OpenChapterNumber(2));
    EXPECT_EQ(currentLibrary(), "chap02.trl");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellTest, AChapterIdMustBeShortLettersAndDigits) {
    Start();
    ASSERT_TRUE(frame().OpenChapter("01"));
    for (const char* bad : {"", "../01", "0 1", "01/..", "ABCDEFGHI", "01\\x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(frame().OpenChapter(bad));
        EXPECT_EQ(frame().GetChapter(), "01");
    }
    EXPECT_TRUE(CMainFrame::IsValidChapterId("CULTURAL"));
    EXPECT_TRUE(boxes.empty()); // logged, not shown
}

// A chapter whose data or library is missing is told and leaves the open chapter usable.
TEST(ShellChapters, AFailureKeepsTheOpenChapter) {
    struct Case {
        const char* name;
        const char* removed; // under DATA
        const char* message;
    };
    const Case cases[] = {
        {"data", "CHAPTER02.PLV", "Could not open the Data Correctly"},
        {"library", "Chapter Libraries/Chap02.trl", "The Chapter Resources could not be found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = fs::path(PARLAVO_TEST_TMP) / (std::string("chapters_") + c.name);
        fs::remove_all(copy);
        fs::create_directories(copy);
        fs::copy(kCourse, copy, fs::copy_options::recursive);
        fs::remove_all(copy / "DATA" / c.removed);
        CourseFolder folder(copy);
        LoadProgramResources();
        ResetFirstSignIn();
        platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
        std::vector<std::string> boxes;
        desk.setMessageBoxHook([&](const platform::ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return platform::ui::IDOK;
        });
        {
            CMainApp app;
            ASSERT_TRUE(app.InitInstance());
            CMainFrame& frame = *app.GetMainFrame();
            ASSERT_TRUE(frame.OpenChapter("01"));
            const std::size_t records = frame.GetInfoManager()->m_ChapterDataManager.GroupIds().size();
            EXPECT_FALSE(frame.OpenChapter("02"));
            EXPECT_EQ(boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(frame.GetChapter(), "01");
            EXPECT_EQ(currentLibrary(), "chap01.trl");
            EXPECT_EQ(frame.GetInfoManager()->m_ChapterDataManager.GroupIds().size(), records);
            EXPECT_NE(frame.GetInfoManager()->m_strChapterPath.find("CHAPTER01"), std::string::npos);
            // Reopening the open chapter is still the cheap no-op, and rightly so.
            EXPECT_TRUE(frame.OpenChapter("01"));
            platform::ui::destroyWindow(frame.GetSafeHwnd());
            desk.pumpPending();
            app.ExitInstance();
        }
    }
}

// An uninstalled chapter that was open goes with its data, the screens made while it was open and
// the downloaded lesson's course mode: nothing shown afterwards holds what was removed.
TEST_F(ShellTest, AForgottenChapterTakesItsDataScreensAndCourseModeAlong) {
    CMainApp& app = Start();
    Go(kIdHome);
    ASSERT_TRUE(frame().OpenChapter("01"));
    app.m_nCourseMode = 2;
    for (int id : {kIdBasicVocabulary, kIdBasicDialogue, kIdNetpacksMenu}) Go(id);
    const auto screenOf = [&](int id) { return frame().FindCanvasEntry(static_cast<std::uint16_t>(id))->screen.get(); };
    ASSERT_NE(screenOf(kIdBasicVocabulary), nullptr);
    TCanvas* menu = screenOf(kIdNetpacksMenu);
    TCanvas* home = screenOf(kIdHome);
    InfoManager& info = *frame().GetInfoManager();
    ASSERT_GT(info.m_ChapterDataManager.m_dlVocabulary.GetCount(), 0);

    frame().ForgetChapter("02"); // not the open one: nothing changes
    EXPECT_EQ(frame().GetChapter(), "01");
    EXPECT_NE(screenOf(kIdBasicDialogue), nullptr);
    EXPECT_EQ(app.m_nCourseMode, 2);

    frame().ForgetChapter("01");
    EXPECT_EQ(frame().GetChapter(), "");
    EXPECT_EQ(info.m_ChapterDataManager.m_dlVocabulary.GetCount(), 0);
    EXPECT_EQ(screenOf(kIdBasicVocabulary), nullptr);
    EXPECT_EQ(screenOf(kIdBasicDialogue), nullptr);
    EXPECT_EQ(screenOf(kIdNetpacksMenu), menu) << "the screen shown stays";
    EXPECT_EQ(screenOf(kIdHome), home) << "a screen kept for the run stays";
    EXPECT_EQ(app.m_nCourseMode, 0);
    // The basic lesson bar now leads to the basic lessons menu.
    EXPECT_EQ(frame().GetLessonBar().GetBackValue(6), kIdBasicLessonsMenu);
    Go(kIdBasicVocabulary);
    EXPECT_EQ(frame().GetCurrentId(), kIdBasicVocabulary);
    EXPECT_TRUE(boxes.empty());
}

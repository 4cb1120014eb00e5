// The online lessons' main screen: the movie's still, the button below it leading to the catalog,
// and the local catalog page in the shared browser, loaded again at every return; without the
// movie the rest of the screen works.
#include <gtest/gtest.h>

#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/SmackerWin.h"
#include "framework/WebBrowser.h"
#include "online/screens/CanvasLessonsMain.h"
#include "online/screens/Register.h"
#include "platform/ui/WindowSystem.h"
#include "platform/web/Browser.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/LogCapture.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

TEST(LessonsMainPaths, PageAndMovie) {
    EXPECT_EQ(CCanvasLessonsMain::LocalPage(".\\DATA\\HTML", "/c/DATA"), ".\\DATA\\HTML\\LocalCatalog.html");
    // No page folder set: the data folder's pages.
    EXPECT_EQ(CCanvasLessonsMain::LocalPage("", "/c/DATA"), "/c/DATA/HTML\\LocalCatalog.html");
    EXPECT_EQ(CCanvasLessonsMain::MoviePath("/cd"), "/cd/Movie/IntroMovie320.smk");
}

namespace {

class LessonsMain : public shelltest::ShellTest {
protected:
    LessonsMain() = default;
    LessonsMain(const fs::path& course) : ShellTest(course, {1024, 768}) {}
    void SetUp() override {
        ShellTest::SetUp();
        RegisterOnlineScreens();
    }
    CCanvasLessonsMain* Screen() { return dynamic_cast<CCanvasLessonsMain*>(frame().GetCurrentCanvas()); }
    std::string Shown(CCanvasLessonsMain& screen) {
        platform::web::Browser* browser = screen.GetBrowser() ? screen.GetBrowser()->GetBrowser() : nullptr;
        return browser && !browser->showsErrorPage() ? browser->locationUrl() : std::string("(none)");
    }
    static ui::Rect RectOf(const TWnd& child) {
        return ui::mapWindowRect({}, ui::getParent(child.GetSafeHwnd()), ui::getWindowRect(child.GetSafeHwnd()));
    }
};

} // namespace

TEST_F(LessonsMain, ShowsTheStillThePageAndLeadsToTheCatalog) {
    Start();
    Go(kIdHome);
    Go(kIdLessonsMain);
    CCanvasLessonsMain* screen = Screen();
    ASSERT_NE(screen, nullptr);

    TSmackerWin* movie = screen->GetMovie();
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->HasMovie());
    EXPECT_FALSE(movie->IsPlaying());
    EXPECT_EQ(movie->GetCurrentFrame(), 1);
    EXPECT_TRUE(ui::isWindowVisible(movie->GetSafeHwnd()));

    // The button: 5 below the movie window, as wide as it and aligned with it.
    const ui::Rect m = RectOf(*movie);
    const ui::Rect b = RectOf(*screen->GetMoreButton());
    EXPECT_EQ(b.left, m.left);
    EXPECT_EQ(b.right, m.right);
    EXPECT_EQ(b.top, m.bottom + 5);

    // The shared browser is this screen's, beside the movie, on the local page.
    TInternetManager* internet = GetInternetManager();
    ASSERT_NE(internet, nullptr);
    EXPECT_EQ(internet->GetBrowserCanvas(), screen);
    ASSERT_NE(screen->GetBrowser(), nullptr);
    EXPECT_EQ(screen->GetPage(), ".\\DATA\\HTML\\LocalCatalog.html");
    EXPECT_NE(Shown(*screen).find("LocalCatalog.html"), std::string::npos) << Shown(*screen);
    EXPECT_GT(RectOf(*screen->GetBrowser()).left, m.right);

    // Links of the page are followed; a return loads the local page again.
    screen->GetBrowser()->Navigate("about:blank");
    EXPECT_EQ(Shown(*screen).find("LocalCatalog.html"), std::string::npos);
    Go(kIdHome);
    Go(kIdLessonsMain);
    ASSERT_EQ(Screen(), screen);
    EXPECT_NE(Shown(*screen).find("LocalCatalog.html"), std::string::npos) << Shown(*screen);

    ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasLessonsMain::kGetMoreCommand, 0);
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentId(), kIdLessonsDownload);
}

namespace {

// A copy of the sample course without the introduction movie.
fs::path CourseWithoutMovie() {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "course-without-intro-movie";
    fs::remove_all(dir);
    fs::create_directories(dir); // the binary's folder may not be there yet
    fs::copy(shelltest::kCourse, dir, fs::copy_options::recursive);
    fs::remove(dir / "Movie" / "IntroMovie320.smk");
    return dir;
}

class LessonsMainWithoutMovie : public LessonsMain {
protected:
    LessonsMainWithoutMovie() : LessonsMain(CourseWithoutMovie()) {}
};

} // namespace

TEST_F(LessonsMainWithoutMovie, TheRestOfTheScreenWorks) {
    testsupport::LogCapture log;
    Start();
    Go(kIdHome);
    Go(kIdLessonsMain);
    CCanvasLessonsMain* screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->GetMovie()->HasMovie());
    EXPECT_TRUE(log.Contains("IntroMovie320.smk"));
    EXPECT_NE(Shown(*screen).find("LocalCatalog.html"), std::string::npos);
    ui::sendMessage(screen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasLessonsMain::kGetMoreCommand, 0);
    desk.pumpPending();
    EXPECT_EQ(frame().GetCurrentId(), kIdLessonsDownload);
}

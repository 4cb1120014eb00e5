// The online screens with what can go wrong around them: a lesson server nobody answers on, a
// removal the learner's copy of the course cannot take, and a course folder nothing may be written
// to. Each case ends with a message or an error page, the learner's chapters as they were, and a
// program that still goes where the learner asks.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "framework/SmackerWin.h"
#include "framework/WebBrowser.h"
#include "online/DownloadDialog.h"
#include "online/screens/CanvasLessonsDownload.h"
#include "online/screens/CanvasLessonsMain.h"
#include "online/screens/CanvasNetpacksMenu.h"
#include "online/screens/NetpackListBox.h"
#include "online/screens/NetpackUninstallDialog.h"
#include "online/screens/Register.h"
#include "platform/core/RegistryStore.h"
#include "platform/web/Browser.h"
#include "resources/TResourceManager.h"
#include "shell/CourseCheck.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"
#include "tests/online_screens/InstalledChapter.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TreeSnapshot.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// A port of 127.0.0.1 that nothing listens on (taken from the system, then let go).
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

class OnlineBadInput : public shelltest::ShellTest {
protected:
    OnlineBadInput() = default;
    explicit OnlineBadInput(const fs::path& course) : ShellTest(course, {1024, 768}) {}
    void SetUp() override {
        ShellTest::SetUp();
        RegisterOnlineScreens();
    }
    void PointAt(CMainApp& app, int httpPort, int ftpPort) {
        std::string key = app.GetRegistryKey();
        if (key.empty() && app.GetAppVariables()) key = app.GetAppVariables()->GetRegistryKey();
        const std::string path = "Software\\" + key + "\\" + app.GetAppName() + "\\Online";
        app.GetProfileStore().setString(path, "ServerHost", "127.0.0.1");
        app.GetProfileStore().setString(path, "HttpPort", std::to_string(httpPort));
        app.GetProfileStore().setString(path, "FtpPort", std::to_string(ftpPort));
    }
    // Goes to the screen the main screen's button leads to.
    void GetMore() {
        ui::sendMessage(frame().GetCurrentCanvas()->GetSafeHwnd(), MSG_FLEXBUTTON_UP, CCanvasLessonsMain::kGetMoreCommand, 0);
        desk.pumpPending();
    }
};

} // namespace

TEST_F(OnlineBadInput, UnreachableServerShowsTheErrorPageAndTheDownloadFails) {
    CMainApp& app = Start();
    const int closed = ClosedPort();
    PointAt(app, closed, closed);
    Go(kIdHome);
    Go(kIdLessonsMain);
    GetMore();
    ASSERT_EQ(frame().GetCurrentId(), kIdLessonsDownload);
    auto* catalog = dynamic_cast<CCanvasLessonsDownload*>(frame().GetCurrentCanvas());
    ASSERT_NE(catalog, nullptr);
    platform::web::Browser* browser = catalog->GetBrowser()->GetBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(testsupport::pumpUntil(desk, [&] { return browser->showsErrorPage(); }));
    EXPECT_FALSE(catalog->BackEnabled());

    // A download link of the online host's page: the FTP server does not answer either.
    testsupport::LogCapture log;
    EXPECT_TRUE(catalog->OnBeforeNavigate("http://127.0.0.1:" + std::to_string(closed) +
                                          "/get?FTP=ftp://127.0.0.1/A1/ChapterA1.zip"));
    DownloadDialog* dialog = catalog->GetDownloadDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(testsupport::pumpUntil(desk, [&] { return !dialog->IsWorkerRunning() && log.Contains("login to 127.0.0.1 failed"); }));
    const auto folders = platform::courseFolders();
    ASSERT_TRUE(folders.has_value());
    EXPECT_FALSE(fs::exists(folders->writable / "DATA" / "ChapterA1.plv"));
    Go(kIdHome);
    EXPECT_EQ(frame().GetCurrentId(), kIdHome);
}

TEST_F(OnlineBadInput, ARemovalTheCopyCannotTakeKeepsTheChapterAndSaysSo) {
    Start();
    const fs::path data = onlinetest::InstallChapterA1(*frame().GetInfoManager(), course.dir());
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(frame().OpenChapter("A1"));
    {
        // The learner's copy turned read-only: no file can be renamed into place.
        testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Crash, EROFS, testsupport::FileFaults::Op::Rename);
        EXPECT_FALSE(NetpackUninstallDialog::UninstallChapter("A1"));
        EXPECT_TRUE(faults.fired());
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("En la estaci"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("No se pudo desinstalar"), std::string::npos) << boxes[0];
    // Nothing lost: the chapter is listed, its files stay, it is still the open one and its
    // library is there again.
    std::vector<std::string> listed;
    for (const NetpackSource& r : NetpackListBox::CourseRecords()) listed.push_back(r.chapterId);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "A1"), listed.end());
    EXPECT_TRUE(fs::exists(data / "ChapterA1.plv"));
    EXPECT_TRUE(fs::exists(data / "Chapter Libraries" / "ChapA1.trl"));
    EXPECT_EQ(frame().GetChapter(), "A1");
    EXPECT_NE(GetResourceManager()->FindLibrary(frame().GetChapterLibraryName()), nullptr);
    Go(kIdNetpacksMenu);
    EXPECT_EQ(frame().GetCurrentId(), kIdNetpacksMenu) << "the menu lists the chapter";
}

namespace {

// A copy of the sample course with its permissions taken away: the program reads it only.
fs::path ReadOnlyCourse() {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "read-only-course";
    if (fs::exists(dir)) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    // The binary's folder may not be there yet: this suite may be the first of it to run.
    fs::create_directories(dir.parent_path());
    fs::copy(shelltest::kCourse, dir, fs::copy_options::recursive);
    for (const auto& e : fs::recursive_directory_iterator(dir))
        fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    return dir;
}

class OnlineReadOnlyCourse : public OnlineBadInput {
protected:
    OnlineReadOnlyCourse() : OnlineBadInput(ReadOnlyCourse()) {}
};

} // namespace

TEST_F(OnlineReadOnlyCourse, ScreensWorkAndAChapterComesAndGoesInTheLearnersCopyOnly) {
    const fs::path courseDir = fs::current_path();
    const testsupport::TreeSnapshot before = testsupport::snapshotTree(courseDir);
    Start();
    Go(kIdHome);
    Go(kIdLessonsMain);
    auto* main = dynamic_cast<CCanvasLessonsMain*>(frame().GetCurrentCanvas());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->GetMovie()->HasMovie());
    const fs::path data = onlinetest::InstallChapterA1(*frame().GetInfoManager(), course.dir());
    ASSERT_FALSE(data.empty());
    Go(kIdNetpacksMenu);
    auto* menu = dynamic_cast<CCanvasNetpacksMenu*>(frame().GetCurrentCanvas());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->UninstallLive());
    EXPECT_TRUE(NetpackUninstallDialog::UninstallChapter("A1"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(fs::exists(data / "ChapterA1.plv"));
    EXPECT_EQ(testsupport::snapshotTree(courseDir), before) << "nothing was written into the course folder";
}

namespace {

// A table that holds every required variable but one.
class TableLacking : public NamedValueTable {
public:
    explicit TableLacking(std::string_view lacking) {
        Add(AppVariable{"TITLE", AppVariable::Text, 0, "Parlavo", 0});
        for (const std::string_view name : RequiredAppVariables())
            if (name != lacking) Add(AppVariable{std::string(name), AppVariable::Text, 0, "x", 0});
    }
};

} // namespace

// The online screens' texts are among those a course must give: a course lacking one is named at
// start, as one lacking a text of the shell is.
TEST(OnlineScreensTexts, ACourseLackingOneIsNamed) {
    RegisterOnlineScreens();
    const auto& required = RequiredAppVariables();
    for (const char* name : {"NETPACK_TEXT", "GET_DL_LESSONS", "MORE_MSG", "STUDY_PLAN_MSG", "NO_LESSONS_AVAIL", "GO_BACK"})
        EXPECT_NE(std::find(required.begin(), required.end(), name), required.end()) << name;
    EXPECT_TRUE(std::is_sorted(required.begin(), required.end()));
    const fs::path file = shelltest::kCourse / "DATA" / "App.plv";
    for (const char* lacking : {"NETPACK_TEXT", "YES"}) {
        const auto problem = CheckAppVariables(TableLacking(lacking), file);
        ASSERT_TRUE(problem) << lacking;
        EXPECT_NE(problem->what.find(lacking), std::string::npos) << problem->what;
    }
    EXPECT_FALSE(CheckAppVariables(TableLacking(""), file));
}

// The online catalog screen: its address, Back following the pages opened, and which download
// links start the download dialog.
#include <gtest/gtest.h>

#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "online/DownloadDialog.h"
#include "online/screens/CanvasLessonsDownload.h"
#include "online/screens/Register.h"
#include "platform/core/RegistryStore.h"
#include "shell/ScreenIds.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LogCapture.h"

TEST(LessonsDownloadAddress, EncodesEveryValue) {
    // Port 80 is left out of the address, while 8080 in the second case is written. The program id
    // is "PV" followed by the encoded last argument, so "E" gives PVE and "a=b" gives PVa%3Db.
    EXPECT_EQ(CCanvasLessonsDownload::CatalogAddress("online.example", 80, "ab-12", "Ann & Bo", "E"),
              "http://online.example/Netpacks/Catalog.asp?ClientID=ab-12&SignInName=Ann%20%26%20Bo&ProgramID=PVE"
              "&Version=8.0");
    EXPECT_EQ(CCanvasLessonsDownload::CatalogAddress("127.0.0.1", 8080, "x", "Test", "a=b"),
              "http://127.0.0.1:8080/Netpacks/Catalog.asp?ClientID=x&SignInName=Test&ProgramID=PVa%3Db&Version=8.0");
}

TEST(LessonsDownloadAddress, HostOfAnAddress) {
    const struct {
        const char* address;
        const char* host;
    } cases[] = {
        {"http://Online.Example/Netpacks/a.asp?FTP=x", "online.example"},
        {"http://127.0.0.1:8080/p", "127.0.0.1"},
        {"http://user:pw@evil.example:21/p", "evil.example"},
        {"http://online.example@evil.example/p", "evil.example"},
        {"http://[::1]:80/p", "::1"},
        {"file:///tmp/page.html", ""},
        {"page.html", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CCanvasLessonsDownload::HostOf(c.address), c.host) << c.address;
}

namespace {

class LessonsDownload : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        RegisterOnlineScreens();
        // A fatal failure in SetUp keeps the test body from running without a server.
        ASSERT_TRUE(server.ready());
        testsupport::LocalHttpServer::Response page;
        page.body = "<html><body><a href=\"/more.html\">More</a></body></html>";
        server.route("/Netpacks/Catalog.asp", page);
    }
    // The online settings pointing at the test's server.
    void PointAtServer(CMainApp& app) {
        std::string key = app.GetRegistryKey();
        // When the application has no registry key of its own, the one in its variables is used.
        // The settings are written after Start, which supplies the application, and before the
        // catalog screen opens, so that its start address carries this host and port.
        if (key.empty() && app.GetAppVariables()) key = app.GetAppVariables()->GetRegistryKey();
        const std::string path = "Software\\" + key + "\\" + app.GetAppName() + "\\Online";
        app.GetProfileStore().setString(path, "ServerHost", "127.0.0.1");
        app.GetProfileStore().setString(path, "HttpPort", std::to_string(server.port()));
    }
    // Null when another screen is the current one.
    CCanvasLessonsDownload* Screen() { return dynamic_cast<CCanvasLessonsDownload*>(frame().GetCurrentCanvas()); }
    testsupport::LocalHttpServer server;
};

} // namespace

TEST_F(LessonsDownload, BackFollowsThePagesAndLinksAreTakenFromTheOnlineHostOnly) {
    CMainApp& app = Start();
    PointAtServer(app);
    Go(kIdHome);
    Go(kIdLessonsDownload);
    CCanvasLessonsDownload* screen = Screen();
    ASSERT_NE(screen, nullptr);
    const std::string start = screen->GetStartAddress();
    // rfind with position 0 matches only at the very start, which makes this a prefix test; the
    // client id itself is left open.
    EXPECT_EQ(start.rfind("http://127.0.0.1:" + std::to_string(server.port()) + "/Netpacks/Catalog.asp?ClientID=", 0), 0u)
        << start;
    EXPECT_NE(start.find("&SignInName="), std::string::npos);
    EXPECT_FALSE(screen->BackEnabled());

    // An ordinary link enables Back; the start page again disables it.
    EXPECT_FALSE(screen->OnBeforeNavigate(server.url("/more.html")));
    // OnBeforeNavigate answered false, which lets the browser go on to the page; true stops the
    // navigation.
    EXPECT_TRUE(screen->BackEnabled());
    EXPECT_FALSE(screen->OnBeforeNavigate(start));
    EXPECT_FALSE(screen->BackEnabled());

    // A download link on another host's page starts nothing.
    EXPECT_FALSE(screen->OnBeforeNavigate("http://evil.example/page.html"));
    {
        testsupport::LogCapture log;
        // The answer is true although no download starts: a link with "FTP=" is stopped in either
        // case and is not loaded as a page.
        EXPECT_TRUE(screen->OnBeforeNavigate("http://evil.example/get?FTP=ftp://evil.example/A1/ChapterA1.zip"));
        EXPECT_EQ(screen->GetDownloadDialog(), nullptr);
        EXPECT_TRUE(log.Contains("is not taken"));
    }

    // On the online host's page the text after "FTP=" is the download link; the page stays.
    EXPECT_FALSE(screen->OnBeforeNavigate(start));
    // The line before brought the current page back to the online host; coming from the other
    // host's page, a download link was refused above.
    EXPECT_TRUE(screen->OnBeforeNavigate(server.url("/get?x=1&FTP=ftp://127.0.0.1:1/A1/ChapterA1.zip")));
    ASSERT_NE(screen->GetDownloadDialog(), nullptr);
    // The lesson path is the link without scheme, host, port and leading slash.
    EXPECT_EQ(screen->GetDownloadDialog()->GetLessonPath(), "A1/ChapterA1.zip");
    EXPECT_EQ(screen->GetCurrentAddress(), start);

    // Returning reloads the start page and disables Back.
    EXPECT_FALSE(screen->OnBeforeNavigate(server.url("/more.html")));
    Go(kIdHome);
    Go(kIdLessonsDownload);
    // The same screen object comes back, so the Back state left by "/more.html" has to be cleared
    // on return.
    EXPECT_EQ(Screen(), screen);
    EXPECT_FALSE(screen->BackEnabled());
    EXPECT_EQ(screen->GetCurrentAddress(), screen->GetStartAddress());
}

// The browser window on a headless desktop: navigation and its notifications, history, scrolling,
// cursors, error pages, and http pages from a server started here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "WebTestSupport.h"
#include "platform/ui/Desktop.h"
#include "platform/web/Browser.h"
#include "platform/web/WebSettings.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/ShownWhereDrawn.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;

constexpr ui::UINT kId = 0xE900;
constexpr ui::Pixel kMarker = 0xFF00FF;

// Pages: the index (a title, two links, a tall spacer, a marked block and an anchor at the bottom),
// a page without a title, and a long page.
void writePages(const fs::path& html) {
    webtest::writeFile(html / "index.html",
                       "<html><head><title>Index</title></head><body style='margin:0'>"
                       "<a href='second.html' style='display:block;height:30px'>Second</a>"
                       "<a href='#bottom' style='display:block;height:30px'>Down</a>"
                       "<div style='height:40px;background:#ff00ff'></div>"
                       "<div style='height:2000px'></div><h2 id='bottom'>Bottom</h2></body></html>");
    webtest::writeFile(html / "second.html", "<body><p>Second page, Gram\xE1tica</p><a href='index.html'>back</a></body>");
}

class BrowserTest : public ::testing::Test {
protected:
    // A page's text without the places it offers to break a line.
    static std::string Unbroken(std::string text) {
        for (auto at = text.find("<wbr>"); at != std::string::npos; at = text.find("<wbr>", at)) text.erase(at, 5);
        return text;
    }
    void SetUp() override {
        dir = webtest::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        writePages(dir / "HTML");
        web::WebSettings s;
        s.localRoots = {dir};
        s.limits.totalTimeoutMs = 2000;
        web::setWebSettings(s);
        ui::WindowClass cls;
        cls.name = "BrowserTestOwner";
        cls.proc = [this](ui::HWND h, ui::UINT m, ui::WPARAM w, ui::LPARAM l) -> ui::LRESULT {
            if (m == web::WM_BROWSER_EVENT) {
                auto* e = reinterpret_cast<web::BrowserEvent*>(l);
                EXPECT_EQ(w, kId);
                EXPECT_EQ(e->dispatchId, web::DISPID_BEFORENAVIGATE2);
                events.push_back(e->url);
                e->cancel = cancelIf && cancelIf(e->url);
                return 0;
            }
            return ui::defWindowProc(h, m, w, l);
        };
        cls.background = ui::RGB(0, 0, 0);
        ui::registerClass(cls);
        owner = ui::createWindowEx(0, "BrowserTestOwner", "", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, {0, 0, 640, 480}, {});
        browser = web::Browser::create("browser", ui::WS_CHILD | ui::WS_VISIBLE, {20, 20, 420, 320}, owner, kId);
        ASSERT_TRUE(browser);
    }
    void TearDown() override { web::setWebSettings({}); }

    web::Browser& b() { return *web::Browser::from(browser); }
    std::string page(const char* name) { return (dir / "HTML" / name).string(); }
    ui::Point screen(int x, int y) { return ui::clientToScreen(browser, {x, y}); }
    void click(int x, int y) {
        desk.injectClick(screen(x, y));
        desk.pumpPending();
    }
    bool waitFor(const std::function<bool()>& done) { return testsupport::pumpUntil(desk, done); }

    void wheel(int delta) { desk.inject({ui::InputKind::MouseWheel, screen(100, 100), {}, delta, 0, {}}); }

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {640, 480}}};
    fs::path dir;
    ui::HWND owner, browser;
    std::vector<std::string> events;
    std::function<bool(const std::string&)> cancelIf;
};

TEST_F(BrowserTest, FollowsALinkAfterAskingItsCreatorAndGoesBack) {
    b().navigate(page("index.html"));
    desk.pumpPending();
    ASSERT_EQ(events, std::vector<std::string>{page("index.html")});
    EXPECT_EQ(b().locationName(), "Index");
    desk.saveFrame(dir / "index.png");
    EXPECT_GT(webtest::countColour(desk.frame(), {20, 20, 420, 320}, kMarker), 1000);

    click(10, 10);
    const std::string second = "file://" + (dir / "HTML" / "second.html").generic_string();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], second);
    EXPECT_EQ(b().locationUrl(), second);
    EXPECT_EQ(b().locationName(), "second.html"); // no title: the file's name
    EXPECT_NE(b().pageText().find("Gram\xE1tica"), std::string::npos);
    EXPECT_EQ(webtest::countColour(desk.frame(), {20, 20, 420, 320}, kMarker), 0);

    EXPECT_TRUE(b().goBack());
    desk.pumpPending();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2], page("index.html"));
    EXPECT_EQ(b().locationName(), "Index");
    EXPECT_EQ(b().historyLength(), 2u);
    EXPECT_GT(webtest::countColour(desk.frame(), {20, 20, 420, 320}, kMarker), 1000);
    EXPECT_FALSE(b().goBack()) << "nothing before the first page";
}

TEST_F(BrowserTest, ACancelledNavigationLeavesThePageAndTheHistory) {
    b().navigate(page("index.html"));
    cancelIf = [](const std::string& url) { return url.find("second") != std::string::npos; };
    click(10, 10);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(b().locationName(), "Index");
    EXPECT_EQ(b().historyLength(), 1u);
    // A cancelled first navigation leaves the browser empty.
    cancelIf = [](const std::string&) { return true; };
    const ui::HWND other = web::Browser::create("b2", ui::WS_CHILD, {0, 0, 100, 100}, owner, kId);
    web::Browser::from(other)->navigate(page("index.html"));
    EXPECT_EQ(web::Browser::from(other)->locationUrl(), "");
}

TEST_F(BrowserTest, AFragmentLinkScrollsWithinThePageAndBackReturns) {
    b().navigate(page("index.html"));
    click(10, 40);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "file://" + (dir / "HTML" / "index.html").generic_string() + "#bottom");
    EXPECT_EQ(b().scrollTop(), b().pageHeight() - ui::getClientRect(browser).height()) << "as far as the page goes";
    EXPECT_EQ(b().historyLength(), 2u);
    EXPECT_TRUE(b().goBack());
    desk.pumpPending();
    EXPECT_EQ(b().scrollTop(), 0);
    EXPECT_EQ(b().locationName(), "Index");
}

TEST_F(BrowserTest, WheelKeysAndTheScrollBarMoveThePage) {
    b().navigate(page("index.html"));
    desk.pumpPending();
    EXPECT_TRUE(ui::getStyle(browser) & ui::WS_VSCROLL);
    const ui::Rect client = ui::getClientRect(browser);
    EXPECT_EQ(client.width(), 400 - 16);
    const int markerTop = webtest::firstRowWith(desk.frame(), {20, 20, 420, 320}, kMarker);

    struct Step {
        const char* name;
        std::function<void()> act;
        int want;
    };
    const int most = b().pageHeight() - client.height();
    const Step steps[] = {
        {"wheel down a notch", [&] { wheel(-120); }, 60},
        {"arrow down", [&] { desk.injectKey(ui::VK_DOWN); }, 100},
        {"page down", [&] { desk.injectKey(ui::VK_NEXT); }, 100 + client.height() - 40},
        {"end", [&] { desk.injectKey(ui::VK_END); }, most},
        {"home", [&] { desk.injectKey(ui::VK_HOME); }, 0},
        {"scroll bar's lower arrow", [&] { desk.injectClick(screen(client.right + 8, client.bottom - 4)); }, 40},
        {"wheel up past the top", [&] { wheel(360); }, 0},
    };
    ui::setFocus(browser);
    for (const Step& s : steps) {
        s.act();
        desk.pumpPending();
        EXPECT_EQ(b().scrollTop(), s.want) << s.name;
    }
    desk.injectKey(ui::VK_DOWN);
    desk.pumpPending();
    EXPECT_EQ(webtest::firstRowWith(desk.frame(), {20, 20, 420, 320}, kMarker), markerTop - 40);
}

TEST_F(BrowserTest, TheHandShowsOverLinksOnly) {
    b().navigate(page("index.html"));
    desk.pumpPending();
    desk.injectMouseMove(screen(10, 10));
    desk.pumpPending();
    EXPECT_EQ(desk.getCursor(), ui::loadCursor(ui::SystemCursor::Hand));
    desk.injectMouseMove(screen(10, 80));
    desk.pumpPending();
    EXPECT_EQ(desk.getCursor(), ui::loadCursor(ui::SystemCursor::Arrow));
}

TEST_F(BrowserTest, WhatCannotBeShownGivesOurErrorPageNamingTheAddress) {
    webtest::writeFile(dir.parent_path() / "outside.html", "<p>outside</p>");
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<div>";
    webtest::writeFile(dir / "HTML" / "deep.html", deep);
    const std::string cases[] = {
        page("deep.html"),
        page("missing.html"),
        (dir.parent_path() / "outside.html").string(),
        page("..\\..\\outside.html"),
        "ftp://host/Netpacks/x.exe",
        "http://127.0.0.1:1/refused.html",
    };
    for (const std::string& address : cases) {
        b().navigate(address);
        ASSERT_TRUE(waitFor([&] { return !b().busy(); })) << address;
        EXPECT_TRUE(b().showsErrorPage()) << address;
        EXPECT_EQ(b().locationName(), "Page not available") << address;
        EXPECT_NE(Unbroken(b().pageText()).find(address), std::string::npos) << address;
    }
    // Error pages are pages of the history like any other.
    EXPECT_EQ(b().historyLength(), std::size(cases));
}

// An address too long for the page's width wraps inside it: nothing is drawn in the page's right
// margin, and the whole address is on the page.
TEST_F(BrowserTest, TheErrorPageWrapsALongAddressWithinItsWidth) {
    const std::string cases[] = {
        page("a-rather-long-name/of-a-page-that-is-missing/from-the-folder-of-the-lessons.html"),
        "http://127.0.0.1:1/Netpacks/Catalog.asp?ClientID=b958cc94-9b0d-463f-9317-5d2a4e61c0aa&Language=es",
        "http://127.0.0.1:1/" + std::string(120, 'x') + ".html",
    };
    const ui::Rect browserRect = ui::getWindowRect(browser);
    const ui::Rect rightMargin{browserRect.right - 12, browserRect.top, browserRect.right, browserRect.bottom};
    for (const std::string& address : cases) {
        b().navigate(address);
        ASSERT_TRUE(waitFor([&] { return !b().busy(); })) << address;
        ASSERT_TRUE(b().showsErrorPage()) << address;
        desk.pumpPending();
        int inked = 0;
        for (int y = rightMargin.top; y < rightMargin.bottom; ++y)
            for (int x = rightMargin.left; x < rightMargin.right; ++x) {
                const ui::Pixel p = desk.frame().at(x, y);
                inked += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x80;
            }
        EXPECT_EQ(inked, 0) << address;
        EXPECT_NE(Unbroken(b().pageText()).find(address), std::string::npos) << address;
    }
}

// The words a page shows are reported where they are drawn, those the view shows whole; our error
// page lets a long address wrap rather than run past the view's right edge.
TEST_F(BrowserTest, ReportsTheWordsItShowsAndWrapsALongAddress) {
    b().navigate(page("second.html"));
    ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(browser, "Gram\xE1tica"));
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(browser, "back"));

    b().navigate(page("index.html"));
    ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
    const ui::Rect view = ui::getClientRect(browser);
    for (const ui::ShownText& word : ui::shownTexts(browser))
        EXPECT_TRUE(word.needed.top >= view.top && word.needed.bottom <= view.bottom) << word.text << " is cut";
    EXPECT_TRUE(testsupport::ShowsTextWhereDrawn(browser, "Down"));

    std::string address = "http://127.0.0.1:1/Netpacks/Catalog.asp?ClientId=0123456789";
    while (address.size() < 200) address += "&Version=0123456789";
    b().navigate(address);
    ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
    ASSERT_TRUE(b().showsErrorPage());
    int words = 0;
    for (const ui::ShownText& word : ui::shownTexts(browser)) {
        EXPECT_LE(word.needed.right, view.right) << word.text;
        words += word.text.find("Netpacks") != std::string::npos || word.text.find("0123456789") != std::string::npos;
    }
    EXPECT_GE(words, 2) << "the address on more than one line";
    EXPECT_NE(Unbroken(b().pageText()).find(address), std::string::npos) << "the address reads whole";
}

TEST_F(BrowserTest, MovedToAnotherWindowItKeepsItsPageHistoryAndCreator) {
    b().navigate(page("index.html"));
    click(10, 10);
    const ui::HWND other = ui::createWindowEx(0, "BrowserTestOwner", "", ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN, {0, 0, 640, 480}, {});
    ui::setParent(browser, other);
    desk.pumpPending();
    EXPECT_EQ(b().locationUrl(), "file://" + (dir / "HTML" / "second.html").generic_string());
    EXPECT_TRUE(b().goBack());
    desk.pumpPending();
    EXPECT_EQ(b().locationName(), "Index");
    EXPECT_EQ(events.size(), 3u) << "the creator still hears of every navigation";
}

class HttpBrowserTest : public BrowserTest {
protected:
    testsupport::LocalHttpServer server;
};

TEST_F(HttpBrowserTest, PagesPicturesAndStyleSheetsArriveWithoutHoldingTheInterface) {
    ASSERT_TRUE(server.ready());
    server.route("/Catalog.asp", {200, "text/html",
                                  "<html><head><title>Cat\xE1logo</title><link rel=stylesheet href='s.css'></head>"
                                  "<body style='margin:0'><p>Lecci\xF3n</p><img src='/pic.bmp'>"
                                  "<a href='file:///etc/passwd' style='display:block;height:30px'>local</a></body></html>",
                                  "", false});
    server.route("/s.css", {200, "text/css", "body { background: #00ffff }", "", false});
    server.route("/pic.bmp", {200, "image/bmp", webtest::bmpFile(20, 10, 0xFF0000), "", false});
    server.route("/moved", {302, "text/html", "", "/Catalog.asp", false});
    // The page shown before is local; the web page's reference to a local picture still reads nothing.
    webtest::writeFile(dir / "HTML" / "green.bmp", webtest::bmpFile(10, 10, 0x00FF00));
    server.route("/Catalog.asp", {200, "text/html",
                                  "<html><head><title>Cat\xE1logo</title><link rel=stylesheet href='s.css'></head>"
                                  "<body style='margin:0'><p>Lecci\xF3n</p><img src='/pic.bmp'><img src='file://" +
                                      (dir / "HTML" / "green.bmp").generic_string() + "'>"
                                  "<a href='file:///etc/passwd' style='display:block;height:30px'>local</a></body></html>",
                                  "", false});
    b().navigate(page("index.html"));

    b().navigate(server.url("/moved"));
    EXPECT_TRUE(b().busy());
    EXPECT_EQ(b().locationUrl(), page("index.html")) << "the page before stays until the new one has arrived";
    ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
    EXPECT_FALSE(b().showsErrorPage());
    EXPECT_EQ(b().locationUrl(), server.url("/Catalog.asp")) << "redirects followed";
    EXPECT_EQ(b().locationName(), "Cat\xE1logo");
    EXPECT_NE(b().pageText().find("Lecci\xF3n"), std::string::npos);
    desk.pumpPending();
    EXPECT_EQ(webtest::countColour(desk.frame(), {20, 20, 420, 320}, 0xFF0000), 200);
    EXPECT_EQ(webtest::countColour(desk.frame(), {20, 20, 420, 320}, 0x00FF00), 0);
    EXPECT_GT(webtest::countColour(desk.frame(), {20, 20, 420, 320}, 0x00FFFF), 1000);

    // A page from the web opens no file of this computer.
    const int linkTop = webtest::firstRowWith(desk.frame(), {20, 20, 420, 320}, 0x0000EE) - 20;
    ASSERT_GE(linkTop, 0);
    click(10, linkTop + 5);
    ASSERT_EQ(events.back(), "file:///etc/passwd");
    EXPECT_TRUE(b().showsErrorPage());
}

TEST_F(HttpBrowserTest, RedirectsStayWithinHttpAndFailuresShowTheErrorPage) {
    ASSERT_TRUE(server.ready());
    server.route("/tofile", {302, "text/html", "", "file:///etc/passwd", false});
    server.route("/gone", {404, "text/html", "<p>gone</p>", "", false});
    for (const char* path : {"/tofile", "/gone"}) {
        b().navigate(server.url(path));
        ASSERT_TRUE(waitFor([&] { return !b().busy(); })) << path;
        EXPECT_TRUE(b().showsErrorPage()) << path;
        EXPECT_EQ(b().pageText().find("root:"), std::string::npos);
    }
}

// A server that takes the connection and never answers: the pointer over the browser shows it is
// busy while the page loads, the stall limit ends the wait, and the error page says what happened.
TEST_F(HttpBrowserTest, ASilentServerTimesOutIntoTheErrorPageWhileTheInterfaceRuns) {
    ASSERT_TRUE(server.ready());
    server.route("/silent", {200, "text/html", "", "", true});
    web::WebSettings s = web::webSettings();
    s.limits.stallSeconds = 1; // a silent server has stalled after a second, whatever the total
    s.limits.totalTimeoutMs = 0;
    web::setWebSettings(s);
    b().navigate(page("index.html"));
    desk.injectMouseMove(screen(200, 200));
    desk.pumpPending();
    const ui::Cursor arrow = ui::loadCursor(ui::SystemCursor::Arrow);
    ASSERT_EQ(desk.getCursor(), arrow);
    int ticks = 0;
    ui::setTimer({}, 0, 10, [&](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) { ++ticks; });
    b().navigate(server.url("/silent"));
    EXPECT_EQ(desk.getCursor(), ui::loadCursor(ui::SystemCursor::AppStarting)) << "busy as the page loads";
    desk.injectMouseMove(screen(201, 200));
    desk.pumpPending();
    EXPECT_EQ(desk.getCursor(), ui::loadCursor(ui::SystemCursor::AppStarting)) << "and while the pointer moves";
    ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
    EXPECT_TRUE(b().showsErrorPage());
    EXPECT_EQ(desk.getCursor(), arrow) << "no longer busy";
    EXPECT_NE(b().pageText().find("This page cannot be shown"), std::string::npos) << b().pageText();
    EXPECT_NE(b().pageText().find("did not answer in time"), std::string::npos);
    EXPECT_GT(ticks, 5) << "the interface's timers ran while the server kept silent";
}

// The error page speaks the user's language as the message boxes do (LC_ALL, LC_MESSAGES, LANG),
// the technical reason below it as it came.
TEST_F(HttpBrowserTest, TheErrorPageSpeaksTheUsersLanguage) {
    ASSERT_TRUE(server.ready());
    server.route("/gone", {404, "text/html", "<p>gone</p>", "", false});
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* heading;
    } cases[] = {
        {"es_ES.UTF-8", "de_DE", "fr_FR", "No se puede mostrar esta p\xE1gina"},
        {"", "de_DE.UTF-8", "es_ES", "Diese Seite kann nicht angezeigt werden"},
        {"", "", "fr_FR.UTF-8", "Impossible d'afficher cette page"},
        {"", "", "C.UTF-8", "This page cannot be shown"},
    };
    const auto keep = [](const char* name) { const char* v = std::getenv(name); return std::string(v ? v : ""); };
    const std::string saved[] = {keep("LC_ALL"), keep("LC_MESSAGES"), keep("LANG")};
    for (const auto& c : cases) {
        ::setenv("LC_ALL", c.lcAll, 1);
        ::setenv("LC_MESSAGES", c.lcMessages, 1);
        ::setenv("LANG", c.lang, 1);
        b().navigate(server.url("/gone"));
        ASSERT_TRUE(waitFor([&] { return !b().busy(); }));
        EXPECT_NE(b().pageText().find(c.heading), std::string::npos) << b().pageText();
        EXPECT_NE(b().pageText().find("status 404"), std::string::npos) << "the reason below";
    }
    ::setenv("LC_ALL", saved[0].c_str(), 1);
    ::setenv("LC_MESSAGES", saved[1].c_str(), 1);
    ::setenv("LANG", saved[2].c_str(), 1);
}

} // namespace

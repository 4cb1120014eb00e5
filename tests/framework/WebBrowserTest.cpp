// The internet manager's shared browser lent to screens, the main frame's rule for its navigations,
// screens' own browsers, and the web demo on the sample course: headless and under a private Xvfb.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>

#include "WebDemo.h"
#include "framework/FrameWindow.h"
#include "framework/InternetManager.h"
#include "platform/web/WebSettings.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/Xvfb.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;

// Empties the folder first, so a page or picture from an earlier run cannot pass for a new one.
fs::path freshFolder(const std::string& name) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The temporary stream closes at the end of the statement, so the file is complete before a
// browser reads it. Binary mode keeps the bytes as given.
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A frame with the internet manager and two screens, A showing and holding the shared browser,
// on a page with an ordinary link and a download link.
struct Env {
    explicit Env(const fs::path& folder) : dir(folder) {
        // With no margin and blocks 30 pixels high, the position of each link follows from its
        // index.
        writeFile(dir / "page.html", "<html><head><title>Catalog</title></head><body style='margin:0'>"
                                     "<a href='other.html' style='display:block;height:30px'>Other</a>"
                                     "<a href='Get.asp?FTP=ftp://host/Netpacks/EN07.exe' style='display:block;height:30px'>Get</a>"
                                     "</body></html>");
        writeFile(dir / "other.html", "<html><head><title>Other</title></head><body>other</body></html>");
        web::WebSettings s;
        s.localRoots = {dir};
        s.limits.totalTimeoutMs = 2000;
        web::setWebSettings(s);
        app.SetMainWindow(&frame);
        frame.CreateFrame(0);
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        app.InitInternet();
        a.Create("ScreenA", "");
        b.Create("ScreenB", "");
        // Gives the shared browser to A before the first navigation, because a navigation is
        // dropped while no screen holds the browser.
        frame.ShowCanvas(&a);
        browser().Navigate((dir / "page.html").string());
        desk.pumpPending();
        // Forgets the request for the opening page, so the tests count only the navigations they
        // start.
        a.asked.clear();
    }
    // The settings apply to the whole process and are put back for the tests that follow.
    ~Env() { web::setWebSettings({}); }
    TInternetManager& internet() { return *app.GetInternetManager(); }
    TWebBrowser& browser() { return *internet().GetBrowser(); }
    web::Browser& view() { return *browser().GetBrowser(); }
    void clickLink(int index) {
        // Aims at the middle of a row: y = 10 lies in the first link and y = 40 in the second.
        desk.injectClick(ui::clientToScreen(browser().GetSafeHwnd(), {5, 10 + 30 * index}));
        desk.pumpPending();
    }
    bool waitFor(const std::function<bool()>& done) { return testsupport::pumpUntil(desk, done); }

    // The order of these members matters. The desktop is made first and destroyed last, and the
    // screens go before the frame and the application, which are then still there to take the
    // browser back.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    fs::path dir;
    webdemo::DemoApp app;
    TFrameWindow frame;
    webdemo::BrowserScreen a, b;
};

TEST(SharedBrowser, IsLentToOneScreenAtATimeAndGoesBackToTheMainWindow) {
    Env env(freshFolder("lent"));
    // The same handle is checked throughout, which shows that the window is moved between parents
    // and not made anew.
    const ui::HWND h = env.browser().GetSafeHwnd();
    EXPECT_EQ(ui::getDlgCtrlID(h), kSharedBrowserId);
    EXPECT_EQ(ui::getParent(h), env.a.GetSafeHwnd());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), &env.a);
    EXPECT_EQ(ui::getWindowRect(h), ui::mapWindowRect(env.a.GetSafeHwnd(), {}, webdemo::kBrowserRect));
    EXPECT_TRUE(ui::isWindowVisible(h));

    EXPECT_EQ(env.internet().AttachBrowser(&env.b, 5, 6, 105, 106), &env.browser());
    EXPECT_EQ(ui::getParent(h), env.b.GetSafeHwnd());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), &env.b);
    EXPECT_EQ(env.view().locationName(), "Catalog") << "the page goes along";

    env.internet().ShowBrowser(false);
    // Reads the style bit, because isWindowVisible also depends on the parents and B has not been
    // shown.
    EXPECT_FALSE(ui::desktop().getStyle(h) & ui::WS_VISIBLE);
    env.internet().ShowBrowser(true);
    EXPECT_TRUE(ui::desktop().getStyle(h) & ui::WS_VISIBLE);

    env.internet().DetachBrowser();
    EXPECT_EQ(ui::getParent(h), env.frame.GetSafeHwnd());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), nullptr);
    EXPECT_FALSE(ui::desktop().getStyle(h) & ui::WS_VISIBLE);
}

TEST(SharedBrowser, NavigationsAreAskedOfTheHoldingScreen) {
    struct Case {
        const char* name;
        std::function<void(Env&)> act;
        // How often each screen must have been asked, counted from the end of Env's setup.
        int askedA, askedB;
        const char* location; // where the browser is afterwards
    };
    const Case cases[] = {
        {"an ordinary link", [](Env& e) { e.clickLink(0); }, 1, 0, "Other"},
        {"a link holding FTP= is refused by the screen; the page stays", [](Env& e) { e.clickLink(1); }, 1, 0, "Catalog"},
        {"held by no screen, nothing navigates",
         [](Env& e) {
             // With the browser back at the main window there is no screen to ask, so the call
             // leaves the page as it was.
             e.internet().DetachBrowser();
             e.browser().Navigate((e.dir / "other.html").string());
         },
         0, 0, "Catalog"},
        {"moved to another screen, that screen decides",
         [](Env& e) {
             e.frame.ShowCanvas(&e.b); // B takes the browser as it becomes active
             // The refused link comes first because it leaves the page in place. After the
             // ordinary link the second click would find no links to hit.
             e.clickLink(1);
             e.clickLink(0);
         },
         0, 2, "Other"},
        {"back is asked too",
         [](Env& e) {
             e.clickLink(0);
             // Drops the request made by the click, so the single one expected is that of going
             // back.
             e.a.asked.clear();
             e.browser().GoBack();
         },
         1, 0, "Catalog"},
    };
    for (const Case& c : cases) {
        // Each case changes the page, the holder or the history, so each gets a new environment.
        Env env(freshFolder("asked"));
        c.act(env);
        env.desk.pumpPending();
        EXPECT_EQ(static_cast<int>(env.a.asked.size()), c.askedA) << c.name;
        EXPECT_EQ(static_cast<int>(env.b.asked.size()), c.askedB) << c.name;
        EXPECT_EQ(env.browser().GetLocationName(), c.location) << c.name;
    }
}

TEST(SharedBrowser, PagesFromAServerAndThePagesOfFailure) {
    testsupport::LocalHttpServer server;
    ASSERT_TRUE(server.ready());
    // The accented letter in the title is a single byte, and the location name must return that
    // same byte.
    server.route("/Netpacks/Catalog.asp", {200, "text/html", "<title>Cat\xE1logo</title><p>Lecciones</p>", "", false});
    server.route("/silent", {200, "text/html", "", "", true});
    struct Case {
        const char* name;
        std::string address;
        bool error;
        const char* location;
    };
    Env env(freshFolder("server"));
    // Starts from the settings in force, so the local root set by Env stays and only the limits
    // change.
    web::WebSettings s = web::webSettings();
    s.limits.stallSeconds = 1; // a silent server has stalled after a second, whatever the total
    s.limits.totalTimeoutMs = 0;
    web::setWebSettings(s);
    const Case cases[] = {
        {"an http page", server.url("/Netpacks/Catalog.asp?ClientID=0&SignInName=Ana%20Mar%C3%ADa"), false, "Cat\xE1logo"},
        {"a silent server", server.url("/silent"), true, "Page not available"},
        {"a missing file", (env.dir / "missing.html").string(), true, "Page not available"},
    };
    int ticks = 0;
    // Counts on the desktop's own loop every 10 ms and so measures whether messages are still
    // handled during a load.
    ui::setTimer({}, 0, 10, [&](ui::HWND, ui::UINT, ui::UINT_PTR, ui::DWORD) { ++ticks; });
    for (const Case& c : cases) {
        const int before = ticks;
        env.browser().Navigate(c.address);
        // Navigate may return before the page has arrived, so the desktop is pumped until the view
        // is no longer busy.
        ASSERT_TRUE(env.waitFor([&] { return !env.view().busy(); })) << c.name;
        if (c.address == server.url("/silent")) {
            // A stall of one second has room for about 100 ticks. Asking for more than 5 leaves
            // slack for a loaded machine, while a load that blocked the loop would give next to
            // none.
            EXPECT_GT(ticks - before, 5) << "the interface ran while the server kept silent";
        }
        EXPECT_EQ(env.view().showsErrorPage(), c.error) << c.name;
        EXPECT_EQ(env.browser().GetLocationName(), c.location) << c.name;
        // The screen is asked with the address exactly as it was passed in, even when the load
        // then fails.
        EXPECT_EQ(env.a.asked.back(), c.address) << c.name;
    }
    // The page was fetched once, with its query and escapes unchanged.
    EXPECT_EQ(server.hits("/Netpacks/Catalog.asp?ClientID=0&SignInName=Ana%20Mar%C3%ADa"), 1);
}

// A screen with a browser of its own: its events come to the screen, not to the frame.
class OwnBrowserScreen : public TCanvas {
public:
    TWebBrowser browser;
    std::vector<std::string> heard;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Gives an event only for a navigation of the browser with this id, and null for other
        // messages, which go on to the base class.
        if (TBrowserEvent* e = TWebBrowser::BeforeNavigate2(message, wParam, lParam, 0xE900)) {
            heard.push_back(e->url);
            // The answer travels back in the event itself: setting cancel keeps the browser on its
            // page.
            e->cancel = e->url.find("sound=") != std::string::npos;
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    }
};

TEST(SharedBrowser, AScreensOwnBrowserReportsToThatScreen) {
    Env env(freshFolder("own"));
    writeFile(env.dir / "sounds.html", "<title>Sounds</title><body style='margin:0'>"
                                       "<a href='sound=EN01S0011AB' style='display:block;height:30px'>play</a>"
                                       "<a href='other.html' style='display:block;height:30px'>other</a>");
    OwnBrowserScreen screen;
    ASSERT_TRUE(screen.Create("Own", ""));
    env.frame.ShowCanvas(&screen);
    // The id must equal the one WindowProc tests for, or the screen would hear nothing from its
    // browser.
    ASSERT_TRUE(screen.browser.Create("gBrowser", ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 300, 200}, &screen, 0xE900));
    screen.browser.Navigate((env.dir / "sounds.html").string());
    // The sound link goes first. Being cancelled, it leaves the page up, and the second click
    // still finds its link at y = 40.
    for (int link : {0, 1}) {
        env.desk.injectClick(ui::clientToScreen(screen.browser.GetSafeHwnd(), {5, 10 + 30 * link}));
        env.desk.pumpPending();
    }
    // The three are the opening page, the sound link and the ordinary link, since a cancelled
    // navigation is heard as well.
    ASSERT_EQ(screen.heard.size(), 3u);
    EXPECT_NE(screen.heard[1].find("sound=EN01S0011AB"), std::string::npos);
    EXPECT_EQ(screen.browser.GetLocationName(), "Other") << "the sound link stayed on its page, the other was followed";
    EXPECT_TRUE(env.a.asked.empty());
    // One step back reaches the sounds page, so the cancelled link left no entry in the history.
    screen.browser.GoBack();
    EXPECT_EQ(screen.browser.GetLocationName(), "Sounds");
}

TEST(SharedBrowser, AScreenThatGoesWhileHoldingItGivesItBack) {
    Env env(freshFolder("gone"));
    {
        // Lives only in this block, so its destructor runs while it still holds the browser.
        webdemo::BrowserScreen shortLived;
        ASSERT_TRUE(shortLived.Create("ShortLived", ""));
        env.internet().AttachBrowser(&shortLived, 0, 0, 200, 100);
    }
    ASSERT_TRUE(env.browser().HasWindow()) << "the browser outlives the screen";
    EXPECT_EQ(ui::getParent(env.browser().GetSafeHwnd()), env.frame.GetSafeHwnd());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), nullptr);
    EXPECT_EQ(env.view().locationName(), "Catalog");
    // Lends the browser out again and follows a link, to show that it still works and not merely
    // that its window exists.
    env.internet().AttachBrowser(&env.a, 0, 0, 200, 100);
    env.clickLink(0);
    EXPECT_EQ(env.browser().GetLocationName(), "Other");
}

TEST(SharedBrowser, TheMainWindowGoingWhileAScreenHoldsItTakesItAlong) {
    Env env(freshFolder("frame-gone"));
    const ui::HWND h = env.browser().GetSafeHwnd();
    // The browser's window sits inside A, which sits inside the frame, so destroying the frame
    // takes all three windows.
    env.frame.DestroyWindow();
    EXPECT_FALSE(ui::isWindow(h)) << "no browser is left behind without a parent";
    EXPECT_FALSE(env.browser().HasWindow());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), nullptr);
    // Calls made after the window is gone must do no harm. Attaching still returns the browser
    // object, but no screen is recorded as its holder.
    env.internet().ShowBrowser(true);
    EXPECT_EQ(env.internet().AttachBrowser(&env.b, 0, 0, 10, 10), &env.browser());
    EXPECT_EQ(env.internet().GetBrowserCanvas(), nullptr);
}

// ---- the demo on the sample course ----

int countColour(const ui::Bitmap& frame, const ui::Rect& area, std::uint32_t rgb) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += frame.at(x, y) == rgb;
    return n;
}

// Gives the topmost row that holds the colour, or -1 when the area has none.
int firstRow(const ui::Bitmap& frame, const ui::Rect& area, std::uint32_t rgb) {
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.at(x, y) == rgb) return y;
    return -1;
}

std::optional<ui::Bitmap> shot(const fs::path& dir, const std::string& step) { return ui::loadPng(dir / (step + ".png")); }

TEST(WebDemo, TheGrammarIndexRendersFollowsALinkGoesBackAndScrolls) {
    const fs::path dir = freshFolder("web-demo-headless");
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    const webdemo::DemoResult r = webdemo::RunDemo(desk, dir, [] {});
    ASSERT_TRUE(r.ran);
    // The pictures show the whole desktop, so counting is limited to the browser's rectangle in
    // screen coordinates.
    const ui::Rect area = r.browserOnScreen;

    // The index: its heading, paragraph text, table and picture.
    const auto index = shot(dir, "index");
    ASSERT_TRUE(index);
    EXPECT_EQ(r.locationNames[0], "Gram\xE1tica");
    // These are lower bounds, enough to show that each part was drawn without fixing the exact
    // shape of the text.
    EXPECT_GT(countColour(*index, area, webdemo::kHeadingColour), 100) << "the heading";
    EXPECT_GT(countColour(*index, area, 0x000000), 500) << "the paragraphs";
    EXPECT_GT(countColour(*index, area, webdemo::kTableHeadColour), 1000) << "the table's head";
    EXPECT_GT(countColour(*index, area, webdemo::kTableBorderColour), 300) << "the table's borders";
    // The picture at its own size: its grass less what stands on it.
    EXPECT_EQ(countColour(*index, area, webdemo::kGrassColour), 160 * 24 - 2 * 13 * 21) << "the picture";
    // The accented text, as the cp1252 page holds it.
    for (const char* text : {"Gram\xE1tica del ingl\xE9s", "Aqu\xED est\xE1n", "\xBF" "D\xF3nde est\xE1 el hotel?", "despu\xE9s"})
        EXPECT_NE(r.indexText.find(text), std::string::npos) << text;

    // The first link leads to the first grammar page; back shows the index as it was.
    ASSERT_EQ(r.asked.size(), 3u);
    // Entry 0 is the index itself and entry 2 the step back to it. Scrolling asks nothing, which
    // keeps the total at three.
    EXPECT_EQ(r.asked[1], "file://" + (webdemo::CourseHtml() / "grammar01.html").generic_string());
    EXPECT_EQ(r.locationNames[1], "El verbo to be");
    EXPECT_EQ(r.locationNames[2], "Gram\xE1tica");
    const auto back = shot(dir, "back");
    ASSERT_TRUE(back);
    // Equality of the whole picture covers the scroll position and the layout as well as the text.
    EXPECT_EQ(*back, *index);

    // Two wheel notches move the text up.
    EXPECT_EQ(r.scrollTop, 120);
    const auto scrolled = shot(dir, "scrolled");
    ASSERT_TRUE(scrolled);
    // The head of the table serves as a marker: its first row must rise by exactly the distance
    // scrolled.
    EXPECT_EQ(firstRow(*scrolled, area, webdemo::kTableHeadColour), firstRow(*index, area, webdemo::kTableHeadColour) - 120);
}

TEST(WebDemo, TheSameOnARealDisplay) {
    // Both programs come from outside the build, so a machine without them skips the test instead
    // of failing it.
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    const fs::path headless = freshFolder("web-demo-reference");
    {
        // The reference desktop has its own block and is gone before the run on the display
        // begins.
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
        ASSERT_TRUE(webdemo::RunDemo(desk, headless, [] {}).ran);
    }
    const fs::path dir = freshFolder("web-demo-display");
    testsupport::Xvfb xvfb("800x600x24");
    ASSERT_TRUE(xvfb.ready());
    // The demo runs as a separate process in the display's environment. Its output goes to a log
    // that is printed if it exits with anything but 0, and the quotes keep paths with spaces in
    // one piece.
    const std::string cmd = xvfb.programEnvironment() + testsupport::shellQuote(FRAMEWORK_WEB_SHOW) + " '" +
                            dir.string() + "' >'" + (dir / "log.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << std::ifstream(dir / "log.txt").rdbuf();
    for (const std::string& step : webdemo::kSteps) {
        const auto want = shot(headless, step), got = shot(dir, step);
        ASSERT_TRUE(want && got) << step;
        // Both ways of drawing must agree pixel for pixel at each step, with no tolerance.
        EXPECT_EQ(*got, *want) << step;
    }
    // What the X server shows is the last frame.
    const auto screen = ui::loadPng(dir / "screen.png");
    // Taken from the headless run, so the display's content is held against an independent picture
    // and not against the demo's own.
    const auto last = shot(headless, "scrolled");
    ASSERT_TRUE(screen && last);
    EXPECT_EQ(*screen, *last);
}

} // namespace

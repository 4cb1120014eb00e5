// The help: the course's page of the screen's help context in the program's own web browser.
#include "tests/shell/ProgramFixture.h"

#include "framework/WebBrowser.h"
#include "shell/HelpWindow.h"

using namespace shelltest;

TEST_F(ShellTest, HelpShowsTheContextsPageAndCloses) {
    Start();
    struct Case {
        int screen;
        const char* page; // the page file shown
        const char* heading;
    } cases[] = {
        {102, "help102.html", "La pantalla principal"},
        {321, "help1500.html", "Los cursos"}, // the course menus share one context
        {313, "help.html", "Ayuda del curso"}, // no page of its own: the contents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Go(c.screen);
        Go(311);
        EXPECT_EQ(frame().GetCurrentId(), c.screen) << "help leaves the screen";
        CHelpWindow* help = frame().GetHelpWindow();
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(help->HasWindow());
        EXPECT_TRUE(platform::ui::isWindowVisible(help->GetSafeHwnd()));
        EXPECT_EQ(fs::path(help->GetPage()).filename(), c.page);
        ASSERT_NE(help->GetBrowser(), nullptr);
        EXPECT_NE(help->GetBrowser()->GetBrowser()->pageText().find(c.heading), std::string::npos);
        // Escape closes it and the keys go back to the program's window.
        desk.injectKey(platform::ui::VK_ESCAPE);
        desk.pumpPending();
        EXPECT_FALSE(platform::ui::isWindowVisible(help->GetSafeHwnd()));
        EXPECT_EQ(platform::ui::getFocus(), frame().GetSafeHwnd());
    }
}

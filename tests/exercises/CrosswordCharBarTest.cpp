// The crossword screen in the started program on the sample course with the course asking for the
// character bar: entering the screen shows the bar at the screen's place, leaving hides it and the
// screen keeps where the bar was; the dictionary's requests nest with the screen's.
#include "tests/shell/ProgramFixture.h"

#include <memory>

#include "ExerciseFixture.h"

#include "exercises/Register.h"
#include "exercises/games/CanvasCrossword.h"
#include "framework/NamedValueTable.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CharBar.h"
#include "shell/DictionaryDialog.h"
#include "shell/ScreenIds.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

class CrosswordCharBarTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        registered = std::make_unique<exercise_test::RegisteredExerciseScreens>();
        Start();
        need = const_cast<AppVariable*>(GetAppVariables()->Find("NEED_CHARBAR"));
        ASSERT_NE(need, nullptr);
        need->integer = 1;
        g_nCharBarShowCount = 0;
    }
    void TearDown() override {
        if (need) need->integer = 0;
        ShellTest::TearDown();
        registered.reset();
        g_nCharBarShowCount = 0;
    }
    bool Shown() {
        const CCharBar* bar = frame().GetCharBar();
        return bar && bar->HasWindow() && ui::isWindowVisible(bar->GetSafeHwnd());
    }
    // The bar's top-left corner in the frame's client area.
    ui::Point At() {
        return ui::screenToClient(frame().GetSafeHwnd(), ui::getWindowRect(frame().GetCharBar()->GetSafeHwnd()).topLeft());
    }
    CCanvasCrossword* Crossword() { return dynamic_cast<CCanvasCrossword*>(frame().GetCurrentCanvas()); }

    AppVariable* need = nullptr;
    // The program's activity makers, put back as they were after the test.
    std::unique_ptr<exercise_test::RegisteredExerciseScreens> registered;
};

TEST_F(CrosswordCharBarTest, TheScreenAsksForTheBarWhileItIsShownAndKeepsItsPlace) {
    Go(kIdCrossword);
    ASSERT_NE(Crossword(), nullptr);
    EXPECT_EQ(g_nCharBarShowCount, 1);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(At(), (ui::Point{520, 480}));

    // The dictionary over the screen asks too, at its own place; closed, the screen's request holds.
    frame().ShowDictionary();
    desk.pumpPending();
    ASSERT_NE(frame().GetDictionary(), nullptr);
    EXPECT_EQ(g_nCharBarShowCount, 2);
    EXPECT_EQ(At(), (ui::Point{31, 62}));
    ui::sendMessage(frame().GetDictionary()->GetSafeHwnd(), MSG_BUTTON_UP, CDictionaryDialog::kCloseId, 0);
    desk.pumpPending();
    EXPECT_EQ(frame().GetDictionary(), nullptr);
    EXPECT_EQ(g_nCharBarShowCount, 1);
    EXPECT_TRUE(Shown());

    // The learner moves the bar; leaving the screen hides it, and coming back shows it where it was.
    const ui::Point moved{600, 500};
    const ui::Point screen = ui::clientToScreen(frame().GetSafeHwnd(), moved);
    ui::setWindowPos(frame().GetCharBar()->GetSafeHwnd(), {}, screen.x, screen.y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER);
    Go(kIdHome);
    EXPECT_EQ(g_nCharBarShowCount, 0);
    EXPECT_FALSE(Shown());
    Go(kIdCrossword);
    ASSERT_NE(Crossword(), nullptr);
    EXPECT_EQ(g_nCharBarShowCount, 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(At(), moved);
    Go(kIdHome);
    EXPECT_EQ(g_nCharBarShowCount, 0);
}

// Without the course asking for the bar, the screen's requests only count down: no bar is made.
TEST_F(CrosswordCharBarTest, WithoutTheCourseAskingNoBarIsMade) {
    need->integer = 0;
    Go(kIdCrossword);
    ASSERT_NE(Crossword(), nullptr);
    Go(kIdHome);
    EXPECT_EQ(g_nCharBarShowCount, 0);
    EXPECT_EQ(frame().GetCharBar(), nullptr);
}

} // namespace

// The started program finds its faces through fontconfig, whose one cache is never freed: not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

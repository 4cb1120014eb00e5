// The basic simulations menu and the basic simulation screen in the program on the sample course.
#include "tests/shell/ProgramFixture.h"

#include "platform/core/Clock.h"
#include "data/SimulationRecords.h"

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/HyperStatic.h"
#include "framework/PushButton.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "sims/CanvasBasicSims.h"
#include "sims/CanvasBasicSimsMenu.h"
#include "sims/ClickPicture.h"
#include "sims/Register.h"
#include "sims/SimsGlobals.h"

using namespace shelltest;
namespace ui = platform::ui;

namespace {

class BasicSims : public ShellTest {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        desk.setClock([this] { return clock.monotonicMs(); });
        ShellTest::SetUp();
        RegisterSimsScreens();
        g_bSimPlayback = false;
        g_bSimPlaybackAvailable = false;
        g_iSimNumber = 1;
        g_iSimAge = 25;
        g_eSimGender = 2;
    }
    void TearDown() override {
        ShellTest::TearDown();
        platform::setClock(nullptr);
    }
    // Moves the clock on in steps of 10 ms, handling what becomes due.
    void Advance(std::uint64_t ms) {
        for (std::uint64_t done = 0; done < ms; done += 10) {
            clock.advance(10);
            desk.pumpPending();
        }
    }
    // The menu, with the simulation screen's intro prompt counted as played.
    CCanvasBasicSimsMenu& OpenMenu() {
        Go(kIdBasicSimsMenu);
        if (CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicSims)) entry->flags |= CANVAS_INTRO_PLAYED;
        auto* menu = Shown<CCanvasBasicSimsMenu>();
        if (!menu) throw std::runtime_error("the menu is not shown");
        return *menu;
    }
    template <class Screen>
    Screen* Shown() {
        return dynamic_cast<Screen*>(frame().GetCurrentCanvas());
    }
    void Send(TCanvas& screen, unsigned message, int id) {
        ui::postMessage(screen.GetSafeHwnd(), message, static_cast<ui::WPARAM>(id), 0);
        desk.pumpPending();
    }
    platform::FakeClock clock{1000};
    static bool Visible(const TWnd* control) { return control && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd()); }
};

} // namespace

TEST_F(BasicSims, TheMenuStartsTheFirstSimulationWithTheAgeAndGenderGiven) {
    Start<NoSpeechWaitApp>();
    Go(kIdBasicSimsMenu);
    auto* menu = Shown<CCanvasBasicSimsMenu>();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(Visible(menu->GetPlaybackButton()));
    Send(*menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdFemale);
    EXPECT_EQ(menu->GetGender(), 1);
    Send(*menu, MSG_BUTTON_UP, CCanvasBasicSimsMenu::kIdSim1);
    auto* sims = Shown<CCanvasBasicSims>();
    ASSERT_NE(sims, nullptr);
    EXPECT_EQ(g_iSimNumber, 1);
    EXPECT_EQ(g_iSimAge, 25);
    EXPECT_EQ(g_eSimGender, 1);
    EXPECT_EQ(sims->GetRunState(), CCanvasBasicSims::kRunning);
}


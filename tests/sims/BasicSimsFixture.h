#pragma once
// The program on the sample course with the basic simulations registered, on a fake clock: the menu
// opened, the café chosen, the conversation played on until the learner's turn.
#include "tests/shell/ProgramFixture.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "data/SimulationRecords.h"
#include "framework/ButtonBase.h"
#include "platform/core/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ScreenIds.h"
#include "sims/CanvasBasicSims.h"
#include "sims/CanvasBasicSimsMenu.h"
#include "sims/Register.h"
#include "sims/SimsGlobals.h"

namespace simstest {

using namespace shelltest;
namespace ui = platform::ui;

class BasicSims : public ShellTest {
protected:
    explicit BasicSims(const fs::path& courseDir = kCourse, ui::Size display = {1024, 768})
        : ShellTest(courseDir, display) {}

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
    // An App.plv integer as the test wants it (before the screen reads it).
    void SetAppInt(const std::string& name, int value) {
        if (const AppVariable* v = app_->GetAppVariables()->Find(name))
            const_cast<AppVariable*>(v)->integer = value;
        else
            app_->GetAppVariables()->Add(AppVariable{name, AppVariable::Integer, 0, {}, value});
    }
    // The menu, with the simulation screen's intro prompt counted as played.
    CCanvasBasicSimsMenu& OpenMenu() {
        CCanvasBasicSimsMenu& menu = GoToMenu();
        if (CanvasEntry* entry = frame().FindCanvasEntry(kIdBasicSims)) entry->flags |= CANVAS_INTRO_PLAYED;
        return menu;
    }
    // Simulation `id` chosen on the menu as it stands, with `age` in the age box.
    CCanvasBasicSims& Choose(CCanvasBasicSimsMenu& menu, int id = CCanvasBasicSimsMenu::kIdSim1,
                             const std::string& age = "30") {
        ui::setWindowText(menu.GetAgeBox(), age);
        Send(menu, MSG_BUTTON_UP, id);
        auto* sims = Shown<CCanvasBasicSims>();
        if (!sims) throw std::runtime_error("the simulation is not shown");
        return *sims;
    }
    // The menu as the learner reaches it, with the intro prompt as the run left it.
    CCanvasBasicSimsMenu& GoToMenu() {
        Go(kIdBasicSimsMenu);
        auto* menu = Shown<CCanvasBasicSimsMenu>();
        if (!menu) throw std::runtime_error("the menu is not shown");
        return *menu;
    }
    // Simulation 1 chosen on the menu with `age` in the age box.
    CCanvasBasicSims& StartCafe(const std::string& age = "30") {
        return Choose(OpenMenu(), CCanvasBasicSimsMenu::kIdSim1, age);
    }
    // The café with the coffee clicked at the first question: the engine has left state 12.
    CCanvasBasicSims& ClickCoffee() {
        auto& sims = StartCafe();
        if (!UntilListening(sims)) throw std::runtime_error("the café does not listen");
        Send(sims, MSG_FLEXBUTTON_UP, CCanvasBasicSims::kIdMicrophone);
        Send(sims, MSG_BUTTON_UP, CCanvasBasicSims::kIdResponse1);
        if (!UntilLeft(sims, 12)) throw std::runtime_error("the café stays at the first question");
        return sims;
    }
    // Plays on until `done` holds: the test's clock moves `stepMs` at a time, and after each step
    // the threads that work in real time (the sound device, a movie starting on its own thread) have
    // `sleepMs` of it. Only real time bounds the wait, so a loaded machine does not make it give up
    // early: a run that never gets there ends after a minute.
    bool PlayUntil(const std::function<bool()>& done, std::uint64_t stepMs, int sleepMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Advance(stepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        }
        return true;
    }
    // Plays on until the screen listens: `ms` of the test's clock at once, then on with real time
    // for what the threads have still to report.
    bool UntilListening(CCanvasBasicSims& sims, std::uint64_t ms = 15000) {
        for (std::uint64_t t = 0; t < ms; t += 100) {
            if (sims.Data().m_nPlayState == 600) return true;
            Advance(100);
        }
        return PlayUntil([&] { return sims.Data().m_nPlayState == 600; }, 100, 5);
    }
    // Plays on until the engine has left `state`: sounds play in real time on the sound device's
    // thread, movies and timers on the test's clock.
    bool UntilLeft(CCanvasBasicSims& sims, int state) {
        return PlayUntil([&] { return StateId(sims) != state; }, 50, 10);
    }
    static int StateId(CCanvasBasicSims& sims) {
        CSimsStateEngine* engine = sims.Manager().GetStateEngine();
        return engine && engine->GetCurrentState() ? engine->GetCurrentState()->m_iSTATE_ID : 0;
    }
    template <class Screen>
    Screen* Shown() {
        return dynamic_cast<Screen*>(frame().GetCurrentCanvas());
    }
    void Send(TCanvas& screen, unsigned message, int id) {
        ui::postMessage(screen.GetSafeHwnd(), message, static_cast<ui::WPARAM>(id), 0);
        desk.pumpPending();
    }
    static bool Visible(const TWnd* control) {
        return control && control->HasWindow() && ui::isWindowVisible(control->GetSafeHwnd());
    }
    static int Width(const TWnd* control) { return ui::getWindowRect(control->GetSafeHwnd()).width(); }

    platform::FakeClock clock{1000};
};


} // namespace simstest

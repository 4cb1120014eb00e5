// The controls demo driven by a script of mouse and key steps: headless, with the looks each step
// must show, and under a private X server driven by xdotool, where every frame must equal the
// headless one and the X screen the last frame.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ControlsDemo.h"
#include "framework/ButtonFlex.h"
#include "framework/ButtonTab.h"
#include "framework/ButtonText.h"
#include "framework/MenuButtonList.h"
#include "framework/PLVDialog.h"
#include "framework/PushButton.h"
#include "framework/SpeechRecGauge.h"
#include "framework/ToggleButton.h"
#include "platform/ui/Desktop.h"
#include "ShowRunner.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace controlsdemo;

namespace {

// A copy of the demo's helper, which sits in an unnamed namespace of its own source file and
// cannot be called from here.
ui::Point centreOf(const TWnd* w) {
    const ui::Rect r = ui::getWindowRect(w->GetSafeHwnd());
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Press and Release do not move the pointer, so the step before them must have left it at the same
// point. A key ignores the step's point altogether. Settling is left to the caller.
void run(ui::Desktop& desk, const Step& step) {
    switch (step.kind) {
    case Step::Move:
        desk.injectMouseMove(step.at + ui::Point{-1, 0});
        desk.injectMouseMove(step.at);
        break;
    case Step::Click:
        desk.injectMouseMove(step.at + ui::Point{-1, 0});
        desk.injectMouseMove(step.at);
        desk.injectMouseDown(step.at);
        desk.injectMouseUp(step.at);
        break;
    case Step::Press: desk.injectMouseDown(step.at); break;
    case Step::Release: desk.injectMouseUp(step.at); break;
    case Step::Key: desk.injectKey(step.vk); break;
    }
}

// What the screen must show after each step: the object's state and, where the look is the point,
// the artwork's colour on screen.
void checkStep(std::size_t i, const std::string& name, const ControlsScreen& s, const ui::Bitmap& frame,
               const ui::Bitmap& first, const std::vector<ui::Point>& probes) {
    const auto at = [&](ui::Point p) { return frame.at(p.x, p.y); };
    SCOPED_TRACE(i == 0 ? std::string("at the start") : name);
    // The number is how many steps have run, so case i checks the script's entry i - 1: case 2
    // follows "hover the colour-key button", which is entry 1. A step inserted into Script shifts
    // every later case. Steps 1 and 12 only move the pointer and have no check of their own.
    switch (i) {
    case 0:
        EXPECT_EQ(s.animation->GetCurrentFrame(), s.animation->GetLastFrame()) << "the animation ran to its end";
        EXPECT_EQ(s.gauge->GetLastFrame(), 5) << "the conversation's dial: frames 0 to 5";
        EXPECT_EQ(s.gauge->GetCurrentFrame(), 2) << "level 50: half of five frames, rounded down";
        EXPECT_FALSE(ui::isWindowVisible(s.menu->GetPreviousArrow()->GetSafeHwnd()));
        EXPECT_TRUE(ui::isWindowVisible(s.menu->GetNextArrow()->GetSafeHwnd()));
        EXPECT_TRUE(ui::isWindowVisible(s.dialog->GetSafeHwnd()));
        break;
    case 2:
        EXPECT_EQ(s.keyed->GetStateFrame(), 2);
        EXPECT_EQ(at(probes[0]), ui::pixelFromRgb(0, 102, 102)) << "the hover look";
        break;
    case 3:
        EXPECT_EQ(s.keyed->GetStateFrame(), 1);
        EXPECT_EQ(at(probes[0]), ui::pixelFromRgb(0, 70, 75)) << "the pressed look";
        break;
    // Comparing the whole list also proves that neither the hover nor the press reported a button
    // up, and that the release did so once.
    case 4: EXPECT_EQ(s.buttonUps, std::vector<unsigned>{kKeyedId}); break;
    case 5:
        EXPECT_TRUE(s.toggle->IsSelected());
        EXPECT_EQ(s.toggle->GetCurrentFrame(), s.toggle->GetLastFrame()) << "the select animation ended on its last frame";
        EXPECT_NE(at(probes[1]), first.at(probes[1].x, probes[1].y));
        break;
    case 6:
        EXPECT_TRUE(s.lamp->IsSelected());
        EXPECT_EQ(at(probes[2]), ui::pixelFromRgb(0, 204, 0)) << "the lamp of the selected look";
        break;
    case 7: EXPECT_EQ(s.text->GetCurrentFrame(), 1) << "the hover look"; break;
    case 8:
        EXPECT_EQ(s.menu->GetCurrentPage(), 1);
        EXPECT_TRUE(ui::isWindowVisible(s.menu->GetEntries(1).front()->GetSafeHwnd()));
        EXPECT_FALSE(ui::isWindowVisible(s.menu->GetEntries(0).front()->GetSafeHwnd()));
        EXPECT_TRUE(ui::isWindowVisible(s.menu->GetPreviousArrow()->GetSafeHwnd()));
        break;
    case 9: EXPECT_EQ(s.back->GetTabState(), 0) << "the pressed tab came to the front"; break;
    case 10:
        EXPECT_EQ(s.deleteMe, nullptr);
        EXPECT_EQ(s.buttonUps.back(), kDeleteId);
        break;
    case 11:
        EXPECT_EQ(s.vanishing, nullptr);
        EXPECT_EQ(s.textClicks, 1);
        break;
    case 13:
    case 14: EXPECT_TRUE(ui::isWindowVisible(s.dialog->GetSafeHwnd())) << "keys do not close the dialog"; break;
    case 15:
        EXPECT_FALSE(ui::isWindowVisible(s.dialog->GetSafeHwnd())) << "closed by its button";
        // The probe was placed while the dialog was open, and the first frame shows the dialog
        // there, so a different colour means it is gone.
        EXPECT_NE(at(probes[3]), first.at(probes[3].x, probes[3].y)) << "the screen shows where the face was";
        break;
    default: break;
    }
}

// frames[i] is the screen after i steps and frames[0] the start, so a full run has one frame more
// than steps. Both are empty if the screen could not be built.
struct ScriptRun {
    std::vector<ui::Bitmap> frames;
    std::vector<Step> steps;
};

// The script headless, from the start; every frame checked and saved under `dir`.
ScriptRun runHeadless(const fs::path& dir) {
    ScriptRun result;
    // Declared first so that it is destroyed last, after the bar, the frame and the application
    // that use it. The size must match the one the display program asks for, or neither the points
    // nor the frames would agree.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    DemoApp app;
    EXPECT_TRUE(app.InitFramework());
    app.InitTextStyles();
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    DemoBar bar;
    EXPECT_TRUE(ShowScreen(frame, bar));
    auto* screen = dynamic_cast<ControlsScreen*>(frame.GetCurrentCanvas());
    // A fatal assertion cannot be used in a function that returns a value, so the failure is added
    // by hand and the empty result returned.
    if (!screen) {
        ADD_FAILURE() << "no screen";
        return result;
    }
    Settle(desk, *screen);
    result.steps = Script(*screen);
    // Where the looks show: the colour-key button, the toggle, the lamp, the dialog's face.
    const ui::Rect lamp = ui::getWindowRect(screen->lamp->GetSafeHwnd());
    const ui::Rect keyed = ui::getWindowRect(screen->keyed->GetSafeHwnd());
    // Fixed once, while all the controls exist, because later steps delete buttons and close the
    // dialog but their points are still compared.
    const std::vector<ui::Point> probes{{keyed.left + 2, keyed.top + 12}, centreOf(screen->toggle.get()) + ui::Point{-14, 0},
                                        {lamp.left + 17, lamp.top + 20}, centreOf(screen->dialog.get()) + ui::Point{0, 60}};
    // One round more than there are steps: round 0 runs none and captures the start, so 15 steps
    // give frame-0 to frame-15.
    for (std::size_t i = 0; i <= result.steps.size(); ++i) {
        if (i > 0) run(desk, result.steps[i - 1]);
        Settle(desk, *screen);
        result.frames.push_back(desk.frame());
        EXPECT_TRUE(desk.saveFrame(dir / ("frame-" + std::to_string(i) + ".png")));
        checkStep(i, i == 0 ? std::string() : result.steps[i - 1].name, *screen, result.frames.back(),
                  result.frames.front(), probes);
    }
    return result;
}

TEST(ControlsDemo, EveryStepShowsItsLook) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "controls-headless";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const ScriptRun result = runHeadless(dir);
    // This also catches a run that gave up early: it has 0 frames and 0 steps, and 0 is not 0 + 1.
    EXPECT_EQ(result.frames.size(), result.steps.size() + 1);
}

// Gives arguments with a leading space, ready to be joined to a command. A move to (795, 595)
// becomes " mousemove 794 595 mousemove 795 595". Unlike the headless run, a press or a release
// also repeats the approach from the left.
std::string xdotool(const Step& step) {
    const std::string at = " mousemove " + std::to_string(step.at.x - 1) + " " + std::to_string(step.at.y) +
                           " mousemove " + std::to_string(step.at.x) + " " + std::to_string(step.at.y);
    switch (step.kind) {
    case Step::Move: return at;
    case Step::Click: return at + " click 1";
    case Step::Press: return at + " mousedown 1";
    case Step::Release: return at + " mouseup 1";
    // Any key but Escape is sent as Return, so a script step with another key needs its own name
    // here.
    case Step::Key: return step.vk == ui::VK_ESCAPE ? " key Escape" : " key Return";
    }
    return {};
}

TEST(ControlsDemo, TheSameStepsOnARealDisplay) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!testsupport::haveProgram(tool)) GTEST_SKIP() << tool << " missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "controls-display";
    fs::remove_all(dir);
    fs::create_directories(dir / "headless");
    // The headless run supplies both the steps and the expected frames. Its points fit the display
    // program because that builds the same screen through ShowScreen and settles it in the same
    // way.
    const ScriptRun headless = runHeadless(dir / "headless");
    ASSERT_FALSE(headless.steps.empty());

    std::vector<std::string> steps;
    for (const Step& step : headless.steps) steps.push_back(xdotool(step));
    showrunner::expectSameFrames(showrunner::runOnDisplay(CONTROLS_SHOW, dir, steps), dir, headless.frames);
}

} // namespace

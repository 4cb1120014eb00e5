// The SDL back end under a private Xvfb: the scene on the X screen matches the headless frame, also
// after a window opens over part of it and only that part is sent to the screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/Xvfb.h"
#include "platform/ui/example/ExampleScene.h"

using namespace platform::ui;
namespace fs = std::filesystem;

namespace {


} // namespace

// The display shows the scene as the headless frame has it, pixel for pixel, and a window twice the
// frame's size shows it at twice the size.
TEST(Display, SdlWindowShowsTheSameSceneAsTheHeadlessFrame) {
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "display";
    fs::create_directories(dir);
    Bitmap headless;
    {
        Desktop desk(DesktopOptions{BackendKind::Headless, {320, 240}});
        auto scene = example::buildScene(desk);
        desk.pumpPending();
        example::createExampleChild(*scene, scene->main, example::kLateChild, RGB(30, 160, 90), "Late");
        desk.pumpPending();
        headless = desk.frame();
    }
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const int w = 320 * scale, h = 240 * scale;
        testsupport::Xvfb xvfb(std::to_string(w) + "x" + std::to_string(h) + "x24");
        ASSERT_TRUE(xvfb.ready());
        const fs::path screen = dir / "screen.png", frame = dir / "frame.png";
        fs::remove(screen);
        const std::string cmd = xvfb.programEnvironment() + testsupport::shellQuote(UI_SCENE_SHOW) + " '" + screen.string() + "' '" +
                                frame.string() + "' " + std::to_string(scale);
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        const auto shot = loadPng(screen);
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width(), w);
        ASSERT_EQ(shot->height(), h);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differing += shot->at(x, y) != headless.at(x / scale, y / scale);
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(*loadPng(frame), headless);
    }
}

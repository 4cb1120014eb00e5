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

TEST(Display, SdlWindowShowsTheSameSceneAsTheHeadlessFrame) {
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "display";
    fs::create_directories(dir);
    testsupport::Xvfb xvfb("320x240x24");
    ASSERT_TRUE(xvfb.ready());
    const fs::path screen = dir / "screen.png", frame = dir / "frame.png";
    fs::remove(screen);
    const std::string cmd = xvfb.programEnvironment() + "'" UI_SCENE_SHOW "' '" +
                            screen.string() + "' '" + frame.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    Bitmap headless;
    {
        Desktop desk(DesktopOptions{BackendKind::Headless, {320, 240}});
        auto scene = example::buildScene(desk);
        desk.pumpPending();
        example::createExampleChild(*scene, scene->main, example::kLateChild, RGB(30, 160, 90), "Late");
        desk.pumpPending();
        headless = desk.frame();
    }
    const auto shot = loadPng(screen);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width(), 320);
    ASSERT_EQ(shot->height(), 240);
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) differing += shot->at(x, y) != headless.at(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(*loadPng(frame), headless);
}

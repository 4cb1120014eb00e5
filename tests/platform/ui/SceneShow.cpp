// Shows the example scene through the SDL back end, then saves the X screen with ImageMagick's
// `import` and the composed frame, for the display test: scene-show SCREEN.png FRAME.png [SCALE]
// A window opened last over part of the scene reaches the screen alone (only what changed is sent).
// With SCALE the display's window is that many times the frame's size, which is scaled into it.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/ui/example/ExampleScene.h"

using namespace platform::ui;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    const int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    if (scale < 1) return 2;
    Desktop desk(DesktopOptions{BackendKind::Sdl, {320, 240}, {320 * scale, 240 * scale}, false, "scene"});
    if (desk.headless()) return 3;
    auto scene = example::buildScene(desk);
    // Let the display map the window, then show the finished frame again.
    for (int i = 0; i < 10; ++i) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    desk.present();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desk.present();
    example::createExampleChild(*scene, scene->main, example::kLateChild, RGB(30, 160, 90), "Late");
    desk.pumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string cmd = std::string("import -window root png24:") + argv[1];
    if (std::system(cmd.c_str()) != 0) return 4;
    return desk.saveFrame(argv[2]) ? 0 : 5;
}

// Shows the web demo through the SDL back end, saving the composed frame after each step
// (STEP.png) and, at the end, the X screen with ImageMagick's `import` (screen.png):
//   framework_web_show OUTDIR
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "WebDemo.h"

namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path out = argv[1];
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "web demo"});
    if (desk.headless()) return 3;
    const webdemo::DemoResult result = webdemo::RunDemo(desk, out, [&] {
        // Let the display map the window and show the finished frame.
        for (int k = 0; k < 5; ++k) {
            desk.pumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        desk.present();
    });
    if (!result.ran) return 4;
    const std::string cmd = "import -window root png24:'" + (out / "screen.png").string() + "'";
    return std::system(cmd.c_str()) == 0 ? 0 : 5;
}

// Shows the frame demo through the SDL back end: writes the library, switches between the three
// screens, saves the composed frame after each switch (FRAME-n.png) and, at the end, the X screen
// with ImageMagick's `import` (screen.png):  framework-demo-show LIBRARY OUTDIR
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "DemoScreens.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::filesystem::path library = argv[1], out = argv[2];
    demo::WriteLibrary(library);
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "demo"});
    if (desk.headless()) return 3;
    demo::DemoApp app(library);
    if (!app.InitFramework()) return 4;
    app.InitTextStyles();
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    if (!frame.CreateFrame(0)) return 5;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    demo::RegisterScreens(frame);
    const int order[] = {1, 2, 3, 1};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        if (!frame.ActivateCanvasById(static_cast<std::uint16_t>(order[i]))) return 6;
        // Let the display map the window, then show the finished frame again.
        for (int k = 0; k < 5; ++k) {
            desk.pumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        desk.present();
        if (!desk.saveFrame(out / ("frame-" + std::to_string(i) + ".png"))) return 7;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desk.present();
    const std::string cmd = "import -window root png24:'" + (out / "screen.png").string() + "'";
    if (std::system(cmd.c_str()) != 0) return 8;
    ui::postMessage(frame.GetSafeHwnd(), ui::WM_CLOSE, 0, 0);
    return app.Run();
}

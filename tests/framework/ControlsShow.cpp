// Shows the controls demo through the SDL back end and waits for its test, which drives it with
// xdotool: each file "snap-N" the test writes makes it settle and save its composed frame as
// "frame-N.png", then write "done-N"; the file "quit" ends it.   controls_show OUTDIR
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ControlsDemo.h"
#include "platform/ui/Desktop.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path out = argv[1];
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "controls"});
    if (desk.headless()) return 3;
    controlsdemo::DemoApp app;
    if (!app.InitFramework()) return 4;
    app.InitTextStyles();
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    controlsdemo::DemoBar bar;
    if (!controlsdemo::ShowScreen(frame, bar)) return 5;
    auto* screen = dynamic_cast<controlsdemo::ControlsScreen*>(frame.GetCurrentCanvas());
    if (!screen) return 6;
    controlsdemo::Settle(desk, *screen);
    std::ofstream(out / "ready") << "ready\n";
    for (int n = 0; !fs::exists(out / "quit");) {
        const fs::path request = out / ("snap-" + std::to_string(n));
        if (fs::exists(request)) {
            // Input the X server holds arrives while the screen settles.
            for (int i = 0; i < 10; ++i) {
                desk.pumpPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            controlsdemo::Settle(desk, *screen);
            desk.present();
            if (!desk.saveFrame(out / ("frame-" + std::to_string(n) + ".png"))) return 7;
            std::ofstream(out / ("done-" + std::to_string(n))) << "done\n";
            ++n;
        }
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

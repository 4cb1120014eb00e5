// Shows the hypertext demo through the SDL back end for its test, which moves the mouse with
// xdotool (see ShowLoop.h).   hypertext_show OUTDIR
#include <filesystem>

#include "HyperTextDemo.h"
#include "ShowLoop.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path out = argv[1];
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "hypertext"});
    if (desk.headless()) return 3;
    controlsdemo::DemoApp app;
    if (!app.InitFramework()) return 4;
    app.InitTextStyles();
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    controlsdemo::DemoBar bar;
    if (!hypertextdemo::ShowScreen(frame, bar)) return 5;
    auto* screen = dynamic_cast<hypertextdemo::HyperTextScreen*>(frame.GetCurrentCanvas());
    if (!screen) return 6;
    return showloop::serveSnapshots(desk, out, [&] { hypertextdemo::Settle(desk, *screen); });
}

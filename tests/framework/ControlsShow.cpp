// Shows the controls demo through the SDL back end and waits for its test, which drives it with
// xdotool: each file "snap-N" the test writes makes it settle and save its composed frame as
// "frame-N.png", then write "done-N"; the file "quit" ends it.   controls_show OUTDIR
#include <filesystem>

#include "ControlsDemo.h"
#include "ShowLoop.h"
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
    return showloop::serveSnapshots(desk, out, [&] { controlsdemo::Settle(desk, *screen); });
}

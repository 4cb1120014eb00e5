// Shows the navigation demo through the SDL back end for its test, which drives it with xdotool
// (see ShowLoop.h).   navigation_show OUTDIR
#include <filesystem>

#include "NavigationDemo.h"
#include "ShowLoop.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path out = argv[1];
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "navigation"});
    if (desk.headless()) return 3;
    navdemo::NavApp app;
    if (!app.InitFramework()) return 4;
    app.InitTextStyles();
    navdemo::NavFrame frame;
    app.SetMainWindow(&frame);
    TDataBarToolBar courseBar, lessonBar;
    if (!navdemo::ShowScreen(frame, courseBar, lessonBar)) return 5;
    auto* screen = dynamic_cast<navdemo::NavScreen*>(frame.GetCurrentCanvas());
    if (!screen) return 6;
    return showloop::serveSnapshots(desk, out, [&] { navdemo::Settle(desk, frame, *screen); });
}

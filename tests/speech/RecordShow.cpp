// Shows the record control demo through the SDL back end for its test, which clicks it with
// xdotool (see tests/framework/ShowLoop.h). Before it says "ready" it writes where each step
// clicks ("click-N": "X Y"); at the end it writes what the screen heard ("facts.txt").
//   record_show OUTDIR      (the microphone speaks OUTDIR/spoken.wav)
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RecordDemo.h"
#include "platform/ui/Desktop.h"
#include "tests/framework/ShowLoop.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path out = argv[1];
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {800, 600}, {800, 600}, false, "record"});
    if (desk.headless()) return 3;
    recorddemo::Demo demo(desk, out, out / "spoken.wav");
    std::string error;
    if (!demo.Start(error)) {
        std::fprintf(stderr, "record_show: %s\n", error.c_str());
        return 4;
    }
    for (int step = 1; step <= recorddemo::Demo::kSteps; ++step) {
        std::ofstream click(out / ("click-" + std::to_string(step)));
        if (const auto at = demo.ClickPoint(step)) click << at->x << " " << at->y << "\n";
    }
    int settles = 0;
    bool settled = true;
    const int status = showloop::serveSnapshots(desk, out, [&] {
        // The first settle comes before "ready", then one before each snapshot.
        const int step = settles == 0 ? 0 : settles - 1;
        ++settles;
        if (!demo.Settle(step, 50000)) {
            std::fprintf(stderr, "record_show: step %d did not settle\n", step);
            settled = false;
        }
    });
    std::ofstream(out / "facts.txt") << demo.Facts();
    return status != 0 ? status : settled ? 0 : 8;
}

// Plays a Smacker movie to its end in a frame window on the SDL back end, then saves the X screen
// (screen.png, with ImageMagick's `import`) and the composed frame (frame.png):
//   framework-movie-show FOLDER      (FOLDER holds show.smk)
// Exit code 0 when the movie showed its nine frames and ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SoundTestSupport.h"
#include "framework/FrameWindow.h"
#include "framework/SmackerWin.h"
#include "platform/ui/Desktop.h"

namespace ui = platform::ui;
using namespace soundtest;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder(argv[1]);
    DeviceFactory factory(&platform::processClock());
    TestApp app;
    app.MakeSound(true);
    ui::Desktop desk(ui::DesktopOptions{ui::BackendKind::Sdl, {320, 240}, {320, 240}, false, "movie"});
    if (desk.headless()) return 3;
    TFrameWindow frame;
    if (!frame.CreateFrame({0, 0, 320, 240}, "movie")) return 4;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    TSmackerWin win;
    win.Create(40, 40, 200, 160, &frame, false, true, true);
    ui::showWindow(win.GetSafeHwnd(), ui::SW_SHOW);
    std::vector<int> codes;
    struct Listener {
        std::vector<int>* codes;
        void On(void* e) { codes->push_back(static_cast<SoundEvent*>(e)->code); }
    } listener{&codes};
    auto callback = MakeCallback(&listener, &Listener::On);
    win.SetListener(&callback);
    if (!win.OpenMovie((folder / "show.smk").string(), true)) return 5;
    win.Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((codes.empty() || codes.back() != SMACKER_ENDED) && std::chrono::steady_clock::now() < deadline) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (codes.empty() || codes.back() != SMACKER_ENDED || codes.size() != 10u) {
        std::fprintf(stderr, "expected nine frames shown, then the end; got %zu reports\n", codes.size());
        return 6;
    }
    // Let the display map the window, then show the finished frame again.
    for (int i = 0; i < 10; ++i) {
        desk.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    desk.present();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    desk.present();
    const std::string cmd = "import -window root png24:'" + (folder / "screen.png").string() + "'";
    if (std::system(cmd.c_str()) != 0) return 7;
    return desk.saveFrame(folder / "frame.png") ? 0 : 8;
}

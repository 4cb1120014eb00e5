#pragma once
// The program side of ShowRunner.h: once the screen is shown, writes "ready"; each "snap-N" the test
// writes makes it settle and save its composed frame as "frame-N.png", then write "done-N"; the
// file "quit" ends it. Answers the program's exit status.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/ui/Desktop.h"

namespace showloop {

inline int serveSnapshots(platform::ui::Desktop& desk, const std::filesystem::path& out,
                          const std::function<void()>& settle) {
    namespace fs = std::filesystem;
    settle();
    std::ofstream(out / "ready") << "ready\n";
    for (int n = 0; !fs::exists(out / "quit");) {
        const fs::path request = out / ("snap-" + std::to_string(n));
        if (fs::exists(request)) {
            // Input the X server holds arrives while the screen settles.
            for (int i = 0; i < 10; ++i) {
                desk.pumpPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            settle();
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

} // namespace showloop

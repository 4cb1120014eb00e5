#pragma once
// The program's application started by a benchmark on the sample course (headless, 1024 x 768),
// navigated as the bars do, and closed as the program closes it when the benchmark ends.
#include "bench/shell/BenchCourse.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace benchshell {

template <class App = CMainApp>
struct BenchProgram {
    BenchProgram() = default;
    ~BenchProgram() {
        if (app.GetMainFrame() && app.GetMainFrame()->HasWindow())
            platform::ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;
    void go(int id) {
        platform::ui::postMessage(app.GetMainFrame()->GetSafeHwnd(), MSG_NAVIGATE, 0, id);
        desk.pumpPending();
    }
    // The whole main window repainted and presented: what a screen's own update is measured against.
    void repaintAll() {
        platform::ui::invalidateRect(app.GetMainFrame()->GetSafeHwnd(), nullptr, true);
        desk.pumpPending();
        desk.present();
    }
    Course course;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    App app;
};

} // namespace benchshell

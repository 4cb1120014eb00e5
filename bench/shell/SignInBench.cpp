// The sign-in screen's activation with 50 learners of 30 lesson results each (every learner's file
// read, its course, lessons completed and study plan worked out, the rows rebuilt) against only
// reading those 50 files into the data manager, in one run on the sample course (headless).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/ProgramResources.h"
#include "bench/BenchSupport.h"
#include "bench/shell/BenchCourse.h"
#include "data/InfoManager.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasSignIn.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

constexpr int kLearners = 50;
constexpr int kLessons = 30;

std::string learnerFile(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "Learner%02d.usr", n);
    return name;
}

void BM_SignInActivation(benchmark::State& state) {
    benchshell::Course course;
    {
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {1024, 768}}};
        ResetFirstSignIn();
        CMainApp app;
        if (!app.InitInstance()) state.SkipWithError("start-up failed");
        desk.pumpPending();
        // The learners, written into the run's own copy of the course.
        for (int n = 0; n < kLearners; ++n) {
            InfoManager writer("");
            writer.m_strUserPath = writer.GetUserFilePath(learnerFile(n));
            for (int lesson = 1; lesson <= kLessons; ++lesson) {
                ProgressResult r;
                char code[8];
                std::snprintf(code, sizeof code, "%02d", lesson);
                r.m_strLesson = code;
                r.m_nSection = 9;
                r.m_nActivity = 18;
                r.m_nScore = static_cast<std::uint32_t>(lesson * 3);
                r.m_strDateTime = "12/15/26 09:00";
                r.m_bForce = lesson == kLessons;
                writer.m_UserDataManager.AddProgress(r);
            }
        }
        CCanvasSignIn* screen = app.GetMainFrame() ? app.GetMainFrame()->GetSignIn() : nullptr;
        if (!screen) state.SkipWithError("no sign-in screen");
        InfoManager reader("");
        const auto activate = [&] { screen->OnCanvasSetActive(); };
        const auto readFiles = [&] {
            for (int n = 0; n < kLearners; ++n) {
                reader.m_UserDataManager.ClearAll();
                reader.m_strUserPath = reader.GetUserFilePath(learnerFile(n));
                reader.m_UserDataManager.LoadAll();
            }
        };
        if (screen) bench::timePair(state, activate, readFiles, "read_files");
        if (app.GetMainFrame() && app.GetMainFrame()->HasWindow()) ui::destroyWindow(app.GetMainFrame()->GetSafeHwnd());
        desk.pumpPending();
        app.ExitInstance();
    }
}

} // namespace

BENCHMARK(BM_SignInActivation)->Unit(benchmark::kMillisecond)->Iterations(10);

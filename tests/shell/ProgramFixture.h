#pragma once
// The program's application object on the sample course, headless: the working directory is the
// built course, the learner's data, settings and runtime folder are the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ProgramResources.h"
#include "platform/ui/Desktop.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace shelltest {

namespace fs = std::filesystem;
inline const fs::path kCourse = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

// Runs a test in the sample course with its own writable folders, and puts everything back.
class CourseFolder {
public:
    explicit CourseFolder(const fs::path& course = kCourse) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(PARLAVO_TEST_TMP) / (std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(dir_);
        for (const char* sub : {"data", "config"}) fs::create_directories(dir_ / sub);
        // A socket's path is short: the runtime folder lives under /tmp.
        char run[] = "/tmp/plvrunXXXXXX";
        run_ = ::mkdtemp(run) ? fs::path(run) : dir_ / "run";
        previous_ = fs::current_path();
        fs::current_path(course);
        set("PARLAVO_DATA_HOME", dir_ / "data");
        set("XDG_CONFIG_HOME", dir_ / "config");
        set("XDG_RUNTIME_DIR", run_);
    }
    ~CourseFolder() {
        fs::current_path(previous_);
        std::error_code ec;
        fs::remove_all(run_, ec);
        for (auto& [name, value] : saved_) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
    }
    const fs::path& dir() const { return dir_; }
    const fs::path& runtime() const { return run_; }

private:
    void set(const std::string& name, const fs::path& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? old : "");
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    fs::path dir_;
    fs::path run_;
    fs::path previous_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The application without a speech library: a screen that uses speech does not wait for the
// server to become ready (it never does here).
class NoSpeechWaitApp : public CMainApp {
protected:
    bool WaitInitEvent(int index, std::uint32_t ms) override { return CMainApp::WaitInitEvent(index, index == 1 ? 0 : ms); }
};

// A started program: the desktop, the application and its frame on the sample course.
class ShellTest : public ::testing::Test {
protected:
    ShellTest() = default;
    // The program on another course folder (such as a damaged copy) or another display.
    ShellTest(const fs::path& courseDir, platform::ui::Size display)
        : course{courseDir}, desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, display}} {}

    void SetUp() override {
        LoadProgramResources();
        ResetFirstSignIn();
        desk.setMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return platform::ui::IDOK;
        });
    }
    // Makes and starts the application (after the test adjusted it).
    template <class App = CMainApp>
    App& Start() {
        auto made = std::make_unique<App>();
        App& app = *made;
        app_ = std::move(made);
        EXPECT_TRUE(app_->InitInstance());
        desk.pumpPending();
        return app;
    }
    CMainFrame& frame() { return *app_->GetMainFrame(); }
    // Navigates as the bars and screens do: a posted message handled by the loop.
    void Go(int id) {
        platform::ui::postMessage(frame().GetSafeHwnd(), MSG_NAVIGATE, 0, id);
        desk.pumpPending();
    }
    void TearDown() override {
        if (app_) {
            if (app_->GetMainFrame() && app_->GetMainFrame()->HasWindow())
                platform::ui::destroyWindow(app_->GetMainFrame()->GetSafeHwnd());
            desk.pumpPending();
            app_->ExitInstance();
            app_.reset();
        }
    }

    CourseFolder course;
    platform::ui::Desktop desk{platform::ui::DesktopOptions{platform::ui::BackendKind::Headless, {1024, 768}}};
    std::vector<std::string> boxes;
    std::unique_ptr<CMainApp> app_;
};

} // namespace shelltest

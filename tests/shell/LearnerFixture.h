#pragma once
// A signed-in learner's world without the program: the shell test application with its own user and
// machine settings, a frame whose InfoManager can be taken away, and a working folder with a DATA
// folder for the learners' files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ShellFixture.h"
#include "data/GlobalRecords.h"
#include "data/UserRecords.h"
#include "tests/support/TestFiles.h"

namespace learner_test {

namespace fs = std::filesystem;
using namespace shell_test;

inline const char* kLearnerVariables = R"(SOFTWARE = "Software"
EXITDLG_KEY = "ExitDialog"
BRODCAST_KEY = "Software\Parlavo\Broadcast"
BRODCAST_VAL = "Enabled"
Language = "English"
Implementation4 = "Listen"
Implementation5 = "Look and say"
Implementation18 = "Conversation"
Implementation28 = "See it, say it"
Implementation31 = "Conversation, part two"
)";

// The frame of these tests: its InfoManager is there unless a test takes it away.
class LearnerFrame : public TFrameWindow {
public:
    InfoManager* GetInfoManager() override { return withInfo ? &info : nullptr; }
    InfoManager info{""};
    bool withInfo = true;
    std::vector<int> navigations; // the screen ids of MSG_NAVIGATE, in order

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == 0x8040) navigations.push_back(static_cast<int>(lParam));
        return TFrameWindow::WindowProc(message, wParam, lParam);
    }
};

inline void CheckArtwork(resources::LibraryWriter& w) { AddArtwork(w, "ANI_CHECK", 1113, 12, 10, 200); }

class LearnerTest : public ::testing::Test {
protected:
    explicit LearnerTest(const std::string& extraVariables = {},
                         const std::function<void(resources::LibraryWriter&)>& artwork = CheckArtwork)
        : app(::testing::UnitTest::GetInstance()->current_test_info()->name(), kLearnerVariables + extraVariables,
              artwork) {}

    void SetUp() override {
        ASSERT_TRUE(LoadProgramResources());
        ui::registerStandardControls();
        dir = testsupport::tempDir();
        fs::create_directories(dir / "DATA");
        previous = fs::current_path();
        fs::current_path(dir);
        ASSERT_TRUE(frame.CreateFrame(Rect{0, 0, 640, 480}, "Parlavo"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        app.SetMainWindow(&frame);
        SignInAs("Ann");
    }
    void TearDown() override {
        ui::setModalDialogHook({});
        app.SetMainWindow(nullptr);
        fs::current_path(previous);
    }

    // The learner's file becomes the current one and is loaded, as the sign-in does.
    void SignInAs(const std::string& name) {
        InfoManager& info = frame.info;
        info.m_UserDataManager.ClearAll();
        info.m_strUserPath = info.GetUserFilePath(name + ".usr");
        info.m_UserDataManager.LoadAll();
    }
    // The learner's file as another run reads it.
    std::unique_ptr<InfoManager> ReadBack(const std::string& name = "Ann") {
        auto other = std::make_unique<InfoManager>("");
        other->m_strUserPath = other->GetUserFilePath(name + ".usr");
        other->m_UserDataManager.LoadAll();
        return other;
    }
    fs::path UserFile(const std::string& name = "Ann") const { return dir / "DATA" / (name + ".usr"); }

    // A read-only machine store holding `text` (registry-export layout).
    void MachineSettings(const std::string& text) {
        const fs::path file = dir / "machine.reg";
        std::ofstream(file) << text;
        machine = std::make_unique<platform::RegistryStore>(file, true);
        app.SetMachineProfileStore(machine.get());
    }

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    ShellApp app;
    LearnerFrame frame;
    std::unique_ptr<platform::RegistryStore> machine;
    fs::path dir;
    fs::path previous;
};

// Records of the course data the tests build.
inline std::unique_ptr<CDATAGAllChaptersActivities> Activity(const char* lesson, int category, int activity) {
    auto record = std::make_unique<CDATAGAllChaptersActivities>();
    record->m_strChapter = lesson;
    record->m_nCategory = static_cast<std::uint32_t>(category);
    record->m_nActivityType = static_cast<std::uint32_t>(activity);
    return record;
}

inline std::unique_ptr<CDATAGCourseItems> CourseItem(int course, const char* code, const char* title) {
    auto record = std::make_unique<CDATAGCourseItems>();
    record->m_nCourse = course;
    record->m_strChapter = code;
    record->m_strTitle = title;
    return record;
}

inline std::unique_ptr<CDATAGCourse> Course(int number, const char* title) {
    auto record = std::make_unique<CDATAGCourse>();
    record->m_nID = static_cast<std::uint32_t>(number);
    record->m_nKey = static_cast<std::uint32_t>(number);
    record->m_strTitle = title;
    return record;
}

} // namespace learner_test

#pragma once
// What the shell tests share: an application with a folder library of small artwork written for the
// test, the program's string table, application variables given by the test, a profile store of its
// own, and the application's CD hooks; a main frame whose course data the test fills in; a headless
// desktop.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/ProgramResources.h"
#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "framework/TextManager.h"
#include "platform/core/RegistryStore.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"
#include "shell/CDChangeDialog.h"
#include "shell/CDTable.h"

namespace shell_test {

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

inline resources::FrameSource Solid(int w, int h, std::uint8_t index) {
    resources::FrameSource f;
    f.width = w;
    f.height = h;
    f.pixels.assign(resources::rowLength(w) * static_cast<std::size_t>(h), index);
    return f;
}

inline std::array<resources::Rgb, 256> Palette() {
    std::array<resources::Rgb, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>((i * 37) & 0xFF)};
    return p;
}

inline void AddArtwork(resources::LibraryWriter& w, const std::string& name, int id, int width, int height,
                       std::uint8_t colour, int frames = 1, std::int32_t type = RES_ANIMATION) {
    std::vector<resources::FrameSource> f(static_cast<std::size_t>(frames), Solid(width, height, colour));
    w.addAnimation(type, name, id, name, Palette(), f, resources::TafCompression::None);
}

// The application: its CD hooks are the program's.
class ShellApp : public TFrameworkApp {
public:
    ShellApp(const std::string& name, const std::string& variables,
             const std::function<void(resources::LibraryWriter&)>& artwork) {
        // Suites run side by side and may have cases of the same name.
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string suite = test ? std::string(test->test_suite_name()) + "_" : std::string();
        const auto root = std::filesystem::path(PARLAVO_TEST_TMP) / ("shell_" + suite + name);
        std::filesystem::remove_all(root);
        resources::LibraryWriter writer(root);
        if (artwork) artwork(writer);
        AddArtwork(writer, "BCK_MEDIA", 9999, 8, 8, 10, 1, RES_BACKDROP);
        writer.finish();
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(root.string(), 1, 0x40, 1);
        framework::ReadAppVariables(table, variables);
        // The navigation bars' text styles, 15 to 24.
        m_pTextManager = std::make_unique<TTextManager>();
        m_pTextManager->InitializeFilter("BCK_MEDIA");
        for (std::uint16_t id = 15; id <= 24; ++id)
            m_pTextManager->AddStyle(std::make_unique<TTextStyle>(9, "Arial", 700, false, true, false, false, false), id);
        SetAppName("Parlavo");
        SetProfileStore(&store);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    int GetCDForChapter(std::string_view chapterId) override { return shell::GetCDForChapter(chapterId); }
    std::string GetVolumeLabelText(int) override { return shell::GetVolumeLabelText(); }
    int AskForCD(int cd) override {
        ++asked;
        return shell::AskForCD(cd);
    }
    void SetCdPath(const std::string& value) { store.setString("Software\\Quillmark\\Parlavo\\PATH", "CD Path", value); }

    NamedValueTable table;
    platform::RegistryStore store;
    int asked = 0;
};

// The main frame as the shell's pieces see it: its window and its course data.
class TestFrame : public TFrameWindow {
public:
    InfoManager* GetInfoManager() override { return &info; }
    InfoManager info{""};
};

class ShellWindowTest : public ::testing::Test {
protected:
    ShellWindowTest(const std::string& variables, const std::function<void(resources::LibraryWriter&)>& artwork)
        : app(::testing::UnitTest::GetInstance()->current_test_info()->name(), variables, artwork) {}
    void SetUp() override {
        ASSERT_TRUE(LoadProgramResources());
        ui::registerStandardControls();
        ASSERT_TRUE(frame.CreateFrame(Rect{0, 0, 640, 480}, "Parlavo"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
        app.SetMainWindow(&frame);
    }
    void TearDown() override {
        ui::setModalDialogHook({});
        app.SetMainWindow(nullptr);
    }
    void Pump() { desk.pumpPending(); }
    void Click(ui::HWND window, ui::Point client) {
        desk.injectClick(ui::clientToScreen(window, client));
        desk.pumpPending();
    }

    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    ShellApp app;
    TestFrame frame;
};

} // namespace shell_test

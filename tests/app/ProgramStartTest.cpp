// The program on the built sample course: it starts, draws the start screen's backdrop and ends
// when its main window is closed.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/Bitmap.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

const fs::path kCourse = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / "app" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "parlavo");
        // Fontconfig keeps a cache it never frees; leaks of our own still fail the sanitizer build.
        std::ofstream(dir_ / "leaks.supp") << "leak:libfontconfig\n";
    }
    // The user's settings as an installer leaves them: where the libraries are.
    void setLibraryFolder(const fs::path& folder) {
        std::ofstream out(dir_ / "config" / "parlavo" / "registry.reg");
        std::string escaped;
        for (char c : folder.string()) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        out << "[Software\\Quillmark\\Parlavo English\\Path]\n\"TRL\"=\"" << escaped << "\"\n";
    }
    int run(const std::string& args, const std::string& display = "PARLAVO_UI=headless") {
        const std::string cmd = "cd '" + kCourse.string() + "' && " + display + " LSAN_OPTIONS=suppressions='" +
                                (dir_ / "leaks.supp").string() + "' XDG_CONFIG_HOME='" +
                                (dir_ / "config").string() + "' PARLAVO_DATA_HOME='" + (dir_ / "data").string() +
                                "' '" PARLAVO_PROGRAM "' " + args + " >'" +
                                (dir_ / "log.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path dir_;
};

TEST_F(ProgramStart, ShowsTheHomeBackdropAndEndsWhenClosed) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path shot = dir_ / "start.png";
    ASSERT_EQ(run("--exit-after-start=" + shot.string()), 0);
    const auto frame = ui::loadPng(shot);
    ASSERT_TRUE(frame);

    // The backdrop tile and its colours, straight from the library.
    TResourceManager manager(8192, 90);
    manager.SetBasePath((kCourse / "TRL").string());
    ASSERT_TRUE(manager.OpenLibrary("interface.trl", 1, 0x40, 1));
    auto* tile = dynamic_cast<TResourceAnimation*>(manager.FindResourceByName(RES_BACKDROP, "BCK_HOME", 0, 1, 0));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(tile->LoadFrames(0, 1, 1));
    const TFrame& f = tile->GetFrames().front();
    const auto& colours = tile->GetPaletteColours();
    // The screen starts below the frame's 20-pixel top strip; the tile repeats across it.
    int checked = 0;
    for (int y = 20; y < frame->height(); y += 97) {
        for (int x = 0; x < frame->width(); x += 89) {
            const int tx = x % f.m_nWidth, ty = (y - 20) % f.m_nHeight;
            const auto& c = colours[f.m_pixels[static_cast<std::size_t>(ty) * f.m_nRowLength + tx]];
            ASSERT_EQ(frame->at(x, y), ui::pixelFromRgb(c.red, c.green, c.blue)) << x << "," << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    manager.ReleaseResource(tile);
}

TEST_F(ProgramStart, WithoutADisplayItSaysSoInsteadOfRunningUnseen) {
    ASSERT_EQ(run("", "env -u DISPLAY -u WAYLAND_DISPLAY -u PARLAVO_UI"), 1);
    std::ifstream log(dir_ / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("there is no display"), std::string::npos) << text;
    // A run that ends by itself needs no display.
    EXPECT_EQ(run("--exit-after-start", "env -u DISPLAY -u WAYLAND_DISPLAY -u PARLAVO_UI"), 0);
}

TEST_F(ProgramStart, MissingLibrariesDoNotStopTheStart) {
    setLibraryFolder(dir_ / "nowhere");
    ASSERT_EQ(run("--exit-after-start"), 0);
    std::ifstream log(dir_ / "log.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("BackDrop Not Found"), std::string::npos);
}

} // namespace

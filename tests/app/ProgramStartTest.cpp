// The program on the built sample course: it starts, draws the start screen's backdrop and ends
// when its main window is closed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
    // The shell command that runs the program in `course`, its output going to log.txt.
    std::string command(const std::string& args, const std::string& display, const fs::path& course) const {
        return "cd '" + course.string() + "' && exec env " + display + " LSAN_OPTIONS=suppressions='" +
               (dir_ / "leaks.supp").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
               "' PARLAVO_DATA_HOME='" + (dir_ / "data").string() + "' '" PARLAVO_PROGRAM "' " + args + " >'" +
               (dir_ / "log.txt").string() + "' 2>&1";
    }
    int run(const std::string& args, const std::string& display = "PARLAVO_UI=headless", const fs::path& course = kCourse) {
        const int status = std::system(command(args, display, course).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const {
        std::ifstream in(dir_ / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The parts of the sample course that start-up reads, to be damaged one at a time.
    fs::path copyCourse() const {
        const fs::path course = dir_ / "course";
        fs::create_directories(course / "DATA");
        fs::copy_file(kCourse / "Parlavo.reg", course / "Parlavo.reg");
        fs::copy_file(kCourse / "DATA" / "App.plv", course / "DATA" / "App.plv");
        fs::copy(kCourse / "TRL", course / "TRL", fs::copy_options::recursive);
        return course;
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

TEST_F(ProgramStart, MissingLibrariesDoNotStopTheStartButAreNamed) {
    setLibraryFolder(dir_ / "nowhere");
    // The program starts and ends as asked; the status tells a script the start screen was not drawn.
    ASSERT_EQ(run("--exit-after-start"), 3);
    const std::string text = log();
    EXPECT_NE(text.find("BackDrop Not Found"), std::string::npos);
    EXPECT_NE(text.find("interface.trl is not in the folder \"" + (dir_ / "nowhere").string()), std::string::npos) << text;
}

// Each damaged start-up file is named in the log, whatever else follows from it.
TEST_F(ProgramStart, DamagedStartUpFilesAreNamed) {
    struct Case {
        const char* name;
        const char* file;        // below the course folder
        const char* content;     // nullptr: a folder of that name
        const char* said;        // what the log names
    } cases[] = {
        {"App.plv is a folder", "DATA/App.plv", nullptr, "App.plv could not be read: "},
        {"App.plv is noise", "DATA/App.plv", "\x01\x02\xff\xfe noise", "App.plv gives no TITLE"},
        {"Parlavo.reg is noise", "Parlavo.reg", "garbage\n", "Parlavo.reg line 1 is not a [key]"},
        {"interface.trl is text", "TRL/interface.trl", "not a library", "interface.trl"},
        {"interface.trl is a folder", "TRL/interface.trl", nullptr, "not a resource library"},
        {"interface.trl is cut short", "TRL/interface.trl", "", "TRL/interface.trl: "},
    };
    for (const Case& c : cases) {
        const fs::path course = copyCourse();
        const fs::path file = course / c.file;
        if (c.content == nullptr) {
            fs::remove(file);
            fs::create_directories(file);
        } else if (*c.content == '\0') {
            // The first 2,000 bytes of the real library: its header promises what is not there.
            std::ifstream in(kCourse / c.file, std::ios::binary);
            std::string head(2000, '\0');
            in.read(head.data(), 2000);
            std::ofstream(file, std::ios::binary) << head;
        } else {
            std::ofstream(file, std::ios::binary) << c.content;
        }
        EXPECT_EQ(run("--exit-after-start", "PARLAVO_UI=headless", course), 3) << c.name << "\n" << log();
        const std::string text = log();
        EXPECT_NE(text.find(c.said), std::string::npos) << c.name << "\n" << text;
        fs::remove_all(course);
    }
}

TEST_F(ProgramStart, AnUnknownOptionIsAnError) {
    EXPECT_EQ(run("--no-such-option"), 2);
    EXPECT_NE(log().find("unknown option \"--no-such-option\""), std::string::npos) << log();
    EXPECT_EQ(run("/640Debug --exit-after-start"), 0) << log();
}

// A session's logout or `timeout` sends SIGTERM, Ctrl+C SIGINT: either closes the program as its
// window's close does, and it ends by itself with status 0.
TEST_F(ProgramStart, TermAndInterruptSignalsCloseTheProgram) {
    setLibraryFolder(kCourse / "TRL");
    for (const int signal : {SIGTERM, SIGINT}) {
        const std::string cmd = command("", "PARLAVO_UI=headless", kCourse);
        fs::remove(dir_ / "log.txt");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // As a terminal or a session starts it, whatever this test's runner ignores.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Started when the main loop is about to run; the close is posted to its window.
        for (int i = 0; i < 1500 && log().find("InitInternet") == std::string::npos; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(log().find("InitInternet"), std::string::npos) << log();
        kill(pid, signal);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1500 && ended == 0; ++i) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "signal " << signal << " did not end the program\n" << log();
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal << "\n" << log();
        EXPECT_NE(log().find(signal == SIGTERM ? "SIGTERM received: closing" : "SIGINT received: closing"),
                  std::string::npos)
            << log();
    }
}

} // namespace

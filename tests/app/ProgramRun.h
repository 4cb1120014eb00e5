#pragma once
// Running the program on the built sample course from a test: its own settings, data and runtime
// folders, a log, and the places and colours a walk of the shell clicks and checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "platform/ui/Bitmap.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WalkPixels.h"
#include "tests/support/Xvfb.h"

namespace apptest {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The displays a walk runs on. Each build walks once, so that the whole test command keeps within
// its time on a small machine: the optimised build headless, the sanitizer build under a private X
// server when there is one to start (that run covers the most code).
inline std::vector<bool> walkDisplays() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLAVO_WALKS_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PARLAVO_WALKS_SANITIZED 1
#endif
#ifdef PARLAVO_WALKS_SANITIZED
    return {testsupport::haveProgram("Xvfb")};
#else
    return {false};
#endif
}

// Whether this build walks on that display (see walkDisplays).
inline bool walksOn(bool underX) {
    const std::vector<bool> displays = walkDisplays();
    return std::find(displays.begin(), displays.end(), underX) != displays.end();
}

inline const fs::path kCourse = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(PARLAVO_TEST_TMP) / "app" / test->test_suite_name() / test->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config" / "parlavo");
        // Fontconfig keeps a cache it never frees; leaks of our own still fail the sanitizer build. Its
        // parser's buffers, left behind when the full configuration is loaded (a face found nowhere by
        // name), are named by function too, for a stack that does not name the library.
        std::ofstream(dir_ / "leaks.supp") << "leak:libfontconfig\nleak:FcStrBuf\n";
    }
    // The user's settings as an installer leaves them: where the libraries are.
    // With a CD path, the learner's setting stands over the course folder's.
    void setLibraryFolder(const fs::path& folder, const std::string& cdPath = {}) {
        std::ofstream out(dir_ / "config" / "parlavo" / "registry.reg");
        std::string escaped;
        for (char c : folder.string()) escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        out << "[Software\\Quillmark\\Parlavo English\\Path]\n\"TRL\"=\"" << escaped << "\"\n";
        if (!cdPath.empty()) out << "\"CD Path\"=\"" << cdPath << "\"\n";
    }
    // The shell command that runs the program in `course`, its output going to log.txt. The run's
    // cache, data and settings folders are the test's own (`display` may name others), never the
    // user's.
    std::string command(const std::string& args, const std::string& display, const fs::path& course) const {
        return "cd " + testsupport::shellQuote(course.string()) + " && exec env XDG_CACHE_HOME='" + (dir_ / "cache").string() + "' XDG_DATA_HOME='" +
               (dir_ / "xdg-data").string() + "' " + display + " XDG_RUNTIME_DIR='" + runtime_ + "' LSAN_OPTIONS=suppressions='" +
               (dir_ / "leaks.supp").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
               "' PARLAVO_DATA_HOME='" + (dir_ / "data").string() + "' " + testsupport::shellQuote(PARLAVO_PROGRAM) + " " + args + " >'" +
               (dir_ / "log.txt").string() + "' 2>&1";
    }
    int run(const std::string& args, const std::string& display = "PARLAVO_UI=headless", const fs::path& course = kCourse) {
        const int status = std::system(command(args, display, course).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The program started as `run` starts it, without waiting for it: its process, or -1.
    pid_t start(const std::string& args, const std::string& display = "PARLAVO_UI=headless") const {
        const std::string cmd = command(args, display, kCourse);
        const pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGTERM, SIG_DFL);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    // Whether the log of the program started as `pid` shows `text` within `seconds` (false at once
    // when the program ends first).
    bool logShows(pid_t pid, const std::string& text, int seconds) const {
        for (int i = 0; i < seconds * 10; ++i) {
            if (log().find(text) != std::string::npos) return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string log() const {
        std::ifstream in(dir_ / "log.txt");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The learner's settings: the online host and its ports are a test's own servers, the chapter
    // packages' publisher its throwaway one (of that name).
    void pointAtLessonServers(int httpPort, int ftpPort, const fs::path& certificate, const std::string& publisherName) {
        std::ofstream out(dir_ / "config" / "parlavo" / "registry.reg");
        out << "[Software\\Quillmark\\Parlavo English\\Online]\n"
            << "\"ServerHost\"=\"127.0.0.1\"\n\"HttpPort\"=\"" << httpPort << "\"\n\"FtpPort\"=\"" << ftpPort << "\"\n"
            << "\"PublisherCertificate\"=\"" << certificate.string() << "\"\n\"PublisherName\"=\"" << publisherName << "\"\n";
    }
    // The parts of the sample course that start-up reads, to be damaged one at a time.
    fs::path copyCourse() const {
        const fs::path course = dir_ / "course";
        fs::create_directories(course / "DATA");
        fs::copy_file(kCourse / "Parlavo.reg", course / "Parlavo.reg");
        fs::copy_file(kCourse / "DATA" / "App.plv", course / "DATA" / "App.plv");
        fs::copy_file(kCourse / "DATA" / "global.plv", course / "DATA" / "global.plv");
        fs::copy(kCourse / "TRL", course / "TRL", fs::copy_options::recursive);
        return course;
    }
    // A copy of the whole sample course with some application variables changed: each (NAME, value)
    // replaces the line "NAME = ..." of its DATA/App.plv.
    fs::path courseWith(const std::vector<std::pair<std::string, std::string>>& values) const {
        const fs::path course = dir_ / "course-changed";
        fs::remove_all(course);
        fs::copy(kCourse, course, fs::copy_options::recursive);
        std::ifstream in(course / "DATA" / "App.plv", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), out;
        in.close();
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string line = text.substr(start, end - start);
            for (const auto& [name, value] : values)
                if (line.rfind(name + " =", 0) == 0) line = name + " = " + value + (line.ends_with('\r') ? "\r" : "");
            out += line + (end < text.size() ? "\n" : "");
            start = end + 1;
        }
        std::ofstream(course / "DATA" / "App.plv", std::ios::binary) << out;
        return course;
    }
    // A shot the run saved in the test's folder; a 1 x 1 bitmap, and a failure, when it is missing.
    ui::Bitmap loadShot(const std::string& name) const {
        auto picture = ui::loadPng(dir_ / name);
        EXPECT_TRUE(picture) << name;
        return picture ? std::move(*picture) : ui::Bitmap(1, 1);
    }
    // The learner's progress results in her file after the runs: each one given to `visit`; their count.
    int forEachProgress(const std::string& learner, const std::function<void(const CDATAUsrProgress&)>& visit = {}) const {
        fs::path file;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            if (e.path().filename() == learner + ".usr") file = e.path();
        EXPECT_FALSE(file.empty());
        InfoManager info("");
        info.m_strUserPath = file.string();
        EXPECT_TRUE(info.m_UserDataManager.LoadAll());
        info.m_UserDataManager.m_dlProgress.ForEach([&](CDATABase* record) {
            if (const auto* r = dynamic_cast<const CDATAUsrProgress*>(record); r && visit) visit(*r);
        });
        return info.m_UserDataManager.m_dlProgress.GetCount();
    }
    int progressCount(const std::string& learner) const { return forEachProgress(learner); }
    // The environment a run shows on: headless, or a 1024 x 768 private X server kept until the test
    // ends; empty when that server does not come up.
    std::string displayFor(bool underX) {
        if (!underX) return "PARLAVO_UI=headless";
        xvfb_ = std::make_unique<testsupport::Xvfb>("1024x768x24");
        return xvfb_->ready() ? xvfb_->programEnvironment() : std::string();
    }
    // The same at a screen size ("640x480"): headless on a screen of that size, or a private X server
    // of that size.
    std::string displayAt(const std::string& size, bool underX) {
        if (!underX) return "PARLAVO_UI=headless PARLAVO_SCREEN=" + size;
        xvfb_ = std::make_unique<testsupport::Xvfb>(size + "x24");
        return xvfb_->ready() ? xvfb_->programEnvironment() : std::string();
    }
    fs::path dir_;
    std::string runtime_ = testsupport::runtimeDir();
    std::unique_ptr<testsupport::Xvfb> xvfb_;
};


// Where a walk clicks, in the main window's client area on a 1024 x 768 screen: the middles of the
// global bar's items (laid out from the left in their text style's font, help at the right end),
// of the lesson bar's arrows and back items, of the sign-in screen's buttons, and of the help window's
// close button (centred on the screen).
constexpr int kBarY = 31;
enum GlobalItem { kHome, kBack, kProgress, kSettings, kDictionary, kGrammar, kOnline };
inline constexpr int kGlobalItemX[] = {24, 68, 124, 205, 292, 371, 441};
constexpr int kHelpX = 996;
constexpr int kLessonBarY = 72;
constexpr int kLeftArrowX = 240, kRightArrowX = 264;
constexpr int kMenuBackX = 999;         // bars 3 to 6: "Menú"
constexpr int kChangeBarBackX = 960;    // bar 7: "Volver a la lección"
constexpr int kSignInButtonsY = 544; // START, NEW_USER, REMOVE and EXIT below the learners
constexpr int kStartX = 380, kNewUserX = 541, kRemoveX = 703, kExitX = 866;
constexpr int kFirstLearnerY = 345;  // the first row of the learners
// The button that begins a new learner.
constexpr int kSignInButtonX = kNewUserX, kSignInButtonY = kSignInButtonsY;
constexpr int kCloseHelpX = 732, kCloseHelpY = 563;

// A phrase spoken by espeak-ng (American English) into `file`, after a third of a second of silence
// as a learner leaves between the click and the first word (espeak-ng's own words start within
// 15 ms); false when it could not be made. With `atOnce`, in `voice` at `wordsPerMinute`, the voice
// there from the first sample (espeak-ng's leading silence cut), as a learner's answer is when it
// starts as the listening does.
struct Voice {
    std::string name = "en-us";
    int wordsPerMinute = 175;
    bool atOnce = false;
};
inline bool speakToWave(const fs::path& file, const std::string& phrase, const Voice& voice = {}) {
    const std::string raw = file.string() + ".raw.wav";
    const std::string lead = voice.atOnce ? "silence 1 0.001 0.5%" : "pad 0.3 0";
    const std::string command = "espeak-ng -v '" + voice.name + "' -s " + std::to_string(voice.wordsPerMinute) +
                                " -w '" + raw + "' " + testsupport::shellQuote(phrase) + " >/dev/null 2>&1 && sox '" + raw + "' '" +
                                file.string() + "' " + lead + " >/dev/null 2>&1";
    const bool made = std::system(command.c_str()) == 0;
    std::error_code ec;
    fs::remove(raw, ec);
    return made;
}

inline std::string click(int x, int y) { return "click " + std::to_string(x) + " " + std::to_string(y) + "\n"; }
inline std::string clickGlobal(GlobalItem item) { return click(kGlobalItemX[item], kBarY); }
// Empty backdrop in the bottom-right corner of every screen.
constexpr int kEmptyX = 960, kEmptyY = 740;
// The pointer back on empty backdrop (a hovered menu entry lets it go), then a click.
inline std::string press(int x, int y) {
    return "drag " + std::to_string(kEmptyX) + " " + std::to_string(kEmptyY) + " " + std::to_string(kEmptyX - 8) + " " +
           std::to_string(kEmptyY) + "\n" + click(x, y);
}

// The script lines that take a learner from the program's start to the home screen (102), the way a
// learner gets there: a new learner's name typed on the sign-in screen and Enter. Walks of later
// screens start with it (each run has its own data, so the learner is new).
inline std::string reachHome(const std::string& learner = "Ana") {
    return "wait-screen 141 60\nclick-control Nuevo alumno\ntype " + learner + "\nkey Return\nwait-screen 102 20\n";
}
// The same for a later run on the same data: the learner signed in last is chosen; START.
inline std::string signInAgain() { return "wait-screen 141 60\nclick-control Comenzar\nwait-screen 102 20\n"; }
// From home to the first chapter of the travel course, as a learner goes: the course menu (321), the
// travel course's radio, Continue, the first chapter of its list; its goals (317) show.
inline std::string reachFirstTravelChapter() {
    constexpr int kTravelRadioX = 157, kRadioY = 196, kContinueX = 908, kContinueY = 673;
    constexpr int kFirstChapterX = 600, kFirstChapterY = 310;
    return "navigate 321\nwait-screen 321 30\n" + click(kTravelRadioX, kRadioY) + click(kContinueX, kContinueY) +
           "wait-log ILB: adding a list item\n" + click(kFirstChapterX, kFirstChapterY) + "wait-screen 317 30\n";
}

constexpr ui::Pixel kStrip = 0xFF2D3E4F;     // the title strip and the global bar
constexpr ui::Pixel kLessonBar = 0xFFDECEAA; // the lesson bar's artwork (tan)
constexpr ui::Pixel kCDFace = 0xFFF0E6CD;    // the CD question's face
constexpr ui::Pixel kHelpCaption = 0xFF000080;
constexpr ui::Pixel kHelpPage = 0xFFFFFFCC;  // the help pages' background
constexpr ui::Pixel kWhite = 0xFFFFFFFF;

using testsupport::countColour;
using testsupport::countDark;
using testsupport::countDiffering;
using testsupport::countRed;
using testsupport::countYellow;
using testsupport::countWhere;
using testsupport::is;
inline bool isStrip(ui::Pixel p) { return is(p, kStrip); }
// The counts of the shared helpers over the rectangle (x0, y0) - (x1, y1).
inline int countWhite(const ui::Bitmap& b, int x0, int y0, int x1, int y1) {
    return testsupport::countWhite(b, {x0, y0, x1, y1});
}
inline int countNot(const ui::Bitmap& b, ui::Pixel ground, int x0, int y0, int x1, int y1) {
    return testsupport::countNot(b, ground, {x0, y0, x1, y1});
}

} // namespace apptest

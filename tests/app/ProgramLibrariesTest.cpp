// The libraries of the system come as the system's shared libraries, so that their security fixes
// reach the program with the system's updates: the window system, font rendering, pictures and page
// layout are linked with the program. The font lookup (fontconfig), the client id (libuuid) and the
// HTTP, zip and signature libraries are loaded on first use (with their own libraries), and the
// movie decoder and the recognizer are modules of their own.
#include "tests/support/TestFiles.h"
#include "tests/app/ProgramRun.h"
#include "tests/app/LessonServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(ProgramLibraries, SystemLibrariesAreSharedAndTheOthersAreLoadedOnFirstUse) {
    const auto linked = testsupport::runCapturing("ldd " + testsupport::shellQuote(PARLAVO_PROGRAM));
    ASSERT_EQ(linked.status, 0);
    for (const char* library : {"libc.so", "libSDL2", "libfreetype.so", "libpng16.so", "libz.so", "liblitehtml.so", "libgumbo.so"}) {
        EXPECT_NE(linked.output.find(library), std::string::npos) << library << " not in\n" << linked.output;
    }
    for (const char* library : {"libfontconfig.so", "libuuid.so", "libcurl", "libssl.so", "libzip.so", "libcrypto.so", "libbz2.so",
                                "libavcodec", "libavformat", "libpocketsphinx"}) {
        EXPECT_EQ(linked.output.find(library), std::string::npos) << library << " in\n" << linked.output;
    }
}

namespace {

class ProgramModules : public apptest::ProgramRun {
protected:
    // The maps of the program run whose script is `script` (found by its command line), or empty.
    static std::string mapsOfRunWith(const apptest::fs::path& script) {
        for (const auto& entry : apptest::fs::directory_iterator("/proc")) {
            std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
            const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            if (args.find(std::string(PARLAVO_PROGRAM) + '\0') != 0 || args.find(script.string()) == std::string::npos)
                continue;
            std::ifstream maps(entry.path() / "maps");
            return {std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
        }
        return {};
    }
};

} // namespace

// The movie module is loaded once the program is on the screen, off its user-interface thread, so
// that the first screen with a movie does not wait for it: at home, where nothing has shown a movie
// or a picture, it is in the program's memory.
TEST_F(ProgramModules, TheMovieModuleIsLoadedAheadOnceTheProgramIsOnTheScreen) {
    const auto script = dir_ / "walk.txt";
    const auto looked = dir_ / "looked";
    std::ofstream(script) << apptest::reachHome() << "wait-log PLVInitThread: Complete 60\nlog test: at home\nwait-file "
                          << looked.string() << " 60\nquit\n";
    int status = -1;
    std::thread program([&] { status = run("--script '" + script.string() + "'"); });
    bool home = false;
    for (int i = 0; i < 1200 && !home; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        home = log().find("test: at home") != std::string::npos;
    }
    const std::string maps = home ? mapsOfRunWith(script) : std::string();
    std::ofstream(looked).close();
    program.join();
    ASSERT_TRUE(home) << log();
    EXPECT_EQ(status, 0) << log();
    ASSERT_FALSE(maps.empty());
    EXPECT_NE(maps.find("parlavo-media.so"), std::string::npos) << "the movie module is not loaded";
}

// The faces of the first screen are found through fontconfig on the first start, and from the list
// that start kept on the next one, which loads neither fontconfig nor libuuid (no client id is made
// on the way in) and shows the same frame. The runs end at their first frame, so the loader's own
// record of what it maps is read (LD_DEBUG=files), not the process's maps; a longer run maps
// fontconfig anyway with the movie module it loads ahead (FFmpeg's disc reader needs it).
TEST_F(ProgramModules, AWarmStartLoadsNeitherFontconfigNorLibuuid) {
    const auto cache = dir_ / "cache";
    const std::string display = "PARLAVO_UI=headless LD_DEBUG=files XDG_CACHE_HOME='" + cache.string() + "'";
    const auto bytes = [](const apptest::fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string loaded = "file=libfontconfig.so.1 [0];  dynamically loaded by " + std::string(PARLAVO_PROGRAM);
    for (const bool warm : {false, true}) {
        SCOPED_TRACE(warm ? "warm" : "cold");
        const auto frame = dir_ / (warm ? "warm.png" : "cold.png");
        ASSERT_EQ(run("--exit-after-start='" + frame.string() + "'", display), 0) << log();
        EXPECT_TRUE(apptest::fs::exists(cache / "parlavo" / "font-folders"));
        const std::string log = this->log();
        if (warm) EXPECT_EQ(log.find("file=libfontconfig.so"), std::string::npos) << log;
        else EXPECT_NE(log.find(loaded), std::string::npos) << log;
        EXPECT_EQ(log.find("file=libuuid.so"), std::string::npos) << log;
    }
    EXPECT_FALSE(bytes(dir_ / "cold.png").empty());
    EXPECT_EQ(bytes(dir_ / "cold.png"), bytes(dir_ / "warm.png")) << "the warm start's first frame differs";
}

namespace {

using namespace apptest;

// A library or module loaded on first use, hidden from the program (HideLibrariesShim.cpp), and the
// walk that reaches its first use: the program goes on without it where it can, or names it in one
// box and ends with status 3; never a signal. The walks start from a kept font list that an earlier
// start with fontconfig wrote, as a learner's system has, except the first.
struct HiddenLibrary {
    const char* name;      // the test's
    const char* file;      // the library's or module's file
    bool keptFonts;        // an earlier start kept its font list
    std::string walk;      // the script, or empty: --exit-after-start
    int status;            // how the program ends
    const char* said;      // what its log says (a box's text where one names it)
};

// On the 1024 layout: the home screen's downloaded-lessons entry; the catalog page's download link.
constexpr int kDownloadsX = 160, kDownloadsY = 528;
constexpr int kLinkX = 300, kLinkY = 200;

std::string toCatalog() {
    return reachHome() + press(kDownloadsX, kDownloadsY) + "wait-screen 326 30\n";
}

// The install's box that names the missing library, answered; then the end of the walk.
std::string installRefused(const std::string& library) {
    return "wait-log la biblioteca " + library + " del sistema 60\nkey Return\nlog walked\nquit\n";
}

const HiddenLibrary kHidden[] = {
    {"FontconfigWithoutAKeptList", "libfontconfig.so.1", false, "", 3,
     "message box \"No se encuentra ninguna fuente para mostrar los textos: falta en esta computadora la biblioteca "
     "libfontconfig.so.1 del sistema, o no se puede usar. Parlavo se cerrar\xC3\xA1.\""},
    {"FontconfigWithAKeptListThatLacksFaces", "libfontconfig.so.1", true,
     reachHome() + clickGlobal(kGrammar) + "wait-screen 167 30\n" + click(100, 200) + "navigate 102\nwait-screen 102 30\n" +
         "navigate 310\nwait-screen 310 30\nlog walked\nquit\n",
     0, "Fonts: libfontconfig.so.1 cannot be loaded"},
    {"MovieModule", "parlavo-media.so", true,
     reachHome() + "wait-log PLVInitThread: Complete 60\nnavigate 310\nwait-screen 310 30\nlog walked\nquit\n", 0,
     "Movies: the movie decoder"},
    {"Recognizer", "parlavo-speech.so", true,
     "wait-log the message box \"Can not initialize Speech Server\" waits 60\nkey Return\n" + reachHome() +
         reachFirstTravelChapter() + "log walked\nquit\n",
     0, "the speech recognizer"},
    {"Curl", "libcurl.so.4", true, toCatalog() + "log walked\nquit\n", 0, "libcurl.so.4 cannot be loaded"},
    {"Uuid", "libuuid.so.1", true, toCatalog() + "log walked\nquit\n", 0, "libuuid.so.1 cannot be loaded"},
    // The lesson downloaded cannot be installed: the box names the library, not a bad package.
    {"Zip", "libzip.so.4", true, toCatalog() + "wait-log arrived 30\n" + click(kLinkX, kLinkY) + installRefused("libzip.so.4"), 0,
     "la biblioteca libzip.so.4 del sistema"},
    {"Crypto", "libcrypto.so.3", true, toCatalog() + "wait-log arrived 30\n" + click(kLinkX, kLinkY) + installRefused("libcrypto.so.3"),
     0, "la biblioteca libcrypto.so.3 del sistema"},
};

void PrintTo(const HiddenLibrary& hidden, std::ostream* out) { *out << hidden.file; }

class MissingLibrary : public apptest::ProgramRun, public ::testing::WithParamInterface<HiddenLibrary> {};

} // namespace

TEST_P(MissingLibrary, TheProgramGoesOnWithoutItOrNamesItAndEnds) {
    const HiddenLibrary& hidden = GetParam();
    if (hidden.keptFonts) {
        ASSERT_EQ(run("--exit-after-start"), 0) << log();
    }
    // The walks to the catalog download from a lesson server of their own.
    std::unique_ptr<apptest::LessonServer> server;
    if (hidden.walk.find("wait-screen 326") != std::string::npos) {
        server = std::make_unique<apptest::LessonServer>(dir_, std::vector<std::string>{"A1"}, 300, "A1");
        ASSERT_TRUE(server->ready());
        pointAtLessonServers(server->httpPort(), server->ftpPort(), server->certificate(), apptest::LessonServer::publisherName());
    }
    const auto script = dir_ / "walk.txt";
    std::ofstream(script) << hidden.walk;
    const std::string display = "PARLAVO_UI=headless " + testsupport::preloading(PARLAVO_HIDE_LIBRARIES_SHIM) +
                                " PARLAVO_HIDDEN_LIBRARIES=" + hidden.file;
    const std::string command = (hidden.walk.empty() ? std::string("--exit-after-start") : "--script '" + script.string() + "'");
    const int status = std::system(this->command(command, display, apptest::kCourse).c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal\n" << log();
    EXPECT_EQ(WEXITSTATUS(status), hidden.status) << log();
    const std::string text = log();
    const std::size_t said = text.find(hidden.said);
    EXPECT_NE(said, std::string::npos) << text;
    if (hidden.status == 0) {
        EXPECT_NE(text.find("walked"), std::string::npos) << text;
    } else {
        EXPECT_EQ(text.find("message box", said + 1), std::string::npos) << "more than one box\n" << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Each, MissingLibrary, ::testing::ValuesIn(kHidden),
                         [](const ::testing::TestParamInfo<HiddenLibrary>& p) { return std::string(p.param.name); });

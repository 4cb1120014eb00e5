// The libraries of the system come as the system's shared libraries, so that their security fixes
// reach the program with the system's updates: the window system, font rendering, pictures and page
// layout are linked with the program. The font lookup (fontconfig), the client id (libuuid) and the
// HTTP, zip and signature libraries are loaded on first use (with their own libraries), and the
// movie decoder and the recognizer are modules of their own.
#include "tests/support/TestFiles.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

TEST(ProgramLibraries, SystemLibrariesAreSharedAndTheOthersAreLoadedOnFirstUse) {
    const auto linked = testsupport::runCapturing(std::string("ldd '") + PARLAVO_PROGRAM + "'");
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

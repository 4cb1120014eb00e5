// The libraries of the system come as the system's shared libraries, so that their security fixes
// reach the program with the system's updates: fonts, pictures, page layout, the client id, zip
// archives and signatures are linked with the program. The HTTP library alone is loaded on first
// use (with its own libraries), and the movie decoder and the recognizer are modules of their own.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProgramLibraries, SystemLibrariesAreSharedAndHttpIsLoadedOnFirstUse) {
    const auto linked = testsupport::runCapturing(std::string("ldd '") + PARLAVO_PROGRAM + "'");
    ASSERT_EQ(linked.status, 0);
    for (const char* library : {"libc.so", "libSDL2", "libfreetype.so", "libfontconfig.so", "libpng16.so", "libz.so",
                                "liblitehtml.so", "libgumbo.so", "libuuid.so", "libzip.so", "libcrypto.so"}) {
        EXPECT_NE(linked.output.find(library), std::string::npos) << library << " not in\n" << linked.output;
    }
    for (const char* library : {"libcurl", "libssl.so", "libavcodec", "libavformat", "libpocketsphinx"}) {
        EXPECT_EQ(linked.output.find(library), std::string::npos) << library << " in\n" << linked.output;
    }
}

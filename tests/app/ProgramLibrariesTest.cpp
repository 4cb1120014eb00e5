// The program starts without the zip and signature libraries (and the HTTP one that brings the
// same crypto library): each is loaded when it is first used, so none may be linked into the
// program, directly or through another library. The libraries of the first frame are linked in.
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

TEST(ProgramLibraries, ZipCryptoAndHttpLibrariesAreLoadedOnFirstUseOnly) {
    const auto linked = testsupport::runCapturing(std::string("ldd '") + PARLAVO_PROGRAM + "'");
    ASSERT_EQ(linked.status, 0);
    ASSERT_NE(linked.output.find("libc.so"), std::string::npos) << linked.output;
    for (const char* library : {"libzip.so", "libcrypto.so", "libbz2.so", "libssl.so", "libcurl"}) {
        EXPECT_EQ(linked.output.find(library), std::string::npos) << library << " in\n" << linked.output;
    }
}

// What the first frame needs of fonts, pictures and page layout is linked into the program, so that
// a start does not pay the loader for each of those libraries.
TEST(ProgramLibraries, FontPictureAndPageLibrariesAreLinkedIn) {
    const auto linked = testsupport::runCapturing(std::string("ldd '") + PARLAVO_PROGRAM + "'");
    ASSERT_EQ(linked.status, 0);
    ASSERT_NE(linked.output.find("libSDL2"), std::string::npos) << linked.output;
    for (const char* library : {"libfreetype.so", "libfontconfig.so", "libpng16.so", "libz.so", "libbrotli",
                                "liblitehtml.so", "libgumbo.so", "libuuid.so"}) {
        EXPECT_EQ(linked.output.find(library), std::string::npos) << library << " in\n" << linked.output;
    }
}

// The program starts without the zip and signature libraries (and the HTTP one that brings the
// same crypto library): each is loaded when it is first used, so none may be linked into the
// program, directly or through another library.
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

// Every archive test reads through the libzip loaded on first use; a library that is missing or is
// not libzip is named in the error instead.
#include "platform/zip/ZipLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(ZipLibraryLoad, NamesTheLibraryAndWhatIsWrong) {
    const std::pair<const char*, std::string> cases[] = {
        {"libparlavo-no-such-zip.so.4", "libparlavo-no-such-zip.so.4 cannot be loaded: "},
        {"libc.so.6", "libc.so.6 has no zip_"},
    };
    for (const auto& [name, error] : cases) {
        platform::zip::ZipLibrary table;
        std::string why;
        EXPECT_FALSE(platform::zip::loadZipLibrary(name, table, why));
        EXPECT_TRUE(why.starts_with(error)) << why;
    }
    EXPECT_NE(platform::zip::zipLibrary(), nullptr);
}

// Libraries and modules loaded on first use: the module's handshake takes only a table of the
// program's version, and every refusal names the library or module and what is wrong.
#include "platform/core/LoadableModule.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <fstream>

namespace fs = std::filesystem;

namespace {

struct TestModuleApi {
    std::uint32_t version = 0;
    int (*answer)() = nullptr;
};

const std::string kWhat = "the test module";

TEST(LoadableModule, AModuleThatCannotServeSaysWhy) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "loadable-module";
    fs::create_directories(dir);
    std::ofstream(dir / "not-a-module.so") << "text, not a library\n";
    Dl_info mathLibrary{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&std::cos)), &mathLibrary), 0);
    const std::string module = TEST_MODULE;
    struct Case {
        std::vector<fs::path> candidates;
        std::uint32_t version;
        std::string said;
    };
    const Case cases[] = {
        {{dir / "nowhere.so", dir / "gone.so"}, 7,
         kWhat + " nowhere.so is missing (looked for " + (dir / "nowhere.so").string() + ", " + (dir / "gone.so").string() + ")"},
        {{dir / "nowhere.so", dir / "not-a-module.so"}, 7, kWhat + " " + (dir / "not-a-module.so").string() + " cannot be loaded: "},
        {{mathLibrary.dli_fname}, 7, kWhat + " " + mathLibrary.dli_fname + " has no parlavoTestModule"},
        {{module}, 8, kWhat + " " + module + " is version 7, the program needs 8"},
        {{module}, 6, kWhat + " " + module + " is version 7, the program needs 6"},
    };
    for (const Case& c : cases) {
        TestModuleApi table;
        std::string error;
        EXPECT_FALSE(platform::openModuleTable(c.candidates, kWhat, "parlavoTestModule", c.version, table, error));
        EXPECT_TRUE(error.starts_with(c.said)) << error << "\nwanted: " << c.said;
        EXPECT_EQ(table.answer, nullptr);
    }
}

TEST(LoadableModule, AModuleOfTheProgramsVersionServes) {
    TestModuleApi table;
    std::string error;
    ASSERT_TRUE(platform::openModuleTable({fs::path(PARLAVO_TEST_TMP) / "nowhere.so", TEST_MODULE}, kWhat,
                                          "parlavoTestModule", 7, table, error))
        << error;
    EXPECT_EQ(table.version, 7u);
    ASSERT_NE(table.answer, nullptr);
    EXPECT_EQ(table.answer(), 42);
}

TEST(LoadableModule, ASystemLibraryThatCannotServeSaysWhy) {
    std::string error;
    EXPECT_EQ(platform::openLibrary("libparlavo-no-such-library.so.1", error), nullptr);
    EXPECT_TRUE(error.starts_with("libparlavo-no-such-library.so.1 cannot be loaded: ")) << error;
    void* libc = platform::openLibrary("libc.so.6", error);
    ASSERT_NE(libc, nullptr) << error;
    int (*none)() = nullptr;
    EXPECT_FALSE(platform::findFunction(libc, "libc.so.6", "parlavo_no_such_function", none, error));
    EXPECT_EQ(error, "libc.so.6 has no parlavo_no_such_function");
    std::size_t (*length)(const char*) = nullptr;
    EXPECT_TRUE(platform::findFunction(libc, "libc.so.6", "strlen", length, error));
    EXPECT_EQ(length("four"), 4u);
}

} // namespace

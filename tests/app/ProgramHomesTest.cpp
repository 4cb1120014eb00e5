// A program a test starts keeps its cache, data and settings in the test's own folders: with none of
// the user's folders named (XDG_CACHE_HOME, XDG_DATA_HOME, XDG_CONFIG_HOME unset) and a home of its
// own, a walk from the sign-in to home, which keeps the font list, a learner and her settings, leaves
// that home empty.
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace {

// Unsets an environment variable of this process (and so of every program it starts) until the
// end of the scope.
class Unset {
public:
    explicit Unset(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) saved_ = value;
        ::unsetenv(name);
    }
    ~Unset() {
        if (saved_) ::setenv(name_, saved_->c_str(), 1);
    }
    Unset(const Unset&) = delete;
    Unset& operator=(const Unset&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

class ProgramHomes : public apptest::ProgramRun {};

} // namespace

TEST_F(ProgramHomes, ARunLeavesTheHomeUntouched) {
    const Unset cache("XDG_CACHE_HOME"), data("XDG_DATA_HOME"), config("XDG_CONFIG_HOME");
    const auto home = dir_ / "home";
    apptest::fs::create_directories(home);
    const auto script = dir_ / "walk.txt";
    std::ofstream(script) << apptest::reachHome() << "log walked\nquit\n";
    ASSERT_EQ(run("--script '" + script.string() + "'", "PARLAVO_UI=headless HOME='" + home.string() + "'"), 0) << log();
    EXPECT_NE(log().find("walked"), std::string::npos);
    for (const auto& entry : apptest::fs::recursive_directory_iterator(home)) ADD_FAILURE() << "written: " << entry.path();
    EXPECT_TRUE(apptest::fs::exists(dir_ / "cache" / "parlavo" / "font-folders"));
}

// What the shell's tests share in their one process: the shell's screen classes registered once, as
// the program registers them, and the row heights that a started application sets by its layout put
// back after every test, so that no test sees what another left.
#include <gtest/gtest.h>

#include "shell/MainApp.h"
#include "shell/Register.h"

namespace {

class ShellScreensEnvironment : public ::testing::Environment {
public:
    void SetUp() override { RegisterShellScreens(); }
};

class RowHeightsReset : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        g_nRowHeight = kRowHeight;
        g_nFlexButtonHeight = kFlexButtonHeight;
    }

private:
    const int kRowHeight = g_nRowHeight;
    const int kFlexButtonHeight = g_nFlexButtonHeight;
};

[[maybe_unused]] ::testing::Environment* const kShellScreens =
    ::testing::AddGlobalTestEnvironment(new ShellScreensEnvironment);
[[maybe_unused]] const bool kRowHeightsReset =
    (::testing::UnitTest::GetInstance()->listeners().Append(new RowHeightsReset), true);

TEST(ProcessState, TheRowHeightsStartAtTheirDefaults) {
    EXPECT_EQ(g_nRowHeight, 30);
    EXPECT_EQ(g_nFlexButtonHeight, 30);
}

} // namespace

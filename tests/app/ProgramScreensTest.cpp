// Every screen class the frame names is made by a registered factory, or waits on the one list of
// screens still to come: a misspelt class name cannot quietly become a placeholder. The online parts
// read the program's course data.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/ProgramScreens.h"
#include "data/UserRecords.h"
#include "online/ShellHooks.h"
#include "shell/UserPreferences.h"
#include "tests/shell/ProgramFixture.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShellScreens.h"

TEST(ProgramScreens, EachClassHasAFactoryOrIsStillToCome) {
    RegisterProgramScreens();
    std::set<std::string> named;
    for (const ShellScreen& s : ShellScreens()) named.insert(s.className);
    for (const FrameScreen& s : FrameScreens())
        if (IsRegistryFrameScreen(s.className)) named.insert(s.className);
    for (const std::string& className : named) {
        const bool registered = static_cast<bool>(shell::FindScreenFactory(className));
        // A class that a folder now registers leaves the list of screens to come.
        EXPECT_NE(registered, IsScreenToCome(className))
            << className << (registered ? " is registered and still on the list of screens to come"
                                        : " has no factory and is not on the list of screens to come");
    }
    for (const char* className : ScreensToCome()) EXPECT_TRUE(named.count(className)) << className << " is no screen";
}

// The chapter download reads the course data and the learner through the hooks the program installs.
class OnlineHooks : public shelltest::ShellTest {};

TEST_F(OnlineHooks, TheOnlinePartsReadTheFramesCourseDataAndLearner) {
    InstallOnlineShellHooks();
    Start();
    ASSERT_NE(frame().GetInfoManager(), nullptr);
    EXPECT_EQ(GetShellInfoManager(), frame().GetInfoManager());
    CDATAUsrPreferences fromHook, fromShell;
    EXPECT_EQ(GetShellUserPreferences(fromHook), GetUserPreferences(&fromShell));
    EXPECT_EQ(fromHook.m_strSignInName, fromShell.m_strSignInName);
    TearDown();
    app_.reset();
    // Without a main window there is no course data to read.
    EXPECT_EQ(GetShellInfoManager(), nullptr);
    SetOnlineShellHooks({});
}

// A script types as the keyboard does: its UTF-8 text reaches the windows in the code page, and
// what the code page lacks is left out with the keyboard's log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/ProgramRun.h"

using namespace apptest;

namespace {

class ScriptType : public ProgramRun {};

TEST_F(ScriptType, ANewLearnersNameTypedByAScriptNamesTheFile) {
    setLibraryFolder(kCourse / "TRL");
    const fs::path script = dir_ / "type.txt";
    std::ofstream(script) << reachHome("\xC3\x91" "and\xC3\xBA") << "quit\n";
    ASSERT_EQ(run("--script '" + script.string() + "'"), 0) << log();
    std::ofstream(script, std::ios::trunc) << reachHome("Zo\xC3\xAB\xE4\xB8\xAD") << "quit\n";
    ASSERT_EQ(run("--script '" + script.string() + "'"), 0) << log();
    EXPECT_NE(log().find("Keyboard: U+4E2D has no character in the code page and was left out"), std::string::npos) << log();
    std::vector<std::string> learners;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data"))
        if (entry.path().extension() == ".USR" || entry.path().extension() == ".usr") learners.push_back(entry.path().stem().string());
    std::sort(learners.begin(), learners.end());
    EXPECT_EQ(learners, (std::vector<std::string>{"Zo\xC3\xAB", "\xC3\x91" "and\xC3\xBA"}));
}

} // namespace

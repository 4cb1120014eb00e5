// The real program killed as it saves a new learner's file for the first time (a preloaded library
// kills it at that file's rename), then started again: the start removes the temporary file the
// killed run left beside the learner's file, and keeps the one another running copy is writing.

#include "platform/core/AtomicFile.h"
#include "tests/app/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace apptest;

class LeftoverFilesRun : public ProgramRun {
protected:
    // The learner's writable copy of the course's DATA folder, once a run has made it.
    fs::path copyData() const {
        for (const auto& entry : fs::directory_iterator(dir_ / "data")) return entry.path() / "DATA";
        return {};
    }
    std::vector<std::string> hiddenFiles(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

TEST_F(LeftoverFilesRun, AFirstSaveKilledLeavesNothingAfterTheNextStart) {
    setLibraryFolder(kCourse / "TRL");
    const auto shot = [&](const char* name) { return "shot " + (dir_ / name).string() + "\n"; };
    const fs::path first = dir_ / "first.txt";
    std::ofstream(first) << "wait-screen 141 60\n" << click(kNewUserX, kSignInButtonsY) << "wait-log List rect is\n"
                         << "type eva\n" << shot("typed.png") << "key Return\n" << "wait-screen 102 20\nquit\n";
    const std::string killer = " " + testsupport::preloading(PARLAVO_KILL_AT_RENAME_SHIM) + " PARLAVO_KILL_AT_RENAME=.usr";
    EXPECT_EQ(run("--script " + first.string(), "PARLAVO_UI=headless" + killer), -1) << "killed: " << log();
    const fs::path data = copyData();
    ASSERT_FALSE(data.empty());
    const std::vector<std::string> left = hiddenFiles(data);
    ASSERT_EQ(left.size(), 1u) << "the killed save's temporary file";
    EXPECT_TRUE(left[0].ends_with(".tmp")) << left[0];
    EXPECT_FALSE(fs::exists(data / "eva.usr")) << "killed before its rename";

    // Another copy of the program, on a machine sharing the learner's home, saving a learner now.
    platform::ReplacementFile busy;
    std::error_code error;
    ASSERT_TRUE(busy.begin(data / "Bob.usr", error)) << error.message();
    const std::vector<std::string> atWork = hiddenFiles(data);
    ASSERT_EQ(atWork.size(), 2u);

    const fs::path second = dir_ / "second.txt";
    std::ofstream(second) << "wait-screen 141 60\n" << shot("signin-after.png") << "quit\n";
    ASSERT_EQ(run("--script " + second.string()), 0) << log();
    std::vector<std::string> kept = hiddenFiles(data);
    ASSERT_EQ(kept.size(), 1u) << "only the other copy's";
    EXPECT_NE(kept[0], left[0]);
    ASSERT_TRUE(busy.write("Bob", 3, error));
    EXPECT_TRUE(busy.commit(error)) << error.message();
    EXPECT_EQ(hiddenFiles(data), std::vector<std::string>{});
    // The learner whose file never came in is not offered at sign-in: the list is empty.
    EXPECT_EQ(countNot(loadShot("signin-after.png"), kWhite, 80, 335, 940, 520), 0);
}

} // namespace

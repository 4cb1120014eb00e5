// Whole-file replacement: a failure or a crash at any call leaves the old file or the new one.
#include "platform/core/AtomicFile.h"

#include "tests/support/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::FileFaults;

namespace {

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / ("AtomicFile." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    fs::path dir_;
};

} // namespace

TEST_F(AtomicFileTest, AFaultAtAnyCallLeavesTheOldFileOrTheNewOne) {
    const fs::path target = dir_ / "settings.reg";
    const std::string newer(100000, 'n');
    for (const auto mode : {FileFaults::Mode::Once, FileFaults::Mode::Crash}) {
        for (int n = 0;; ++n) {
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            std::ofstream(target) << "old";
            fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
            std::error_code error;
            std::optional<FileFaults> faults;
            faults.emplace(n, mode);
            const bool ok = platform::writeFileAtomically(target, newer, error);
            const bool fired = faults->fired();
            faults.reset();
            const std::string now = contents(target);
            EXPECT_TRUE(now == "old" || now == newer) << "call " << n;
            if (mode == FileFaults::Mode::Once) {
                EXPECT_EQ(ok, !fired) << "call " << n << ": a failure is reported, success only when it held";
                if (!ok) {
                    EXPECT_TRUE(error);
                }
                EXPECT_EQ(names(dir_).size(), 1u) << "call " << n << ": no temporary file is left";
            }
            if (ok) {
                EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write)
                    << "the file keeps its permissions";
            }
            if (!fired) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(now, newer);
                break;
            }
            // What a crash left behind goes at the next commit.
            ASSERT_TRUE(platform::writeFileAtomically(target, "again", error)) << error.message();
            EXPECT_EQ(names(dir_), std::vector<std::string>{"settings.reg"}) << "call " << n;
        }
    }
}

TEST_F(AtomicFileTest, APermissionChangeOrFolderSyncThatFailsIsReported) {
    const fs::path target = dir_ / "Ann.usr";
    std::ofstream(target) << "old";
    struct Case {
        FileFaults::Op op;
        const char* step;
    };
    for (const Case& c : {Case{FileFaults::Op::Fchmod, "setting the permissions"}, Case{FileFaults::Op::Fsync, "syncing"}}) {
        FileFaults faults(0, FileFaults::Mode::Once, EIO, c.op);
        platform::ReplacementFile file;
        std::error_code error;
        ASSERT_TRUE(file.begin(target, error));
        ASSERT_TRUE(file.write("new", 3, error));
        EXPECT_FALSE(file.commit(error));
        EXPECT_EQ(error, std::errc::io_error);
        EXPECT_STREQ(file.failedStep(), c.step);
        EXPECT_EQ(contents(target), "old");
    }
    // The folder's sync is the last step: the file is in place, and the failure is still told.
    FileFaults faults(1, FileFaults::Mode::Once, EIO, FileFaults::Op::Fsync);
    platform::ReplacementFile file;
    std::error_code error;
    ASSERT_TRUE(file.begin(target, error));
    ASSERT_TRUE(file.write("new", 3, error));
    EXPECT_FALSE(file.commit(error));
    EXPECT_STREQ(file.failedStep(), "syncing the folder");
    EXPECT_EQ(contents(target), "new");
}

TEST_F(AtomicFileTest, OnlyStaleTemporaryFilesOfTheSameTargetAreRemoved) {
    const fs::path target = dir_ / "Ann.usr";
    for (const char* name : {".Ann.usr.123.tmp", ".Ann.usr.9.tmp", ".Ann.usr.x1.tmp", ".Ann.usr..tmp", ".Bob.usr.4.tmp",
                             "Ann.usr.5.tmp", ".Ann.usr.6.tmpx"}) {
        std::ofstream(dir_ / name) << "left";
    }
    // A writer still at work on the same target holds its temporary file.
    platform::ReplacementFile busy;
    std::error_code error;
    ASSERT_TRUE(busy.begin(target, error));
    ASSERT_TRUE(platform::writeFileAtomically(target, "first", error));
    const std::vector<std::string> kept = names(dir_);
    EXPECT_EQ(kept.size(), 7u) << "the held one and the five of other patterns stay";
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ".Ann.usr.123.tmp"), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), ".Bob.usr.4.tmp"), 1);
    ASSERT_TRUE(busy.write("second", 6, error));
    EXPECT_TRUE(busy.commit(error)) << error.message();
    EXPECT_EQ(contents(target), "second");
}

TEST_F(AtomicFileTest, CopiesAreWholeAndTakeTheAskedPermissions) {
    const fs::path source = dir_ / "global.plv";
    std::ofstream(source) << std::string(200000, 'g');
    fs::permissions(source, fs::perms::owner_read);
    std::error_code error;
    ASSERT_TRUE(platform::copyFileAtomically(source, dir_ / "copy.plv", error, 0640));
    EXPECT_EQ(contents(dir_ / "copy.plv"), contents(source));
    EXPECT_EQ(fs::status(dir_ / "copy.plv").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(platform::copyFileAtomically(dir_, dir_ / "folder.plv", error)) << "a folder is not copied";
    EXPECT_FALSE(fs::exists(dir_ / "folder.plv"));
}

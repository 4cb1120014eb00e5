// The program never changes its course folder: it says at start-up where the learner's data is
// kept, and keeps it there.
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TreeSnapshot.h"

namespace fs = std::filesystem;

namespace {

class LearnerData : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(PARLAVO_TEST_TMP) / "app" / ("LearnerData." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "config");
        fs::copy(fs::path(PARLAVO_SOURCE_DIR) / "course" / "built", dir_ / "course", fs::copy_options::recursive);
        // Fontconfig keeps a cache it never frees; leaks of our own still fail the sanitizer build.
        std::ofstream(dir_ / "leaks.supp") << "leak:libfontconfig\n";
    }
    // The program on the copy of the sample course, headless, as the run command starts it there.
    int run(const fs::path& dataHome) {
        const std::string cmd = "cd '" + (dir_ / "course").string() + "' && PARLAVO_UI=headless XDG_RUNTIME_DIR='" + testsupport::runtimeDir() + "' LSAN_OPTIONS=suppressions='" +
                                (dir_ / "leaks.supp").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                                "' PARLAVO_DATA_HOME='" + dataHome.string() + "' " + testsupport::shellQuote(PARLAVO_PROGRAM) +
                                " --exit-after-start >'" + (dir_ / "log.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string log() const {
        std::ifstream in(dir_ / "log.txt");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static std::size_t count(const std::string& text, const std::string& part) {
        std::size_t n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
    fs::path dir_;
};

} // namespace

TEST_F(LearnerData, ARunLeavesTheCourseByteForByteAndNamesTheWritableCopy) {
    const auto before = testsupport::snapshotTree(dir_ / "course");
    ASSERT_EQ(run(dir_ / "data"), 0) << log();
    const auto after = testsupport::snapshotTree(dir_ / "course");
    EXPECT_EQ(after, before) << testsupport::treeDifferences(before, after);

    // One line names it: the data folder, then the course folder's name and a hash of its path.
    const std::string text = log();
    const std::string head = "Learner data: ";
    ASSERT_EQ(count(text, head), 1u) << text;
    const std::size_t at = text.find(head) + head.size();
    const fs::path copy = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(copy.parent_path(), dir_ / "data");
    EXPECT_EQ(copy.filename().string().rfind("course-", 0), 0u) << copy;
    EXPECT_TRUE(fs::is_directory(copy)) << copy;
}

TEST_F(LearnerData, AnUnwritableDataFolderIsSaidOnceAndTheProgramRunsOn) {
    std::ofstream(dir_ / "not-a-folder") << "a file where the learner's data should go";
    const auto before = testsupport::snapshotTree(dir_ / "course");
    ASSERT_EQ(run(dir_ / "not-a-folder"), 0) << log();
    EXPECT_EQ(count(log(), "cannot be kept in"), 1u) << log();
    // The learner is told too, once.
    EXPECT_EQ(count(log(), "message box \"Los datos de los alumnos no se pueden guardar en esta computadora"), 1u) << log();
    EXPECT_EQ(testsupport::snapshotTree(dir_ / "course"), before);
}

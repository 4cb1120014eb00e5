#include "TestSupport.h"

#include "data/InfoManager.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"

#include "tests/support/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class UserData : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("UserData.") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "DATA");
        fs::current_path(m_dir);
        m_im = std::make_unique<InfoManager>("");
        m_im->m_onLogMessage = [this](const std::string& text, int) { m_log.push_back(text); };
        m_im->m_strUserPath = m_im->GetUserFilePath("Ann.usr");
    }
    void TearDown() override { fs::current_path(fs::temp_directory_path()); }

    static ProgressResult progress(std::uint32_t score, const std::string& lesson = "05", bool force = false) {
        ProgressResult r;
        r.m_strLesson = lesson;
        r.m_nCourse = 2;
        r.m_nSection = 8;
        r.m_nActivity = 17;
        r.m_nScore = score;
        r.m_strDateTime = "12/14/26 18:00";
        r.m_bForce = force;
        return r;
    }

    // The records a fresh manager reads from the learner's file, per list.
    std::array<int, 3> stored() {
        UserDataManager reader(m_im.get());
        reader.LoadAll();
        return {reader.m_dlProgress.GetCount(), reader.m_dlStatistics.GetCount(), reader.m_dlPreferences.GetCount()};
    }

    bool fileExists() const { return fs::exists("DATA/Ann.usr"); }

    fs::path m_dir;
    std::unique_ptr<InfoManager> m_im;
    std::vector<std::string> m_log;
};

} // namespace

TEST_F(UserData, ProgressIsWrittenAtEveryThirdChange) {
    UserDataManager& user = m_im->m_UserDataManager;
    user.AddProgress(progress(10));
    user.AddProgress(progress(20));
    EXPECT_FALSE(fileExists());
    user.AddProgress(progress(30));
    ASSERT_TRUE(fileExists());
    ASSERT_EQ(user.m_dlProgress.GetCount(), 1);
    EXPECT_EQ(static_cast<CDATAUsrProgress*>(user.m_dlProgress.GetList()->GetHead())->m_nScore, 30u);
    EXPECT_EQ(stored(), (std::array<int, 3>{1, 0, 0}));
    EXPECT_FALSE(user.m_bProgressDirty);

    user.AddProgress(progress(40, "05 "));
    user.AddProgress(progress(50, "5", true)); // forced at the second of a new count
    EXPECT_EQ(stored(), (std::array<int, 3>{3, 0, 0}));
    user.AddProgress(progress(60, "x"));
    EXPECT_EQ(stored()[0], 3) << "the force started a new count";
}

TEST_F(UserData, LessonTextsDifferingInCaseAreDifferentResults) {
    UserDataManager& user = m_im->m_UserDataManager;
    user.AddProgress(progress(10, "ab"));
    user.AddProgress(progress(10, "AB"));
    EXPECT_EQ(user.m_dlProgress.GetCount(), 2);
}

TEST_F(UserData, StatisticsAreWrittenAtTheFiftiethWithTheOtherGroups) {
    UserDataManager& user = m_im->m_UserDataManager;
    user.AddProgress(progress(10));
    StatisticsResult s;
    s.m_strCode = "A";
    for (int i = 0; i < 49; ++i) {
        user.AddStatistics(s);
    }
    EXPECT_FALSE(fileExists());
    user.AddStatistics(s);
    EXPECT_EQ(stored(), (std::array<int, 3>{1, 50, 0}));
    platform::storage::CompoundFile cf;
    ASSERT_EQ(platform::storage::CompoundFile::open("DATA/Ann.usr", platform::storage::OpenMode::Read, cf),
              platform::storage::Status::Ok);
    EXPECT_EQ(cf.root().elements().size(), 3u) << "Progress, Statistics and Preferences";
}

TEST_F(UserData, PreferencesAreWrittenAtOnceWithPendingResults) {
    UserDataManager& user = m_im->m_UserDataManager;
    user.AddProgress(progress(10));
    auto prefs = std::make_unique<CDATAUsrPreferences>();
    prefs->m_nCourse = 3;
    EXPECT_TRUE(user.AddPreferences(std::move(prefs)));
    EXPECT_EQ(stored(), (std::array<int, 3>{1, 0, 1}));
}

TEST_F(UserData, SaveOfAnUnchangedGroupWritesNothing) {
    UserDataManager& user = m_im->m_UserDataManager;
    EXPECT_TRUE(user.Save(35, false));
    EXPECT_FALSE(fileExists());
}

TEST_F(UserData, AFailedWriteKeepsTheResultsForTheNextSave) {
    UserDataManager& user = m_im->m_UserDataManager;
    m_im->m_strUserPath = ".\\NoSuchFolder\\Ann.usr";
    for (int i = 0; i < 3; ++i) {
        user.AddProgress(progress(10 * i));
    }
    EXPECT_TRUE(user.m_bProgressDirty) << "the write failed, so the results are still unsaved";
    EXPECT_EQ(user.m_nProgressPending, 0);
    m_im->m_strUserPath = m_im->GetUserFilePath("Ann.usr");
    EXPECT_TRUE(user.SaveAll());
    EXPECT_EQ(stored()[0], 1);
}

TEST_F(UserData, ALearnerWithoutAFileLoadsEmpty) {
    UserDataManager& user = m_im->m_UserDataManager;
    EXPECT_FALSE(user.LoadAll());
    ASSERT_FALSE(m_log.empty());
    EXPECT_NE(m_log.back().find(".\\DATA\\Ann.usr - file doesn't exist"), std::string::npos);
    EXPECT_EQ(user.m_dlProgress.GetCount(), 0);
}

TEST_F(UserData, ACommitFailingAtTheEndOfASaveKeepsEverythingForTheNextSave) {
    UserDataManager& user = m_im->m_UserDataManager;
    ASSERT_TRUE(user.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
    const auto before = fs::last_write_time("DATA/Ann.usr");
    const std::uintmax_t size = fs::file_size("DATA/Ann.usr");
    StatisticsResult s;
    s.m_strCode = "A";
    user.AddStatistics(s);
    {
        // Every group is written into the open file; putting the file in place fails.
        testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Once, ENOSPC, testsupport::FileFaults::Op::Rename);
        user.AddProgress(progress(10, "05", true));
        ASSERT_TRUE(faults.fired());
    }
    EXPECT_TRUE(user.m_bProgressDirty);
    EXPECT_TRUE(user.m_bStatisticsDirty) << "written but not committed is still to be saved";
    EXPECT_EQ(fs::file_size("DATA/Ann.usr"), size);
    EXPECT_EQ(fs::last_write_time("DATA/Ann.usr"), before);
    EXPECT_EQ(stored(), (std::array<int, 3>{0, 0, 1}));
    EXPECT_TRUE(user.SaveAll());
    EXPECT_EQ(stored(), (std::array<int, 3>{1, 1, 1}));
}

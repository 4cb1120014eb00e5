// A learner file that is there but cannot be read whole is told apart from a missing one: the load
// says so and fails, and the next save keeps the damaged file aside before writing it whole again.
#include "TestSupport.h"

#include "data/InfoManager.h"

#include "platform/storage/CompoundFile.h"
#include "platform/storage/Storage.h"

#include "tests/support/FileFaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
namespace storage = platform::storage;

namespace {

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Replaces (or, with no bytes, removes) one stream of a compound file.
void setStream(const fs::path& path, const std::string& name, const Bytes* bytes) {
    storage::CompoundFile file;
    ASSERT_EQ(storage::CompoundFile::open(path, storage::OpenMode::Update, file), storage::Status::Ok);
    storage::Storage root = file.root();
    if (bytes == nullptr) {
        ASSERT_EQ(root.remove(name), storage::Status::Ok);
    } else {
        storage::Stream stream;
        ASSERT_EQ(root.createStream(name, stream), storage::Status::Ok);
        stream.write(bytes->data(), bytes->size());
    }
    ASSERT_EQ(file.commit(), storage::Status::Ok);
}

class DamagedFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("DamagedFile.") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "DATA");
        fs::current_path(m_dir);
    }
    void TearDown() override { fs::current_path(fs::temp_directory_path()); }

    // Ann's file: one result, 2,500 statistics records (the one stream past the mini stream, so
    // the last bytes of the file are its own) and her preferences.
    void writeLearner() {
        fs::remove_all(m_dir / "DATA");
        fs::create_directories(m_dir / "DATA");
        InfoManager author("");
        author.m_strUserPath = author.GetUserFilePath("Ann.usr");
        UserDataManager& user = author.m_UserDataManager;
        ProgressResult result;
        result.m_strLesson = "01";
        user.AddProgress(result);
        for (int i = 0; i < 2500; ++i) {
            auto record = std::make_unique<CDATAUsrStatistics>();
            record->m_strCode = "SIGNIN";
            user.m_dlStatistics.GetList()->AddTail(std::move(record));
        }
        user.m_bStatisticsDirty = true;
        ASSERT_TRUE(user.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
    }

    std::unique_ptr<InfoManager> signIn() {
        auto im = std::make_unique<InfoManager>("");
        im->m_onLogMessage = [this](const std::string& text, int) { m_log += text + "\n"; };
        im->m_strUserPath = im->GetUserFilePath("Ann.usr");
        return im;
    }

    fs::path m_dir;
    std::string m_log;
};

} // namespace

TEST_F(DamagedFile, ADamagedLearnerFileIsReportedKeptAsideAndWrittenWholeAgain) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* said;
    };
    const Case cases[] = {
        {"cut short inside its statistics", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 3000); },
         "Stream Statistics is damaged"},
        {"zeroed", [](const fs::path& f) { writeBytes(f, Bytes(fs::file_size(f), 0)); }, "not a compound file"},
        {"text", [](const fs::path& f) { std::ofstream(f) << "Ann's notes"; }, "not a compound file"},
        {"empty", [](const fs::path& f) { fs::resize_file(f, 0); }, "not a compound file"},
        {"a list whose records end early",
         [](const fs::path& f) {
             const Bytes claimsFive = dword(5);
             setStream(f, "Progress", &claimsFive);
         },
         "Problems reading stream Progress"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeLearner();
        c.damage("DATA/Ann.usr");
        const Bytes damaged = fileBytes("DATA/Ann.usr");
        m_log.clear();
        auto im = signIn();
        UserDataManager& user = im->m_UserDataManager;
        EXPECT_FALSE(user.LoadAll()) << "a part read is not a success";
        EXPECT_NE(user.DamageFound().find(c.said), std::string::npos) << user.DamageFound();
        EXPECT_NE(m_log.find(".\\DATA\\Ann.usr is damaged"), std::string::npos) << m_log;

        ProgressResult result;
        result.m_strLesson = "02";
        result.m_bForce = true;
        user.AddProgress(result);
        EXPECT_FALSE(user.m_bProgressDirty) << m_log;
        EXPECT_EQ(fileBytes("DATA/Ann.usr.damaged"), damaged) << "the damaged file is kept as it was";
        EXPECT_NE(m_log.find("a copy was kept as .\\DATA\\Ann.usr.damaged"), std::string::npos) << m_log;

        auto again = signIn();
        EXPECT_TRUE(again->m_UserDataManager.LoadAll()) << "written whole: " << m_log;
        EXPECT_TRUE(again->m_UserDataManager.DamageFound().empty());
        EXPECT_GE(again->m_UserDataManager.m_dlProgress.GetCount(), 1);
        user.AddProgress(result);
        EXPECT_FALSE(fs::exists("DATA/Ann.usr.damaged2")) << "kept aside once";
    }
}

TEST_F(DamagedFile, AMissingStreamIsNoDamage) {
    writeLearner();
    setStream("DATA/Ann.usr", "Statistics", nullptr);
    auto im = signIn();
    EXPECT_TRUE(im->m_UserDataManager.LoadAll());
    EXPECT_NE(m_log.find("Stream Statistics doesn't exist"), std::string::npos);
    EXPECT_TRUE(im->m_UserDataManager.DamageFound().empty());
    ASSERT_TRUE(im->m_UserDataManager.SaveAll());
    EXPECT_FALSE(fs::exists("DATA/Ann.usr.damaged"));
}

TEST_F(DamagedFile, WhatCannotBeKeptAsideIsNotWrittenOver) {
    writeLearner();
    fs::resize_file("DATA/Ann.usr", fs::file_size("DATA/Ann.usr") - 3000);
    const Bytes damaged = fileBytes("DATA/Ann.usr");
    auto im = signIn();
    EXPECT_FALSE(im->m_UserDataManager.LoadAll());
    {
        // The copy cannot read the damaged file.
        testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Once, EIO, testsupport::FileFaults::Op::Open);
        EXPECT_FALSE(im->m_UserDataManager.SaveAll());
    }
    EXPECT_EQ(fileBytes("DATA/Ann.usr"), damaged);
    EXPECT_NE(m_log.find("could not be kept aside"), std::string::npos) << m_log;
    EXPECT_TRUE(im->m_UserDataManager.SaveAll()) << m_log;
    EXPECT_EQ(fileBytes("DATA/Ann.usr.damaged"), damaged);
}

TEST_F(DamagedFile, TheDamageOfOneLearnerIsNotShownToTheNext) {
    writeLearner();
    fs::copy_file("DATA/Ann.usr", "DATA/Bob.usr");
    fs::resize_file("DATA/Ann.usr", fs::file_size("DATA/Ann.usr") - 3000);
    const Bytes damaged = fileBytes("DATA/Ann.usr");
    auto im = signIn();
    UserDataManager& user = im->m_UserDataManager;
    EXPECT_FALSE(user.LoadAll());
    EXPECT_FALSE(user.DamageFound().empty());

    im->m_strUserPath = im->GetUserFilePath("Bob.usr");
    EXPECT_TRUE(user.LoadAll()) << m_log;
    EXPECT_TRUE(user.DamageFound().empty()) << "Bob's file is whole: " << user.DamageFound();
    ASSERT_TRUE(user.SaveAll()) << m_log;
    EXPECT_FALSE(fs::exists("DATA/Bob.usr.damaged"));

    im->m_strUserPath = im->GetUserFilePath("Ann.usr");
    EXPECT_FALSE(user.LoadAll());
    EXPECT_NE(user.DamageFound().find("Stream Statistics is damaged"), std::string::npos) << user.DamageFound();
    EXPECT_EQ(fileBytes("DATA/Ann.usr"), damaged) << "nothing written over Ann's file by Bob's save";
}

// One copy of the program at a time writes a learner's file: the lock beside it, what another
// copy's lock keeps out, what a copy that is gone leaves and no longer keeps out, and the saves of
// a copy that does not hold the file.
#include "data/InfoManager.h"
#include "data/LearnerLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class LearnerLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = fs::path(PARLAVO_TEST_TMP) / (std::string("LearnerLock.") + info->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "DATA");
        fs::current_path(m_dir);
    }
    void TearDown() override { fs::current_path(fs::temp_directory_path()); }

    static std::string Read(const fs::path& file) {
        std::ifstream in(file);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // A lock file as another copy leaves it, last written `age` ago.
    static void Leave(const std::string& text, std::chrono::seconds age = {}) {
        std::ofstream(kLockFile) << text;
        const auto when = fs::file_time_type::clock::now() - age;
        fs::last_write_time(kLockFile, when);
    }
    static pid_t DeadProcess() {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

    static constexpr const char* kLearner = ".\\DATA\\Ann.usr";
    static constexpr const char* kLockFile = "DATA/Ann.usr.lock";
    fs::path m_dir;
};

} // namespace

TEST_F(LearnerLockTest, ALockIsHonouredWhileItsCopyCanBeThereAndNotOnceItIsGone) {
    const LockOwner self = LearnerLock::ThisProcess();
    LockOwner parent = self; // another copy, running on this computer
    parent.pid = getppid();
    {
        // Its start time as the system has it: the copy is the same process still.
        std::ifstream stat("/proc/" + std::to_string(parent.pid) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string field;
        for (int n = 3; n <= 22 && fields >> field; ++n)
            if (n == 22) parent.started = std::stoull(field);
    }
    const auto with = [&](const std::function<void(LockOwner&)>& change) {
        LockOwner owner = parent;
        change(owner);
        return LearnerLock::Text(owner);
    };
    using Outcome = LearnerLock::Outcome;
    struct Case {
        const char* what;
        std::optional<std::string> lock; // none: no lock file
        std::chrono::seconds age;
        Outcome expected;
    };
    const std::chrono::seconds justNow{0}, aMinute{60}, past{LearnerLock::kLease + std::chrono::seconds(60)};
    const Case cases[] = {
        {"no lock", std::nullopt, justNow, Outcome::Taken},
        {"a running copy on this computer", with([](LockOwner&) {}), past, Outcome::InUse},
        {"a copy on this computer that ended", with([&](LockOwner& o) { o.pid = DeadProcess(); }), justNow, Outcome::Taken},
        {"its number given to another process", with([](LockOwner& o) { o.started += 1; }), justNow, Outcome::Taken},
        {"made before the computer started again", with([](LockOwner& o) { o.boot = "an-earlier-start"; }), justNow,
         Outcome::Taken},
        {"another computer's, renewed a minute ago", with([](LockOwner& o) { o.host = "aula-3"; o.machine = "m3"; }), aMinute,
         Outcome::InUse},
        {"another computer's, not renewed for longer than its lease",
         with([](LockOwner& o) { o.host = "aula-3"; o.machine = "m3"; }), past, Outcome::Taken},
        {"being written just now", std::string(), justNow, Outcome::InUse},
        {"cut short a minute ago (the disk was full)", std::string("Parlavo learner lock\nhost="), aMinute, Outcome::Taken},
    };
    // A lock of an older copy, which wrote no machine id: the computer's name decides.
    const auto withoutMachineId = [](std::string text) {
        const std::size_t at = text.find("machine=");
        return text.erase(at, text.find('\n', at) + 1 - at);
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    all.push_back({"an older copy's, on this computer, that ended",
                   withoutMachineId(with([&](LockOwner& o) { o.pid = DeadProcess(); })), justNow, Outcome::Taken});
    all.push_back({"an older copy's, from another computer, a minute ago",
                   withoutMachineId(with([](LockOwner& o) { o.host = "aula-3"; })), aMinute, Outcome::InUse});
    // Where both have a machine id, it decides: the computer renamed since is still this one; a
    // computer given the same name as this one is another.
    if (!self.machine.empty()) {
        all.push_back({"a copy on this computer that ended, under the computer's former name",
                       with([&](LockOwner& o) { o.host = "former-name"; o.pid = DeadProcess(); }), justNow, Outcome::Taken});
        all.push_back({"a running copy on this computer, under the computer's former name",
                       with([](LockOwner& o) { o.host = "former-name"; }), past, Outcome::InUse});
        all.push_back({"another computer of the same name", with([](LockOwner& o) { o.machine = "a-clone"; o.pid = 1; }),
                       aMinute, Outcome::InUse});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.what);
        fs::remove(kLockFile);
        if (c.lock) Leave(*c.lock, c.age);
        LearnerLock lock;
        EXPECT_EQ(lock.Take(kLearner), c.expected);
        if (c.expected == Outcome::Taken) {
            EXPECT_EQ(LearnerLock::Parse(Read(kLockFile)), self) << "the lock names this copy";
            EXPECT_TRUE(lock.Holds(kLearner));
            lock.Release();
            EXPECT_FALSE(fs::exists(kLockFile));
        } else {
            EXPECT_FALSE(lock.Holds(kLearner));
            EXPECT_EQ(Read(kLockFile), c.lock.value_or("")) << "another copy's lock stays as it is";
            if (c.lock && !c.lock->empty()) {
                EXPECT_EQ(lock.Holder(), *LearnerLock::Parse(*c.lock));
            }
        }
    }
}

TEST_F(LearnerLockTest, ARenewedLockStaysAndOneTakenOverIsNeitherRenewedNorRemoved) {
    LearnerLock lock;
    ASSERT_EQ(lock.Take(kLearner), LearnerLock::Outcome::Taken);
    EXPECT_TRUE(lock.StillOurs());
    // Renewed, it is one that another computer honours again.
    const auto old = fs::file_time_type::clock::now() - LearnerLock::kLease;
    fs::last_write_time(kLockFile, old);
    lock.Renew();
    EXPECT_GT(fs::last_write_time(kLockFile), old + LearnerLock::kLease / 2);
    // Another computer took it over while this one slept past the lease.
    LockOwner other = LearnerLock::ThisProcess();
    other.host = "aula-3";
    Leave(LearnerLock::Text(other));
    fs::last_write_time(kLockFile, old);
    EXPECT_FALSE(lock.StillOurs());
    lock.Renew();
    lock.Release();
    EXPECT_EQ(LearnerLock::Parse(Read(kLockFile)), other);
    EXPECT_EQ(fs::last_write_time(kLockFile), old);
}

TEST_F(LearnerLockTest, TheLearnersFileIsWrittenOnlyByTheCopyThatHasIt) {
    InfoManager info("");
    UserDataManager& user = info.m_UserDataManager;
    info.m_strUserPath = info.GetUserFilePath("Ann.usr");
    LockOwner other = LearnerLock::ThisProcess();
    other.host = "aula-3";
    Leave(LearnerLock::Text(other));

    // Another computer's copy has Ann: nothing is written, and the results stay to be saved.
    EXPECT_EQ(user.TakeLock(info.m_strUserPath), LearnerLock::Outcome::InUse);
    EXPECT_FALSE(user.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
    EXPECT_EQ(user.LastSaveProblem(), SaveProblem::InUse);
    EXPECT_FALSE(fs::exists("DATA/Ann.usr"));
    ProgressResult result;
    result.m_strLesson = "05";
    result.m_bForce = true;
    user.AddProgress(result);
    EXPECT_TRUE(user.HasUnsavedResults());

    // That copy ended. It may have saved Ann's results, which this copy never read: still refused.
    fs::remove(kLockFile);
    EXPECT_FALSE(user.SaveAll());
    EXPECT_EQ(user.LastSaveProblem(), SaveProblem::InUse);
    EXPECT_FALSE(fs::exists("DATA/Ann.usr"));
    EXPECT_FALSE(fs::exists(kLockFile));

    // Her file read again (there is none yet): the next save takes it and writes.
    user.LoadAll();
    user.AddPreferences(std::make_unique<CDATAUsrPreferences>());
    user.AddProgress(result);
    EXPECT_FALSE(user.HasUnsavedResults());
    EXPECT_TRUE(user.Lock().Holds(info.m_strUserPath));
    EXPECT_EQ(LearnerLock::Parse(Read(kLockFile)), LearnerLock::ThisProcess());

    // Taken over from this copy: refused again, without touching the file.
    Leave(LearnerLock::Text(other));
    const auto written = fs::last_write_time("DATA/Ann.usr");
    user.AddProgress(result);
    EXPECT_EQ(user.LastSaveProblem(), SaveProblem::InUse);
    EXPECT_TRUE(user.HasUnsavedResults());
    EXPECT_EQ(fs::last_write_time("DATA/Ann.usr"), written);
    EXPECT_EQ(LearnerLock::Parse(Read(kLockFile)), other);
}

// Copy A has Ann while its computer sleeps past the lease; another copy takes her file over, saves
// lesson 65 in it and lets go. A never writes its older copy of her file over that: its saves are
// refused until it has read her file again.
TEST_F(LearnerLockTest, AFileTakenOverIsNeverWrittenAgainUnread) {
    const auto lessons = [] {
        InfoManager reader("");
        reader.m_strUserPath = reader.GetUserFilePath("Ann.usr");
        reader.m_UserDataManager.LoadAll();
        std::vector<std::string> out;
        reader.m_UserDataManager.m_dlProgress.ForEach(
            [&](const CDATABase* r) { out.push_back(static_cast<const CDATAUsrProgress*>(r)->m_strLesson); });
        return out;
    };
    const auto finish = [](UserDataManager& user, const char* lesson) {
        ProgressResult result;
        result.m_strLesson = lesson;
        result.m_bForce = true;
        user.AddProgress(result);
    };
    InfoManager a("");
    UserDataManager& user = a.m_UserDataManager;
    a.m_strUserPath = a.GetUserFilePath("Ann.usr");
    ASSERT_EQ(user.TakeLock(a.m_strUserPath), LearnerLock::Outcome::Taken);
    user.LoadAll();
    finish(user, "05");
    ASSERT_EQ(lessons(), std::vector<std::string>{"05"});

    // Its lock, as the other computer sees it: not renewed for longer than the lease.
    LockOwner asleep = LearnerLock::ThisProcess();
    asleep.host = "aula-3";
    asleep.machine = "m3";
    Leave(LearnerLock::Text(asleep), LearnerLock::kLease + std::chrono::seconds(60));
    {
        InfoManager b("");
        b.m_strUserPath = b.GetUserFilePath("Ann.usr");
        ASSERT_EQ(b.m_UserDataManager.TakeLock(b.m_strUserPath), LearnerLock::Outcome::Taken);
        b.m_UserDataManager.LoadAll();
        finish(b.m_UserDataManager, "65");
    }
    ASSERT_FALSE(fs::exists(kLockFile)) << "let go";
    ASSERT_EQ(lessons(), (std::vector<std::string>{"05", "65"}));

    // A's drill, and every save after it while the file is free: refused, the results kept in memory.
    finish(user, "07");
    EXPECT_EQ(user.LastSaveProblem(), SaveProblem::InUse);
    EXPECT_FALSE(user.SaveAll());
    EXPECT_FALSE(user.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
    EXPECT_TRUE(user.HasUnsavedResults());
    EXPECT_EQ(lessons(), (std::vector<std::string>{"05", "65"}));
    EXPECT_FALSE(fs::exists(kLockFile));

    // Ann signed in again: her file read anew, A's saves write it.
    ASSERT_EQ(user.TakeLock(a.m_strUserPath), LearnerLock::Outcome::Taken);
    user.LoadAll();
    finish(user, "07");
    EXPECT_FALSE(user.HasUnsavedResults());
    EXPECT_EQ(lessons(), (std::vector<std::string>{"05", "65", "07"}));
}

// A link where the lock belongs (to the learner's file, or to a file that is not there) is no lock:
// it is left as it is, nothing is written through it, and a line in the log says so.
TEST_F(LearnerLockTest, ALinkInThePlaceOfTheLockIsNeitherFollowedNorWritten) {
    {
        InfoManager info("");
        info.m_strUserPath = info.GetUserFilePath("Ann.usr");
        ProgressResult result;
        result.m_strLesson = "05";
        result.m_bForce = true;
        info.m_UserDataManager.AddProgress(result);
    }
    // Saved a while ago: older than a lock being written.
    fs::last_write_time("DATA/Ann.usr", fs::file_time_type::clock::now() - std::chrono::hours(1));
    const std::string saved = Read("DATA/Ann.usr");
    ASSERT_FALSE(fs::exists(kLockFile));
    for (const char* target : {"Ann.usr", "elsewhere"}) {
        SCOPED_TRACE(target);
        fs::remove(kLockFile);
        fs::create_symlink(target, kLockFile);
        InfoManager info("");
        std::string logged;
        info.m_onLogMessage = [&](const std::string& text, int) { logged += text + "\n"; };
        info.m_strUserPath = info.GetUserFilePath("Ann.usr");
        EXPECT_EQ(info.m_UserDataManager.TakeLock(info.m_strUserPath), LearnerLock::Outcome::NotTaken);
        EXPECT_NE(logged.find("Ann.usr.lock is a link, not a lock"), std::string::npos) << logged;
        EXPECT_TRUE(fs::is_symlink(kLockFile));
        EXPECT_EQ(fs::read_symlink(kLockFile), target);
        EXPECT_EQ(Read("DATA/Ann.usr"), saved);
        EXPECT_FALSE(fs::exists("DATA/elsewhere"));
        // Her file itself is used all the same.
        EXPECT_TRUE(info.m_UserDataManager.LoadAll());
        EXPECT_EQ(info.m_UserDataManager.m_dlProgress.GetCount(), 1);
    }
}

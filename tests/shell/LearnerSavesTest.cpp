// The learner's results on a disk that fills during a session: the learner is told once, nothing
// is dropped, and what could not be written goes into the file at the next save and at exit.
#include "tests/shell/ProgramFixture.h"

#include <algorithm>
#include <optional>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/StringTable.h"
#include "platform/core/CourseFolders.h"
#include "shell/Progress.h"
#include "tests/support/FileFaults.h"

using namespace shelltest;
using testsupport::FileFaults;

namespace {

// The scores of the lesson "07" results of the learner's file, as another run reads them.
std::vector<int> storedScores(const fs::path& file) {
    InfoManager other("");
    other.m_strUserPath = file.string();
    other.m_UserDataManager.LoadAll();
    std::vector<int> scores;
    other.m_UserDataManager.m_dlProgress.ForEach([&](const CDATABase* record) {
        const auto* result = static_cast<const CDATAUsrProgress*>(record);
        if (result->m_strLesson == "07") scores.push_back(static_cast<int>(result->m_nScore));
    });
    std::sort(scores.begin(), scores.end());
    return scores;
}

// A full disk: every write fails until it ends.
void fillDisk(std::optional<FileFaults>& faults) {
    faults.emplace(0, FileFaults::Mode::Crash, ENOSPC, FileFaults::Op::Write);
}

} // namespace

TEST_F(ShellTest, ResultsThatCouldNotBeSavedAreToldOnceAndSavedWhenThereIsRoom) {
    Start<NoSpeechWaitApp>();
    InfoManager& info = *frame().GetInfoManager();
    info.m_strUserPath = info.GetUserFilePath("Ann.usr");
    ASSERT_TRUE(info.m_UserDataManager.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
    // In the learner's copy of the course, which stays where it is after the program ends.
    const fs::path file = fs::absolute(platform::readPath(info.m_strUserPath));
    ASSERT_TRUE(fs::exists(file));
    const auto storedScores = [&] { return ::storedScores(file); };
    const std::string told = framework::ProgramStringTable().Find(kIdsNotSavedYet).value_or("?");
    const auto timesTold = [&] { return std::count(boxes.begin(), boxes.end(), told); };

    std::optional<FileFaults> faults;
    fillDisk(faults);
    RecordProgress(3, 4, 80, 1, true, "07", 0); // a finished drill saves at once
    desk.pumpPending();
    EXPECT_TRUE(faults->fired());
    EXPECT_EQ(timesTold(), 1) << "the learner is told";
    RecordProgress(3, 4, 90, 2, true, "07", 0);
    RecordProgress(3, 4, 70, 3, false, "07", 0);
    desk.pumpPending();
    EXPECT_EQ(timesTold(), 1) << "once, not at every save";
    faults.reset();
    EXPECT_EQ(storedScores(), std::vector<int>{});

    // Room again: the next save point writes everything kept.
    RecordProgress(3, 4, 60, 4, true, "07", 0);
    EXPECT_EQ(storedScores(), (std::vector<int>{60, 70, 80, 90}));

    // A disk full again until the learner quits: told again; the exit writes what was kept.
    fillDisk(faults);
    RecordProgress(3, 5, 50, 1, true, "07", 0);
    RecordProgress(3, 5, 40, 2, false, "07", 0);
    desk.pumpPending();
    EXPECT_EQ(timesTold(), 2);
    faults.reset();
    EXPECT_EQ(storedScores(), (std::vector<int>{60, 70, 80, 90}));
    platform::ui::destroyWindow(frame().GetSafeHwnd());
    desk.pumpPending();
    app_->ExitInstance();
    app_.reset();
    EXPECT_EQ(storedScores(), (std::vector<int>{40, 50, 60, 70, 80, 90}));
}

TEST_F(ShellTest, ANewLearnerWhoseFileCannotBeMadeIsToldOnlyThat) {
    Start<NoSpeechWaitApp>();
    InfoManager& info = *frame().GetInfoManager();
    info.m_strUserPath = info.GetUserFilePath("Ann.usr");
    {
        std::optional<FileFaults> faults;
        fillDisk(faults);
        EXPECT_FALSE(info.m_UserDataManager.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
        // As the sign-in does with a learner it could not keep (it says so in a box of its own).
        info.m_UserDataManager.ClearAll();
        info.m_strUserPath.clear();
    }
    desk.pumpPending();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

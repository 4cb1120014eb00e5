// The learner's results on a disk that fills during a session: the learner is told once, nothing
// is dropped, and what could not be written goes into the file at the next save and at exit.
#include "tests/shell/ProgramFixture.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/StringTable.h"
#include "platform/ui/controls/ListViewMessages.h"
#include "shell/CanvasSignIn.h"
#include "shell/ScreenIds.h"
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

namespace {

// What the learner does at a box that asks for the results: free room first or not, then a button.
struct Answer {
    bool freeRoom;
    int button;
};
constexpr Answer kRetryWithRoom{true, platform::ui::IDRETRY}, kRetryStillFull{false, platform::ui::IDRETRY},
    kGoOnWithout{false, platform::ui::IDCANCEL};

struct LeavingCase {
    const char* what;
    std::vector<Answer> answers;
    std::vector<int> kept; // the scores in the learner's file afterwards
};

const std::vector<LeavingCase>& leavingCases() {
    static const std::vector<LeavingCase> cases = {
        {"room freed, then Retry", {kRetryWithRoom}, {80, 90}},
        {"Retry with the disk still full, then room and Retry", {kRetryStillFull, kRetryWithRoom}, {80, 90}},
        {"go on without them", {kGoOnWithout}, {}},
    };
    return cases;
}

} // namespace

// Ann signed in, two results finished on a disk that stays full: the box that told the first
// failure came and went. `leave` then ends her session; each box it brings gets the case's next
// answer. The boxes asked, in order.
class LeavingTest : public ShellTest {
protected:
    std::vector<std::string> Leave(const LeavingCase& c, const std::function<void()>& leave) {
        InfoManager& info = *frame().GetInfoManager();
        info.m_strUserPath = info.GetUserFilePath("Ann.usr");
        EXPECT_TRUE(info.m_UserDataManager.AddPreferences(std::make_unique<CDATAUsrPreferences>()));
        file = fs::absolute(platform::readPath(info.m_strUserPath));
        fillDisk(faults);
        RecordProgress(3, 4, 80, 1, true, "07", 0);
        RecordProgress(3, 4, 90, 2, false, "07", 0);
        desk.pumpPending();
        EXPECT_EQ(boxes.size(), 1u) << "told when the first save failed";
        std::vector<std::string> asked;
        desk.setMessageBoxHook([&](const platform::ui::MessageBoxRequest& r) {
            const Answer a = c.answers[std::min(asked.size(), c.answers.size() - 1)];
            asked.push_back(r.text);
            if (a.freeRoom) faults.reset();
            return a.button;
        });
        leave();
        desk.pumpPending();
        faults.reset();
        // The fixture's own answers again, before the answers of this case go.
        desk.setMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return platform::ui::IDOK;
        });
        return asked;
    }
    std::optional<FileFaults> faults;
    fs::path file;
};

TEST_F(LeavingTest, AtExitResultsTheDiskHadNoRoomForAreSavedOrKnowinglyLeft) {
    for (const LeavingCase& c : leavingCases()) {
        SCOPED_TRACE(c.what);
        ResetFirstSignIn();
        boxes.clear();
        Start<NoSpeechWaitApp>();
        const std::vector<std::string> asked =
            Leave(c, [&] { platform::ui::postMessage(frame().GetSafeHwnd(), platform::ui::WM_CLOSE, 0, 0); });
        EXPECT_FALSE(app_->GetMainFrame()->HasWindow()) << "the program closes after the answer";
        app_->ExitInstance();
        app_.reset();
        // One box for each try, in Spanish, naming the learner and why, with the choice.
        const std::string box = "No se pudieron guardar los \xFAltimos resultados de Ann: el disco est\xE1 lleno. Libere espacio en "
                                "el disco. Int\xE9ntelo de nuevo, o cancele para salir sin guardarlos (se perder\xE1n).";
        EXPECT_EQ(asked, std::vector<std::string>(c.answers.size(), box));
        EXPECT_EQ(storedScores(file), c.kept);
        fs::remove(file);
    }
}

TEST_F(LeavingTest, AChangeOfLearnerSavesTheResultsFirstOrLetsThemGoKnowingly) {
    for (const LeavingCase& c : leavingCases()) {
        SCOPED_TRACE(c.what);
        ResetFirstSignIn();
        boxes.clear();
        Start<NoSpeechWaitApp>();
        Go(kIdHome);
        const std::vector<std::string> asked = Leave(c, [&] { Go(141); });
        EXPECT_EQ(frame().GetCurrentId(), 141);
        const std::string box = "No se pudieron guardar los \xFAltimos resultados de Ann: el disco est\xE1 lleno. Libere espacio en "
                                "el disco. Int\xE9ntelo de nuevo, o cancele para cambiar de alumno sin guardarlos (se "
                                "perder\xE1n).";
        EXPECT_EQ(asked, std::vector<std::string>(c.answers.size(), box));
        EXPECT_EQ(storedScores(file), c.kept);
        // The learner's file is free for another copy of the program once she has left.
        EXPECT_FALSE(fs::exists(file.string() + ".lock"));
        platform::ui::destroyWindow(frame().GetSafeHwnd());
        desk.pumpPending();
        app_->ExitInstance();
        app_.reset();
        fs::remove(file);
    }
}

// A new learner typed in on a full disk: told once, in Spanish; the name waits in the list to be
// tried again, and quitting then brings no box about it again.
TEST_F(ShellTest, ANewLearnerOnAFullDiskIsToldOnceInSpanishAndNotAgainAtQuit) {
    Start<NoSpeechWaitApp>();
    CSignInListCtrl* list = frame().GetSignIn()->GetUserList();
    ASSERT_NE(list, nullptr);
    std::optional<FileFaults> faults;
    fillDisk(faults);
    list->BeginNewUser({}, false);
    const auto editor = [&] {
        return platform::ui::HWND::fromParam(static_cast<std::uintptr_t>(
            platform::ui::sendMessage(list->GetSafeHwnd(), platform::ui::LVM_GETEDITCONTROL, 0, 0)));
    };
    ASSERT_TRUE(editor());
    desk.injectText("zed");
    desk.pumpPending();
    desk.injectKey(platform::ui::VK_RETURN);
    desk.pumpPending();
    const std::string told = "No se pudo guardar al alumno Zed: el disco est\xE1 lleno. Libere espacio en el disco. El nombre "
                             "sigue en la lista para intentarlo de nuevo.";
    EXPECT_EQ(boxes, std::vector<std::string>{told});
    ASSERT_TRUE(editor()) << "the name is back in the list's editor";
    platform::ui::postMessage(frame().GetSafeHwnd(), platform::ui::WM_CLOSE, 0, 0);
    desk.pumpPending();
    EXPECT_EQ(boxes, std::vector<std::string>{told});
    faults.reset();
}

// The learner's results at the edges of a session, walked in the program on the sample course: a
// disk that stays full when the learner changes or quits (a preloaded library fills it), and two
// copies of the program on one learner's data folder, each with its own runtime folder, one of
// them killed, or one taking the learner over from the other (a lock past its lease, a copy in a
// process namespace of its own). Afterwards every finished result is in the learner's file, or the
// learner was told what was not kept.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/wait.h>

#include "data/LearnerLock.h"
#include "data/UserRecords.h"
#include "tests/app/ProgramRun.h"
#include "tests/support/ChildProcess.h"

using namespace apptest;

namespace learner_edges_walk {

// The grammar reference's second topic line, its Exercises button, the listen-and-click activity
// and the first cell of its grid in the 1024 layout: five clicks there finish the activity, whose
// result (section 7, activity 4, ordinal 0, chapter 01) is saved at once.
constexpr int kTopicX = 100, kTopicY = 251 + 22 + 11;
constexpr int kCellX = 425, kCellY = 295;
const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string> kDrillResult{7, 4, 0, "01"};

std::string listenAndClick() {
    std::string script = clickGlobal(kGrammar) + "wait-screen 167 30\n" + click(kTopicX, kTopicY) +
                         "click-control 1248\nwait-screen 336 30\nclick-control 21642\n";
    for (int i = 0; i < 5; ++i)
        script += "hover " + std::to_string(kCellX) + " " + std::to_string(kCellY) + "\n" + click(kCellX, kCellY);
    return script;
}

// The grammar exercises' pictures on numbers (drag and match 810, dealt the same under the fixed
// clock): each picture dragged onto its number and checked, all right. Its result (section 7,
// activity 17, ordinal 0, chapter 01) is saved at once.
std::string picturesOnNumbers() {
    const auto drag = [](int from, int to) {
        return "drag " + std::to_string(302 + 85 * from) + " 662 " + std::to_string(302 + 85 * to) + " 197\n";
    };
    return clickGlobal(kGrammar) + "wait-screen 167 30\n" + click(kTopicX, kTopicY) +
           "click-control 1248\nwait-screen 336 30\nclick-control Im\xC3\xA1genes y n\xC3\xBAmeros\n"
           "wait-log Drag and match 810 deals boxes 811 812 813; pieces 816 814 815 30\nclick-control 21596\n"
           "wait-log Drag and match 810 plays SND_VS_EN01VSS0810\n" +
           drag(1, 0) + drag(2, 1) + drag(0, 2) + "click-control 21575\nwait-log Drag and match 810 checked: 3 of 3 right\n";
}
const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string> kPicturesResult{7, 17, 0, "01"};

// The buttons of the box that asks for the results, by id: they are the system's, captioned in its language.
const std::string kRetry = "click-control 4\n", kCancel = "click-control 2\n";

// Message boxes the log shows with that text (the script runner's line for each box it waits on).
std::size_t boxesShown(const std::string& log, const std::string& start) {
    const std::string line = "Script: the message box \"" + start;
    std::size_t n = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
}

const std::string kChangeBox = "No se pudieron guardar los \xC3\xBAltimos resultados de Ana: el disco est\xC3\xA1 lleno. Libere "
                               "espacio en el disco. Int\xC3\xA9ntelo de nuevo, o cancele para cambiar de alumno";
const std::string kExitBox = "No se pudieron guardar los \xC3\xBAltimos resultados de Ana: el disco est\xC3\xA1 lleno. Libere "
                             "espacio en el disco. Int\xC3\xA9ntelo de nuevo, o cancele para salir";
const std::string kNewLearnerBox = "No se pudo guardar al alumno Zed: el disco est\xC3\xA1 lleno.";
// A copy whose learner another copy took over: told at the refused save, and at exit.
const std::string kTakenOverBox = "Sus \xC3\xBAltimos resultados no se pudieron guardar: otra copia de Parlavo tiene el archivo de "
                                  "este alumno, o lo tuvo mientras tanto";
const std::string kTakenOverExitBox = "No se pudieron guardar los \xC3\xBAltimos resultados de Ana: otra copia de Parlavo est\xC3\xA1 "
                                      "usando el archivo de este alumno. Int\xC3\xA9ntelo de nuevo, o cancele para salir";
const std::string kInUseBox = "El alumno Ana ya est\xC3\xA1 abierto en otra copia de Parlavo en esta computadora.";

class LearnerEdgesWalk : public ProgramRun {
protected:
    std::string Shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // Whether Ana's file holds the listen-and-click's result (or another one).
    bool HasDrillResult(const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::string>& result = kDrillResult) const {
        bool found = false;
        forEachProgress("Ana", [&](const CDATAUsrProgress& r) {
            found |= std::tie(r.m_nSection, r.m_nActivity, r.m_nItem, r.m_strLesson) == result;
        });
        return found;
    }
    fs::path AnasLock() const {
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
            if (e.path().filename() == "Ana.usr.lock") return e.path();
        return {};
    }
    // Copy A signs Ana in and waits until the test lets it go on; meanwhile copy B takes her file
    // over, finishes the pictures on numbers and quits. A then finishes the listen-and-click and
    // quits: it is told at that save and at exit (where Ana goes on without the result), and B's
    // result is in her file. With `prefix`, A runs under that command (a process namespace).
    void TakenOver(const std::string& prefix, const std::function<void()>& beforeTheOther) {
        const fs::path go = dir_ / "go";
        std::ofstream(dir_ / "first.txt") << reachHome() << "log first copy has Ana\nwait-file " << go.string() << " 600\n"
                                          << listenAndClick() << "wait-log The learner was told 30\n" << Shot("told.png")
                                          << "key Return\nnavigate 323\nwait-log The learner was told: No se pudieron 30\n"
                                          << Shot("exit-told.png") << kCancel;
        std::string first = command("--script " + testsupport::shellQuote((dir_ / "first.txt").string()), "PARLAVO_UI=headless", kCourse);
        if (!prefix.empty()) first = prefix + " sh -c " + testsupport::shellQuote(first);
        const pid_t a = fork();
        if (a == 0) {
            std::signal(SIGTERM, SIG_DFL);
            execl("/bin/sh", "sh", "-c", first.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(a, 0);
        const bool working = logShows(a, "first copy has Ana", 120);
        if (!working) testsupport::endChild(a, "the first copy");
        ASSERT_TRUE(working) << log();
        ASSERT_FALSE(AnasLock().empty()) << "the first copy's lock";
        beforeTheOther();

        const int second = OtherCopy("second", "clock 1800000000\n" + signInAgain() + picturesOnNumbers() + Shot("second.png") +
                                                   "navigate 102\nwait-screen 102 20\nquit\n");
        std::ofstream(go) << "go\n";
        int status = -1;
        const bool ended = testsupport::waitWithin(a, std::chrono::minutes(5), status);
        if (!ended) testsupport::endChild(a, "the first copy");
        fs::copy_file(dir_ / "log.txt", dir_ / "first.log", fs::copy_options::overwrite_existing);
        const std::string firstLog = Log("first"), secondLog = Log("second");
        ASSERT_EQ(second, 0) << secondLog;
        EXPECT_NE(secondLog.find("sign in opening user"), std::string::npos) << "the second copy took Ana over\n" << secondLog;
        EXPECT_EQ(boxesShown(secondLog, ""), 0u) << secondLog;
        ASSERT_TRUE(ended && WIFEXITED(status)) << firstLog;
        EXPECT_EQ(WEXITSTATUS(status), 0) << firstLog;

        EXPECT_TRUE(HasDrillResult(kPicturesResult)) << "the second copy's result is kept";
        EXPECT_FALSE(HasDrillResult()) << "the first copy's, let go as its learner was told";
        EXPECT_EQ(boxesShown(firstLog, kTakenOverBox), 1u) << firstLog;
        EXPECT_EQ(boxesShown(firstLog, kTakenOverExitBox), 1u) << firstLog;
        EXPECT_NE(firstLog.find("took this learner's file over"), std::string::npos) << firstLog;
        EXPECT_TRUE(AnasLock().empty()) << "the first copy never took her file again";
        // The boxes stand in front of the drill.
        EXPECT_GT(testsupport::countDiffering(loadShot("exit-told.png"), loadShot("told.png"), ui::Rect{0, 0, 1024, 768}, 2), 1000);
    }
    // The disk below the learner's data fills when the shot `full` is saved and has room again when
    // the shot `room` is.
    std::string FullDisk(const std::string& full, const std::string& room) const {
        return " " + testsupport::preloading(PARLAVO_FULL_DISK_SHIM) + " PARLAVO_FULL_DISK_FOLDER='" + fs::weakly_canonical(dir_ / "data").string() +
               "' PARLAVO_FULL_DISK_WHILE='" + (dir_ / full).string() + "' PARLAVO_FULL_DISK_UNTIL='" + (dir_ / room).string() + "'";
    }
    int Walk(const std::string& name, const std::string& script, const std::string& environment) {
        const fs::path file = dir_ / (name + ".txt");
        std::ofstream(file) << script;
        const int status = run("--script " + file.string(), environment);
        fs::copy_file(dir_ / "log.txt", dir_ / (name + ".log"), fs::copy_options::overwrite_existing);
        return status;
    }
    // Another copy of the program on the same data, settings and course, with its own runtime
    // folder and log (NAME.log), run to its end.
    int OtherCopy(const std::string& name, const std::string& script) const {
        const fs::path file = dir_ / (name + ".txt");
        std::ofstream(file) << script;
        std::string command = this->command("--script " + file.string(), "PARLAVO_UI=headless", kCourse);
        const auto swap = [&](const std::string& from, const std::string& to) { command.replace(command.find(from), from.size(), to); };
        swap("XDG_RUNTIME_DIR='" + runtime_ + "'", "XDG_RUNTIME_DIR='" + testsupport::runtimeDir() + "'");
        swap((dir_ / "log.txt").string(), (dir_ / (name + ".log")).string());
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log(const std::string& name) const {
        std::ifstream in(dir_ / (name + ".log"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The disk fills after Ana signed in and stays full. Back to the sign-in, her unsaved result is
// asked for: she goes on without it, told it is lost. A new learner on that disk is told in
// Spanish, once, also when the program quits with the name waiting. In the next run, on a disk
// that fills again, the exit asks for the result: Retry on the full disk asks again, Retry once
// there is room saves it.
TEST_F(LearnerEdgesWalk, AFullDiskAtAChangeOfLearnerAndAtExit) {
    const std::string change = reachHome() + "# the disk fills\n" + Shot("full.png") + listenAndClick() +
                               "wait-log The learner was told 30\nkey Return\n"
                               "navigate 141\nwait-log The learner was told: No se pudieron 30\n" + Shot("change-box.png") +
                               kCancel + "wait-screen 141 20\nwait-log chose to go on without\n" +
                               Shot("signin-after.png") + "click-control Nuevo alumno\ntype zed\nkey Return\n"
                               "wait-log the file of Zed could not be written 20\n" + Shot("zed-box.png") +
                               "key Return\nlog the name waits\nquit\n";
    ASSERT_EQ(Walk("change", change, "PARLAVO_UI=headless" + FullDisk("full.png", "room.png")), 0) << Log("change");
    const std::string changed = Log("change");
    EXPECT_EQ(boxesShown(changed, kChangeBox), 1u) << changed;
    EXPECT_EQ(boxesShown(changed, kNewLearnerBox), 1u) << "told once, not again at quit\n" << changed;
    EXPECT_EQ(changed.find("message box \"No se pudo guardar al alumno Zed: No space"), std::string::npos);
    EXPECT_NE(changed.find("the name waits"), std::string::npos);
    EXPECT_FALSE(HasDrillResult()) << "let go, as the learner was told";

    const std::string exit = signInAgain() + Shot("full-again.png") + listenAndClick() +
                             "wait-log The learner was told 30\nkey Return\n" + Shot("drill.png") + "navigate 323\n"
                             "wait-log The learner was told: No se pudieron 30\n" + Shot("exit-box.png") +
                             kRetry + "# the box again; room again\n" + Shot("room-again.png") + kRetry;
    ASSERT_EQ(Walk("exit", exit, "PARLAVO_UI=headless" + FullDisk("full-again.png", "room-again.png")), 0) << Log("exit");
    const std::string exited = Log("exit");
    EXPECT_EQ(boxesShown(exited, kExitBox), 2u) << exited;
    EXPECT_NE(exited.find("The learner's results not yet saved were saved"), std::string::npos) << exited;
    EXPECT_TRUE(HasDrillResult());
    // The boxes stand in front of the screens they were asked from.
    EXPECT_GT(testsupport::countDiffering(loadShot("signin-after.png"), loadShot("change-box.png"), ui::Rect{0, 0, 1024, 768}, 2), 1000);
    EXPECT_GT(testsupport::countDiffering(loadShot("drill.png"), loadShot("exit-box.png"), ui::Rect{0, 0, 1024, 768}, 2), 1000);
}

// Ana signed in and working in one copy: a second copy is refused her, in a box that names her.
// The first copy is killed: a third copy signs her in all the same, and her result is there.
TEST_F(LearnerEdgesWalk, TwoCopiesOnOneLearnersFolder) {
    std::ofstream(dir_ / "first.txt") << reachHome() << listenAndClick() << "navigate 102\nwait-screen 102 20\n"
                                      << "log first copy has Ana\nwait-file " << (dir_ / "never").string() << " 300\n";
    const pid_t first = start("--script " + (dir_ / "first.txt").string());
    ASSERT_GT(first, 0);
    const bool working = logShows(first, "first copy has Ana", 120);
    if (!working) kill(first, SIGKILL);
    ASSERT_TRUE(working) << log();

    EXPECT_EQ(OtherCopy("second", "wait-screen 141 60\nclick-control Comenzar\nwait-log is in use by another copy 20\n" +
                                      Shot("refused.png") + "key Return\nwait-screen 141\nlog refused\nquit\n"),
              0)
        << Log("second");
    const std::string second = Log("second");
    EXPECT_EQ(boxesShown(second, kInUseBox), 1u) << second;
    EXPECT_EQ(second.find("sign in opening user"), std::string::npos) << "not signed in";

    // The first copy stops without closing: its lock stays behind.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    fs::path lock;
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "data"))
        if (e.path().filename() == "Ana.usr.lock") lock = e.path();
    ASSERT_FALSE(lock.empty()) << "the killed copy's lock";

    EXPECT_EQ(OtherCopy("third", signInAgain() + Shot("third-home.png") + "quit\n"), 0) << Log("third");
    EXPECT_EQ(boxesShown(Log("third"), ""), 0u) << Log("third");
    EXPECT_FALSE(fs::exists(lock)) << "taken over, then let go at the end";
    EXPECT_TRUE(HasDrillResult());
}

// Ana's computer slept past the lease: her lock, as another computer sees it, names a computer of
// its own and was not renewed for longer than the lease, so that the second copy takes it over.
TEST_F(LearnerEdgesWalk, ACopyWhoseLearnerWasTakenOverNeverWritesOverTheOthersResults) {
    TakenOver("", [&] {
        LockOwner asleep = LearnerLock::ThisProcess();
        asleep.host = "aula-3";
        asleep.machine = "m3";
        const fs::path lock = AnasLock();
        std::ofstream(lock) << LearnerLock::Text(asleep);
        fs::last_write_time(lock, fs::file_time_type::clock::now() - LearnerLock::kLease - std::chrono::minutes(1));
    });
}

// The first copy in a process namespace of its own: its process cannot be seen from the second
// copy, which takes Ana's file over at once.
TEST_F(LearnerEdgesWalk, ACopyInItsOwnProcessNamespaceTakenOverNeverWritesOverTheOthersResults) {
    std::string prefix;
    for (const char* unshare : {"unshare --pid --fork --mount-proc --kill-child", "unshare -r --pid --fork --mount-proc --kill-child"})
        if (std::system((std::string(unshare) + " true >/dev/null 2>&1").c_str()) == 0) {
            prefix = std::string("exec ") + unshare;
            break;
        }
    if (prefix.empty())
        GTEST_SKIP() << "this machine refuses a process namespace of its own (unshare --pid, also with a user namespace)";
    TakenOver(prefix, [] {});
}

} // namespace learner_edges_walk

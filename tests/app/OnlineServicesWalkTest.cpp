// The program on the sample course, walked from home through the global bar's online item to the
// online services: the study plan sends the learner's progress to a service this test runs on
// 127.0.0.1 and opens its page in a browser stand-in that records the address; the next run finds
// the course name the service answered in the learner's file. Then what goes wrong: a service that
// cannot be reached, an export file that cannot be written. Headless, and once on a private X server.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "tests/app/ProgramRun.h"
#include "tests/online_screens/ExportPeer.h"
#include "tests/support/Xvfb.h"

using namespace apptest;

namespace {

// Places on a 1024 x 768 screen: the study-group entry, the service picture, the label.
constexpr int kStudyGroupX = 660, kStudyGroupY = 425;
constexpr ui::Rect kServicePicture{240, 360, 500, 620};
constexpr ui::Rect kServiceLabel{210, 180, 517, 287};

std::string readWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OnlineServicesWalk : public ProgramRun {
protected:
    void SetUp() override {
        ProgramRun::SetUp();
        opened_ = dir_ / "opened.txt";
        opener_ = dir_ / "opener";
        std::ofstream(opener_) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
        ::chmod(opener_.c_str(), 0755);
    }
    // The user's settings: the libraries, and the online services at this machine's `exportPort`.
    void settings(int exportPort) {
        std::ofstream out(dir_ / "config" / "parlavo" / "registry.reg");
        out << "[Software\\Quillmark\\Parlavo English\\Path]\n\"TRL\"=\"" << (kCourse / "TRL").string() << "\"\n\n"
            << "[Software\\Quillmark\\Parlavo English\\Online]\n\"ServerHost\"=\"127.0.0.1\"\n\"ExportPort\"=\""
            << exportPort << "\"\n\"Opener\"=\"" << opener_.string() << "\"\n";
    }
    std::string shot(const std::string& name) const { return "shot " + (dir_ / name).string() + "\n"; }
    // From home to the services, a look at them, and the study plan chosen.
    std::string toStudyPlan() const {
        return reachHome() + clickGlobal(kOnline) + "wait-screen 307\n" + shot("online.png") + "hover " +
               std::to_string(kStudyGroupX) + " " + std::to_string(kStudyGroupY) + "\n" + shot("online-group.png") +
               "click-control 1\n";
    }
    std::string opened() const { return readWhole(opened_); }
    // The learner's copy of the course, where the run wrote.
    fs::path writableCopy() const {
        for (const auto& entry : fs::recursive_directory_iterator(dir_ / "data"))
            if (entry.path().extension() == ".usr") return entry.path().parent_path().parent_path();
        return {};
    }
    std::string courseName() const {
        InfoManager info("");
        info.m_strUserPath = (writableCopy() / "DATA" / "Ana.usr").string();
        EXPECT_TRUE(info.m_UserDataManager.LoadAll());
        const OwningObList* list = info.m_UserDataManager.m_dlPreferences.GetList();
        const auto* first = list && list->GetCount() > 0 ? dynamic_cast<const CDATAUsrPreferences*>(list->GetHead()) : nullptr;
        return first ? first->m_strCourseName : std::string("(none)");
    }
    void walk(const std::string& display) {
        testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Good);
        settings(peer.port());
        const fs::path script = dir_ / "walk.txt";
        std::ofstream(script) << toStudyPlan() << "wait-log CCanvasOnline: http\nquit\n";
        ASSERT_EQ(run("--script " + script.string(), display), 0) << log();

        const std::string sent = peer.received();
        EXPECT_NE(sent.find("SIGNINNAME=Ana\r\n"), std::string::npos) << sent;
        EXPECT_NE(sent.find("[PROGRESS]\r\n"), std::string::npos);
        EXPECT_EQ(readWhole(writableCopy() / "Progress.txt"), sent) << "the export file holds what was sent";
        const std::string page = opened();
        EXPECT_EQ(page.rfind("http://127.0.0.1/plv/studyplan/gate.asp?clientID=", 0), 0u) << page;
        EXPECT_NE(page.find("&signinname=Ana\n"), std::string::npos) << page;

        const ui::Bitmap online = loadShot("online.png"), group = loadShot("online-group.png");
        EXPECT_GT(countNot(online, online.at(5, 700), kServicePicture.left, kServicePicture.top, kServicePicture.right, kServicePicture.bottom), 20000)
            << "the study plan's picture";
        EXPECT_GT(testsupport::countDark(online, kServiceLabel), 100) << "the welcome text";
        EXPECT_GT(countDiffering(online, group, kServicePicture), 5000) << "the study group's picture under the mouse";
        EXPECT_GT(countDiffering(online, group, kServiceLabel), 100) << "and its description";
    }
    fs::path opened_, opener_;
};

TEST_F(OnlineServicesWalk, TheStudyPlanSendsTheProgressAndOpensItsPage) {
    ASSERT_NO_FATAL_FAILURE(walk("PARLAVO_UI=headless"));
    EXPECT_EQ(courseName(), "Viajes");

    // The next run: the learner's file still names the course.
    const fs::path script = dir_ / "again.txt";
    std::ofstream(script) << signInAgain() << clickGlobal(kOnline) << "wait-screen 307\nquit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_EQ(courseName(), "Viajes");
}

TEST_F(OnlineServicesWalk, UnderADisplay) {
    if (!walksOn(true)) GTEST_SKIP() << "walked headless in this build";
    const std::string display = displayFor(true);
    ASSERT_FALSE(display.empty());
    walk(display);
}

TEST_F(OnlineServicesWalk, AnUnreachableServiceOrAnUnwritableExportOpensNothingAndLosesNothing) {
    // Nobody listens on the export port: the dialog says so and waits for Cancel.
    testsupport::ExportPeer closed(testsupport::ExportPeer::Mode::Refusing);
    settings(closed.port());
    const fs::path script = dir_ / "walk.txt";
    std::ofstream(script) << toStudyPlan() << "wait-log Connection to 127.0.0.1 port\n" << shot("unreachable.png")
                          << "click-control Cancel\nwait-screen 307\nquit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_FALSE(fs::exists(opened_));
    const fs::path copy = writableCopy();
    ASSERT_FALSE(copy.empty());
    EXPECT_TRUE(fs::exists(copy / "DATA" / "Ana.usr"));
    const ui::Bitmap unreachable = loadShot("unreachable.png");
    EXPECT_GT(countDiffering(unreachable, loadShot("online-group.png"), {312, 300, 712, 468}), 1000) << "the dialog";

    // The export file cannot be replaced (a folder stands in its place; the tests run as a user
    // that no file mode stops): the learner is told, nothing is sent, nothing opens.
    fs::remove(copy / "Progress.txt");
    fs::create_directories(copy / "Progress.txt");
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Good);
    settings(peer.port());
    std::ofstream(script) << signInAgain() << clickGlobal(kOnline) << "wait-screen 307\nclick-control 1\n"
                          << "wait-log Progress.txt cannot be written\n" << shot("unwritable.png") << "key Return\n"
                          << "wait-screen 307\nquit\n";
    ASSERT_EQ(run("--script " + script.string()), 0) << log();
    EXPECT_TRUE(peer.received().empty());
    EXPECT_FALSE(fs::exists(opened_));
    EXPECT_NE(log().find("the message box \"Error creating the Export file.\""), std::string::npos) << log();
    EXPECT_TRUE(fs::exists(copy / "DATA" / "Ana.usr"));
}

} // namespace

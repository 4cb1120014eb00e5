// The online services: the progress export (its text, the rules of the service's reply, the file
// kept of it, and the transfer against a service written here on 127.0.0.1: answering, answering in
// pieces or slowly, silent, hanging up, refusing, flooding; the network is only ever waited on by the
// transfer's worker) and the services screen that sends it and opens the pages in the browser.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/NamedValueTable.h"
#include "online/screens/CanvasOnline.h"
#include "online/screens/DataTransferDialog.h"
#include "online/screens/Register.h"
#include "framework/MenuButtonList.h"
#include "shell/ScreenIds.h"
#include "online/screens/PLVOnlineExport.h"
#include "platform/core/CourseFolders.h"
#include "platform/ui/WindowSystem.h"
#include "shell/UserPreferences.h"
#include "online/InternetIdentity.h"
#include "online/OnlineSettings.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"
#include "tests/online_screens/ExportPeer.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// Builds one stored result that the caller owns. The arguments stand in the order the export
// writes them, so ("01", 2, 28, 80, 3, when) becomes the row "01 2 28 80 3" followed by the date.
std::unique_ptr<CDATAUsrProgress> Result(const char* lesson, int section, int activity, int score, int course,
                                         const char* when) {
    auto r = std::make_unique<CDATAUsrProgress>();
    r->m_strLesson = lesson;
    r->m_nSection = static_cast<std::uint32_t>(section);
    r->m_nActivity = static_cast<std::uint32_t>(activity);
    r->m_nScore = static_cast<std::uint32_t>(score);
    r->m_nCourse = static_cast<std::uint32_t>(course);
    r->m_strDateTime = when;
    r->m_nItem = 7; // the ordinal is not exported
    return r;
}

} // namespace

// Compares whole export texts byte for byte, CRLF line ends and the closing blank line included,
// so a change in the order of the fields or in a line end fails here.
TEST(ProgressExportText, IdentityResultsAndEnd) {
    const auto withDate = Result("01", 2, 28, 80, 3, "05/04/26 10:11");
    const auto undated = Result("A1", 7, 4, 100, 0, "");
    const std::string head = "[USER]\r\nVERSION=8.0\r\nSIGNINNAME=Ann\r\nCLIENTID=c-1\r\n";
    struct Case {
        const char* name;
        CPLVOnlineExport::Identity identity;
        std::vector<const CDATAUsrProgress*> results;
        std::string expected;
    };
    // The third identity value is the program code. It is written after "PV" and also picks the
    // LANGUAGE line: "GE" gives PVGE and German, while "IT" gives PVIT and English, the fallback.
    // Each line break character becomes its own blank, so "\r\n" in a name leaves two blanks and
    // the injected SIGNINNAME stays on the learner's own line.
    const Case cases[] = {
        {"no results",
         {"Ann", "c-1", "EN", "12/31/2026 23:59"},
         {},
         head + "PROGRAMID=PVEN\r\nLANGUAGE=English\r\nLOCALTIME=12/31/2026 23:59\r\n[/USER]\r\n[PROGRESS]\r\n"
                "[/PROGRESS]\r\n[END]\r\n\r\n"},
        {"results in order; the undated one takes the export's time",
         {"Ann", "c-1", "GE", "01/02/2026 03:04"},
         {withDate.get(), undated.get()},
         head + "PROGRAMID=PVGE\r\nLANGUAGE=German\r\nLOCALTIME=01/02/2026 03:04\r\n[/USER]\r\n[PROGRESS]\r\n"
                "01 2 28 80 3 05/04/26 10:11\r\nA1 7 4 100 0 01/02/2026 03:04\r\n[/PROGRESS]\r\n[END]\r\n\r\n"},
        {"line breaks in the name and the client id become blanks",
         {"Ann\r\nSIGNINNAME=Eve", "c\n1", "IT", "t"},
         {},
         "[USER]\r\nVERSION=8.0\r\nSIGNINNAME=Ann  SIGNINNAME=Eve\r\nCLIENTID=c 1\r\nPROGRAMID=PVIT\r\nLANGUAGE=English\r\n"
         "LOCALTIME=t\r\n[/USER]\r\n[PROGRESS]\r\n[/PROGRESS]\r\n[END]\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CPLVOnlineExport::BuildExportText(c.identity, c.results), c.expected);
    }
    // A leading capital is enough to choose the language ("Ger", "S1"). Lower case does not count,
    // so "g" falls back to English, as do the empty code and one with no language of its own.
    for (const auto& [program, language] : std::vector<std::pair<std::string, std::string>>{
             {"F", "French"}, {"Ger", "German"}, {"S1", "Spanish"}, {"I", "English"}, {"g", "English"}, {"", "English"}})
        EXPECT_EQ(CPLVOnlineExport::LanguageOf(program), language) << program;
}

// The two questions about a reply are answered independently: "…COURSENAME=X;ERROR" is a failure
// and still yields the name X. The prefix is matched whatever its case and the name runs to the
// next ";", but ERROR must be in capitals.
TEST(ProgressExportReply, FailureAndCourseName) {
    const struct {
        const char* reply;
        bool failure;
        const char* courseName;
    } cases[] = {
        {"OK;STUDYPLAN=YES;COURSENAME=Viajes", false, "Viajes"},
        {"ok;studyplan=yes;coursename=Negocios;tail;more", false, "Negocios"},
        {"OK;STUDYPLAN=YES;COURSENAME=", false, ""}, // exactly the prefix: nothing
        {"OK;STUDYPLAN=YES;COURSENAME=;x", false, ";x"}, // a ";" first is kept
        {"OK;STUDYPLAN=NO", false, ""},
        {"", false, ""},
        {"OK;STUDYPLAN=YES;COURSENAME=X;ERROR", true, "X"},
        {"error", false, ""}, // "ERROR" is looked for as written
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPLVOnlineExport::ReplyIsFailure(c.reply), c.failure) << c.reply;
        EXPECT_EQ(CPLVOnlineExport::CourseNameOf(c.reply), c.courseName) << c.reply;
    }
    // Line breaks are dropped wherever they stand, not just at the end, so a reply spread over
    // several lines is joined into one.
    EXPECT_EQ(CPLVSocket::ReplyText("OK;A\r\nB\nC"), "OK;ABC");
    EXPECT_EQ(CPLVSocket::ReplyText("\r\n"), "");
}

namespace {

// The plain connection, failing the test when the user-interface thread uses it.
class WorkerOnlySocket : public CPLVSocket {
public:
    // Takes the id of the user-interface thread from outside, because the object may be
    // constructed on either thread and could not tell by itself which one is which.
    explicit WorkerOnlySocket(std::thread::id ui) : ui_(ui) {}
    OpenResult Open(const std::string& host, int port) override {
        Check("Open");
        return CPLVSocket::Open(host, port);
    }
    bool Write(const std::string& text) override {
        Check("Write");
        return CPLVSocket::Write(text);
    }
    ReadResult Read(std::string& raw) override {
        Check("Read");
        return CPLVSocket::Read(raw);
    }

private:
    // Reports a failure without stopping, so the call still goes on to the real connection and the
    // rest of the transfer can be checked. Every override calls this before the base class.
    void Check(const char* call) const {
        if (std::this_thread::get_id() == ui_) ADD_FAILURE() << call << " ran on the user-interface thread";
    }
    std::thread::id ui_;
};

// Runs real exports with the dialog driven by a hook. Export() opens the modal dialog, the hook
// then pumps the desktop until the dialog is gone, and the transfer's worker talks to an
// ExportPeer on this machine. Tests that need the dialog cancelled or merely noticed replace the
// hook after SetUp.
class ProgressExport : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The id is captured here, on the test's thread, and not when the factory is called. Read
        // inside the factory's body, it would be the id of whichever thread asked for the socket.
        DataTransferDialog::SetSocketFactory(
            [ui = std::this_thread::get_id()] { return std::make_unique<WorkerOnlySocket>(ui); });
        // The dialog runs until it ends by itself, as the learner watches it.
        ui::setModalDialogHook([this](ui::HWND dialog) {
            EXPECT_FALSE(ui::isWindowEnabled(frame().GetSafeHwnd())) << "the main window waits for the transfer";
            // How long the user-interface thread was busy at most in one go while the transfer ran.
            auto last = std::chrono::steady_clock::now();
            // The condition doubles as a stopwatch: the time between two checks is how long the
            // thread was away. Five milliseconds are taken off each interval, so 12 ms between
            // checks counts as 7, and shorter intervals never raise the maximum above its starting
            // zero.
            EXPECT_TRUE(testsupport::pumpUntil(desk, [&] {
                const auto now = std::chrono::steady_clock::now();
                longestGap = std::max(longestGap, now - last - std::chrono::milliseconds(5));
                last = now;
                // The dialog counts as ended when it is destroyed or merely hidden. The handle is
                // tested first, so visibility is asked of an existing window.
                return !ui::isWindow(dialog) || !ui::isWindowVisible(dialog);
            }));
        });
    }
    // Both hooks outlive the fixture unless cleared, and the dialog hook holds a pointer to it. An
    // empty function removes each one before the next test starts.
    void TearDown() override {
        DataTransferDialog::SetSocketFactory({});
        ui::setModalDialogHook({});
        ShellTest::TearDown();
    }
    // Starts the program with the learner Ann and a single result. The user path has to be set
    // before LoadAll, and old records are cleared first, so the export holds exactly one row: "01
    // 2 28 75 0 05/04/26 10:11". The course number is not set here and is exported as 0.
    CMainApp& StartSignedIn() {
        CMainApp& app = Start();
        InfoManager& info = *frame().GetInfoManager();
        info.m_UserDataManager.ClearAll();
        info.m_strUserPath = info.GetUserFilePath("Ann.usr");
        info.m_UserDataManager.LoadAll();
        ProgressResult result;
        result.m_strLesson = "01";
        result.m_nSection = 2;
        result.m_nActivity = 28;
        result.m_nScore = 75;
        result.m_strDateTime = "05/04/26 10:11";
        result.m_bForce = true;
        info.m_UserDataManager.AddProgress(result);
        return app;
    }
    // Writes one value into the profile section of the online settings. The section's name needs
    // the registry key, which is taken from the application variables when the program itself has
    // none, so the program must have been started.
    static void SetOnline(CMainApp& app, const std::string& name, const std::string& value) {
        std::string key = app.GetRegistryKey();
        if (key.empty() && app.GetAppVariables()) key = app.GetAppVariables()->GetRegistryKey();
        app.GetProfileStore().setString("Software\\" + key + "\\" + app.GetAppName() + "\\Online", name, value);
    }
    // Only the export port leads to the peer. The pages keep port 80, which their addresses leave
    // out.
    static void PointAt(CMainApp& app, int port) {
        SetOnline(app, "ServerHost", "127.0.0.1");
        SetOnline(app, "ExportPort", std::to_string(port));
        SetOnline(app, "HttpPort", "80"); // the pages' port, whatever an earlier test left
    }
    // Keeps the largest gap over all transfers of one test. Each test gets a new fixture object,
    // so it starts at zero again.
    std::chrono::steady_clock::duration longestGap{};
    // Needs the course folders to be set up already, so call it after Start().
    static fs::path ExportFile() { return platform::courseFolders()->writable / "Progress.txt"; }
    // Reads in binary so that CRLF stays as written and can be compared with the bytes sent. A
    // file that is missing gives an empty text.
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Cancel pressed once `when` holds for the dialog's status (checked while the dialog runs).
    void CancelWhen(std::function<bool(const std::string&)> when) {
        // Takes the place of the hook from SetUp, which would wait for the dialog to end by
        // itself. The assertion leaves just this lambda: if the status never comes, the test is
        // marked failed and Cancel is not pressed. Whatever `when` refers to must live until
        // Export() has returned.
        ui::setModalDialogHook([this, when](ui::HWND dialog) {
            ASSERT_TRUE(testsupport::pumpUntil(desk, [&] {
                return when(ui::getWindowText(ui::getDlgItem(dialog, DataTransferDialog::kStatusId)));
            }));
            ui::sendMessage(dialog, ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDCANCEL, ui::BN_CLICKED), 0);
        });
    }
};

} // namespace

// Runs a whole export against each behaviour of the service. Success does not depend on a course
// name: the flood of bytes without a line end still answers 1 but stores nothing, while a refusal
// or a hang-up answers 0.
TEST_F(ProgressExport, AgainstAServiceOnThisMachine) {
    using Mode = testsupport::ExportPeer::Mode;
    const struct {
        const char* name;
        Mode mode;
        int answer;
        const char* courseName; // stored in the learner's preferences; "-" nothing stored
    } cases[] = {
        {"good", Mode::Good, 1, "Viajes"},
        {"reply in two pieces", Mode::Split, 1, "Negocios"},
        {"slow", Mode::Slow, 1, "Lento"},
        {"refused by the service", Mode::Refuse, 0, "-"},
        {"hangs up without a reply", Mode::Closing, 0, "-"},
        {"a megabyte without a line end", Mode::Flood, 1, "-"},
    };
    CMainApp& app = StartSignedIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker no reply contains. Finding "-" afterwards proves that nothing was stored, and
        // it also wipes the name left by the case before.
        CPLVOnlineExport::StoreCourseName("-");
        testsupport::ExportPeer peer(c.mode);
        PointAt(app, peer.port());
        CPLVOnlineExport exporter;
        EXPECT_EQ(exporter.Export(), c.answer);
        EXPECT_EQ(GetUserCourseName(), c.courseName);
        // Holds for the failing cases too: the service has the complete text before it refuses or
        // hangs up.
        EXPECT_EQ(peer.received(), exporter.GetExportText());
        EXPECT_EQ(Read(ExportFile()), exporter.GetExportText()) << "the file holds the bytes sent";
        EXPECT_EQ(exporter.GetSignInName(), "Ann");
        // The line breaks on both sides make this match a complete row and not part of a longer
        // one.
        EXPECT_NE(exporter.GetExportText().find("\r\n01 2 28 75 0 05/04/26 10:11\r\n"), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::stat(ExportFile().c_str(), &info), 0);
    // The file carries the learner's name and client id, so nobody but its owner may read or write
    // it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(boxes.empty());
    // Printed for information and not checked against a limit, so a busy machine does not fail the
    // test.
    std::printf("longest time the user-interface thread was busy during the transfers: %.1f ms\n",
                std::chrono::duration<double, std::milli>(longestGap).count());
}

// A failed connection does not close the dialog. It stays with its message until Cancel is
// pressed, which is why this test needs CancelWhen and why Export() answers 0.
TEST_F(ProgressExport, NoConnectionWaitsForCancel) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Refusing);
    PointAt(app, peer.port());
    CancelWhen([](const std::string& status) { return status == "Connection to 127.0.0.1 failed."; });
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
}

// A host that never answers the connection (offline, a silent route): the connection fails once its
// time has passed and the dialog says so, rather than showing nothing for half a minute.
TEST_F(ProgressExport, AConnectionNeverAnsweredFailsInItsTime) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Unanswered);
    PointAt(app, peer.port());
    SetOnline(app, "ConnectTimeout", "300");
    CancelWhen([](const std::string& status) { return status == "Connection to 127.0.0.1 failed."; });
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
    // Empties the setting again, since stored settings can still be there when a later test
    // starts.
    SetOnline(app, "ConnectTimeout", "");
}

TEST_F(ProgressExport, CancelEndsTheDialogWhileTheServiceStillHoldsTheConnection) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Silent);
    PointAt(app, peer.port());
    // Waits for the peer as well as the status text. With the text alone, Cancel could come before
    // the peer held the connection, and the check after Export() would say nothing about a service
    // that is still connected.
    CancelWhen([&](const std::string& status) { return status == "Data Transfer Started." && peer.holding(); });
    CPLVOnlineExport::StoreCourseName("-");
    const auto started = std::chrono::steady_clock::now();
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
    // Checked after Export() has returned: the connection is still held, so the dialog cannot have
    // ended because the service let go.
    EXPECT_TRUE(peer.holding()) << "the dialog did not wait for the service";
    EXPECT_EQ(GetUserCourseName(), "-");
    std::printf("export to a silent service ended by Cancel after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
}

TEST_F(ProgressExport, AnUnwritableExportFileSendsNothing) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Good);
    PointAt(app, peer.port());
    // The write of the file's bytes fails.
    testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Once, ENOSPC, testsupport::FileFaults::Op::Write);
    bool shown = false;
    // Replaces the hook from SetUp with one that just notes a dialog. The export must stop at the
    // file, before any dialog opens.
    ui::setModalDialogHook([&](ui::HWND) { shown = true; });
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
    EXPECT_FALSE(shown) << "no transfer was tried";
    EXPECT_EQ(boxes, std::vector<std::string>{"Error creating the Export file."});
    EXPECT_TRUE(peer.received().empty());
    // The failed write must not leave an empty or partial export file behind.
    EXPECT_FALSE(fs::exists(ExportFile()));
}

// Clearing the user path is what signs the learner out. The export file is still built, with the
// name Test and an empty progress section, but a course name has no learner's preferences to go to
// and reads back empty.
TEST_F(ProgressExport, WithoutALearnerTheExportSpeaksForTestAndStoresNothing) {
    Start();
    InfoManager& info = *frame().GetInfoManager();
    info.m_UserDataManager.ClearAll();
    info.m_strUserPath.clear();
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.BuildExportFile(), 1);
    EXPECT_EQ(exporter.GetSignInName(), "Test");
    EXPECT_NE(exporter.GetExportText().find("[PROGRESS]\r\n[/PROGRESS]"), std::string::npos);
    CPLVOnlineExport::StoreCourseName("Viajes");
    EXPECT_EQ(GetUserCourseName(), "");
}

// Port 80 is left out of the address and another port is written after the host. Values are
// percent-encoded, so the "&" in "Ann & Bo" becomes %26 and cannot start a new parameter. A
// service number without a page gives an empty address.
TEST(OnlineServiceAddress, EachServiceItsPageWithEncodedValues) {
    const struct {
        int service;
        int port;
        const char* expected;
    } cases[] = {
        {CCanvasOnline::kStudyPlan, 80, "http://h.example/plv/studyplan/gate.asp?clientID=c%201&signinname=Ann%20%26%20Bo"},
        {CCanvasOnline::kStudyGroup, 8080, "http://h.example:8080/plv/studygroup/gate.asp?clientID=c%201&signinname=Ann%20%26%20Bo"},
        {CCanvasOnline::kWebPage, 80, "http://h.example/plv/gate.asp?clientID=c%201&signinname=Ann%20%26%20Bo"},
        {4, 80, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCanvasOnline::ServiceAddress(c.service, "h.example", c.port, "c 1", "Ann & Bo"), c.expected) << c.service;
}

namespace {

// Adds the services screen and a shell script in the browser's place. The script appends the
// address it gets to `opened` and keeps running until a file named "release" appears, so a test
// can read what was opened while the browser still runs.
class OnlineScreen : public ProgressExport {
protected:
    void SetUp() override {
        ProgressExport::SetUp();
        RegisterOnlineScreens();
        opened = course.dir() / "opened";
        opener = course.dir() / "opener";
        // The browser stand-in: appends the address it was given, then waits for the release.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n"
                              << "while [ ! -e '" << (course.dir() / "release").string() << "' ]; do sleep 0.01; done\n";
        ::chmod(opener.c_str(), 0755);
    }
    void TearDown() override {
        // Lets the waiting scripts end. Without this file they would go on looping after the test.
        std::ofstream(course.dir() / "release").put('x');
        ProgressExport::TearDown();
    }
    // Stores the opener before going to the screen. The result is null if another screen is
    // showing, so callers check it first.
    CCanvasOnline* Open(CMainApp& app) {
        SetOnline(app, "Opener", opener.string());
        SetOnline(app, "HttpPort", "80");
        Go(kIdHome);
        Go(kIdOnline);
        return dynamic_cast<CCanvasOnline*>(frame().GetCurrentCanvas());
    }
    // The addresses the browser stand-in was given, once `count` have come.
    std::vector<std::string> Opened(std::size_t count) {
        std::vector<std::string> lines;
        // Starting the browser does not wait for the script to write, so the file is read again up
        // to 500 times with 10 ms between, about five seconds. The list is emptied each round
        // because the whole file is reread. When time runs out, the shorter list is returned and
        // the caller's comparison fails.
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(opened);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }
    bool Minimised() { return (ui::getStyle(frame().GetSafeHwnd()) & ui::WS_MINIMIZE) != 0; }
    fs::path opened, opener;
};

} // namespace

TEST_F(OnlineScreen, HoverShowsEachServicesTextAndPicture) {
    CMainApp& app = Start();
    CCanvasOnline* screen = Open(app);
    ASSERT_NE(screen, nullptr);
    // The welcome text stands until the mouse first moves over the screen. After that the study
    // plan's text is the resting one, though its picture is there from the start.
    EXPECT_EQ(screen->GetLabelText(), GetAppString("ONLINE_WELCOME_MSG"));
    EXPECT_EQ(screen->GetPictureName(), "ANI_ONLINE_STUDYPLAN");
    const std::vector<TButtonText*> entries = screen->GetMenu()->GetEntries(0);
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        int entry; // -1: the screen itself
        std::string text;
        const char* picture;
    } cases[] = {
        {1, GetAppString("STUDY_GROUP_MSG1") + GetAppString("Language") + GetAppString("STUDY_GROUP_MSG2"), "ANI_ONLINE_STUDYGROUP"},
        {2, GetAppString("WEB_PAGE_MSG"), "ANI_ONLINE_WEBPAGE"},
        {-1, GetAppString("STUDY_PLAN_MSG"), "ANI_ONLINE_STUDYPLAN"},
        {0, GetAppString("STUDY_PLAN_MSG"), "ANI_ONLINE_STUDYPLAN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const ui::HWND target = c.entry < 0 ? screen->GetSafeHwnd() : entries[static_cast<std::size_t>(c.entry)]->GetSafeHwnd();
        // Into the middle of the entry, or a corner of the screen, as the mouse comes.
        ui::Rect r = ui::getWindowRect(target);
        // The hit rectangle is relative to the entry's own window, so it is shifted by the
        // window's corner to get screen coordinates for the mouse.
        if (c.entry >= 0) r = entries[static_cast<std::size_t>(c.entry)]->GetHitRect().offset(r.left, r.top);
        const ui::Point at = c.entry < 0 ? ui::Point{r.left + 5, r.top + 5} : ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // Two positions one pixel apart, each pumped, so that the target sees the mouse move
        // inside it and not just arrive.
        for (const ui::Point p : {at + ui::Point{-1, 0}, at}) {
            desk.injectMouseMove(p);
            desk.pumpPending();
        }
        EXPECT_EQ(screen->GetLabelText(), c.text);
        EXPECT_EQ(screen->GetPictureName(), c.picture);
    }
    CCanvasOnline::Line horizontal, vertical;
    // The horizontal rule ends at the vertical one's x, and the vertical rule reaches both above
    // and below it.
    ASSERT_TRUE(screen->GetRuleLines(horizontal, vertical));
    EXPECT_EQ(horizontal.to.x, vertical.from.x) << "the rules meet right of the picture";
    EXPECT_LT(vertical.from.y, horizontal.from.y);
    EXPECT_GT(vertical.to.y, horizontal.from.y);
}

TEST_F(OnlineScreen, TheWebPageOpensWithoutAnExportAndTwoBrowsersMayRun) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Good);
    PointAt(app, peer.port());
    CCanvasOnline* screen = Open(app);
    ASSERT_NE(screen, nullptr);
    bool dialog = false;
    // The hook from SetUp is replaced so that an unexpected export dialog is noted.
    ui::setModalDialogHook([&](ui::HWND) { dialog = true; });
    // Built from the same settings the screen reads, so it must come after PointAt. The 3 is the
    // number of the web page's service.
    const std::string page = CCanvasOnline::ServiceAddress(3, "127.0.0.1", 80, CurrentInternetIdentity(ReadOnlineSettings()).clientId, "Ann");
    EXPECT_TRUE(screen->OpenService(CCanvasOnline::kWebPage));
    desk.pumpPending();
    EXPECT_TRUE(Minimised());
    EXPECT_EQ(screen->GetLabelText(), GetAppString("WEB_PAGE_MSG"));
    // The first browser still runs: the second click opens another.
    EXPECT_TRUE(screen->OpenService(CCanvasOnline::kWebPage));
    // Both addresses must arrive although neither script has been released, so the second start
    // did not wait for the first browser to end.
    EXPECT_EQ(Opened(2), (std::vector<std::string>{page, page}));
    EXPECT_FALSE(dialog) << "no export for the web page";
    EXPECT_TRUE(peer.received().empty());
}

// The dialog hook from SetUp stays in place, so the transfer runs to its end inside OpenService.
// The course name from the reply is stored by the time the call returns.
TEST_F(OnlineScreen, TheStudyPlanSendsTheProgressFirst) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Good);
    PointAt(app, peer.port());
    CCanvasOnline* screen = Open(app);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->OpenService(CCanvasOnline::kStudyPlan));
    EXPECT_EQ(GetUserCourseName(), "Viajes");
    const auto lines = Opened(1);
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 matches at the start alone, so this checks a prefix. The
    // client id that follows is left open.
    EXPECT_EQ(lines[0].rfind("http://127.0.0.1/plv/studyplan/gate.asp?clientID=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("&signinname=Ann"), std::string::npos);
    EXPECT_NE(peer.received().find("SIGNINNAME=Ann\r\n"), std::string::npos);
}

TEST_F(OnlineScreen, NothingOpensWhenTheExportIsCancelledOrTheBrowserCannotStart) {
    CMainApp& app = StartSignedIn();
    testsupport::ExportPeer peer(testsupport::ExportPeer::Mode::Silent);
    PointAt(app, peer.port());
    CCanvasOnline* screen = Open(app);
    ASSERT_NE(screen, nullptr);
    CancelWhen([](const std::string& status) { return status == "Data Transfer Started."; });
    // The export comes before the page, so cancelling it stops the whole request: the window stays
    // as it was and the script never ran, which is why its file does not exist.
    EXPECT_FALSE(screen->OpenService(CCanvasOnline::kStudyGroup));
    desk.pumpPending();
    EXPECT_FALSE(Minimised());
    EXPECT_FALSE(fs::exists(opened));

    // A browser that cannot start: a message, and the program stays in view.
    SetOnline(app, "Opener", (course.dir() / "no-such-browser").string());
    // The web page needs no export, so the missing program is the one thing that can fail here.
    // The message must contain the address that could not be opened.
    EXPECT_FALSE(screen->OpenService(CCanvasOnline::kWebPage));
    desk.pumpPending();
    EXPECT_FALSE(Minimised());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("/plv/gate.asp?clientID="), std::string::npos);
}

// Shows that the page's address falls back to the same name, Test, as the export does when no
// learner is signed in.
TEST_F(OnlineScreen, WithoutALearnerTheWebPageNamesTest) {
    CMainApp& app = Start();
    frame().GetInfoManager()->m_strUserPath.clear();
    CCanvasOnline* screen = Open(app);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->OpenService(CCanvasOnline::kWebPage));
    const auto lines = Opened(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("&signinname=Test"), std::string::npos) << lines[0];
}

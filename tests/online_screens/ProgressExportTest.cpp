// The progress export: its text, the rules of the service's reply, the file kept of it, and the
// transfer against a service written here on 127.0.0.1 (answering, answering in pieces or slowly,
// silent, hanging up, refusing, flooding). The network is only ever waited on by the transfer's worker.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/NamedValueTable.h"
#include "online/screens/DataTransferDialog.h"
#include "online/screens/PLVOnlineExport.h"
#include "platform/core/CourseFolders.h"
#include "platform/ui/WindowSystem.h"
#include "shell/UserPreferences.h"
#include "tests/shell/ProgramFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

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
    for (const auto& [program, language] : std::vector<std::pair<std::string, std::string>>{
             {"F", "French"}, {"Ger", "German"}, {"S1", "Spanish"}, {"I", "English"}, {"g", "English"}, {"", "English"}})
        EXPECT_EQ(CPLVOnlineExport::LanguageOf(program), language) << program;
}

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
    EXPECT_EQ(CPLVSocket::ReplyText("OK;A\r\nB\nC"), "OK;ABC");
    EXPECT_EQ(CPLVSocket::ReplyText("\r\n"), "");
}

namespace {

// A service on 127.0.0.1 that takes one export and answers as its mode says.
class ExportPeer {
public:
    enum class Mode { Good, Split, Silent, Slow, Closing, Refusing, Flood, Refuse };

    explicit ExportPeer(Mode mode) : mode_(mode) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
        if (mode == Mode::Refusing) {
            // Nobody listens on the port: the connection is refused.
            ::close(listener_);
            listener_ = -1;
            return;
        }
        ::listen(listener_, 1);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ExportPeer() {
        release_ = true;
        if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    int port() const { return port_; }
    std::string received() {
        std::lock_guard guard(lock_);
        return received_;
    }
    // The peer still holds its end of the connection.
    bool holding() const { return holding_; }

private:
    void Send(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    void Serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        char buffer[65536];
        // The export ends with an empty line after "[END]".
        while (true) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            std::lock_guard guard(lock_);
            received_.append(buffer, static_cast<std::size_t>(n));
            if (received_.size() >= 9 && received_.compare(received_.size() - 9, 9, "[END]\r\n\r\n") == 0) break;
        }
        switch (mode_) {
        case Mode::Good: Send(fd, "OK;STUDYPLAN=YES;COURSENAME=Viajes;x\r\n"); break;
        case Mode::Split:
            Send(fd, "ok;studyplan=yes;COURS");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Send(fd, "ENAME=Negocios\r\n");
            break;
        case Mode::Slow:
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            Send(fd, "OK;STUDYPLAN=YES;COURSENAME=Lento\r\n");
            break;
        case Mode::Refuse: Send(fd, "ERROR: unknown client\r\n"); break;
        case Mode::Flood: Send(fd, std::string(1 << 20, 'x')); break;
        case Mode::Silent:
            holding_ = true;
            while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            holding_ = false;
            break;
        case Mode::Closing:
        case Mode::Refusing: break;
        }
        ::close(fd);
    }

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_; // guards received_
    std::string received_;
    std::atomic<bool> release_{false};
    std::atomic<bool> holding_{false};
};

// The plain connection, failing the test when the user-interface thread uses it.
class WorkerOnlySocket : public CPLVSocket {
public:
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
    void Check(const char* call) const {
        if (std::this_thread::get_id() == ui_) ADD_FAILURE() << call << " ran on the user-interface thread";
    }
    std::thread::id ui_;
};

class ProgressExport : public shelltest::ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        DataTransferDialog::SetSocketFactory(
            [ui = std::this_thread::get_id()] { return std::make_unique<WorkerOnlySocket>(ui); });
        // The dialog runs until it ends by itself, as the learner watches it.
        ui::setModalDialogHook([this](ui::HWND dialog) {
            EXPECT_TRUE(testsupport::pumpUntil(desk, [&] { return !ui::isWindow(dialog) || !ui::isWindowVisible(dialog); }));
        });
    }
    void TearDown() override {
        DataTransferDialog::SetSocketFactory({});
        ui::setModalDialogHook({});
        ShellTest::TearDown();
    }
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
    void PointAt(CMainApp& app, int port) {
        std::string key = app.GetRegistryKey();
        if (key.empty() && app.GetAppVariables()) key = app.GetAppVariables()->GetRegistryKey();
        const std::string section = "Software\\" + key + "\\" + app.GetAppName() + "\\Online";
        app.GetProfileStore().setString(section, "ServerHost", "127.0.0.1");
        app.GetProfileStore().setString(section, "ExportPort", std::to_string(port));
    }
    static fs::path ExportFile() { return platform::courseFolders()->writable / "Progress.txt"; }
    static std::string Read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Cancel pressed once `when` holds for the dialog's status (checked while the dialog runs).
    void CancelWhen(std::function<bool(const std::string&)> when) {
        ui::setModalDialogHook([this, when](ui::HWND dialog) {
            ASSERT_TRUE(testsupport::pumpUntil(desk, [&] {
                return when(ui::getWindowText(ui::getDlgItem(dialog, DataTransferDialog::kStatusId)));
            }));
            ui::sendMessage(dialog, ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDCANCEL, ui::BN_CLICKED), 0);
        });
    }
};

} // namespace

TEST_F(ProgressExport, AgainstAServiceOnThisMachine) {
    using Mode = ExportPeer::Mode;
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
        CPLVOnlineExport::StoreCourseName("-");
        ExportPeer peer(c.mode);
        PointAt(app, peer.port());
        CPLVOnlineExport exporter;
        EXPECT_EQ(exporter.Export(), c.answer);
        EXPECT_EQ(GetUserCourseName(), c.courseName);
        EXPECT_EQ(peer.received(), exporter.GetExportText());
        EXPECT_EQ(Read(ExportFile()), exporter.GetExportText()) << "the file holds the bytes sent";
        EXPECT_EQ(exporter.GetSignInName(), "Ann");
        EXPECT_NE(exporter.GetExportText().find("\r\n01 2 28 75 0 05/04/26 10:11\r\n"), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::stat(ExportFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProgressExport, NoConnectionWaitsForCancel) {
    CMainApp& app = StartSignedIn();
    ExportPeer peer(ExportPeer::Mode::Refusing);
    PointAt(app, peer.port());
    CancelWhen([](const std::string& status) { return status == "Connection to 127.0.0.1 failed."; });
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
}

TEST_F(ProgressExport, CancelEndsTheDialogWhileTheServiceStillHoldsTheConnection) {
    CMainApp& app = StartSignedIn();
    ExportPeer peer(ExportPeer::Mode::Silent);
    PointAt(app, peer.port());
    CancelWhen([&](const std::string& status) { return status == "Data Transfer Started." && peer.holding(); });
    CPLVOnlineExport::StoreCourseName("-");
    const auto started = std::chrono::steady_clock::now();
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
    EXPECT_TRUE(peer.holding()) << "the dialog did not wait for the service";
    EXPECT_EQ(GetUserCourseName(), "-");
    std::printf("export to a silent service ended by Cancel after %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
}

TEST_F(ProgressExport, AnUnwritableExportFileSendsNothing) {
    CMainApp& app = StartSignedIn();
    ExportPeer peer(ExportPeer::Mode::Good);
    PointAt(app, peer.port());
    // The write of the file's bytes fails.
    testsupport::FileFaults faults(0, testsupport::FileFaults::Mode::Once, ENOSPC, testsupport::FileFaults::Op::Write);
    bool shown = false;
    ui::setModalDialogHook([&](ui::HWND) { shown = true; });
    CPLVOnlineExport exporter;
    EXPECT_EQ(exporter.Export(), 0);
    EXPECT_FALSE(shown) << "no transfer was tried";
    EXPECT_EQ(boxes, std::vector<std::string>{"Error creating the Export file."});
    EXPECT_TRUE(peer.received().empty());
    EXPECT_FALSE(fs::exists(ExportFile()));
}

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

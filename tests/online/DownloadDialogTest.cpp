// The chapter download from end to end, headless: chapter A1 of the sample course served by
// pyftpdlib (or by misbehaving servers written here), signed by a throwaway publisher, reported to
// an HTTP stand-in, installed into the learner's copy of a course folder.
#include "app/ProgramResources.h"
#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetClientInfo.h"
#include "framework/NamedValueTable.h"
#include "online/DownloadDialog.h"
#include "online/InternetIdentity.h"
#include "online/ShellHooks.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/RegistryStore.h"
#include "platform/net/Socket.h"
#include "platform/speech/SpeechDatabase.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/controls/Animate.h"
#include "platform/ui/controls/Controls.h"
#include "tests/online/LocalServers.h"
#include "tests/online/TestPublisher.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TreeSnapshot.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
namespace ui = platform::ui;
using namespace std::chrono_literals;

namespace {

const fs::path kBuilt = fs::path(PARLAVO_SOURCE_DIR) / "course" / "built";

std::string dialogFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class App : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

class Download : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One publisher and server folder per test process: CTest runs the cases side by side.
        const fs::path folder = fs::path(PARLAVO_TEST_TMP) / ("Download.publisher." + std::to_string(::getpid()));
        s_publisher = std::make_unique<testsupport::TestPublisher>(folder);
        // The sample course's package, signed by the throwaway publisher, as the server offers it.
        s_server = folder / "srv";
        fs::create_directories(s_server / "Netpacks" / "A1");
        fs::copy_file(kBuilt / "Netpacks" / "A1" / "ChapterA1.zip", s_server / "Netpacks" / "A1" / "ChapterA1.zip",
                      fs::copy_options::overwrite_existing);
        s_publisher->sign(s_server / "Netpacks" / "A1" / "ChapterA1.zip");
    }
    static void TearDownTestSuite() { s_publisher.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_publisher->ok());
        root_ = fs::path(PARLAVO_TEST_TMP) / ("Download." + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Course" / "DATA");
        fs::create_directories(root_ / "Course" / "Speech");
        fs::create_directories(root_ / "copy");
        fs::copy_file(kBuilt / "DATA" / "global.plv", root_ / "Course" / "DATA" / "global.plv");
        fs::copy_file(kBuilt / "DATA" / "App.plv", root_ / "Course" / "DATA" / "App.plv");
        fs::current_path(root_ / "Course");
        ASSERT_FALSE(platform::openCourseFolders(root_ / "Course", root_ / "copy"));
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        ASSERT_TRUE(framework::LoadAppVariablesFile(app_.table, root_ / "Course" / "DATA" / "App.plv"));
        app_.SetProfileStore(&profile_);
        SetInternetClientStore(&profile_);
        ui::registerStandardControls();
        // The program's resources are loaded once per process, as the program does.
        static const bool resources = LoadProgramResources();
        ASSERT_TRUE(resources);
        ASSERT_TRUE(owner_.CreateChildWindow(0, ui::WS_POPUP | ui::WS_VISIBLE, {0, 0, 800, 600}, nullptr));
        info_.m_strGlobalPath = ".\\DATA\\global.plv";
        ASSERT_TRUE(info_.m_GlobalDataManager.LoadAll());
        SetOnlineShellHooks({[this] { return &info_; },
                             [](CDATAUsrPreferences& r) {
                                 r.m_strSignInName = "Ana María";
                                 return 1;
                             }});
        desk_.setMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes_.push_back(r.text);
            return ui::IDYES;
        });
        settings_.serverHost = "127.0.0.1";
        settings_.httpPort = http_.port();
        settings_.httpTimeoutMs = 3000;
        settings_.ftp.retrieveWaitSeconds = 2;
        settings_.ftp.listWaitSeconds = 2;
        settings_.ftp.socketTimeoutMs = 2000;
        settings_.publisherCertificateFile = s_publisher->rootCertificate().string();
        settings_.publisherName = testsupport::kPublisherName;
        platform::net::watchThreadForNetworkCalls(std::this_thread::get_id());
    }
    void TearDown() override {
        platform::net::watchThreadForNetworkCalls(std::nullopt);
        SetOnlineShellHooks({});
        SetInternetClientStore(nullptr);
        platform::closeCourseFolders();
        fs::current_path(fs::temp_directory_path());
    }

    std::unique_ptr<DownloadDialog> open(int ftpPort) {
        auto dialog = std::make_unique<DownloadDialog>(&owner_);
        dialog->Settings() = settings_;
        dialog->Settings().ftp.controlPort = ftpPort;
        EXPECT_TRUE(dialog->Create());
        ui::showWindow(dialog->GetSafeHwnd(), ui::SW_SHOW);
        return dialog;
    }

    // Runs the user-interface thread until `done` or the limit; answers the longest time one pass
    // over the waiting messages took (the longest the learner waited for the window to answer).
    std::chrono::milliseconds pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 120s) {
        std::chrono::steady_clock::duration longest{};
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            desk_.pumpPending();
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(2ms);
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
    }

    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& request : http_.requests()) {
            const auto at = request.find("&Status=");
            out.push_back(at == std::string::npos ? "?" : request.substr(at + 8, 1));
        }
        return out;
    }

    bool installedAnything() const {
        return fs::exists(root_ / "copy" / "DATA" / "ChapterA1.plv") || fs::exists(root_ / "copy" / "SpeechA1") ||
               fs::exists(root_ / "copy" / "DATA" / "Chapter Libraries");
    }

    static inline std::unique_ptr<testsupport::TestPublisher> s_publisher;
    static inline fs::path s_server;
    fs::path root_;
    ui::Desktop desk_{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    App app_;
    platform::RegistryStore profile_;
    TWnd owner_;
    InfoManager info_{""};
    OnlineSettings settings_;
    testsupport::HttpStandIn http_{{500, 200}}; // the first report is answered 500, then 200
    std::vector<std::string> boxes_;
};

TEST_F(Download, ChapterA1PassesTheFourStagesAndIsInstalled) {
    testsupport::PyFtpServer ftp(s_server);
    auto dialog = open(ftp.port());
    // Another running copy's download of the same package, in the folder every copy shares.
    const fs::path others = dialog->GetDownloadFolder() / "ChapterA1.zip";
    std::ofstream(others) << "another copy's download";
    dialog->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
    EXPECT_EQ(dialog->GetHost(), "127.0.0.1");
    EXPECT_EQ(dialog->GetLessonPath(), "A1/ChapterA1.zip");
    // Stage 1, looked at before any message is dispatched: the transfer starts on a posted message,
    // and on a loaded machine one pass over the messages can last past stage 1.
    EXPECT_EQ(dialog->GetStage(), 1);
    // Stage 1's animation has its clip and plays.
    const ui::HWND animation = ui::getDlgItem(dialog->GetSafeHwnd(), 1861);
    EXPECT_GE(ui::controls::animateFrame(animation), 0);
    EXPECT_TRUE(ui::sendMessage(animation, ui::controls::ACM_ISPLAYING, 0, 0));
    ui::updateWindow(owner_.GetSafeHwnd());
    ui::updateWindow(dialog->GetSafeHwnd());
    desk_.saveFrame(fs::path(PARLAVO_TEST_TMP) / "download-stage1.png");

    const auto longest = pumpUntil([&] { return dialog->GetStage() == 4; });
    ASSERT_EQ(dialog->GetStage(), 4) << (boxes_.empty() ? "" : boxes_.back());
    desk_.saveFrame(fs::path(PARLAVO_TEST_TMP) / "download-stage4.png");
    std::printf("[ measure  ] longest wait of the user-interface thread during the download: %lld ms\n",
                static_cast<long long>(longest.count()));
    const ui::HWND hwnd = dialog->GetSafeHwnd();
    EXPECT_TRUE(ui::isWindowEnabled(ui::getDlgItem(hwnd, 1)));  // Close
    EXPECT_FALSE(ui::isWindowEnabled(ui::getDlgItem(hwnd, 2))); // Cancel
    EXPECT_EQ(ui::getWindowText(hwnd), app_.table.GetString("DOWNLOAD_DIALOG_DONE"));
    // The bar that filled with the transfer stays full beside "1170 KB of 1170 KB".
    const ui::HWND bar = ui::getDlgItem(hwnd, 1303);
    EXPECT_GT(ui::sendMessage(bar, ui::PBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(ui::sendMessage(bar, ui::PBM_GETPOS, 0, 0), ui::sendMessage(bar, ui::PBM_GETRANGE, 0, 0));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(platform::net::networkCallsOnWatchedThread(), 0);

    // The files, in the learner's copy only.
    const std::string package = dialogFileText(s_server / "Netpacks" / "A1" / "ChapterA1.zip");
    EXPECT_TRUE(fs::is_regular_file(root_ / "copy" / "DATA" / "ChapterA1.plv"));
    EXPECT_TRUE(fs::is_regular_file(root_ / "copy" / "DATA" / "Chapter Libraries" / "ChapA1.trl"));
    bool grammar = false;
    for (const auto& e : fs::directory_iterator(root_ / "copy" / "SpeechA1")) grammar = grammar || e.path().extension() == ".bnf";
    EXPECT_TRUE(grammar);
    EXPECT_FALSE(fs::exists(root_ / "Course" / "DATA" / "ChapterA1.plv"));
    // The speech engine finds the chapter's database, with its grammars, in the learner's copy.
    std::unique_ptr<platform::speech::SpeechDatabase> database;
    std::string detail;
    ASSERT_EQ(platform::speech::SpeechDatabase::open("SpeechA1", database, detail), platform::speech::kAsrOk) << detail;
    EXPECT_EQ(database->folder(), fs::canonical(root_ / "copy" / "SpeechA1"));
    EXPECT_TRUE(fs::exists(database->folder() / "ENA1VCBNa.bnf"));
    // The global data lists the chapter, in memory and in the file.
    InfoManager reread("");
    reread.m_strGlobalPath = ".\\DATA\\global.plv";
    ASSERT_TRUE(reread.m_GlobalDataManager.LoadAll());
    bool listed = false;
    for (CDATABase* r : *reread.m_GlobalDataManager.m_dlNetpacks.GetList()) {
        listed = listed || static_cast<CDATANetpacks*>(r)->m_strChapter == "A1";
    }
    EXPECT_TRUE(listed);
    // Nothing of this download is left in the download folder, and the other copy's is untouched.
    EXPECT_EQ(dialogFileText(others), "another copy's download");
    fs::remove(others);
    EXPECT_TRUE(fs::is_empty(dialog->GetDownloadFolder()));

    // Status 1 (500, then 200 on the second try) and status 2, with the texts percent-encoded.
    dialog.reset(); // waits for the reports under way
    EXPECT_EQ(statuses(), (std::vector<std::string>{"1", "1", "2"}));
    const auto requests = http_.requests();
    ASSERT_FALSE(requests.empty());
    const std::string clientId = *profile_.getString(kClientInfoKey, "GUID");
    EXPECT_EQ(clientId.size(), 36u);
    EXPECT_NE(requests[0].find("GET /Netpacks/downloading.asp?ClientID=" + clientId +
                               "&SignInName=Ana%20Mar%C3%ADa&LessonPath=A1%2FChapterA1.zip&Status=1 "),
              std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("User-Agent: PLV Client"), std::string::npos);
    EXPECT_NE(requests[0].find("Accept: text/*"), std::string::npos);

    // Closing at stage 4 hides the dialog.
    auto again = open(ftp.port());
    again->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
    pumpUntil([&] { return !boxes_.empty() || again->GetStage() == 4; });
    ASSERT_EQ(boxes_.size(), 1u); // installed already: the package is refused, nothing is touched
    EXPECT_EQ(boxes_[0], app_.table.GetString("DOWNLOAD_DIALOG_ERROR4"));
    EXPECT_EQ(again->GetStage(), 1);
}

TEST_F(Download, CancelMidTransferInstallsAndReportsNothingMore) {
    testsupport::FakeFtpServer ftp;
    ftp.addFile("Netpacks/A1/ChapterA1.zip", std::string(4 << 20, 'z'));
    ftp.addFile("Netpacks/A1/ChapterA1.zip.p7s", "sig");
    ftp.chunk = 16384;
    ftp.chunkPauseMs = 5;
    auto dialog = open(ftp.port());
    dialog->StartDownload("FTP://127.0.0.1/A1/ChapterA1.zip");
    const ui::HWND bar = ui::getDlgItem(dialog->GetSafeHwnd(), 1303);
    pumpUntil([&] { return ui::sendMessage(bar, ui::PBM_GETPOS, 0, 0) > 0; });
    ASSERT_GT(ui::sendMessage(bar, ui::PBM_GETPOS, 0, 0), 0);
    EXPECT_NE(ui::getDlgItemText(dialog->GetSafeHwnd(), 1870).find(" KB de 4096 KB"), std::string::npos);
    ui::sendMessage(dialog->GetSafeHwnd(), ui::WM_COMMAND, ui::MAKEWPARAM(ui::IDCANCEL, ui::BN_CLICKED), 0);
    EXPECT_FALSE(ui::isWindowVisible(dialog->GetSafeHwnd()));
    pumpUntil([&] { return !dialog->IsWorkerRunning(); }, 10s);
    EXPECT_FALSE(dialog->IsWorkerRunning());
    pumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(dialog->GetStage(), 1);
    EXPECT_EQ(boxes_, std::vector<std::string>{app_.table.GetString("DOWNLOAD_CONFIRM_CANCEL")});
    EXPECT_FALSE(installedAnything());
    EXPECT_TRUE(fs::is_empty(dialog->GetDownloadFolder()));
    dialog.reset();
    EXPECT_EQ(statuses(), (std::vector<std::string>{"1", "1"})); // status 1 and its second try only
    EXPECT_EQ(platform::net::networkCallsOnWatchedThread(), 0);
}

// Downloads stopped on the way (the program killed, the machine turned off) leave their package in
// the download folder that every copy shares: the next download removes it, and leaves alone a
// download another running copy is making and whatever is not a download's own.
TEST_F(Download, TheNextDownloadRemovesWhatStoppedOnesLeftAndKeepsOneAtWork) {
    const std::string package = dialogFileText(s_server / "Netpacks" / "A1" / "ChapterA1.zip");
    // Another copy's download, stalled by its server in the middle of the package until released.
    std::atomic<bool> release{false};
    testsupport::FakeFtpServer slow;
    slow.addFile("Netpacks/A1/ChapterA1.zip", package);
    slow.on("RETR", [&](testsupport::FakeFtpServer::Session& session, const std::string&) {
        session.reply("150 Sending\r\n");
        const int data = session.openData();
        testsupport::sendAll(data, package.substr(0, 20000));
        for (int i = 0; i < 600 && !release && !session.server.stop_; ++i) std::this_thread::sleep_for(100ms);
        ::close(data);
        session.reply("426 Stopped\r\n");
    });
    auto other = open(slow.port());
    other->Settings().ftp.socketTimeoutMs = 60000;
    other->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
    const fs::path folder = other->GetDownloadFolder();
    const auto folders = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Its package is being received (the status line counts the kilobytes).
    pumpUntil([&] { return ui::getDlgItemText(other->GetSafeHwnd(), 1870).find(" KB de ") != std::string::npos; }, 30s);
    const std::vector<std::string> atWork = folders();
    ASSERT_EQ(atWork.size(), 1u);
    ASSERT_TRUE(atWork[0].starts_with("ChapterA1.zip.download-"));

    // What stopped downloads left: in the package, in the signature, before the package was made,
    // as its package was removed.
    struct Left {
        const char* folder;
        std::vector<const char*> files;
        bool removed;
    };
    const Left left[] = {
        {"ChapterA1.zip.download-k1ll3d", {"ChapterA1.zip"}, true},
        {"ChapterB1.zip.download-Zz9Aa0", {"ChapterB1.zip", "ChapterB1.zip.p7s"}, true},
        {"ChapterA1.zip.download-emptyA", {}, true},
        {"ChapterA1.zip.download-notes1", {"ChapterA1.zip", "notes.txt"}, false},
        {"ChapterA1.zip.download-p7s0nl", {"ChapterA1.zip.p7s"}, true},
        {"photos.abc123", {"photos"}, false},
        {"ChapterA1.zip.download-abc", {"ChapterA1.zip"}, false},
    };
    for (const Left& l : left) {
        fs::create_directories(folder / l.folder);
        for (const char* f : l.files) std::ofstream(folder / l.folder / f) << "part of a package";
    }
    std::ofstream(folder / "ChapterA1.zip") << "a file of the folder's own";

    testsupport::PyFtpServer ftp(s_server);
    auto dialog = open(ftp.port());
    dialog->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
    pumpUntil([&] { return dialog->GetStage() == 4 || !boxes_.empty(); });
    ASSERT_EQ(dialog->GetStage(), 4) << (boxes_.empty() ? "" : boxes_.back());
    for (const Left& l : left) EXPECT_EQ(!fs::exists(folder / l.folder), l.removed) << l.folder;
    EXPECT_TRUE(fs::exists(folder / "ChapterA1.zip"));
    EXPECT_TRUE(fs::exists(folder / atWork[0] / "ChapterA1.zip")) << "the other copy's, at work";

    // The other copy's download ends as its server breaks off: nothing of it stays either.
    release = true;
    pumpUntil([&] { return !other->IsWorkerRunning(); }, 30s);
    EXPECT_FALSE(fs::exists(folder / atWork[0]));
    slow.stop_ = true;
}

// The same download through the SDL back end on a private X server: stages 1 and 4 as the display
// shows them.
TEST_F(Download, UnderXvfb) {
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    testsupport::PyFtpServer ftp(s_server);
    testsupport::Xvfb xvfb("640x480x24");
    ASSERT_TRUE(xvfb.ready());
    const fs::path out = fs::path(PARLAVO_TEST_TMP) / "download-xvfb";
    fs::remove_all(out);
    fs::create_directories(out);
    const std::string cmd = xvfb.programEnvironment() + "exec " + testsupport::shellQuote(ONLINE_DOWNLOAD_SHOW) + " '" +
                            (root_ / "Course").string() + "' '" + (root_ / "copy").string() + "' " + std::to_string(ftp.port()) +
                            " " + std::to_string(http_.port()) + " '" + s_publisher->rootCertificate().string() + "' '" +
                            testsupport::kPublisherName + "' '" + out.string() + "'";
    platform::closeCourseFolders(); // the show opens them itself
    // Well within the test runner's limit, which would end the whole suite with no word of where
    // the show waited; the show allows the download three minutes of this.
    constexpr auto kShowLimit = 270s;
    const auto show = testsupport::runWithin(cmd, kShowLimit);
    ASSERT_TRUE(show.ended) << "the show did not end within " << kShowLimit.count()
                            << " s (its log is above); it was killed. Where it waited:\n"
                            << show.stalled;
    ASSERT_EQ(show.status, 0) << cmd;
    EXPECT_TRUE(fs::is_regular_file(root_ / "copy" / "DATA" / "ChapterA1.plv"));
    for (const char* png : {"stage1.png", "stage4.png", "screen4.png"}) EXPECT_GT(fs::file_size(out / png), 1000u) << png;
}

// Servers that misbehave: the learner gets a clear message, nothing is installed, no part of the
// download stays behind, and the user-interface thread never waits on them.
TEST_F(Download, MisbehavingServers) {
    const std::string package = dialogFileText(s_server / "Netpacks" / "A1" / "ChapterA1.zip");
    const std::string signature = dialogFileText(s_server / "Netpacks" / "A1" / "ChapterA1.zip.p7s");
    struct Case {
        const char* name;
        std::function<void(testsupport::FakeFtpServer&)> setUp;
        const char* text;
    };
    // Sends the package and then bytes without end, until the client stops taking them (within a
    // bound that only a client taking everything would reach).
    std::atomic<std::size_t> streamed{0};
    const testsupport::FakeFtpServer::Handler endless = [&](testsupport::FakeFtpServer::Session& session,
                                                            const std::string&) {
        session.reply("150 Sending\r\n");
        const int data = session.openData();
        bool sent = testsupport::sendAll(data, package);
        const std::string more(65536, 'z');
        for (streamed = package.size(); sent && streamed < (64u << 20) && !session.server.stop_; streamed += more.size()) {
            sent = testsupport::sendAll(data, more);
        }
        ::close(data);
        session.reply("426 Broken\r\n");
    };
    const std::vector<Case> cases = {
        {"silent", [](auto& s) { s.greeting = ""; }, "DOWNLOAD_DIALOG_ERROR1"},
        {"refuses the login", [](auto& s) { s.on("PASS", [](auto& session, auto&) { session.reply("530 No\r\n"); }); },
         "DOWNLOAD_DIALOG_ERROR1"},
        {"no such folder", [](auto& s) { s.addFile("Netpacks/B2/x.zip", "x"); }, "DOWNLOAD_DIALOG_ERROR2"},
        {"garbling", [&](auto& s) {
             std::string bad = package;
             bad[bad.size() / 2] ^= 0x20;
             s.addFile("Netpacks/A1/ChapterA1.zip", bad);
             s.addFile("Netpacks/A1/ChapterA1.zip.p7s", signature);
         }, "DOWNLOAD_DIALOG_ERROR4"},
        {"unsigned", [&](auto& s) { s.addFile("Netpacks/A1/ChapterA1.zip", package); }, "DOWNLOAD_DIALOG_ERROR3"},
        {"closing mid-transfer", [&](auto& s) {
             s.addFile("Netpacks/A1/ChapterA1.zip", package);
             s.addFile("Netpacks/A1/ChapterA1.zip.p7s", signature);
             s.on("RETR", [&](testsupport::FakeFtpServer::Session& session, const std::string&) {
                 session.reply("150 Sending\r\n");
                 const int data = session.openData();
                 testsupport::sendAll(data, package.substr(0, package.size() / 3));
                 ::close(data);
                 session.reply("226 Done\r\n");
             });
         }, "DOWNLOAD_DIALOG_ERROR3"},
        {"stalling mid-transfer", [&](auto& s) {
             s.addFile("Netpacks/A1/ChapterA1.zip", package);
             s.on("RETR", [&](testsupport::FakeFtpServer::Session& session, const std::string&) {
                 session.reply("150 Sending\r\n");
                 const int data = session.openData();
                 testsupport::sendAll(data, package.substr(0, 1000));
                 std::this_thread::sleep_for(3s); // longer than the receive time-out
                 ::close(data);
                 session.reply("226 Done\r\n");
             });
         }, "DOWNLOAD_DIALOG_ERROR3"},
        {"streaming past the listed size", [&](auto& s) {
             s.addFile("Netpacks/A1/ChapterA1.zip", package);
             s.addFile("Netpacks/A1/ChapterA1.zip.p7s", signature);
             s.on("RETR", endless);
         }, "DOWNLOAD_DIALOG_ERROR3"},
        {"streaming with no size listed", [&](auto& s) {
             s.addFile("Netpacks/A1/ChapterA1.zip", package);
             s.addFile("Netpacks/A1/ChapterA1.zip.p7s", signature);
             s.listing = {"-rw-r--r--   1 ftp ftp 10 Jan 02 10:20 other.zip"};
             s.on("RETR", endless);
         }, "DOWNLOAD_DIALOG_ERROR3"},
    };
    settings_.ftp.maxDownloadBytes = 1 << 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes_.clear();
        streamed = 0;
        testsupport::FakeFtpServer ftp;
        c.setUp(ftp);
        auto dialog = open(ftp.port());
        dialog->StartDownload("ftp://127.0.0.1/A1/ChapterA1.zip");
        const auto longest = pumpUntil([&] { return !boxes_.empty(); }, 20s);
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0], app_.table.GetString(c.text));
        EXPECT_LT(longest, 1000ms);
        pumpUntil([&] { return !dialog->IsWorkerRunning(); }, 5s);
        EXPECT_EQ(dialog->GetStage(), 1);
        EXPECT_FALSE(installedAnything());
        EXPECT_TRUE(fs::is_empty(dialog->GetDownloadFolder()));
        EXPECT_LT(streamed, 16u << 20) << "the client stopped taking bytes soon after the bound";
        EXPECT_EQ(platform::net::networkCallsOnWatchedThread(), 0);
        ftp.stop_ = true;
    }
}

// A catalog link that is not "FTP://host/path" leaves the whole link as the host: the login fails.
TEST_F(Download, LinkWithoutPathFailsTheLogin) {
    auto dialog = open(1);
    dialog->StartDownload("http://example.invalid");
    EXPECT_EQ(dialog->GetHost(), "http://example.invalid");
    EXPECT_EQ(dialog->GetLessonPath(), "127.0.0.1");
    pumpUntil([&] { return !boxes_.empty(); }, 10s);
    EXPECT_EQ(boxes_, std::vector<std::string>{app_.table.GetString("DOWNLOAD_DIALOG_ERROR1")});
}

// The install message is the dialog's own: one arriving out of turn changes nothing.
TEST_F(Download, StrayInstallMessagesAreIgnored) {
    auto dialog = open(1);
    ui::postMessage(dialog->GetSafeHwnd(), MSG_INSTALL_DONE, 0, 0);
    ui::postMessage(dialog->GetSafeHwnd(), MSG_DOWNLOAD_FINISH, 0, 0);
    ui::postMessage(dialog->GetSafeHwnd(), MSG_DOWNLOAD_FETCHED, 0, 0);
    desk_.pumpPending();
    EXPECT_EQ(dialog->GetStage(), 0);
    EXPECT_FALSE(ui::isWindowEnabled(ui::getDlgItem(dialog->GetSafeHwnd(), 1)));
    EXPECT_TRUE(http_.requests().empty());
}

TEST(FormatCounts, NeverAFormatString) {
    struct Case {
        const char* text;
        const char* out;
    };
    const Case cases[] = {
        {"Recibidos %d KB de %d KB", "Recibidos 12 KB de 345 KB"},
        {"%s%s%n %d", "%s%s%n 12"},
        {"100%% %ld/%5u", "100% 12/  345"},
        {"%d %d %d", "12 345 %d"},
        {"trailing %", "trailing %"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatCounts(c.text, 12, 345), c.out) << c.text;
}

} // namespace

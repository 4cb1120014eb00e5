// The FTP client against a server written in the test and against pyftpdlib, all on 127.0.0.1.
#include "online/FtpProgressClient.h"
#include "tests/online/FakeFtpServer.h"
#include "tests/online/LocalServers.h"

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <signal.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testsupport::FakeFtpServer;

namespace {

// Reads the file byte for byte with no newline translation, so CR, LF and NUL bytes compare
// exactly. A file that cannot be opened gives an empty string, the same as an empty file.
std::string ftpFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Wipes and recreates the folder on each call, so files left by an earlier run or loop pass cannot
// satisfy a check. Keep the returned path when several files go into one folder, because a second
// call with the same name deletes them. Tests that may run at the same time need different names.
fs::path scratch(const std::string& name) {
    const fs::path folder = fs::path(PARLAVO_TEST_TMP) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Points the client at the test server's port and keeps the waits short, since several tests run
// into a time-out on purpose.
FtpTimings fastTimings(int port) {
    FtpTimings timings;
    timings.controlPort = port;
    timings.retrieveWaitSeconds = 1;
    timings.listWaitSeconds = 1;
    timings.socketTimeoutMs = 2000;
    return timings;
}

// Looks for a command that begins with the prefix: rfind with position 0 can match at the start
// only. Text further inside a command does not count, and an empty command log gives false.
bool sent(const FakeFtpServer& server, const std::string& prefix) {
    for (const auto& command : server.commands()) {
        if (command.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Drives Login through scripted replies and checks the code for the step that failed: 4 for the
// greeting, 6 for USER, 8 for PASS, 10 for ACCT, and 0 for success. A 332 reply to PASS leads on
// to ACCT, so with "530 no" there the result is 10, not 8.
TEST(FtpClient, LoginCodes) {
    struct Case {
        const char* name;
        std::string greeting;
        std::string user, pass, acct; // replies; empty: the server's default
        int code;
    };
    const std::vector<Case> cases = {
        {"plain", "220 hi\r\n", "", "", "", 0},
        {"user alone logs in", "220 hi\r\n", "230 in\r\n", "", "", 0},
        {"greeting of three bytes", "220\r\n", "", "", "", 0},
        {"multi-line greeting", "220-one\r\n220-two\r\n220 three\r\n", "", "", "", 0},
        {"greeting not positive", "421 busy\r\n", "", "", "", 4},
        {"short negative greeting", "4\r\n", "", "", "", 4},
        {"user refused", "220 hi\r\n", "530 no\r\n", "", "", 6},
        {"password refused", "220 hi\r\n", "", "530 no\r\n", "", 8},
        {"account asked and given", "220 hi\r\n", "", "332 account?\r\n", "230 ok\r\n", 0},
        {"account refused", "220 hi\r\n", "", "332 account?\r\n", "530 no\r\n", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each case keeps handlers and logged commands of one case out of the
        // next.
        FakeFtpServer server;
        server.greeting = c.greeting;
        // The inner lambda holds its own copy of the text, because the parameter is gone once
        // answer returns and the server calls the handler later, during Login.
        auto answer = [](std::string text) { return [text](FakeFtpServer::Session& s, const std::string&) { s.reply(text); }; };
        if (!c.user.empty()) server.on("USER", answer(c.user));
        if (!c.pass.empty()) server.on("PASS", answer(c.pass));
        if (!c.acct.empty()) server.on("ACCT", answer(c.acct));
        FtpClient client;
        client.SetTimings(fastTimings(server.port()));
        EXPECT_EQ(client.Login("127.0.0.1", "anonymous", "guest@example.org", ""), c.code);
        if (!c.acct.empty()) {
            EXPECT_TRUE(sent(server, "ACCT ")); // the (empty) account text is sent
        }
        if (c.code == 0) {
            EXPECT_TRUE(sent(server, "TYPE A"));
            EXPECT_TRUE(sent(server, "MODE S"));
            EXPECT_TRUE(sent(server, "STRU F"));
        }
    }
}

TEST(FtpClient, LoginWithoutServer) {
    const int port = 1; // nobody listens there
    FtpClient client;
    client.SetTimings(fastTimings(port));
    EXPECT_EQ(client.Login("127.0.0.1", "anonymous", "x", ""), 2);
    // The .invalid top-level domain is reserved and does not resolve, so this gives the host name
    // code 1 where the refused connection above gives 2. A host text with a line break gets the
    // same 1.
    EXPECT_EQ(client.Login("no-such-host.invalid", "anonymous", "x", ""), 1);
    EXPECT_EQ(client.Login("host\r\nDELE x", "anonymous", "x", ""), 1);
    // A server that accepts and says nothing: no greeting (3) after the receive time-out.
    FakeFtpServer silent;
    silent.greeting = "";
    FtpTimings timings = fastTimings(silent.port());
    // The login cannot end before the receive time-out does, so 200 ms instead of 2000 keeps the
    // test short.
    timings.socketTimeoutMs = 200;
    client.SetTimings(timings);
    EXPECT_EQ(client.Login("127.0.0.1", "anonymous", "x", ""), 3);
}

TEST(FtpClient, LineBreaksInTextsAreRefusedUnsent) {
    FakeFtpServer server;
    server.addFile("Netpacks/A1/a.zip", "x");
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    // A user name with a line break gives the same code as one the server refuses. The login after
    // it succeeds on the same client, so a failed attempt leaves the object usable.
    EXPECT_EQ(client.Login("127.0.0.1", "anonymous\r\nDELE x", "pw", ""), 6);
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    const fs::path folder = scratch("LineBreaks");
    EXPECT_EQ(client.ChangeDir("Netpacks\r\nDELE secret"), 2);
    // A bare LF is refused like CR LF.
    EXPECT_EQ(client.ChangeDir("Netpacks\nDELE secret"), 2);
    EXPECT_EQ(client.Retrieve("a.zip\r\nDELE secret", (folder / "a.zip").string()), 3);
    // Looking for DELE alone would miss a client that cut the text at the line break and sent the
    // first half. The CWD and RETR checks show that the whole command was held back.
    EXPECT_FALSE(sent(server, "DELE"));
    EXPECT_FALSE(sent(server, "CWD"));
    EXPECT_FALSE(sent(server, "RETR"));
}

TEST(FtpClient, ActiveRetrieveInBinaryAndDataPortCounter) {
    FakeFtpServer server;
    // The explicit length is needed because the text contains a NUL, where the constructor would
    // otherwise stop. It counts 4 + 2 + 4 + 1 + 3 + 1 + 1 = 16 bytes, so adjust it with the text.
    const std::string bytes = std::string("line\r\nline\nend\0\xff", 16);
    server.addFile("Netpacks/A1/a.zip", bytes);
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    EXPECT_EQ(client.ChangeDir("Netpacks"), 0);
    // Directory changes build on each other: A1 is found inside Netpacks. The refused B2 leaves
    // the client in A1, where the retrieve below finds a.zip.
    EXPECT_EQ(client.ChangeDir("A1"), 0);
    EXPECT_EQ(client.ChangeDir("B2"), 2);
    const fs::path folder = scratch("ActiveRetrieve");
    // The counter wraps: 32000 is tried, then becomes 10000.
    client.SetDataPortCounter(32000);
    ASSERT_EQ(client.Retrieve("a.zip", (folder / "a.zip").string()), 0);
    EXPECT_EQ(ftpFileText(folder / "a.zip"), bytes);
    EXPECT_EQ(client.GetDataPortCounter(), 10000);
    EXPECT_TRUE(sent(server, "PORT 127,0,0,1,125,0")); // 32000 = 125 * 256
    // Login left the type at ASCII, in which line ends may be converted. The binary type is what
    // lets the mixed CR LF and LF bytes arrive unchanged.
    EXPECT_TRUE(sent(server, "TYPE I"));
    // A file the server does not have gives 3, the same code as a file name refused for a line
    // break.
    EXPECT_EQ(client.Retrieve("missing.zip", (folder / "m.zip").string()), 3);
}

// Occupies a run of 128 ports and starts the client's counter at the first of them, so that its
// search for a free data port fails and Retrieve gives 1.
TEST(FtpClient, AllDataPortsTakenGivesOneWithoutSending) {
    FakeFtpServer server;
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    // Find 128 ports in a row that the test can hold itself.
    std::vector<int> held;
    int first = 40000;
    // The ports must be consecutive, so one that cannot be taken drops the whole run and the
    // search restarts behind it. If 40005 is busy, 40000 to 40004 are released and the new run
    // begins at 40006.
    for (; first < 60000 && held.size() < 128; ++first) {
        int port = first;
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 1) == 0) {
            held.push_back(fd);
        } else {
            ::close(fd);
            for (int h : held) ::close(h);
            held.clear();
        }
    }
    ASSERT_EQ(held.size(), 128u);
    const auto before = server.commands().size();
    // The loop increments first once more after the last port is taken, so first - 128 is the
    // start of the run: with 40000 to 40127 held, first is 40128 and the counter becomes 40000.
    client.SetDataPortCounter(first - 128);
    EXPECT_EQ(client.Retrieve("a.zip", (scratch("Ports") / "a").string()), 1);
    EXPECT_EQ(server.commands().size(), before + 1); // only the TYPE I before it
    for (int h : held) ::close(h);
}

TEST(FtpClient, DataConnectionThatNeverComes) {
    FakeFtpServer server;
    server.addFile("a.zip", "data");
    // The handlers announce a transfer but never call openData, so the client's listener waits in
    // vain. Retrieve reports this as 4 and List as 3.
    server.on("RETR", [](FakeFtpServer::Session& s, const std::string&) { s.reply("150 Sending\r\n"); });
    server.on("LIST", [](FakeFtpServer::Session& s, const std::string&) { s.reply("150 Listing\r\n"); });
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    EXPECT_EQ(client.Retrieve("a.zip", (scratch("Never") / "a").string()), 4);
    EXPECT_EQ(client.List(), 3);
}

// A data connection from any address but the server's is not taken, and the listener answers only
// at the address PORT names.
TEST(FtpClient, ActiveDataFromAStrangerIsRefused) {
    FakeFtpServer server;
    server.addFile("a.zip", "genuine");
    // Starts as true so that the check at the end fails if the RETR handler never ran. It is
    // atomic because the handler writes it and the test body reads it.
    std::atomic<bool> otherAddressAnswered{true};
    server.on("RETR", [&](FakeFtpServer::Session& s, const std::string&) {
        s.reply("150 Sending\r\n");
        {
            const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in other{};
            other.sin_family = AF_INET;
            other.sin_port = htons(static_cast<std::uint16_t>(s.activePort));
            ::inet_pton(AF_INET, "127.0.0.3", &other.sin_addr);
            otherAddressAnswered = ::connect(probe, reinterpret_cast<sockaddr*>(&other), sizeof other) == 0;
            ::close(probe);
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(s.activePort));
        ::inet_pton(AF_INET, s.activeHost.c_str(), &to.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) testsupport::sendAll(fd, "forged");
        ::close(fd);
        s.reply("226 Done\r\n");
    });
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    const fs::path folder = scratch("Stranger");
    // A refused stranger counts as no data connection at all, hence the same 4 as when nobody
    // connects, even though the server ends with 226.
    EXPECT_EQ(client.Retrieve("a.zip", (folder / "a").string()), 4);
    EXPECT_NE(ftpFileText(folder / "a"), "forged");
    EXPECT_FALSE(otherAddressAnswered);
}

// Each bad PASV reply must stop Retrieve before RETR goes out. The codes tell the stages apart: 2
// for a refusal, 3 without a parenthesis, 4 for the host and 5 for the port.
TEST(FtpClient, PassiveReplies) {
    struct Case {
        const char* name;
        std::string reply;
        int code;
    };
    // "10,1,2,3" is a well-formed address but not the server's, so it gets the same 4 as the
    // impossible 300. The port is high * 256 + low, so "0,0" gives 0 and code 5.
    const std::vector<Case> cases = {
        {"refused", "500 no\r\n", 2},
        {"no parenthesis", "227 Entering 127,0,0,1,4,1\r\n", 3},
        {"bad host", "227 (127,0,0,300,4,1)\r\n", 4},
        {"another host", "227 (10,1,2,3,4,1)\r\n", 4},
        {"port zero", "227 (127,0,0,1,0,0)\r\n", 5},
        {"too few numbers", "227 (127,0,0,1)\r\n", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFtpServer server;
        server.on("PASV", [text = c.reply](FakeFtpServer::Session& s, const std::string&) { s.reply(text); });
        FtpClient client;
        client.SetTimings(fastTimings(server.port()));
        client.SetPassive(true);
        ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
        EXPECT_EQ(client.Retrieve("a.zip", (scratch("Passive") / "a").string()), c.code);
        EXPECT_FALSE(sent(server, "RETR"));
    }
}

// (127,0,0,1,4,1) names port 1025.
TEST(FtpClient, PassiveRetrieveAtPort1025) {
    int port = 1025;
    const int listener = testsupport::listenLoopback(port);
    // The port is fixed by the reply text below, so the test cannot move to another one and is
    // skipped when it is in use.
    if (listener < 0) GTEST_SKIP() << "port 1025 is taken";
    FakeFtpServer server;
    server.addFile("a.zip", "passive bytes");
    server.on("PASV", [listener](FakeFtpServer::Session& s, const std::string&) {
        // The session gets a duplicate descriptor of its own, while the test keeps the original
        // and closes it at the end.
        s.passiveListener = ::dup(listener);
        s.reply("227 Entering Passive Mode (127,0,0,1,4,1)\r\n");
    });
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    client.SetPassive(true);
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    const fs::path folder = scratch("Passive1025");
    EXPECT_EQ(client.Retrieve("a.zip", (folder / "a").string()), 0);
    EXPECT_EQ(ftpFileText(folder / "a"), "passive bytes");
    ::close(listener);
}

// Mixes Unix and DOS style lines in one listing. Six lines give five entries, because the leading
// "total" line is dropped. The same e is reused for each entry, so a field left over from the one
// before would show up.
TEST(FtpClient, Listings) {
    FakeFtpServer server;
    server.listing = {
        "total 12",
        "-rw-r--r--   1 ftp ftp 1234 Mar 02 10:20 ChapterA1.zip",
        "drwxr-xr-x   2 ftp ftp 4096 dec 31  1999 Old",
        "total 99 is a name here",
        "12-31-99  10:20PM       <DIR>          Folder",
        "01-02-05  09:07AM             5678 Second.zip",
    };
    FtpProgressClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    ASSERT_EQ(client.List(), 0);
    ASSERT_EQ(client.GetEntryCount(), 5);
    FtpListEntry e;
    client.GetEntry(0, e);
    EXPECT_EQ(e.name, "ChapterA1.zip");
    EXPECT_EQ(e.size, 1234);
    EXPECT_EQ(e.month, 3);
    EXPECT_EQ(e.hour, 10);
    EXPECT_FALSE(e.isDirectory);
    client.GetEntry(1, e);
    EXPECT_EQ(e.name, "Old");
    EXPECT_TRUE(e.isDirectory);
    // The month was written "dec" in lower case, so month names match without regard to case.
    EXPECT_EQ(e.month, 12);
    EXPECT_EQ(e.year, 1999);
    client.GetEntry(2, e); // a second "total" line is an entry (too short to name anything)
    EXPECT_EQ(e.name, "");
    client.GetEntry(3, e);
    EXPECT_EQ(e.name, "Folder");
    EXPECT_TRUE(e.isDirectory);
    EXPECT_EQ(e.size, 0);
    // Two-digit years are expanded both ways: 99 becomes 1999 here, and 05 in the next entry
    // becomes 2005.
    EXPECT_EQ(e.year, 1999);
    // The hour is kept as written: 10:20PM gives 10, not 22.
    EXPECT_EQ(e.hour, 10);
    EXPECT_EQ(e.minute, 20);
    client.GetEntry(4, e);
    EXPECT_EQ(e.year, 2005);
    EXPECT_EQ(e.size, 5678);
    // DOS dates are read month first, so 01-02-05 is 2 January 2005.
    EXPECT_EQ(e.month, 1);
    EXPECT_EQ(e.day, 2);
    // Valid indexes run from 0 to 4; one past the end returns 1.
    EXPECT_EQ(client.GetEntry(5, e), 1);
    // The lookup by name ignores case. An unknown name gives 0, which a caller cannot tell from an
    // empty file.
    EXPECT_EQ(client.GetFileSize("chaptera1.ZIP"), 1234);
    EXPECT_EQ(client.GetFileSize("missing.zip"), 0);
}

// Keeps the progress calls in order for checking after the transfer. It does not own the client,
// and the total passed with each update is not recorded.
class RecordingView : public FtpProgressView {
public:
    void OnTransferStart(std::int32_t total) override { starts.push_back(total); }
    void OnTransferProgress(std::int32_t position, std::int32_t received, std::int32_t total) override {
        updates.push_back({position, received});
    }
    std::vector<std::int32_t> starts;
    std::vector<std::pair<std::int32_t, std::int32_t>> updates; // position, received
};

// Every 10000 bytes and at the end, also when the last step is shorter: the learner sees the whole
// file counted ("268 KB de 268 KB"), with the bar full, before the next stage.
TEST(FtpProgressClient, ProgressEveryTenThousandBytesAndTheBarFullAtTheEnd) {
    // Neither size is a multiple of 10000, so the end of the file falls between two steps and
    // needs an update of its own.
    for (const std::int32_t size : {30720, 25600}) {
        SCOPED_TRACE(size);
        FakeFtpServer server;
        server.addFile("a.zip", std::string(static_cast<std::size_t>(size), 'p'));
        FtpProgressClient client;
        RecordingView view;
        client.Attach(&view);
        client.SetTimings(fastTimings(server.port()));
        ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
        ASSERT_EQ(client.GetFile("a.zip", (scratch("Progress") / "a").string()), 0);
        EXPECT_EQ(view.starts, std::vector<std::int32_t>{size});
        ASSERT_GE(view.updates.size(), 2u);
        // For 25600 bytes, at most two steps of 10000 or more fit before the end, and the shorter
        // last one makes three. Larger receives can merge steps, which is why two are accepted as
        // well.
        ASSERT_LE(view.updates.size(), 3u);
        std::int32_t shown = 0;
        for (const auto& [position, received] : view.updates) {
            // The final update is exempt from the spacing, as the remainder may be less than 10000
            // bytes.
            if (received != size) {
                EXPECT_GE(received - shown, 10000);
            }
            // The bar position is the byte count itself, with the file size from OnTransferStart
            // as its range, so it is full when received equals size.
            EXPECT_EQ(position, received);
            shown = received;
        }
        EXPECT_EQ(view.updates.back().second, size);
        EXPECT_EQ(client.GetBytesReceived(), size);
    }
}

// Each client answers its own poll: cancelling one stops its transfer, not a newer client's.
TEST(FtpProgressClient, CancelStopsOnlyItsOwnTransfer) {
    FakeFtpServer server;
    server.addFile("a.zip", std::string(200000, 'c'));
    // Sending 200000 bytes in 4096-byte chunks takes 49 of them, and the pauses stretch that to
    // about a tenth of a second. The transfer is therefore still running when the view cancels it
    // at 50000.
    server.chunk = 4096;
    server.chunkPauseMs = 2;
    const fs::path folder = scratch("Cancel");
    FtpProgressClient older;
    older.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(older.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    FtpProgressClient newer; // constructed later, as a second dialog's client would be
    class CancelAt : public FtpProgressView {
    public:
        explicit CancelAt(FtpProgressClient& c) : client(c) {}
        void OnTransferStart(std::int32_t) override {}
        void OnTransferProgress(std::int32_t, std::int32_t received, std::int32_t) override {
            // Cancel is called from inside the progress callback, while GetFile is still running,
            // so the client has to notice it between receives.
            if (received >= 50000) client.Cancel();
        }
        FtpProgressClient& client;
    } cancel(older);
    older.Attach(&cancel);
    EXPECT_EQ(older.GetFile("a.zip", (folder / "a").string()), 5);
    // The partial file stays on disk after a cancel. file_size would throw if it were missing, so
    // this checks its presence as well as its length.
    EXPECT_LT(fs::file_size(folder / "a"), 200000u);
    EXPECT_TRUE(older.IsCancelled());
    EXPECT_FALSE(newer.IsCancelled());
}

TEST(FtpClient, TransferCutShortFails) {
    FakeFtpServer server;
    server.addFile("a.zip", "whole file");
    // The server still ends with 226 after 3 of the 10 bytes, so the replies on the control
    // connection do not reveal the loss.
    server.on("RETR", [](FakeFtpServer::Session& s, const std::string&) {
        s.reply("150 Sending\r\n");
        const int data = s.openData();
        testsupport::sendAll(data, "who");
        ::shutdown(data, SHUT_RDWR);
        struct linger hard {1, 0};
        ::setsockopt(data, SOL_SOCKET, SO_LINGER, &hard, sizeof hard); // reset, not a clean end
        ::close(data);
        s.reply("226 Done\r\n");
    });
    FtpClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "pw", ""), 0);
    const int code = client.Retrieve("a.zip", (scratch("Cut") / "a").string());
    // A reset breaks the receive (5); a clean close after 3 bytes is the server's word (the size
    // check of the download catches it).
    EXPECT_TRUE(code == 5 || (code == 0 && client.GetLastReceived() == 3)) << code;
}

// pyftpdlib serves the package; the bytes arrive exactly, CR and LF bytes included.
TEST(FtpClient, PyftpdlibDeliversBytesExactly) {
    const fs::path root = scratch("Pyftpdlib");
    fs::create_directories(root / "srv" / "Netpacks" / "A1");
    std::string bytes;
    // The i / 13 term shifts the sequence, so it does not simply repeat after 256 bytes and a lost
    // or repeated block shows in the comparison.
    for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>((i * 7 + i / 13) % 256));
    // Line-end bytes at the very end would expose trimming or conversion there. The file is 70004
    // bytes long.
    bytes += "\r\n\n\r";
    { std::ofstream(root / "srv" / "Netpacks" / "A1" / "ChapterA1.zip", std::ios::binary) << bytes; }
    // The file was closed at the end of the block above, so its content is complete before the
    // server starts. The server's script goes into root, beside the served srv folder and not
    // inside it.
    testsupport::PyFtpServer server(root / "srv");
    FtpProgressClient client;
    client.SetTimings(fastTimings(server.port()));
    ASSERT_EQ(client.Login("127.0.0.1", "anonymous", "guest@example.org", ""), 0);
    EXPECT_EQ(client.ChangeDir("Netpacks"), 0);
    EXPECT_EQ(client.ChangeDir("A1"), 0);
    EXPECT_EQ(client.GetFile("ChapterA1.zip", (root / "got.zip").string()), 0);
    EXPECT_EQ(client.GetTotalSize(), static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(ftpFileText(root / "got.zip"), bytes);
    // Switching to passive mode after login affects the next transfer on the same session. The
    // current directory is kept, so no new ChangeDir is needed.
    client.SetPassive(true);
    EXPECT_EQ(client.GetFile("ChapterA1.zip", (root / "passive.zip").string()), 0);
    EXPECT_EQ(ftpFileText(root / "passive.zip"), bytes);
    client.Quit();
}

} // namespace

// The TCP socket against peers written in the test, on 127.0.0.1.
#include "online/TcpSocket.h"
#include "tests/online/FakeFtpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>

namespace fs = std::filesystem;
using testsupport::listenLoopback;
using testsupport::sendAll;

namespace {

// A peer that accepts one connection and hands it to `script`.
class Peer {
public:
    // The listener is opened here, before the thread starts, so port() is valid once the
    // constructor returns. The script runs on the peer's thread, and the descriptor is closed when
    // it returns: a script hangs up by returning and holds the connection by not returning. If no
    // client is accepted, the script never runs.
    explicit Peer(std::function<void(int)> script) {
        listener_ = listenLoopback(port_);
        thread_ = std::thread([this, script] {
            const int fd = testsupport::acceptWithin(listener_, 5000);
            if (fd >= 0) {
                script(fd);
                ::close(fd);
            }
        });
    }
    // The join waits for the script, so one that loops on a flag needs that flag set before the
    // Peer goes out of scope. The listener closes afterwards because the thread may still be
    // accepting on it.
    ~Peer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int port_ = 0;
    int listener_ = -1;
    std::thread thread_;
};

TEST(TcpSocket, SilentPeerEndsAReceiveAfterTheTimeOut) {
    // Declared before the peer, so it is destroyed after it: the peer's destructor joins a thread
    // that still reads this flag.
    std::atomic<bool> done{false};
    Peer peer([&](int) {
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    TcpSocket socket;
    // This limit governs the ReceiveLine below, whose last argument of 0 gives no wait of its own.
    socket.SetReceiveTimeout(200);
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    char line[64];
    // The two calls report silence differently: the line read answers 0, while the plain Receive
    // answers a negative number.
    EXPECT_EQ(socket.ReceiveLine(line, sizeof line, 0), 0);
    char buffer[16];
    EXPECT_LT(socket.Receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(socket.Receive(buffer, sizeof buffer, 1), 0); // a wait that sees nothing answers 0
    done = true;
}

TEST(TcpSocket, LineSplitBetweenCarriageReturnAndLineFeedIsOneLine) {
    std::atomic<bool> lfSent{false};
    Peer peer([&](int fd) {
        // The pauses make the text arrive in three parts, so that the carriage return ends one
        // read and its line feed begins the next.
        sendAll(fd, "220 hel");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        sendAll(fd, "lo\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The line feed arrives together with the whole next line, so the first ReceiveLine has to
        // stop right after it and leave "next" for the second call.
        sendAll(fd, "\nnext\r\n");
        lfSent = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    char line[64];
    // The count includes the line end: nine characters of "220 hello" plus carriage return and
    // line feed make 11. Likewise "next" gives 4 + 2 = 6.
    EXPECT_EQ(socket.ReceiveLine(line, sizeof line, 2), 11);
    EXPECT_STREQ(line, "220 hello\r\n");
    EXPECT_EQ(socket.ReceiveLine(line, sizeof line, 2), 6);
    EXPECT_STREQ(line, "next\r\n");
}

TEST(TcpSocket, LineLongerThanTheBufferComesInPieces) {
    Peer peer([&](int fd) { sendAll(fd, "abcdefghij\r\n"); });
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    // Five bytes hold four characters and the terminator, so the first piece of the twelve-byte
    // line is "abcd", with no line end in it to mark the line as complete.
    char line[5];
    EXPECT_EQ(socket.ReceiveLine(line, sizeof line, 2), 4);
    EXPECT_STREQ(line, "abcd");
}

TEST(TcpSocket, ReceiveToFile) {
    const fs::path folder = fs::path(PARLAVO_TEST_TMP) / "ReceiveToFile";
    // Files of an earlier run would spoil the check that "mode3" was not created.
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        TcpSocket socket;
        std::int32_t count = -1;
        // This socket has no connection, so these answers come before any data is needed. Mode 3
        // is refused with 1, no file is made, and the count goes from -1 to 0.
        EXPECT_EQ(socket.ReceiveToFile((folder / "mode3").string(), 3, &count, 0), 1);
        EXPECT_FALSE(fs::exists(folder / "mode3"));
        EXPECT_EQ(count, 0);
        // The parent folder "no" does not exist, so the file cannot be created: 2.
        EXPECT_EQ(socket.ReceiveToFile((folder / "no" / "such").string(), 1, &count, 0), 2);
    }
    // A poll answering "stop" at the first chunk: 6, and that chunk is in the file.
    const std::string data(1000, 'x');
    Peer peer([&](int fd) { sendAll(fd, data); });
    TcpSocket socket;
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    socket.WaitReadable(2, 0);
    // The wait ends at the first bytes; the pause lets the rest of the 1000 gather, so that the
    // first chunk is a full 256 and not a shorter part.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::int32_t> polls;
    socket.SetPollCallback([&](std::int32_t bytes) {
        polls.push_back(bytes);
        return 0;
    });
    std::int32_t count = 0;
    EXPECT_EQ(socket.ReceiveToFile((folder / "first").string(), 1, &count, 0), 6);
    // A single entry also shows that the callback is not asked again once it has answered 0.
    EXPECT_EQ(polls, std::vector<std::int32_t>{256});
    EXPECT_EQ(fs::file_size(folder / "first"), 256u);
}

TEST(TcpSocket, Fields) {
    struct Case {
        const char* text;
        int index;
        int result;
        const char* field;
    };
    // Leading separators are skipped and a run of them counts as one, so "  a  b" has field 0 "a",
    // field 1 "b" and no field 2. Trailing ones add no empty field. "toolongfield" does not fit
    // the eight bytes and fails instead of being cut short.
    const Case cases[] = {
        {"  a  b", 0, 0, "a"}, {"  a  b", 1, 0, "b"},  {"  a  b", 2, 1, ""}, {"", 0, 1, ""},
        {"one", 0, 0, "one"},  {"x  ", 1, 1, ""},      {"toolongfield", 0, 1, ""},
    };
    for (const auto& c : cases) {
        // Starting from "junk" shows that a failed call empties the output.
        char out[8] = "junk";
        EXPECT_EQ(TcpSocket::GetField(c.text, " ", c.index, out, sizeof out), c.result) << c.text << " " << c.index;
        EXPECT_STREQ(out, c.field) << c.text << " " << c.index;
    }
    int value = -1;
    // The number is read up to the first character that is no digit, so "1234xyz" gives 1234.
    EXPECT_EQ(TcpSocket::GetFieldInt("a 1234xyz", " ", 1, &value), 0);
    EXPECT_EQ(value, 1234);
    EXPECT_EQ(TcpSocket::GetFieldInt("a", " ", 1, &value), 1);
    char out[8];
    EXPECT_EQ(TcpSocket::GetField(nullptr, " ", 0, out, sizeof out), 1);
}

TEST(TcpSocket, TrimLineEnd) {
    // The text is cut at a carriage return even in the middle: "a\rb" becomes "a".
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"\r", ""}, {"\n", ""}, {"abc\r\n", "abc"}, {"abc\n", "abc"}, {"abc\r", "abc"}, {"abc", "abc"}, {"a\rb", "a"}, {"ab\rc", "ab"},
    };
    for (const auto& [in, out] : cases) {
        std::string text = in;
        // Makes a terminator part of the string's own characters, so that even for the empty text
        // data() points at an element.
        text.push_back('\0');
        TcpSocket::TrimLineEnd(text.data());
        EXPECT_STREQ(text.c_str(), out.c_str()) << in;
    }
}

TEST(TcpSocket, AddressesAndLookups) {
    char out[32];
    EXPECT_EQ(TcpSocket::LookupHost("anonymous@localhost", out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1");
    // What precedes the last "@" is dropped, so a user name may itself contain one.
    EXPECT_EQ(TcpSocket::LookupHost("a@b@127.0.0.1", out, sizeof out), 0);
    EXPECT_STREQ(out, "127.0.0.1");
    EXPECT_EQ(TcpSocket::LookupHost("localhost", out, 5), 1);
    EXPECT_EQ(TcpSocket::LookupHost("no-such-host.invalid", out, sizeof out), 2);
    EXPECT_TRUE(TcpSocket::IsDottedAddress("127.0.0.1"));
    EXPECT_FALSE(TcpSocket::IsDottedAddress("127.0.0.300"));
    EXPECT_FALSE(TcpSocket::IsDottedAddress("localhost"));
    // Well formed, yet not accepted; its value equals INADDR_NONE, which inet_addr also returns
    // for a bad text.
    EXPECT_FALSE(TcpSocket::IsDottedAddress("255.255.255.255"));
}

TEST(TcpSocket, SecondListenAfterFailedBindSucceedsElsewhere) {
    int taken = 0;
    const int holder = listenLoopback(taken);
    TcpSocket socket;
    // The holder keeps the port busy, so binding fails with 3. No listener may remain, or the next
    // call would answer 1.
    EXPECT_EQ(socket.ListenOn(taken, 1, AF_INET, htonl(INADDR_LOOPBACK)), 3);
    EXPECT_FALSE(socket.HasListener());
    // Port 0 lets the system choose a free port.
    EXPECT_EQ(socket.ListenOn(0, 1, AF_INET, htonl(INADDR_LOOPBACK)), 0);
    EXPECT_EQ(socket.ListenOn(0, 1, AF_INET, htonl(INADDR_LOOPBACK)), 1); // one listener at a time
    ::close(holder);
}

TEST(TcpSocket, IsAliveUntilThePeerCloses) {
    std::atomic<bool> close{false};
    Peer peer([&](int) {
        while (!close) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    TcpSocket socket;
    EXPECT_EQ(socket.IsAlive(), 0);
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    // A second Connect is refused with 1 and leaves the first connection alive, as the next check
    // shows.
    EXPECT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 1);
    EXPECT_EQ(socket.IsAlive(), 1);
    close = true;
    // The end of the stream makes the socket readable, so this returns once the peer's close has
    // arrived. Without it IsAlive could be asked too early.
    socket.WaitReadable(2, 0);
    EXPECT_EQ(socket.IsAlive(), 0);
}

TEST(TcpSocket, ConnectionRefusedAndBadAddress) {
    const int port = 1; // nobody listens there
    TcpSocket socket;
    EXPECT_EQ(socket.Connect(port, "127.0.0.1", AF_INET, SOCK_STREAM), 3);
    // A text that is no address gets the same answer as a refused connection.
    EXPECT_EQ(socket.Connect(port, "not an address", AF_INET, SOCK_STREAM), 3);
    EXPECT_FALSE(socket.HasConnection());
}

// Another thread's abort ends a wait at once instead of at its time-out.
TEST(TcpSocket, AbortEndsAWaitFromAnotherThread) {
    std::atomic<bool> done{false};
    Peer peer([&](int) {
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    // The socket is given this signal's address, so the signal is declared first and outlives it.
    platform::net::AbortSignal abort;
    TcpSocket socket;
    socket.SetAbortSignal(&abort);
    ASSERT_EQ(socket.Connect(peer.port(), "127.0.0.1", AF_INET, SOCK_STREAM), 0);
    std::thread stopper([&] {
        // Gives the main thread time to be inside ReceiveLine when the signal is raised.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        abort.raise();
    });
    char line[16];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(socket.ReceiveLine(line, sizeof line, 0), 0); // the receive time-out is 30 s
    // The bound lies far above the 50 ms of the abort and below the 30 s time-out: a slow machine
    // still passes, a missed abort does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    stopper.join();
    done = true;
}

} // namespace

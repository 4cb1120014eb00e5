#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class CapturingSink : public platform::LogSink {
public:
    void write(std::string_view piece) override {
        std::lock_guard lock(mutex_);
        writes.emplace_back(piece);
    }
    std::mutex mutex_;
    std::vector<std::string> writes;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv(platform::kLogSocketVariable);
        previous_ = platform::setLogSink(&sink_);
    }
    void TearDown() override {
        platform::setLogSink(previous_);
        unsetenv(platform::kLogSocketVariable);
    }
    CapturingSink sink_;
    platform::LogSink* previous_ = nullptr;
};

// A viewer: a bound datagram socket in a short folder (socket names are limited to 107 bytes).
class Viewer {
public:
    Viewer() {
        char folder[] = "/tmp/parlavo-log-XXXXXX";
        dir_ = mkdtemp(folder);
        path_ = dir_ + "/viewer";
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.copy(address.sun_path, path_.size());
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    }
    ~Viewer() {
        close(fd_);
        std::filesystem::remove_all(dir_);
    }
    // The next datagram, or "" when none arrives.
    std::string receive() {
        char buffer[1024];
        const ssize_t n = recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
        return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
    int fd_ = -1;
};

TEST_F(LogTest, ThreeWritesPerMessageWithLevelPrefix) {
    LogInfo("KWSS: %s %d", "started", 7);
    LogError("TSound: failed");
    LogInfo("PLVDialog:  ends itself\n");
    const std::vector<std::string> expected = {
        "Scope: ", "KWSS: started 7", "\n",
        "Error: ", "TSound: failed", "\n",
        "Scope: ", "PLVDialog:  ends itself\n", "\n", // its own line end shows an empty line after it
    };
    EXPECT_EQ(sink_.writes, expected);
}

TEST_F(LogTest, CutsAt255Characters) {
    const std::string exact(255, 'x');
    const std::string longer(300, 'y');
    LogInfo("%s", exact.c_str());
    LogError("%s", longer.c_str());
    ASSERT_EQ(sink_.writes.size(), 6u);
    EXPECT_EQ(sink_.writes[1], exact);
    EXPECT_EQ(sink_.writes[4], longer.substr(0, 255));
}

// Course texts are cp1252, paths and the system's texts UTF-8: every message leaves as UTF-8.
TEST_F(LogTest, EveryMessageIsUtf8) {
    const std::string cut(253, 'x');
    const struct {
        const char* name;
        std::string text;
        std::string logged;
    } cases[] = {
        {"plain", "Ann", "Ann"},
        {"cp1252 from the course", "Se\xF1or \x80 5 \x93hola\x94", "Se\xC3\xB1or \xE2\x82\xAC 5 \xE2\x80\x9Chola\xE2\x80\x9D"},
        {"UTF-8 already", "/home/m\xC3\xAD" "a/DATA", "/home/m\xC3\xAD" "a/DATA"},
        {"a stray byte among UTF-8", "m\xC3\xAD" "a \xE9", "m\xC3\x83\xC2\xAD" "a \xC3\xA9"},
        {"cut inside a UTF-8 character", cut + "\xE2\x82\xAC", cut},
        {"cp1252 at the cut", std::string(255, '\xE9'), [] {
             std::string out;
             for (int i = 0; i < 255; ++i) out += "\xC3\xA9";
             return out;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sink_.writes.clear();
        LogInfo("%s", c.text.c_str());
        ASSERT_EQ(sink_.writes.size(), 3u);
        EXPECT_EQ(sink_.writes[1], c.logged);
    }
}

TEST_F(LogTest, ViewerSocketGetsLevelAndText) {
    Viewer viewer;
    setenv(platform::kLogSocketVariable, viewer.path().c_str(), 1);
    LogInfo("CBSIMS: %s", "hello");
    LogError("%s", std::string(300, 'z').c_str());
    EXPECT_EQ(viewer.receive(), std::string("\0CBSIMS: hello", 14));
    EXPECT_EQ(viewer.receive(), std::string(1, '\1') + std::string(255, 'z'));
    // Standard error output is unaffected by the viewer.
    ASSERT_EQ(sink_.writes.size(), 6u);
    EXPECT_EQ(sink_.writes[1], "CBSIMS: hello");
}

TEST_F(LogTest, MissingOrUnusableViewerIsIgnored) {
    for (const std::string& name : {std::string("/tmp/parlavo-no-such-viewer"), std::string(), std::string(200, 'n')}) {
        setenv(platform::kLogSocketVariable, name.c_str(), 1);
        LogInfo("still logged");
    }
    EXPECT_EQ(sink_.writes.size(), 9u);
}

TEST_F(LogTest, ViewerStartedLaterIsPickedUp) {
    LogInfo("before");
    Viewer viewer;
    setenv(platform::kLogSocketVariable, viewer.path().c_str(), 1);
    LogInfo("after");
    EXPECT_EQ(viewer.receive(), std::string("\0after", 6));
    EXPECT_EQ(viewer.receive(), "");
}

TEST_F(LogTest, ConcurrentCallersEachGetWholeMessages) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) {
                LogInfo("thread %d message %d", t, i);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(sink_.writes.size(), 4u * 100u * 3u);
}

} // namespace

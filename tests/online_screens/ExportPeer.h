#pragma once
// A progress-export service for tests, on 127.0.0.1: takes one export and answers as its mode says.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// A stream socket bound to a free port of 127.0.0.1 (not yet listening); the port goes to `port`.
inline int bindLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t size = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    port = ntohs(at.sin_port);
    return fd;
}

// A service on 127.0.0.1 that takes one export and answers as its mode says.
class ExportPeer {
public:
    // Unanswered: a host whose waiting connections are full; a new connection is never answered.
    enum class Mode { Good, Split, Silent, Slow, Closing, Refusing, Flood, Refuse, Unanswered };

    explicit ExportPeer(Mode mode) : mode_(mode) {
        listener_ = bindLoopback(port_);
        if (mode == Mode::Refusing) {
            // Nobody listens on the port: the connection is refused.
            ::close(listener_);
            listener_ = -1;
            return;
        }
        if (mode == Mode::Unanswered) {
            // Nobody takes the connections: two of the peer's own fill the queue.
            ::listen(listener_, 0);
            sockaddr_in at{};
            at.sin_family = AF_INET;
            at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            at.sin_port = htons(static_cast<std::uint16_t>(port_));
            for (int& filler : fillers_) {
                filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at);
            }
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
        for (int filler : fillers_)
            if (filler >= 0) ::close(filler);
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
        case Mode::Refusing:
        case Mode::Unanswered: break;
        }
        ::close(fd);
    }

    Mode mode_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    int fillers_[2] = {-1, -1};
    std::mutex lock_; // guards received_
    std::string received_;
    std::atomic<bool> release_{false};
    std::atomic<bool> holding_{false};
};

} // namespace testsupport

#pragma once
// A small http server for tests, on 127.0.0.1 and a port the system picks. Each path (the query
// aside) answers what the test set for it (a page, a status, a redirect), or nothing at all
// ("silent": the connection is taken and never answered, until the server stops); unknown paths
// answer 404. Requests are counted by their whole target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LocalHttpServer {
public:
    struct Response {
        int status = 200;
        std::string contentType = "text/html";
        std::string body;
        std::string location; // a redirect's target
        bool silent = false;
    };

    LocalHttpServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listener_, 16) != 0)
            return;
        socklen_t len = sizeof addr;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~LocalHttpServer() {
        stop_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        {
            std::lock_guard lock(mutex_);
            for (int fd : open_) shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : workers_) t.join();
        if (listener_ >= 0) close(listener_);
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool ready() const { return port_ != 0; }
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void route(const std::string& path, Response response) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(response);
    }
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }

private:
    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            workers_.emplace_back([this, fd] { serve(fd); });
        }
    }
    void serve(int fd) {
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t a = request.find(' '), b = request.find(' ', a + 1);
        const std::string path = a == std::string::npos || b == std::string::npos ? "" : request.substr(a + 1, b - a - 1);
        Response r;
        {
            std::lock_guard lock(mutex_);
            ++hits_[path];
            const auto it = routes_.find(path.substr(0, path.find('?')));
            if (it != routes_.end()) r = it->second;
            else r = {404, "text/html", "<html><body>not here</body></html>", "", false};
        }
        if (r.silent) {
            // Holds the connection without a word until the server stops (which shuts it down).
            while (!stop_ && recv(fd, buf, sizeof buf, 0) > 0) {
            }
        } else {
            std::string head = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nContent-Type: " + r.contentType +
                               "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\nConnection: close\r\n";
            if (!r.location.empty()) head += "Location: " + r.location + "\r\n";
            const std::string answer = head + "\r\n" + r.body;
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        std::lock_guard lock(mutex_);
        std::erase(open_, fd);
        close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    // Guards routes_, hits_, open_ and workers_: the test thread sets routes, connections are served
    // on their own threads.
    mutable std::mutex mutex_;
    std::map<std::string, Response> routes_;
    std::map<std::string, int> hits_;
    std::vector<int> open_;
    std::vector<std::thread> workers_;
};

} // namespace testsupport

/*
 * Runs each server for the lifetime of an object: a test constructs one, points its client at
 * port(), and the destructor ends it. PyFtpServer works in a child process that reports its port
 * through a pipe. HttpStandIn works on a thread of its own, handling one connection at a time and
 * sharing its request log and answer queue under a mutex.
 */
#pragma once
// Servers the online tests start on 127.0.0.1: pyftpdlib serving a folder to anonymous users, and
// an HTTP stand-in for the web service that records each request line and answers the status
// codes it is given in turn (200 once they run out).

#include "tests/online/FakeFtpServer.h"
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>

namespace testsupport {

class PyFtpServer {
public:
    // The server takes a free port itself and names it on its output, so two tests never race for
    // one port.
    explicit PyFtpServer(const std::filesystem::path& root) {
        const auto script = root.parent_path() / "serve_ftp.py";
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before the child reads it.
        std::ofstream(script) << "import sys, logging\n"
                                 "from pyftpdlib.authorizers import DummyAuthorizer\n"
                                 "from pyftpdlib.handlers import FTPHandler\n"
                                 "from pyftpdlib.servers import FTPServer\n"
                                 "logging.disable(logging.CRITICAL)\n"
                                 "a = DummyAuthorizer()\na.add_anonymous(sys.argv[1])\nFTPHandler.authorizer = a\n"
                                 "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                                 "print(s.socket.getsockname()[1], flush=True)\n"
                                 "s.serve_forever(timeout=0.2)\n";
        int out[2];
        // Close-on-exec keeps the pipe's own descriptors out of Python; the copy that dup2 makes
        // as standard output stays open.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::dup2(out[1], 1);
            ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Reading blocks until the port line arrives, when the server's socket is already bound.
        // If the child dies first, the read ends, the line is empty and the port is 0.
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        port_ = std::atoi(line.c_str());
    }
    ~PyFtpServer() { endChild(child_, "The FTP server"); }
    int port() const { return port_; }

private:
    int port_ = 0;
    pid_t child_ = -1;
};

class HttpStandIn {
public:
    explicit HttpStandIn(std::deque<int> answers = {}) : answers_(std::move(answers)) {
        listener_ = listenLoopback(port_);
        // Started in the body because mutex_ and the containers are declared after thread_ and
        // must exist before serve uses them.
        thread_ = std::thread([this] { serve(); });
    }
    ~HttpStandIn() {
        // The flag is set before the shutdown so that the loop ends once its accept returns. The
        // listener is closed after the join, when the thread no longer uses it.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }
    std::vector<std::string> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        while (!stop_) {
            const int fd = acceptWithin(listener_, 100);
            if (fd < 0) continue;
            std::string request;
            char buffer[1024];
            // Reads up to the blank line after the headers. Two seconds of silence or a closed
            // connection also ends it, and what arrived is still recorded.
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0) break;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            int code = 200;
            {
                // The request is recorded before the answer goes out, so a client that has its
                // answer will find its request in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
                if (!answers_.empty()) {
                    code = answers_.front();
                    answers_.pop_front();
                }
            }
            sendAll(fd, "HTTP/1.1 " + std::to_string(code) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            ::close(fd);
        }
    }

    int port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_; // guards requests_ and answers_
    std::vector<std::string> requests_;
    std::deque<int> answers_;
};

} // namespace testsupport

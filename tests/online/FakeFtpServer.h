/*
 * Scripted FTP conversation for tests that need a real socket peer. The constructor installs the
 * default verb handlers, opens the listening socket and then starts a thread that accepts a
 * client, cuts its input into command lines and passes each line to the handler stored for its
 * verb. Handlers answer through a Session, which carries the client's folder and data connection
 * settings from one command to the next. The file, handler and command maps are shared with the
 * test's thread under one mutex, while the public settings are read without it, so set those
 * before a client connects.
 */
#pragma once
// An FTP server written for the tests, on 127.0.0.1 at a free port: a plain server by default
// (greeting, USER/PASS, CWD into known folders, TYPE/MODE/STRU, PORT and PASV, LIST and RETR of
// files it holds), each verb replaceable by a test's own handler to misbehave. It records every
// command line it received. One control connection at a time, served on its own thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// The port is passed in and out: 0 lets the system choose a free one, and getsockname reads back
// the number it chose. On failure the result is -1 and port keeps its value.
inline int listenLoopback(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    port = ntohs(at.sin_port);
    return fd;
}

// send may take only part of the bytes, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a peer that has closed into a false result instead of a SIGPIPE that would end the test
// process. Empty input counts as sent.
inline bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Waits for a connection on `fd` for up to `ms`; -1 when none came.
inline int acceptWithin(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
}

class FakeFtpServer {
public:
    struct Session;
    using Handler = std::function<void(Session&, const std::string& argument)>;

    // State of one control connection. serve builds a new one for each client, so the folder and
    // data settings start empty again, and it closes the control socket itself after the session.
    struct Session {
        FakeFtpServer& server;
        int control = -1;
        std::string activeHost;
        int activePort = 0;
        int passiveListener = -1;
        std::vector<std::string> folder;

        void reply(const std::string& text) { sendAll(control, text); }
        // The data connection of the next transfer: to the client's PORT, or from its PASV connect.
        int openData() {
            // A passive listener wins over an earlier PORT and serves one transfer: it is closed
            // and reset to -1 whether or not the client came within 5 seconds. The caller owns the
            // returned descriptor and must close it; -1 means no data connection.
            if (passiveListener >= 0) {
                const int fd = acceptWithin(passiveListener, 5000);
                ::close(passiveListener);
                passiveListener = -1;
                return fd;
            }
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(activePort));
            ::inet_pton(AF_INET, activeHost.c_str(), &to.sin_addr);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        // Joins the entered folders and the name into a key of files_: folders Netpacks and A1
        // with x.zip give "Netpacks/A1/x.zip". In the root the name comes back unchanged.
        std::string path(const std::string& name) const {
            std::string out;
            for (const auto& f : folder) out += f + "/";
            return out + name;
        }
    };

    FakeFtpServer() {
        defaults();
        listener_ = listenLoopback(port_);
        // Started last, because serve uses the handlers and the listener as soon as it runs.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeFtpServer() {
        // The flag is set before the shutdown, which wakes a thread blocked in accept4; a thread
        // inside a session sees the flag after its poll of at most 100 ms. The listener is closed
        // after the join, so its descriptor number cannot be reused while the thread still needs
        // it.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    // Files by path below the root ("Netpacks/A1/x.zip"); folders are implied.
    void addFile(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(bytes);
    }
    // Give the verb in upper case, since serve converts the received verb before the lookup. An
    // empty handler makes the server answer 502.
    void on(const std::string& verb, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[verb] = std::move(handler);
    }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }
    std::string greeting = "220 Fake FTP ready\r\n";
    // The listing lines LIST sends; empty: one Unix line per file of the current folder.
    std::vector<std::string> listing;
    // Bytes of RETR sent in pieces of this size, with this pause between them.
    std::size_t chunk = 65536;
    int chunkPauseMs = 0;

    std::string fileAt(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = files_.find(path);
        return it == files_.end() ? std::string() : it->second;
    }
    bool hasFile(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return files_.count(path) != 0;
    }

    std::atomic<bool> stop_{false};

private:
    void defaults() {
        handlers_["USER"] = [](Session& s, const std::string&) { s.reply("331 Password please\r\n"); };
        handlers_["PASS"] = [](Session& s, const std::string&) { s.reply("230 Logged in\r\n"); };
        handlers_["ACCT"] = [](Session& s, const std::string&) { s.reply("230 Account ok\r\n"); };
        for (const char* verb : {"TYPE", "MODE", "STRU"}) {
            handlers_[verb] = [](Session& s, const std::string&) { s.reply("200 Ok\r\n"); };
        }
        handlers_["CWD"] = [this](Session& s, const std::string& argument) {
            // The closing slash makes the match stop at a whole folder name: "A1/" matches
            // "A1/x.zip" but not "A10/x.zip".
            const std::string prefix = s.path(argument) + "/";
            bool exists = false;
            {
                std::lock_guard lock(mutex_);
                for (const auto& [path, bytes] : files_) exists = exists || path.rfind(prefix, 0) == 0;
            }
            if (!exists) return s.reply("550 No such folder\r\n");
            s.folder.push_back(argument);
            s.reply("250 Ok\r\n");
        };
        handlers_["PORT"] = [](Session& s, const std::string& argument) {
            int h[4], p[2];
            if (std::sscanf(argument.c_str(), "%d,%d,%d,%d,%d,%d", &h[0], &h[1], &h[2], &h[3], &p[0], &p[1]) != 6) {
                return s.reply("501 Bad PORT\r\n");
            }
            s.activeHost = std::to_string(h[0]) + "." + std::to_string(h[1]) + "." + std::to_string(h[2]) + "." + std::to_string(h[3]);
            // The port arrives as two bytes, high one first: 195,80 gives 195 * 256 + 80 = 50000.
            // PASV splits its port the same way in reverse.
            s.activePort = p[0] * 256 + p[1];
            s.reply("200 PORT ok\r\n");
        };
        handlers_["PASV"] = [](Session& s, const std::string&) {
            int port = 0;
            s.passiveListener = listenLoopback(port);
            s.reply("227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")\r\n");
        };
        handlers_["LIST"] = [this](Session& s, const std::string&) {
            std::string text;
            if (!listing.empty()) {
                for (const auto& line : listing) text += line + "\r\n";
            } else {
                std::lock_guard lock(mutex_);
                const std::string prefix = s.path("");
                for (const auto& [path, bytes] : files_) {
                    // A further slash after the prefix means the file lies in a subfolder, so it
                    // is left out: in Netpacks, "Netpacks/A1/x.zip" is not listed.
                    if (path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos) {
                        text += "-rw-r--r--   1 ftp ftp " + std::to_string(bytes.size()) + " Jan 02 10:20 " + path.substr(prefix.size()) + "\r\n";
                    }
                }
            }
            s.reply("150 Listing\r\n");
            const int data = s.openData();
            if (data < 0) return s.reply("425 No data connection\r\n");
            sendAll(data, text);
            ::close(data);
            // Sent after the data socket is closed, since that close is what marks the end of the
            // data for the client.
            s.reply("226 Done\r\n");
        };
        handlers_["RETR"] = [this](Session& s, const std::string& argument) {
            if (!hasFile(s.path(argument))) return s.reply("550 No such file\r\n");
            // Works on a copy, so a slow transfer does not hold the mutex.
            const std::string bytes = fileAt(s.path(argument));
            s.reply("150 Sending\r\n");
            const int data = s.openData();
            if (data < 0) return s.reply("425 No data connection\r\n");
            bool whole = true;
            // With the default chunk, 150000 bytes go out as 65536, 65536 and 18928. A failed send
            // or stop_ ends the loop early.
            for (std::size_t at = 0; at < bytes.size() && whole && !stop_; at += chunk) {
                whole = sendAll(data, bytes.substr(at, chunk));
                if (chunkPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(chunkPauseMs));
            }
            ::close(data);
            s.reply(whole ? "226 Done\r\n" : "426 Broken\r\n");
        };
        handlers_["QUIT"] = [](Session& s, const std::string&) { s.reply("221 Bye\r\n"); };
    }

    void serve() {
        while (!stop_) {
            const int control = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (control < 0) return;
            Session session{*this, control, {}, 0, -1, {}};
            sendAll(control, greeting);
            std::string pending;
            char buffer[512];
            bool open = true;
            while (open && !stop_) {
                pollfd p{control, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0) continue;
                const ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                pending.append(buffer, static_cast<std::size_t>(n));
                // TCP keeps no line boundaries: one read may hold several commands or part of one.
                // Complete lines are handled here and the rest waits in pending for the next read.
                for (std::size_t end; (end = pending.find("\r\n")) != std::string::npos;) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 2);
                    const auto space = line.find(' ');
                    std::string verb = line.substr(0, space);
                    for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
                    // The handler is copied under the lock and called after it is released.
                    // Handlers such as CWD, LIST and RETR lock the same non-recursive mutex and
                    // would deadlock otherwise.
                    Handler handler;
                    {
                        std::lock_guard lock(mutex_);
                        commands_.push_back(line);
                        auto it = handlers_.find(verb);
                        if (it != handlers_.end()) handler = it->second;
                    }
                    if (handler) handler(session, argument);
                    else session.reply("502 Not implemented\r\n");
                    // Ends the session even when a test has replaced the QUIT handler.
                    if (verb == "QUIT") open = false;
                }
            }
            // Still open when the client sent PASV but no transfer followed.
            if (session.passiveListener >= 0) ::close(session.passiveListener);
            ::close(control);
        }
    }

    int port_ = 0;
    int listener_ = -1;
    std::thread thread_;
    mutable std::mutex mutex_; // guards files_, handlers_ and commands_
    std::map<std::string, std::string> files_;
    std::map<std::string, Handler> handlers_;
    std::vector<std::string> commands_;
};

} // namespace testsupport

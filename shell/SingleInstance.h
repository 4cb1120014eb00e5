#pragma once
// One running program per user and caption: the first instance holds a lock file and listens on a
// local socket beside it; a second one finds the lock taken, asks the first through the socket to
// maximise its window, and ends. Both live in the user's runtime folder ($XDG_RUNTIME_DIR/parlavo,
// else a private folder of the user's under /tmp), which must be the user's own and closed to others.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

class SingleInstance {
public:
    // The only request a peer may send.
    static constexpr const char* kMaximizeRequest = "MAXIMIZE\n";

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Outcome { First, Second, NoFolder };
    // `caption` names the instance; `onMaximize` runs on the listener thread for each valid request
    // (it must only post). Second: the running one was asked to maximise.
    Outcome Claim(const std::string& caption, std::function<void()> onMaximize);
    // The folder the lock and socket live in; empty when no safe one can be had.
    static std::filesystem::path RuntimeFolder();

private:
    void Listen();
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_wakePipe[2] = {-1, -1};
    std::filesystem::path m_socketPath;
    std::function<void()> m_onMaximize;
    std::thread m_listener;
};

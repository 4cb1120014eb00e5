#include "shell/CanvasCustomLaunch.h"

#include <spawn.h>
#include <csignal>
#include <sys/wait.h>

#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

extern char** environ;

ProgramLaunch::~ProgramLaunch() {
    if (m_running.load() && m_pid > 0) ::kill(m_pid, SIGTERM);
    Reap();
}

void ProgramLaunch::Reap() {
    if (m_waiter.joinable()) m_waiter.join();
}

bool ProgramLaunch::Start(const std::string& path, platform::ui::HWND window, platform::ui::UINT message) {
    if (m_running.load() || path.empty()) return false;
    Reap();
    std::string argument0 = path;
    char* argv[] = {argument0.data(), nullptr};
    pid_t pid = -1;
    // A name without a folder is looked for on PATH, as the desktop's "open" finds a program.
    const int error = path.find('/') == std::string::npos ? ::posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv, environ)
                                                           : ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        LogError("The program \"%s\" could not be started (error %d)", path.c_str(), error);
        return false;
    }
    m_pid = pid;
    m_running = true;
    m_waiter = std::thread([this, pid, window, message] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_running = false;
        // The end is handed to the user-interface thread; the window may be gone by then.
        platform::ui::postMessage(window, message, WIFEXITED(status) ? WEXITSTATUS(status) : 255, 0);
    });
    return true;
}

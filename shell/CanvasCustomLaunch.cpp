#include "shell/CanvasCustomLaunch.h"

#include <spawn.h>
#include <unistd.h>
#include <csignal>
#include <mutex>
#include <sys/wait.h>

#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"

extern char** environ;

namespace {

std::mutex g_folderLock; // guards g_folder: screens on any thread may start a program
std::filesystem::path g_folder;

} // namespace

std::filesystem::path ProgramLaunch::ProgramFolder() {
    {
        std::lock_guard lock(g_folderLock);
        if (!g_folder.empty()) return g_folder;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

void ProgramLaunch::SetProgramFolder(const std::filesystem::path& folder) {
    std::lock_guard lock(g_folderLock);
    g_folder = folder;
}

std::string ProgramLaunch::Locate(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return name;
    const std::filesystem::path folder = ProgramFolder();
    if (folder.empty()) return name;
    // The tools built with the program stand beside it, whatever PATH holds.
    const std::filesystem::path beside = folder / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(beside, error) && ::access(beside.c_str(), X_OK) == 0) return beside.string();
    return name;
}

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
    const std::string file = Locate(path);
    std::string argument0 = file;
    char* argv[] = {argument0.data(), nullptr};
    pid_t pid = -1;
    // A name without a folder that is not beside the program is looked for on PATH, as the
    // desktop's "open" finds a program.
    const int error = file.find('/') == std::string::npos ? ::posix_spawnp(&pid, file.c_str(), nullptr, nullptr, argv, environ)
                                                           : ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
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

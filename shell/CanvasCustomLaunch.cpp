#include "shell/CanvasCustomLaunch.h"

#include <spawn.h>
#include <unistd.h>
#include <cerrno>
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

namespace {

// Spawns arguments[0] (located as Locate does) with the arguments as they are; the child's id, or
// -1 when it could not be started.
pid_t spawnProgram(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front().empty()) return -1;
    const std::string file = ProgramLaunch::Locate(arguments.front());
    std::vector<std::string> texts = arguments;
    texts.front() = file;
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The child gets standard input, output and error and nothing else of the program's: no file,
    // socket or pipe, whoever opened it and however.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A name without a folder that is not beside the program is looked for on PATH, as the
    // desktop's "open" finds a program.
    const int error = file.find('/') == std::string::npos
                          ? ::posix_spawnp(&pid, file.c_str(), &actions, nullptr, argv.data(), environ)
                          : ::posix_spawn(&pid, file.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        LogError("The program \"%s\" could not be started (error %d)", arguments.front().c_str(), error);
        return -1;
    }
    return pid;
}

int waitForEnd(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

} // namespace

bool ProgramLaunch::Start(const std::vector<std::string>& arguments, platform::ui::HWND window, platform::ui::UINT message) {
    if (m_running.load()) return false;
    Reap();
    const pid_t pid = spawnProgram(arguments);
    if (pid < 0) return false;
    m_pid = pid;
    m_running = true;
    m_waiter = std::thread([this, pid, window, message] {
        const int code = waitForEnd(pid);
        m_running = false;
        // The end is handed to the user-interface thread; the window may be gone by then.
        platform::ui::postMessage(window, message, static_cast<platform::ui::WPARAM>(code), 0);
    });
    return true;
}

bool ProgramLaunch::StartDetached(const std::vector<std::string>& arguments) {
    const pid_t pid = spawnProgram(arguments);
    if (pid < 0) return false;
    // Only the child's exit status is waited for, so that it leaves no zombie behind.
    std::thread([pid] { waitForEnd(pid); }).detach();
    return true;
}

#pragma once
// A program the screens start for the learner (the microphone test, the chapter uninstaller, the web
// browser): run by its path, or, when the path names no folder, found next to the running program
// first and then on PATH; its arguments handed over as they are, never through a shell. A waiting
// thread posts `message` to the window when the program has ended, so its end is handled on the
// user-interface thread; a detached start waits for nothing and reports nothing.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

#include "platform/ui/Messages.h"

class ProgramLaunch {
public:
    ProgramLaunch() = default;
    // A program still running is asked to end (SIGTERM) and waited for.
    ~ProgramLaunch();
    ProgramLaunch(const ProgramLaunch&) = delete;
    ProgramLaunch& operator=(const ProgramLaunch&) = delete;

    // False (nothing posted) when the program could not be started or one is still running.
    bool Start(const std::string& path, platform::ui::HWND window, platform::ui::UINT message) {
        return Start(std::vector<std::string>{path}, window, message);
    }
    // The program is arguments[0], the rest are its arguments.
    bool Start(const std::vector<std::string>& arguments, platform::ui::HWND window, platform::ui::UINT message);
    // Starts the program and returns at once; nobody waits for its end (it is reaped out of sight),
    // so any number may run side by side. False when it could not be started.
    static bool StartDetached(const std::vector<std::string>& arguments);
    bool IsRunning() const { return m_running.load(); }

    // The folder bare names are looked for in first: the running program's own, unless set (tests;
    // an empty path restores the default). One setting for the process.
    static std::filesystem::path ProgramFolder();
    static void SetProgramFolder(const std::filesystem::path& folder);
    // The file `name` starts: ProgramFolder()/name when `name` has no folder and an executable file
    // of that name is there, else `name` itself.
    static std::string Locate(const std::string& name);

private:
    void Reap();

    std::thread m_waiter;
    pid_t m_pid = -1;
    std::atomic<bool> m_running{false};
};

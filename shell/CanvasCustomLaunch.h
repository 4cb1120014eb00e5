#pragma once
// A program the settings screen starts for the learner (the microphone test): run by its path, or
// found on PATH when the path names no folder, with no arguments and no shell. A waiting thread
// posts `message` to the window when the program has ended, so its end is handled on the
// user-interface thread.
#include <atomic>
#include <string>
#include <thread>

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
    bool Start(const std::string& path, platform::ui::HWND window, platform::ui::UINT message);
    bool IsRunning() const { return m_running.load(); }

private:
    void Reap();

    std::thread m_waiter;
    pid_t m_pid = -1;
    std::atomic<bool> m_running{false};
};

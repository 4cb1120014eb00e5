#pragma once
// SIGTERM and SIGINT (a desktop session's logout, `timeout`, Ctrl+C in a terminal) become the
// program's own close: the handler only writes the signal's number to a pipe, and a watcher thread
// posts WM_CLOSE to the main window, so the close and its saves run on the user-interface thread as
// when the learner closes the window. A second signal ends the program at once, as it would have
// without us.

#include "platform/ui/Messages.h"

#include <atomic>
#include <mutex>
#include <thread>

class CloseSignals {
public:
    // Installs the handlers. A signal that comes before the watcher starts waits in the pipe.
    CloseSignals();
    // Puts the handlers back as they were and stops the watcher.
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // Starts the watcher thread. Until then the process has one thread, which the display's set-up
    // runs faster in (the C library takes no locks in a process of one thread).
    void StartWatching();
    // The window the close goes to. A signal that came before there was one is delivered now.
    void SetTarget(platform::ui::HWND window);
    // Whether a close signal has come.
    bool Received() const { return m_received; }

private:
    void Watch();
    void Deliver();

    int m_pipe[2] = {-1, -1};
    std::thread m_watcher;
    std::mutex m_lock; // guards m_target and m_pending between the watcher and the UI thread
    platform::ui::HWND m_target{};
    bool m_pending = false;
    std::atomic<bool> m_received{false};
};

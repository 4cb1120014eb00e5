#include "app/CloseSignals.h"

#include "platform/core/Log.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowSystem.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Written only while the handlers are installed; read by the handler, which may run on any thread.
int g_signalPipe = -1;
struct sigaction g_previous[2];
constexpr int kSignals[2] = {SIGTERM, SIGINT};
constexpr char kStop = 0; // not a signal number: tells the watcher to end

void onCloseSignal(int signal) {
    const int saved = errno;
    // The next one takes its default course: a program that does not close can still be ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    const char number = static_cast<char>(signal);
    (void)!write(g_signalPipe, &number, 1);
    errno = saved;
}

} // namespace

CloseSignals::CloseSignals() {
    if (pipe2(m_pipe, O_CLOEXEC) != 0) {
        LogError("Signals: no pipe for the close signals (%d); SIGTERM ends the program unsaved", errno);
        return;
    }
    g_signalPipe = m_pipe[1];
    for (int i = 0; i < 2; ++i) {
        struct sigaction action {};
        action.sa_handler = onCloseSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &action, &g_previous[i]);
        // A program started in the background is meant not to hear Ctrl+C: leave that as it was.
        if (g_previous[i].sa_handler == SIG_IGN) {
            sigaction(kSignals[i], &g_previous[i], nullptr);
        }
    }
}

void CloseSignals::StartWatching() {
    if (m_pipe[0] >= 0 && !m_watcher.joinable()) m_watcher = std::thread([this] { Watch(); });
}

CloseSignals::~CloseSignals() {
    if (m_pipe[0] < 0) {
        return;
    }
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    if (m_watcher.joinable()) {
        (void)!write(m_pipe[1], &kStop, 1);
        m_watcher.join();
    }
    g_signalPipe = -1;
    close(m_pipe[0]);
    close(m_pipe[1]);
}

void CloseSignals::Watch() {
    for (;;) {
        char number = kStop;
        const ssize_t got = read(m_pipe[0], &number, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || number == kStop) {
            return;
        }
        LogInfo("Signals: %s received: closing", number == SIGTERM ? "SIGTERM" : "SIGINT");
        m_received = true;
        std::lock_guard guard(m_lock);
        m_pending = true;
        Deliver();
    }
}

void CloseSignals::SetTarget(platform::ui::HWND window) {
    std::lock_guard guard(m_lock);
    m_target = window;
    Deliver();
}

void CloseSignals::Deliver() {
    if (m_pending && m_target) {
        m_pending = false;
        platform::ui::postMessage(m_target, platform::ui::WM_CLOSE, 0, 0);
    }
}

#pragma once
// A private X server for tests that show windows through the SDL back end. Xvfb picks a free
// display number itself (-displayfd), so tests started side by side never share one.
#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/ShellQuote.h"

namespace testsupport {

inline bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Xvfb {
public:
    // `screen` as Xvfb takes it, e.g. "800x600x24".
    explicit Xvfb(const std::string& screen) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c = 0;
        // The server writes its display number once it accepts connections.
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() { endChild(pid_, "Xvfb " + display_); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    // The shell words that start a program on this display: the display, no leak report (the X
    // libraries keep what they never free), and under ThreadSanitizer the graphics driver's own
    // reports set aside (its threads are not ours; every report of our code still counts). The
    // sanitizers split their options at blanks, colons and commas: the file's path is quoted for
    // them as well as for the shell.
    std::string programEnvironment() const {
        return "DISPLAY=" + display_ + " ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=\"${TSAN_OPTIONS:+$TSAN_OPTIONS:}\"" +
               shellQuote("suppressions=\"" PARLAVO_SOURCE_DIR "/tests/support/tsan-display.supp\"") + " ";
    }

private:
    std::string display_;
    pid_t pid_ = -1;
};

} // namespace testsupport

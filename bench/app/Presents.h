#pragma once
// A program's presents as a client of its X server sees them: the damage the server reports on its
// root window (one report a present).
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>

#include <chrono>
#include <functional>

namespace benchsupport {

// Takes the server's events until a present after which `shows` holds, and gives its time (when its
// report came); false when none came before `end`. `presents`, when given, counts the reports seen.
inline bool presentThatShows(Display* display, Damage damage, int damageEvent,
                             std::chrono::steady_clock::time_point end, const std::function<bool()>& shows,
                             std::chrono::steady_clock::time_point& at, int* presents = nullptr) {
    const int fd = ConnectionNumber(display);
    while (std::chrono::steady_clock::now() < end) {
        if (!XPending(display)) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != damageEvent + XDamageNotify) continue;
        const auto seen = std::chrono::steady_clock::now();
        if (presents) ++*presents;
        XDamageSubtract(display, damage, None, None);
        if (shows()) {
            at = seen;
            return true;
        }
    }
    return false;
}

} // namespace benchsupport

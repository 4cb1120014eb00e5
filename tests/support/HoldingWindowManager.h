#pragma once
// A window manager of the tests' own that holds back each window's first request to be shown, as a
// window manager that is still starting up may: it takes the redirection of the root window's
// children, ignores each window's first map request and maps the window on any later one. A
// window's request to move, resize or restack is done as asked. It runs on a thread of its own with
// a connection of its own to the display. The test links Xlib.
#include <X11/Xlib.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

class HoldingWindowManager {
public:
    explicit HoldingWindowManager(const std::string& display) {
        x_ = XOpenDisplay(display.c_str());
        if (!x_ || pipe(stop_) != 0) return;
        // A window gone before its request is answered gives an error the manager passes over; the
        // redirection refused (another manager holds it) leaves the manager not ready.
        refused().store(false);
        previousHandler_ = XSetErrorHandler(&noteError);
        XSelectInput(x_, DefaultRootWindow(x_), SubstructureRedirectMask);
        XSync(x_, False);
        if (refused().load()) return;
        thread_ = std::thread([this] { run(); });
    }
    ~HoldingWindowManager() {
        if (thread_.joinable()) {
            const char stop = 0;
            (void)!write(stop_[1], &stop, 1);
            thread_.join();
        }
        if (x_) {
            XCloseDisplay(x_);
            XSetErrorHandler(previousHandler_);
        }
        for (const int fd : stop_)
            if (fd >= 0) close(fd);
    }
    HoldingWindowManager(const HoldingWindowManager&) = delete;
    HoldingWindowManager& operator=(const HoldingWindowManager&) = delete;

    bool ready() const { return thread_.joinable(); }
    // The windows that asked to be shown, each with the number of its requests.
    std::map<Window, int> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static std::atomic<bool>& refused() {
        static std::atomic<bool> flag{false};
        return flag;
    }
    static int noteError(Display*, XErrorEvent* error) {
        if (error->error_code == BadAccess) refused().store(true);
        return 0;
    }

    void run() {
        pollfd fds[2] = {{ConnectionNumber(x_), POLLIN, 0}, {stop_[0], POLLIN, 0}};
        for (;;) {
            while (XPending(x_) > 0) {
                XEvent e;
                XNextEvent(x_, &e);
                handle(e);
            }
            XFlush(x_);
            if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
            if (fds[1].revents != 0) return;
        }
    }

    void handle(const XEvent& e) {
        if (e.type == MapRequest) {
            const Window w = e.xmaprequest.window;
            int asked = 0;
            {
                std::lock_guard lock(mutex_);
                asked = ++requests_[w];
            }
            if (asked > 1) XMapWindow(x_, w);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(x_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
    }

    Display* x_ = nullptr;
    int stop_[2] = {-1, -1};
    XErrorHandler previousHandler_ = nullptr;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::map<Window, int> requests_;
};

} // namespace testsupport

#include "platform/ui/SdlWindowShowing.h"

#include <SDL_syswm.h>

#include <poll.h>

#include <algorithm>
#include <string>

#include "platform/core/LoadableModule.h"
#include "platform/core/Log.h"

namespace platform::ui {
namespace {

// How long the window is waited for when it is first asked for, and how long after each request it
// is asked for again.
constexpr Uint64 kFirstWaitMs = 1000;
constexpr Uint64 kAskAgainMs = 2000;

// The Xlib calls made here, from the library that SDL's X11 driver has loaded already.
#define PARLAVO_XLIB_FUNCTIONS(X) \
    X(XMapRaised)                 \
    X(XFlush)                     \
    X(XCheckIfEvent)              \
    X(XConnectionNumber)

struct XlibLibrary {
#define PARLAVO_XLIB_MEMBER(call) decltype(&::call) call = nullptr;
    PARLAVO_XLIB_FUNCTIONS(PARLAVO_XLIB_MEMBER)
#undef PARLAVO_XLIB_MEMBER
};

bool loadXlib(XlibLibrary& table, std::string& error) {
    const char* name = "libX11.so.6";
    void* handle = openLibrary(name, error);
    if (!handle) return false;
#define PARLAVO_XLIB_FIND(call) &&findFunction(handle, name, #call, table.call, error)
    return true PARLAVO_XLIB_FUNCTIONS(PARLAVO_XLIB_FIND);
#undef PARLAVO_XLIB_FIND
}

const XlibLibrary* xlib(std::string* error) { return loadedOnFirstUse<XlibLibrary, loadXlib>(error); }

// The window's X display and window; false under another video driver.
bool xWindowOf(SDL_Window* window, Display*& display, Window& xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr && xwindow != 0;
}

Bool isMapOf(Display*, XEvent* event, XPointer window) {
    return event->type == MapNotify && event->xmap.window == *reinterpret_cast<Window*>(window);
}

// Whether the X server reports `xwindow` mapped within `limitMs`; the report is taken from the
// display's queue, as SDL takes it when it waits itself.
bool mappedWithin(const XlibLibrary& x, Display* display, Window xwindow, Uint64 limitMs) {
    const Uint64 end = SDL_GetTicks64() + limitMs;
    for (;;) {
        XEvent event;
        if (x.XCheckIfEvent(display, &event, &isMapOf, reinterpret_cast<XPointer>(&xwindow))) return true;
        const Uint64 now = SDL_GetTicks64();
        if (now >= end) return false;
        pollfd connection{x.XConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(end - now));
    }
}

} // namespace

SdlWindowShowing::SdlWindowShowing(SDL_Window* window) : window_(window), madeAt_(SDL_GetTicks64()) {
    Display* display = nullptr;
    Window xwindow = 0;
    std::string error;
    const bool underX = xWindowOf(window_, display, xwindow);
    // Which of the display's windows is the program's, for whoever looks at the display from outside.
    if (underX) LogInfo("Window: X id 0x%lx", static_cast<unsigned long>(xwindow));
    const XlibLibrary* x = underX ? xlib(&error) : nullptr;
    if (!error.empty()) LogError("The program's window is shown through SDL: %s", error.c_str());
    if (!x) {
        SDL_ShowWindow(window_);
        shown_ = true;
        return;
    }
    ask();
    if (mappedWithin(*x, display, xwindow, kFirstWaitMs)) {
        // Mapped: SDL notes the window shown (and, without a window manager, gives it the keyboard)
        // and has nothing more to wait for.
        SDL_ShowWindow(window_);
        shown_ = true;
        return;
    }
    LogInfo("The window manager has not shown the program's window within %llu ms: it is asked again every %llu ms "
            "until it does",
            static_cast<unsigned long long>(kFirstWaitMs), static_cast<unsigned long long>(kAskAgainMs));
}

int SdlWindowShowing::beforeWait(int timeoutMs) {
    if (shown_) return timeoutMs;
    const Uint64 now = SDL_GetTicks64();
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) {
        shown_ = true;
        LogInfo("The program's window is shown, %llu ms after it was made, at request %d",
                static_cast<unsigned long long>(now - madeAt_), asks_);
        return timeoutMs;
    }
    if (now - askedAt_ >= kAskAgainMs) {
        ask();
        LogInfo("The program's window is not shown %llu ms after it was made: the window manager is asked again "
                "(request %d)",
                static_cast<unsigned long long>(now - madeAt_), asks_);
    }
    const int untilNext = static_cast<int>(askedAt_ + kAskAgainMs - std::min(now, askedAt_ + kAskAgainMs));
    return timeoutMs < 0 ? untilNext : std::min(timeoutMs, untilNext);
}

// Maps the window through SDL's own connection, so that SDL reads the answer (and marks the window
// shown) as it reads the display's other events.
void SdlWindowShowing::ask() {
    askedAt_ = SDL_GetTicks64();
    Display* display = nullptr;
    Window xwindow = 0;
    const XlibLibrary* x = xWindowOf(window_, display, xwindow) ? xlib(nullptr) : nullptr;
    if (!x) return;
    x->XMapRaised(display, xwindow);
    x->XFlush(display);
    ++asks_;
}

} // namespace platform::ui

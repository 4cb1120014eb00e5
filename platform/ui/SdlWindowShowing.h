#pragma once
// Showing the display's window without standing on one answer of the window manager. Under X, SDL 2
// shows a window by asking for it to be mapped and then waiting, with no time limit, until it is: a
// window manager that loses the request (one still starting up) would hold the program there until
// something else maps the window. The window is made hidden instead; it is asked for here, waited for
// a short while, and asked for again every few seconds until the window manager shows it. Under
// other video drivers SDL shows it as it does.
#include <SDL.h>

namespace platform::ui {

class SdlWindowShowing {
public:
    // Asks for `window`, made hidden, to be shown and waits up to a second for it.
    explicit SdlWindowShowing(SDL_Window* window);

    // Called before each wait for input, once SDL has read the display's events: asks again when
    // the window is still not shown a few seconds after the last request. Answers how long the wait
    // may last: `timeoutMs` (-1: without limit), or less when the next request comes first.
    int beforeWait(int timeoutMs);

private:
    void ask();

    SDL_Window* window_;
    bool shown_ = false;
    int asks_ = 0;
    Uint64 madeAt_ = 0;
    Uint64 askedAt_ = 0;
};

} // namespace platform::ui

#pragma once
// The wait cursor while an object of this class lives (a screen switch, a long search); the cursor
// before it comes back at its end. Nothing happens where there is no desktop (tests without one).

#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {

class WaitCursor {
public:
    WaitCursor() : previous_(Desktop::current() ? setCursor(loadCursor(SystemCursor::Wait)) : Cursor{}) {}
    ~WaitCursor() {
        if (Desktop::current()) setCursor(previous_);
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    Cursor previous_;
};

} // namespace platform::ui

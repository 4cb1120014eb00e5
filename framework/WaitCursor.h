#pragma once
// The wait cursor while a piece of work runs: shown when made, the previous cursor back when gone.
#include "platform/ui/Backend.h"
#include "platform/ui/WindowSystem.h"

class TWaitCursor {
public:
    TWaitCursor() : previous_(platform::ui::setCursor(platform::ui::loadCursor(platform::ui::SystemCursor::Wait))) {}
    ~TWaitCursor() { platform::ui::setCursor(previous_); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    platform::ui::Cursor previous_;
};

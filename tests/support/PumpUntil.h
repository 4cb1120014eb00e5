#pragma once
// Pumps a desktop's messages until a condition holds, for work that finishes in real time (a
// network transfer on a worker thread): at most about twenty seconds, room for a sanitizer build on a
// loaded machine; false when it never held.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/ui/Desktop.h"

namespace testsupport {

inline bool pumpUntil(platform::ui::Desktop& desk, const std::function<bool()>& done) {
    for (int i = 0; i < 4000; ++i) {
        desk.pumpPending();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace testsupport

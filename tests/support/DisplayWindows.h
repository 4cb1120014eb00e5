#pragma once
// What an X server holds, in words, for a test that did not find a window there: its top-level
// windows with their map states, places, names, classes and processes, and one window's own state
// (whether it exists, its map state, place and parent). Read with xwininfo and xprop.
#include <regex>
#include <string>

#include "tests/support/TestFiles.h"

namespace testsupport {

// Each top-level window of `display` on a line of its own: its id, map state, geometry, WM_NAME,
// WM_CLASS and _NET_WM_PID.
inline std::string describeTopLevelWindows(const std::string& display) {
    return outputOf("export DISPLAY=" + display +
                    "; for w in $(xwininfo -root -children 2>&1 | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*/\\1/p'); do"
                    " echo \"$w: $(xwininfo -id $w 2>&1 | sed -n 's/^ *Map State: //p;s/^ *-geometry //p' | tr '\\n' ' ')"
                    "$(xprop -id $w WM_NAME WM_CLASS _NET_WM_PID 2>&1 | tr '\\n' ' ')\"; done");
}

// The state of the window `id` ("0x..." as the X server names it) on `display`: whether it exists,
// its map state, geometry and parent.
inline std::string describeWindow(const std::string& display, const std::string& id) {
    if (!std::regex_match(id, std::regex("0x[0-9a-fA-F]+"))) return "\"" + id + "\" is no window id";
    return outputOf("export DISPLAY=" + display + "; xwininfo -id " + id +
                    " 2>&1 | grep -E 'Window id|Map State|Absolute|Width|Height|error'; xwininfo -children -id " + id +
                    " 2>&1 | grep 'Parent window id'");
}

} // namespace testsupport

#pragma once
// The speech server's hidden window "SRWin": the engine and the pass-through capture report to it,
// and its procedure hands states, results, errors and recorded buffers to the server, so every
// client callback runs on the user-interface thread.

#include "platform/ui/Messages.h"

// Null when the window could not be made (a message box says so).
platform::ui::HWND CreateSRWindow();
// Closes the window through its own procedure and unregisters the class.
void DestroySRWindow(platform::ui::HWND window);

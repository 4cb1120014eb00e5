#pragma once
// The speech server's message boxes. Only the user-interface thread can show one; a failure met on
// another thread (the first start phase runs on the init thread) is written as an error line.

#include "platform/ui/Messages.h"

#include <string>

void ShowSpeechBox(const std::string& text, const std::string& caption, platform::ui::UINT type);

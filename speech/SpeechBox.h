#pragma once
// The speech server's message boxes. Only the user-interface thread can show one; a failure met on
// another thread (the first start phase runs on the init thread) is written as an error line.

#include "platform/ui/Messages.h"

#include <string>

void ShowSpeechBox(const std::string& text, const std::string& caption, platform::ui::UINT type);

// While one lives, the boxes are written as error lines and not shown: a screen being left stops its
// listening, and a failure met there would otherwise come in front of the screen the learner went to.
class SpeechBoxesHeld {
public:
    SpeechBoxesHeld();
    ~SpeechBoxesHeld();
    SpeechBoxesHeld(const SpeechBoxesHeld&) = delete;
    SpeechBoxesHeld& operator=(const SpeechBoxesHeld&) = delete;
};

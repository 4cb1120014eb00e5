/*
 * Joins the framework frame's received messages and the main frame's own into one compile-time
 * table.
 */
#pragma once
// What the main frame receives (platform/ui/ReceivedMessages.h): the frame's messages and its own.

#include "framework/FrameWindow.h"
#include "shell/DictionaryDialog.h"
#include "shell/ShellMessages.h"

inline constexpr std::array kMainFrameMessages = platform::ui::joinMessages(
    kFrameWindowMessages,
    std::array{PARLAVO_RECEIVED(MSG_NAVIGATE), PARLAVO_RECEIVED(MSG_SET_LESSONBAR_STATE), PARLAVO_RECEIVED(MSG_OPEN_CHAPTER),
               PARLAVO_RECEIVED(MSG_INIT_MESSAGE), PARLAVO_RECEIVED(MSG_LEARNER_NOT_SAVED),
               PARLAVO_RECEIVED(MSG_SCRIPT_STEP),
               PARLAVO_RECEIVED(MSG_DICTIONARY_CLOSED)});
// A number listed twice, here or in the framework's list, stops the build, because
// firstRepeatedNumber then answers an entry.
static_assert(platform::ui::firstRepeatedNumber(kMainFrameMessages) == nullptr);

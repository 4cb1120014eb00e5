#pragma once
// What the framework's controls tell the window they sit in, and so what every screen (canvas) and
// every dialog receives from them (platform/ui/ReceivedMessages.h). A screen or dialog that hears
// more lists its own by joining its base's list here.

#include "framework/Animation.h"
#include "framework/Button.h"
#include "framework/ButtonBase.h"
#include "framework/Canvas.h"
#include "framework/ControlCommand.h"
#include "framework/EditBox.h"
#include "framework/HyperStatic.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PopupMenu.h"
#include "platform/ui/ReceivedMessages.h"

inline constexpr std::array kControlNotices = std::array{
    PARLAVO_RECEIVED(MSG_BUTTON_DOWN),     PARLAVO_RECEIVED(MSG_BUTTON_UP),      PARLAVO_RECEIVED(MSG_POPUP_CLOSED),
    PARLAVO_RECEIVED(MSG_ANIMATION_DONE),  PARLAVO_RECEIVED(MSG_LIST_ARROW_KEY), PARLAVO_RECEIVED(MSG_HYPERTEXT),
    PARLAVO_RECEIVED(MSG_POPUP_COMMAND),   PARLAVO_RECEIVED(MSG_CONTROL_COMMAND), PARLAVO_RECEIVED(MSG_EDIT_CLICK),
    PARLAVO_RECEIVED(MSG_FLEXBUTTON_UP),
};
static_assert(platform::ui::firstRepeatedNumber(kControlNotices) == nullptr);

// A screen: its controls' notices and the prompt it plays itself.
inline constexpr std::array kCanvasMessages =
    platform::ui::joinMessages(kControlNotices, std::array{PARLAVO_RECEIVED(MSG_PLAY_INTRO_PROMPT)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasMessages) == nullptr);

// A dialog (PLVDialog and the dialogs made from it): its controls' notices.
inline constexpr std::array kDialogMessages = kControlNotices;

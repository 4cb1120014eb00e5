#pragma once
// The main frame's own window messages.

// The navigation message (MSG_NAVIGATE) is the data bars' own.
#include "framework/DataBarToolBar.h"
#include "shell/ScreenIds.h"

inline constexpr unsigned MSG_SET_LESSONBAR_STATE = 0x8041;
inline constexpr unsigned MSG_OPEN_CHAPTER = 0x8042;
// A message box of the start-up (wParam: its text's id in the string table), posted by the init
// thread so that it never waits on the user-interface thread.
inline constexpr unsigned MSG_INIT_MESSAGE = 0x80E0;
// A write of the learner's file failed: the learner is told (once, until a write succeeds).
inline constexpr unsigned MSG_LEARNER_NOT_SAVED = 0x80E2;
// The next command of a script run (ScriptRunner).
inline constexpr unsigned MSG_SCRIPT_STEP = 0x80E1;
// The exit command of the frame.
inline constexpr unsigned ID_APP_EXIT = 0xE141;
// The frame's system commands (WM_SYSCOMMAND).
inline constexpr unsigned kScMinimize = 0xF020;
inline constexpr unsigned kScMaximize = 0xF030;
inline constexpr unsigned kScRestore = 0xF120;

#pragma once
// The main frame's own window messages.

// The navigation message (MSG_NAVIGATE) is the data bars' own.
#include "framework/DataBarToolBar.h"

inline constexpr unsigned MSG_SET_LESSONBAR_STATE = 0x8041;
inline constexpr unsigned MSG_OPEN_CHAPTER = 0x8042;
// A message box of the start-up (wParam: its text's id in the string table), posted by the init
// thread so that it never waits on the user-interface thread.
inline constexpr unsigned MSG_INIT_MESSAGE = 0x80E0;
// The next command of a script run (ScriptRunner).
inline constexpr unsigned MSG_SCRIPT_STEP = 0x80E1;
// The exit command of the frame.
inline constexpr unsigned ID_APP_EXIT = 0xE141;

// Screen ids the frame serves or names.
enum : int {
    kIdSignIn = 141,
    kIdHome = 102,
    kIdSettings = 160,
    kIdProgress = 161,
    kIdGrammarScreen = 167,
    kIdConversation = 170,
    kIdOnline = 307,
    kIdTourMedia = 308,
    kIdHelp = 311,
    kIdLessonPrev4 = 315,
    kIdLessonNext4 = 316,
    kIdExtendedCourse = 321,
    kIdExit = 323,
    kIdPreTest = 328,
    kIdCultural = 335,
    kIdTour = 338,
    kIdLessonNext5 = 342,
    kIdLessonPrev5 = 343,
    kIdBack = 344,
    kIdDictionary = 345,
    kIdExtendedMain = 346,
    kIdCredits = 347,
};

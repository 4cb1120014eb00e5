/*
 * Gathers the screen folders' registration, load-ahead and hook functions behind three calls for
 * start-up.
 */
#include "app/ProgramScreens.h"

#include "exercises/Register.h"
#include "lessons/Register.h"
#include "online/ShellHooks.h"
#include "online/screens/Register.h"
#include "shell/MainFrame.h"
#include "shell/Register.h"
#include "shell/UserPreferences.h"
#include "sims/Register.h"

void RegisterProgramScreens() {
    RegisterShellScreens();
    RegisterSimsScreens();
    RegisterExerciseScreens();
    RegisterLessonScreens();
    RegisterOnlineScreens();
}

void LoadScreensAhead() { LoadLessonScreensAhead(); }

void InstallOnlineShellHooks() {
    // The frame is looked up at each call, not now, so the hooks can be installed before the main
    // frame exists; until then the first one answers null.
    SetOnlineShellHooks({[] {
                             CMainFrame* frame = GetMainFrame();
                             return frame ? frame->GetInfoManager() : nullptr;
                         },
                         [](CDATAUsrPreferences& record) { return GetUserPreferences(&record); }});
}

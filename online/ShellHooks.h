#pragma once
// What the online screens and the download dialog ask of the application shell (the main frame's
// InfoManager and the current learner's preferences). The shell installs these at start-up; until
// it does, and in tests that set none, there is no InfoManager and no learner.

#include <functional>

class InfoManager;
class CDATAUsrPreferences;

struct OnlineShellHooks {
    // CMainFrame::GetInfoManager: the frame's InfoManager, or null.
    std::function<InfoManager*()> getInfoManager;
    // GetUserPreferences: copies the learner's preferences with the sign-in name set; 0 and the
    // record unchanged without an InfoManager.
    std::function<int(CDATAUsrPreferences&)> getUserPreferences;
};

void SetOnlineShellHooks(OnlineShellHooks hooks);
InfoManager* GetShellInfoManager();
int GetShellUserPreferences(CDATAUsrPreferences& record);

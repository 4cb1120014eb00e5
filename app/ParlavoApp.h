#pragma once
// The program's application object as far as the framework needs one to start: the variables read
// from "App.plv", the start-up libraries, and a main frame that shows the start screen's backdrop.
// The shell's screens, navigation and data arrive with the application shell.
#include <memory>
#include <string>

#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/RegistryStore.h"

// The settings file a course folder may hold in place of what an installer writes to the registry
// (the "TRL" library folder, for one); read-only, consulted when the user's settings lack a value.
inline constexpr const char* kCourseSettingsFile = "Parlavo.reg";

class CMainApp : public TFrameworkApp {
public:
    CMainApp();
    ~CMainApp() override;

    NamedValueTable* GetAppVariables() override;
    bool OpenLibraries() override;
    void InitTextStyles() override {}
    bool InitInstance() override;
    int ExitInstance() override;

    TFrameWindow* GetFrame() const { return m_pFrame.get(); }
    // Whether the start screen could be drawn (its backdrop found) when the frame was made.
    bool StartScreenShown() const;

private:
    std::unique_ptr<platform::RegistryStore> m_courseSettings;
    std::unique_ptr<TFrameWindow> m_pFrame;
};

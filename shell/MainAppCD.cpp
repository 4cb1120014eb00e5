// STAND-IN, replaced when the CD location lands (the chapter's CD from the course items and the
// built-in table, the CD-change dialog): until then no chapter needs a CD.
#include "shell/MainApp.h"

int CMainApp::GetCDForChapter(std::string_view) { return 99; }

std::string CMainApp::GetVolumeLabelText(int) {
    return GetAppString("VOLUME_LABEL") + std::to_string(GetCDLocation().GetCurrentCD());
}

int CMainApp::AskForCD(int cd) { return TFrameworkApp::AskForCD(cd); }

/*
 * Makes the online screens known to the shell by name and lists the text variables they depend on.
 * Each screen name is paired with a small factory, so registering creates no screen; an object
 * comes into being only when the shell calls the factory. A new screen needs its factory here, and
 * the texts it reads belong in the list at the end.
 */
#include "online/screens/Register.h"

#include <memory>

#include "online/screens/CanvasLessonsDownload.h"
#include "online/screens/CanvasLessonsMain.h"
#include "online/screens/CanvasOnline.h"
#include "online/screens/CanvasNetpacksMenu.h"
#include "shell/CourseCheck.h"
#include "shell/ScreenRegistry.h"

void RegisterOnlineScreens() {
    // The factory takes a number because the registry's signature has one; these screens ignore it
    // and each call makes a fresh object.
    shell::RegisterScreenFactory("CCanvasLessonsDownload",
                                 [](std::uint16_t) { return std::make_unique<CCanvasLessonsDownload>(); });
    shell::RegisterScreenFactory("CCanvasNetpacksMenu",
                                 [](std::uint16_t) { return std::make_unique<CCanvasNetpacksMenu>(); });
    shell::RegisterScreenFactory("CCanvasLessonsMain",
                                 [](std::uint16_t) { return std::make_unique<CCanvasLessonsMain>(); });

    // The online services.
    shell::RegisterScreenFactory("CCanvasOnline", [](std::uint16_t) { return std::make_unique<CCanvasOnline>(); });

    // The texts the online screens and their dialogs read.
    AddRequiredAppVariables({"DEFAULT_CATEGORY", "DOWNLOAD_DIALOG_ERROR1", "DOWNLOAD_DIALOG_ERROR2",
                             "DOWNLOAD_DIALOG_ERROR3", "DOWNLOAD_DIALOG_ERROR4", "DOWNLOAD_DIALOG_ERROR5", "DownloadLesson",
                             "GET_DL_LESSONS", "GO_BACK", "MORE_MSG", "NETPACK_TEXT", "NETPACK_UNINST",
                             "NETPACK_UNINST_FAILED", "NO_LESSONS_AVAIL", "ONLINE_OPEN_FAILED", "ONLINE_WELCOME_MSG",
                             "STUDY_GROUP_MSG", "STUDY_GROUP_MSG1", "STUDY_GROUP_MSG2",
                             "STUDY_PLAN_MSG", "StudyGroup", "StudyPlan", "WEB_PAGE_MSG", "WebPage"});
}

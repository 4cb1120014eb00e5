#include "exercises/activities/ActivitySupport.h"

#include "exercises/CanvasExercise.h"
#include "framework/FrameWindow.h"
#include "shell/MainApp.h"

namespace {
// The course mode of a downloaded chapter; the screen's kinds of library.
constexpr int kDownloadedCourse = 2;
constexpr int kChapterLibraryKind = 0;
constexpr int kOwnLibraryKind = 1;
} // namespace

bool InDownloadedChapter() {
    const CMainApp* app = GetMainApp();
    return app && app->m_nCourseMode == kDownloadedCourse;
}

void OpenWordSoundLibrary(CCanvasExercise* screen) {
    if (screen) screen->OpenLibrary(InDownloadedChapter() ? kChapterLibraryKind : kOwnLibraryKind);
}

InfoManager* ActivityInfo() {
    TFrameWindow* frame = GetFrameWindow();
    return frame ? frame->GetInfoManager() : nullptr;
}

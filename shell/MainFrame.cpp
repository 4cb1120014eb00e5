#include "shell/MainFrame.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "data/GlobalRecords.h"
#include "framework/BackDrop.h"
#include "framework/ProgramIcons.h"
#include "framework/StringTable.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TLibrary.h"
#include "resources/TResourceManager.h"
#include "shell/CanvasExtCourseMain.h"
#include "shell/CanvasExtCourseSubMenu.h"
#include "shell/CanvasSignIn.h"
#include "shell/DictionaryDialog.h"
#include "shell/HelpWindow.h"
#include "shell/LearnerFileTexts.h"
#include "shell/MainApp.h"
#include "shell/PlaceholderCanvas.h"
#include "shell/ShellMessages.h"
#include "shell/ShellScreens.h"
#include "speech/KWSpeechServer.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

// Whether the learner's writable copy or the course has the file: a downloaded chapter's files are
// in the copy only.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(platform::readPath(path.string()), ec);
}

} // namespace

CMainFrame* GetMainFrame() { return dynamic_cast<CMainFrame*>(GetFrameWindow()); }
void ResetFirstSignIn() { FirstSignIn() = true; }

CMainFrame::CMainFrame() : m_strUserName(GetAppString("NO_USER_SEL")), m_infoManager() {
    m_infoManager.m_UserDataManager.m_fnSaveOutcome = [this](bool saved) { NoteLearnerSaved(saved); };
}

void CMainFrame::NoteLearnerSaved(bool saved) {
    if (saved) {
        m_bSaveFailureTold = false;
        return;
    }
    if (m_bSaveFailureTold || m_bLearnerDataUnkept) return;
    m_bSaveFailureTold = true;
    // The box that asks for this save tells the failure itself.
    if (m_bKeepingResults) return;
    // Told from the message loop, never in the middle of the screen that recorded the result.
    if (HasWindow()) ui::postMessage(m_hWnd, MSG_LEARNER_NOT_SAVED, 0, 0);
}

void CMainFrame::SaveLearnerAtExit() {
    UserDataManager& user = m_infoManager.m_UserDataManager;
    if (m_infoManager.m_strUserPath.empty() || !(user.m_bProgressDirty || user.m_bStatisticsDirty)) return;
    if (user.SaveAll())
        LogInfo("The learner's results not yet saved were saved at exit");
    else
        LogError("%s - the learner's latest results could not be saved at exit: %s", m_infoManager.m_strUserPath.c_str(),
                 user.LastSaveFailure().c_str());
}

void CMainFrame::KeepLearnerResults(LearnerLeaving leaving) {
    UserDataManager& user = m_infoManager.m_UserDataManager;
    const std::string path = m_infoManager.m_strUserPath;
    // The start-up said already that nothing of this run can be kept.
    if (path.empty() || !user.HasUnsavedResults() || m_bLearnerDataUnkept) return;
    m_bKeepingResults = true;
    const char* when = leaving == LearnerLeaving::Exit ? "at exit" : "at a change of learner";
    while (!user.SaveAll()) {
        const std::string text = shell::ProgramText(leaving == LearnerLeaving::Exit ? kIdsUnsavedAtExit : kIdsUnsavedAtChange,
                                                    {shell::LearnerOfPath(path), shell::SaveProblemText(user.LastSaveProblem())});
        LogError("The learner was told: %s", text.c_str());
        if (ui::messageBox(m_hWnd, text, GetAppString("TITLE"), ui::MB_RETRYCANCEL | ui::MB_ICONEXCLAMATION) == ui::IDRETRY)
            continue;
        LogError("%s - the learner chose to go on without the latest results, which were not saved %s: %s", path.c_str(),
                 when, user.LastSaveFailure().c_str());
        // Let go knowingly: nothing later writes them (nor tries to, at the very end).
        user.m_bProgressDirty = user.m_bStatisticsDirty = false;
        break;
    }
    if (!user.HasUnsavedResults() && user.LastSaveProblem() == SaveProblem::None)
        LogInfo("The learner's results not yet saved were saved %s", when);
    m_bKeepingResults = false;
}

CMainFrame::~CMainFrame() {
    // The help window and the frame-built screens go before the framework frame and its registered
    // screens.
    m_pHelp.reset();
    m_pDictionary.reset();
    m_pExtCourseMain.reset();
    m_pCourseChapters.reset();
    m_pMediaScreen.reset();
    m_pTour.reset();
    m_pSignIn.reset();
    m_pConversation.reset();
}

void CMainFrame::GetCreateParams(FrameCreateParams& params) {
    params.title = GetAppString("TITLE");
    // The frame draws its own top strip: no caption, no maximise box.
    params.style = ui::WS_OVERLAPPEDWINDOW & ~(ui::WS_CAPTION | ui::WS_MAXIMIZEBOX);
    // On a screen up to 1024 wide the frame is shown maximised, and without its borders it covers the
    // screen exactly, so its strip's caption buttons stay on the screen.
    int width = 0, height = 0;
    if (const TFrameworkApp* app = GetFrameworkApp()) app->GetScreenSize(width, height);
    if (width <= 1024 && width > 0 && height > 0) params.rect = {0, 0, width, height};
}

std::shared_ptr<const ui::Bitmap> CMainFrame::GetFrameIcon() { return framework::LoadProgramIcon(128); }

void CMainFrame::CloseSpeechDatabase() {
    LogInfo("CMainFrame::CloseSpeechDatabase");
    LogInfo("CMainFrame::CloseSpeechDatabase done");
}

void CMainFrame::OpenSpeechDatabase(const std::string&) {
    std::string name = GetAppString("SpeechDatabase");
    CMainApp* app = GetMainApp();
    if (app && app->m_nCourseMode == 2) name += m_strChapterId;
    LogInfo("CMainFrame::OpenSpeechDatabase %s", name.c_str());
    // The first call waits for the server's start; the server reopens only for another database.
    if (CKWSpeechServer* server = app ? app->GetSpeechServer() : nullptr) server->ChangeDatabase(name);
    LogInfo("CMainFrame::OpenSpeechDatabase done");
}

bool CMainFrame::ReleaseCanvas(TCanvas* screen) {
    if (!screen || screen != m_pTour.get()) return false;
    m_pTour.reset();
    return true;
}

std::string CMainFrame::GetCourseItemText(const std::string& chapter) {
    std::string text;
    bool found = false;
    GetInfoManager()->m_GlobalDataManager.m_dlCourseItems.ForEach([&](const CDATABase* record) {
        const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
        if (!found && item && item->m_strChapter == chapter) {
            text = item->m_strTitle;
            found = true;
        }
    });
    return text;
}

InfoManager* CMainFrame::GetInfoManager() {
    // Loaded at the first call (the sign-in screen's, while the frame is being made).
    if (!m_bInfoLoaded) {
        m_bInfoLoaded = true;
        m_infoManager.m_strGlobalPath = (fs::path(::GetDataPath()) / "global.plv").string();
        m_bCourseDataRead = m_infoManager.m_GlobalDataManager.LoadAll();
        if (!m_bCourseDataRead)
            LogError("The course data could not be read: %s", m_infoManager.m_strGlobalPath.c_str());
    }
    return &m_infoManager;
}

// ---- chapters ----

bool CMainFrame::IsValidChapterId(const std::string& chapterId) {
    if (chapterId.empty() || chapterId.size() > 8) return false;
    for (unsigned char c : chapterId)
        if (!std::isalnum(c)) return false;
    return true;
}

bool CMainFrame::OpenChapterNumber(int number) {
    char id[16];
    std::snprintf(id, sizeof id, "%02d", number);
    return OpenChapter(id);
}

namespace {
// Where a chapter's library is: the data folder, else the chapter's CD; empty when neither has it.
std::string findChapterLibrary(const std::string& id, bool* askedCd) {
    const std::string leaf = "Chap" + id + ".trl";
    const fs::path local = fs::path(::GetDataPath()) / "Chapter Libraries" / leaf;
    if (pathExists(local)) return local.string();
    TFrameworkApp* app = GetFrameworkApp();
    if (!app) return {};
    const int cd = app->GetCDForChapter(id);
    app->GetCDLocation().SetCurrentCD(cd);
    if (askedCd) *askedCd = true;
    const std::string base = cd != 99 ? app->GetCDPath() : std::string();
    const fs::path onCd = fs::path(base.empty() ? std::string(".") : base) / "Chapter Libraries" / leaf;
    return pathExists(onCd) ? onCd.string() : std::string();
}
} // namespace

bool CMainFrame::OpenChapter(std::string chapterId) {
    if (chapterId == m_strChapterId) return true;
    TFrameworkApp* app = GetFrameworkApp();
    if (!app) return false;
    if (!IsValidChapterId(chapterId)) {
        LogError("OpenChapter: \"%s\" is not a chapter id (letters and digits, at most 8)", chapterId.c_str());
        return false;
    }
    if (chapterId.size() == 1) chapterId = "0" + chapterId;
    const int cd = app->GetCDForChapter(chapterId);
    app->GetCDLocation().SetCurrentCD(cd);
    if (cd != 99 && app->GetCDPath().empty()) return false;

    // The library is looked for before any data changes, so a missing one leaves the open chapter
    // as it was.
    if (findChapterLibrary(chapterId, nullptr).empty()) {
        ui::messageBox(m_hWnd, "The Chapter Resources could not be found", GetAppString("TITLE"), ui::MB_OK);
        return false;
    }
    const std::string previousPath = m_infoManager.m_strChapterPath;
    // A failure after the data changed puts the open chapter's data back; when even that fails, no
    // chapter counts as open, so the next open of any id reads its data again.
    auto restore = [&] {
        m_infoManager.m_strChapterPath = previousPath;
        if (m_strChapterId.empty() || !m_infoManager.m_ChapterDataManager.LoadAll()) m_strChapterId.clear();
    };
    m_infoManager.m_strChapterPath = (fs::path(::GetDataPath()) / ("CHAPTER" + chapterId + ".PLV")).string();
    if (!m_infoManager.m_ChapterDataManager.LoadAll()) {
        ui::messageBox(m_hWnd, "Could not open the Data Correctly", GetAppString("TITLE"), ui::MB_OK);
        restore();
        return false;
    }
    if (!OpenChapterLibrary(chapterId)) {
        ui::messageBox(m_hWnd, "The Chapter Resources could not be found", GetAppString("TITLE"), ui::MB_OK);
        restore();
        return false;
    }
    m_strChapterId = chapterId;
    return true;
}

void CMainFrame::ForgetChapter(const std::string& chapterId) {
    if (chapterId.empty() || !platform::cp1252::equalNoCase(chapterId, m_strChapterId)) return;
    LogInfo("CMainFrame: chapter %s is no longer open", chapterId.c_str());
    m_strChapterId.clear();
    m_strChapterLibrary.clear();
    m_infoManager.m_ChapterDataManager.ClearAll();
    m_infoManager.m_strChapterPath.clear();
    // With no chapter open a screen shown again would not read its data again: the screens made
    // while a chapter was open go, but the current one and those the cache keeps for the run (the
    // catalog with its download), which a learner reaches only through a chapter opened anew.
    for (auto it = m_screenChapters.begin(); it != m_screenChapters.end();) {
        CanvasEntry* entry = it->second.empty() ? nullptr : FindCanvasEntry(it->first);
        if (!entry || (entry->flags & CANVAS_NEVER_EVICT) || (entry->screen && entry->screen.get() == GetCurrentCanvas())) {
            ++it;
            continue;
        }
        if (entry->screen) LogInfo("CMainFrame: the screen %d made with chapter %s is dropped", it->first, it->second.c_str());
        entry->screen.reset();
        it = m_screenChapters.erase(it);
    }
    // No downloaded lesson is open any more: the lesson bar and the speech database follow.
    if (CMainApp* app = GetMainApp(); app && app->m_nCourseMode == 2) app->m_nCourseMode = 0;
}

bool CMainFrame::OpenChapterLibrary(const std::string& chapterId) {
    TResourceManager* resources = GetResourceManager();
    if (!GetAppVariables() || !resources || !IsValidChapterId(chapterId)) return false;
    TLibrary* current = resources->GetLibrary(false);
    if (!current) return false;
    const std::string currentName = current->GetName();
    const std::string path = findChapterLibrary(chapterId, nullptr);
    if (path.empty()) return false;
    if (path == currentName) return true;
    if (!resources->FindLibrary(path)) resources->OpenLibrary(path, 0, 0x40, 1);
    const bool made = resources->SetCurrentLibrary(path, 0x40);
    m_strChapterLibrary = path;
    return made;
}

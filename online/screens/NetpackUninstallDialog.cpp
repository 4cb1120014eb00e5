/*
 * Lets the learner pick an installed chapter and take it out of the course. A press of Uninstall
 * reaches WindowProc, which has UninstallChosen turn the selected line into a chapter id.
 * UninstallChapter then closes the chapter's library, has the course data drop the chapter and,
 * only when that succeeds, deletes the files and starts the outside uninstaller. These removal
 * steps are static and use no dialog state, so they can run without a dialog.
 */
#include "online/screens/NetpackUninstallDialog.h"

#include <filesystem>

#include "data/InfoManager.h"
#include "framework/FrameworkApp.h"
#include "framework/Button.h"
#include "framework/PushButton.h"
#include "framework/WaitCursor.h"
#include "online/screens/NetpackListBox.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TResourceManager.h"
#include "shell/CanvasCustomLaunch.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

NetpackUninstallDialog::NetpackUninstallDialog(TWnd* parent) : PLVDialog(kTemplateId, parent, "ANI_UNINST") {}

NetpackUninstallDialog::~NetpackUninstallDialog() {
    m_pList.reset();
    m_pUninstall.reset();
    m_pDone.reset();
}

bool NetpackUninstallDialog::OnInitDialog() {
    const bool result = PLVDialog::OnInitDialog();
    m_pList = std::make_unique<NetpackListBox>();
    m_pList->Create(NetpackListBox::kStyle, Rect{15, 38, 285, 260}, this, kListId, 1, 2, 3, 4);
    // Each row holds a reference to the member pointer, so assigning b.button in the loop fills
    // m_pUninstall or m_pDone itself; the const of the row does not reach through the reference.
    const struct {
        std::unique_ptr<TPushButton>& button;
        const char* artwork;
        unsigned id;
        Rect place;
    } buttons[] = {
        {m_pUninstall, "ANI_BUTTONS_UNINSTALL", kUninstallId, {45, 290, 145, 320}},
        {m_pDone, "ANI_BUTTONS_DONE", kDoneId, {155, 290, 255, 320}},
    };
    for (const auto& b : buttons) {
        b.button = std::make_unique<TPushButton>();
        b.button->Setup(this, b.artwork, b.id, &b.place);
        b.button->Create(0, nullptr, static_cast<framework::COLORREF>(-1), &b.place, b.id, 0);
        if (b.button->HasWindow()) ui::showWindow(b.button->GetSafeHwnd(), ui::SW_SHOW);
    }
    // Filled only after Create, because the lines go into the list's window.
    m_pList->Fill(false);
    return result;
}

bool NetpackUninstallDialog::UninstallChapter(const std::string& chapterId) {
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info || chapterId.empty()) return false;
    // The library is closed so that its file can go.
    const std::string library =
        (std::filesystem::path(GetDataPath()) / "Chapter Libraries" / ("Chap" + chapterId + ".trl")).string();
    TResourceManager* resources = GetResourceManager();
    // Remembers whether a library was really closed here, so that a refused removal reopens only
    // what this call closed.
    const bool closed = resources && resources->CloseLibrary(library, 1) != 0;
    if (info->UninstallNetpack(chapterId)) {
        LogInfo("NetpackUninstallDialog: chapter %s removed", chapterId.c_str());
        RemoveChapterFiles(chapterId);
        // The uninstaller runs on its own; its failure is not the learner's concern.
        if (const auto arguments = UninstallerArguments(chapterId); !arguments.empty())
            ProgramLaunch::StartDetached(arguments);
        return true;
    }
    LogError("NetpackUninstallDialog: chapter %s could not be removed", chapterId.c_str());
    // The chapter stays: so does its library.
    if (closed && resources) resources->OpenLibrary(library, 0, 0x40, 1);
    return false;
}

void NetpackUninstallDialog::RemoveChapterFiles(const std::string& chapterId) {
    // What the download installed into the learner's copy: the chapter's library and its grammars.
    std::error_code error;
    const std::string library = ".\\DATA\\Chapter Libraries\\Chap" + chapterId + ".trl";
    // A library that is not there counts as removed and is not logged; other errors are logged and
    // the grammars are still tried.
    if (!platform::removeFile(library, error) && error && error != std::errc::no_such_file_or_directory)
        LogError("NetpackUninstallDialog: %s stays: %s", library.c_str(), error.message().c_str());
    const std::string speech = GetAppString("SpeechDatabase");
    // Without this setting the folder below would shrink to the bare chapter id, a path relative
    // to the working folder, so nothing more is deleted.
    if (speech.empty()) return;
    // The id is appended without a separator: a setting of "S\" and chapter 12 give "S\12", while
    // "S" would give "S12".
    const std::string grammars = speech + chapterId;
    // One file that cannot be removed does not stop the others; sub-folders are passed over by
    // this loop.
    for (const auto& entry : platform::listPath(grammars + "\\*")) {
        if (entry.isDirectory) continue;
        error.clear();
        if (!platform::removeFile(grammars + "\\" + entry.name, error))
            LogError("NetpackUninstallDialog: %s stays: %s", entry.name.c_str(), error.message().c_str());
    }
    error.clear();
    platform::removeFolder(grammars, error);
}

std::vector<std::string> NetpackUninstallDialog::UninstallerArguments(const std::string& chapterId) {
    TFrameworkApp* app = GetFrameworkApp();
    const std::string program = app ? app->GetProfileValueIn("Path", "IUCHECK") : std::string();
    // The empty list tells UninstallChapter to start nothing.
    if (program.empty()) return {};
    return {program, GetAppString("SpeechDatabase") + chapterId};
}

void NetpackUninstallDialog::UninstallChosen() {
    if (!m_pList) return;
    TWaitCursor wait;
    // With no line selected LB_GETCURSEL answers LB_ERR, which is -1; GetItem turns that into
    // null, as it does for the "no lessons" line, and the dialog stays open.
    const int chosen = static_cast<int>(ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    const NetpackListItem* item = m_pList->GetItem(chosen);
    if (!item || item->m_strChapterId.empty()) return;
    UninstallChapter(item->m_strChapterId);
    EndDialog(ui::IDOK);
}

ui::LRESULT NetpackUninstallDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MSG_BUTTON_UP) {
        if (wParam == kDoneId) {
            EndDialog(ui::IDOK);
            return 0;
        }
        if (wParam == kUninstallId) {
            UninstallChosen();
            return 0;
        }
    }
    return PLVDialog::WindowProc(message, wParam, lParam);
}

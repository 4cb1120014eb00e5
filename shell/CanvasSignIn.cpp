/*
 * Builds the sign-in screen and turns its button clicks and list messages into signing a learner
 * in, adding one or removing one. ConstructObjects creates the controls, OnCanvasSetActive then
 * lets go of the learner who was signed in and selects the remembered one, and WindowProc passes
 * later requests on to CreateUser, StartProgram or RemoveSelectedUser. They share one InfoManager,
 * whose m_strUserPath names the learner whose data is in memory and is empty when there is none.
 * When the learner changes, results are kept first, then the new file's lock is taken, and only
 * then does the path change. If the registry offers a promotion, its page is unpacked and shown
 * below the list.
 */
#include "shell/CanvasSignIn.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "data/InfoManager.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "framework/StringTable.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/core/RegistryStore.h"
#include "platform/core/TimeText.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ListViewMessages.h"
#include "shell/CanvasMenuBase.h"
#include "shell/LearnerFileTexts.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {

// The largest learner's file that RemoveUser deletes outright: 3000 bytes are still deleted, 3001
// are kept under a backup name.
constexpr std::size_t kBigFileBytes = 3000;
constexpr const char* kPromotionKey = "Software\\Havelstone Software\\KVB";
// Relative to the program's folders: writePath turns it into the folder that is emptied and
// filled, readPath finds the page in it afterwards.
constexpr const char* kPromotionFolder = ".\\DATA\\havels";
// What the promotion folder was last unpacked from (unpackRecord), beside it.
constexpr const char* kPromotionRecord = ".\\DATA\\havels.unpacked";
constexpr unsigned kBrowserId = 0xE900;

// The speech level of a stored sensitivity.
int levelOf(std::uint32_t sensitivity) {
    // Only 2 and 3 have levels of their own. Any other stored value, 0 included, gives -10.
    switch (sensitivity) {
    case 2: return 0;
    case 3: return 10;
    default: return -10;
    }
}

// Whether the learner's writable copy or the course has the file.
bool pathExists(const std::string& windowsPath) {
    // The error is taken only to keep exists from throwing. A path that cannot be examined counts
    // as absent.
    std::error_code error;
    return fs::exists(platform::readPath(windowsPath), error);
}


// The archive's bytes, then each thing in the unpacked folder with its bytes: any change to the
// archive, or to the folder after the unpacking, gives another record. Empty when the folder cannot
// be read whole.
std::string unpackRecord(const std::string& archiveBytes, const fs::path& folder) {
    std::vector<std::string> entries;
    std::error_code error;
    // The error ends the loop as well as the end of the folder does, so a folder that is missing
    // or fails halfway reaches the test below and gives an empty record.
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // The status of a link itself, not of its target: a link is recorded by its type with no
        // bytes, and only regular files are read.
        const fs::file_status status = it->symlink_status(error);
        std::string bytes;
        if (!error && fs::is_regular_file(status)) error = platform::readWholeFile(it->path(), bytes);
        if (error) break;
        // Path, type and length stand before the bytes, so a renamed file, or bytes that moved
        // from one file to the next, also changes the record.
        entries.push_back(it->path().lexically_relative(folder).string() + '\t' +
                          std::to_string(static_cast<int>(status.type())) + '\t' + std::to_string(bytes.size()) + '\n' + bytes);
    }
    if (error) return {};
    // The order in which a directory is iterated is unspecified. Without sorting, an unchanged
    // folder could give a different record and be unpacked again.
    std::sort(entries.begin(), entries.end());
    std::string record = std::to_string(archiveBytes.size()) + '\n' + archiveBytes;
    for (const std::string& entry : entries) record += entry;
    return record;
}

} // namespace

CCanvasSignIn::CCanvasSignIn(TFrameWindow* frame) : TCanvas(frame) {
    // A canvas made without a frame looks for one itself. With neither, m_pInfoManager stays null,
    // which the methods here test before they touch a learner's data.
    TFrameWindow* owner = frame ? frame : GetFrameWindow();
    m_pInfoManager = owner ? owner->GetInfoManager() : nullptr;
}

CCanvasSignIn::~CCanvasSignIn() {
    // The browser and the list are children of this canvas, so their objects go while its window
    // still exists.
    m_pBrowser.reset();
    m_pUserList.reset();
    DestroyWindow();
}

TButtonFlex& CCanvasSignIn::GetButton(int command) {
    switch (command) {
    case kStart: return m_buttons[0];
    case kNewUser: return m_buttons[1];
    case kRemove: return m_buttons[2];
    // Any id other than the three above gets the EXIT button, so an unknown command yields a real
    // button and no error.
    default: return m_buttons[3];
    }
}

std::unique_ptr<LayoutAnchor> CCanvasSignIn::MakeAnchor(const Rect& reference, int sizeMode, int positionMode,
                                                        LayoutAnchor* sibling, int relation) {
    // Without a sibling the anchor depends on the reference rectangle alone, though the relation
    // is still stored. The caller owns the anchor until it passes it to AddAnchor.
    auto anchor = shell::MakeMenuAnchor(this, reference, sizeMode, positionMode);
    anchor->m_nRelation = relation;
    if (sibling) anchor->SetSibling(sibling);
    return anchor;
}

void CCanvasSignIn::ConstructObjects() {
    // Written before the list is filled further down, because loading the learners' files goes
    // over the data in memory. An empty path means there is no learner to save.
    if (m_pInfoManager && !m_pInfoManager->m_strUserPath.empty()) m_pInfoManager->m_UserDataManager.SaveAll();
    TFrameworkApp* app = GetFrameworkApp();
    const int layout = app ? app->GetLayoutMode() : 0;
    const int h = g_nFlexButtonHeight;

    // The title at its own size, neither moved nor scaled.
    const char* sizes[] = {"640", "800", "1024"};
    // The clamp keeps the index inside the three sizes: layout 1 gives ANI_TITLE800, and a layout
    // of 5 would give ANI_TITLE1024.
    m_title.CreateAt(std::string("ANI_TITLE") + sizes[std::clamp(layout, 0, 2)], 0, 0, this);
    if (m_title.HasWindow()) {
        auto anchor = MakeAnchor({0, 0, 400, 114}, 0, 0);
        AddAnchor(m_title.GetSafeHwnd(), std::move(anchor));
    }

    // The learners.
    Rect rect;
    m_pUserList = std::make_unique<CSignInListCtrl>();
    auto listAnchor = MakeAnchor({45, 170, 587, 285}, 3, 3);
    rect = {45, 170, 587, 285};
    // Apply changes rect in place from the reference rectangle to the real one, and the list is
    // created with the result.
    listAnchor->Apply(rect);
    // Stays null when the list cannot be created. The panel and the first header then get no
    // sibling, and the two right partners below are set to null.
    LayoutAnchor* list = nullptr;
    if (m_pUserList->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::LVS_REPORT | ui::LVS_SINGLESEL |
                                ui::LVS_SORTASCENDING | ui::LVS_NOCOLUMNHEADER,
                            rect, this, kListId)) {
        list = AddAnchor(m_pUserList->GetSafeHwnd(), std::move(listAnchor));
        if (list) list->SetLastRect(rect);
        m_pUserList->SetExtension("USR");
        m_pUserList->SetFolder("Data");
        m_pUserList->SetTextStyle(28);
        const HWND hList = m_pUserList->GetSafeHwnd();
        ui::sendMessage(hList, ui::LVM_SETEXTENDEDLISTVIEWSTYLE, ui::LVS_EX_FULLROWSELECT, ui::LVS_EX_FULLROWSELECT);
        // These widths add up to the whole, 6 + 5 + 3 + 2 sixteenths, but serve only until
        // LayoutColumns at the end sets its own.
        const int W = ui::getWindowRect(hList).width();
        m_pUserList->InsertColumn(0, GetAppString("NAME_COLUMN"), W * 6 / 16);
        m_pUserList->InsertColumn(1, GetAppString("COURSE_COLUMN"), W * 5 / 16);
        m_pUserList->InsertColumn(2, GetAppString("LESSONS_COLUMN"), W * 3 / 16);
        m_pUserList->InsertColumn(3, GetAppString("STUDYPLAN_COLUMN"), W * 2 / 16);
        m_pUserList->LoadUsers();
        ui::showWindow(hList, ui::SW_SHOW);
    }

    // A sibling product's promotion, when one is offered.
    char page[512] = {};
    // Goes in as the room in the buffer and comes back as the length of the text.
    std::size_t size = sizeof page;
    if (FindPromotion(page, &size)) {
        m_strPromotionPath = page;
        MakeBrowser();
    }

    // Creates one button where its anchor puts it and returns the anchor the canvas now holds, for
    // the next button to attach to. When no window came about, the anchor is dropped and null is
    // returned, so the next button has no sibling.
    const auto flex = [&](TButtonFlex& button, const std::string& text, const Rect& reference, int kind,
                          const std::string& artwork, std::unique_ptr<LayoutAnchor> anchor) {
        Rect placed = reference;
        anchor->Apply(placed);
        button.Create(text, placed.left, placed.top, placed.right, placed.bottom, this, 12, 13, kind, artwork, "DEFAULT", 0);
        LayoutAnchor* kept = button.HasWindow() ? AddAnchor(button.GetSafeHwnd(), std::move(anchor)) : nullptr;
        if (kept) kept->SetLastRect(placed);
        return kept;
    };

    // The panel below the list, then the buttons to its right.
    LayoutAnchor* previous = flex(m_panel, "", {45, 250, 187, 250 + h}, 1, "ANI_PANEL", MakeAnchor({45, 250, 187, 250 + h}, 1, 4, list, 1));
    struct ButtonRow {
        const char* text;
        int kind, command, left;
    };
    // Order matters here: each button is anchored to the one before it, the first to the panel.
    const ButtonRow rows[] = {{"START", 4, kStart, 200}, {"NEW_USER", 4, kNewUser, 300}, {"REMOVE", 4, kRemove, 400},
                              {"EXIT", 3, kExit, 500}};
    for (const ButtonRow& row : rows) {
        TButtonFlex& button = GetButton(row.command);
        const Rect reference{row.left, 250, row.left + 100, 250 + h};
        auto anchor = MakeAnchor(reference, 1, 4, previous, 0);
        // The last button is also tied to the list on its right side, as the last header is
        // further down.
        if (row.command == kExit) anchor->SetRightPartner(list);
        previous = flex(button, GetAppString(row.text), reference, row.kind, "DEFAULT", std::move(anchor));
        // With this mode and id a click arrives in WindowProc as MSG_FLEXBUTTON_UP with the
        // command in wParam.
        button.SetClickMode(TButtonBase::CLICK_MESSAGE);
        button.SetCommandId(row.command);
    }

    // Column headers over the list.
    struct HeaderRow {
        const char* text;
        Rect reference;
    };
    const HeaderRow headers[] = {{"NAME_COLUMN", {10, 75, 220, 100}},
                                 {"COURSE_COLUMN", {220, 75, 400, 100}},
                                 {"LESSONS_COLUMN", {410, 75, 542, 100}},
                                 {"STUDYPLAN_COLUMN", {532, 75, 623, 100}}};
    // Starts a new chain at the list; otherwise the first header would be anchored to the EXIT
    // button.
    previous = list;
    for (std::size_t i = 0; i < std::size(headers); ++i) {
        // Only the first header has its own relation to the list. The others follow the header
        // before them, as the buttons do.
        auto anchor = MakeAnchor(headers[i].reference, 1, 4, previous, i == 0 ? 4 : 0);
        if (i + 1 == std::size(headers)) anchor->SetRightPartner(list);
        TButtonFlex& header = m_headers[i];
        previous = flex(header, GetAppString(headers[i].text), headers[i].reference, 3, "ANI_PANEL", std::move(anchor));
        header.SetTextAlignment(3);
        header.SetMouseInput(0);
    }

    for (TButtonFlex& b : m_headers)
        if (b.HasWindow()) ui::showWindow(b.GetSafeHwnd(), ui::SW_SHOW);
    for (TButtonFlex& b : m_buttons)
        if (b.HasWindow()) ui::showWindow(b.GetSafeHwnd(), ui::SW_SHOW);
    if (m_panel.HasWindow()) ui::showWindow(m_panel.GetSafeHwnd(), ui::SW_SHOW);
    if (m_title.HasWindow()) ui::showWindow(m_title.GetSafeHwnd(), ui::SW_SHOW);
    // Needs both the list and the headers, since it moves the headers over the columns it has just
    // sized.
    LayoutColumns();
    // Nothing counts as selected yet, so START and REMOVE are off until OnCanvasSetActive or a
    // selection message reports a row.
    UpdateButtons(0);
    if (m_pUserList && m_pUserList->HasWindow()) ui::setFocus(m_pUserList->GetSafeHwnd());
}

void CCanvasSignIn::MakeBrowser() {
    m_pBrowser = std::make_unique<TWebBrowser>();
    if (!m_pBrowser->Create("browser", ui::WS_CHILD | ui::WS_VISIBLE, {0, 250, 501, 345}, this, kBrowserId)) {
        LogError("KOBAL: the promotion page could not be shown");
        // Other methods take a non-null pointer as a browser that can be navigated and moved, so a
        // failed one is not kept.
        m_pBrowser.reset();
        return;
    }
    // The page itself is read and laid out by OnCanvasSetActive, which follows every construction.
    ui::showWindow(m_pBrowser->GetSafeHwnd(), ui::SW_SHOW);
}

void CCanvasSignIn::LayoutColumns() {
    // Called on every change of size, which can also come before the list exists, so it must
    // tolerate a half-built screen.
    if (!m_pUserList || !m_pUserList->HasWindow() || !HasWindow()) return;
    const HWND hList = m_pUserList->GetSafeHwnd();
    // Screen coordinates turned into the canvas's own, which moveWindow expects for the headers.
    const Rect list = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(hList));
    const int W = list.width();
    const bool scrollBar = (ui::getStyle(hList) & ui::WS_VSCROLL) != 0;
    // The last two columns share 5/16 equally, and the last one leaves room for the scroll bar. A
    // list 640 wide gets 240, 200 and 100, then 85 with a scroll bar or 98 without.
    const int widths[] = {W * 6 / 16, W * 5 / 16, W * 5 / 32, W * 5 / 32 - (scrollBar ? 15 : 2)};
    for (int c = 0; c < 4; ++c) ui::sendMessage(hList, ui::LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(c), widths[c]);
    // The headers lie outside the list and lose nothing to its scroll bar: at 640 they are 240,
    // 200, 100 and 100 wide, ending level with the list.
    const int headerWidths[] = {W * 6 / 16, W * 5 / 16, W * 5 / 32, W * 5 / 32};
    int x = list.left;
    for (std::size_t i = 0; i < m_headers.size(); ++i) {
        TButtonFlex& header = m_headers[i];
        // A header without a window does not advance x, so the ones after it move left by its
        // width.
        if (!header.HasWindow()) continue;
        const Rect own = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(header.GetSafeHwnd()));
        ui::moveWindow(header.GetSafeHwnd(), Rect{x, own.top, x + headerWidths[i], own.top + own.height()}, true);
        x += headerWidths[i];
    }
    ui::invalidateRect(hList, nullptr, true);
    if (m_pBrowser && m_pBrowser->HasWindow()) {
        const Rect client = ui::getClientRect(m_hWnd);
        const Rect pane = ui::getWindowRect(m_pBrowser->GetSafeHwnd());
        LogInfo("Listctrl bottom=%d ++ParentBottom = %d ++ BrowserRectis %d", list.bottom, client.bottom, pane.height());
        const int px = client.width() / 2 - pane.width() / 2;
        // Centres the pane between the button row, one button height below the list, and the
        // bottom of the canvas. With the list ending at 300, buttons 40 high, a canvas of 600 and
        // a pane of 100, this gives 300 + 240 / 2 = 420, leaving 80 above and below.
        const int py = list.bottom + (g_nFlexButtonHeight + client.bottom - pane.height() - list.bottom) / 2;
        LogInfo("Moved Browser to %d, %d", px, py);
        ui::moveWindow(m_pBrowser->GetSafeHwnd(), Rect{px, py, px + pane.width(), py + pane.height()}, true);
    }
}

void CCanvasSignIn::OnCanvasSetActive() {
    // A learner who comes back here leaves: the list loads every learner's file in turn over the
    // data in memory. Results not yet written are written first, or knowingly let go, and the
    // learner's file is free for another copy of the program.
    KeepResultsOfLeavingLearner();
    // Released only after the results are kept, so that they are written while the file is still
    // held.
    if (m_pInfoManager) m_pInfoManager->m_UserDataManager.ReleaseLock();
    if (m_pUserList) m_pUserList->Refresh(true);
    CMainFrame* frame = GetMainFrame();
    m_strCurrentUser = frame ? frame->GetUserName() : std::string();
    // The frame may show the text for "no learner" instead of a name. That text, like an empty
    // name, falls back to the name stored in the profile.
    if (m_strCurrentUser.empty() || m_strCurrentUser == GetAppString("NO_USER_SEL"))
        m_strCurrentUser = GetAppProfileString(GetAppString("CURRENT_USER"));
    GetButton(kRemove).Enable(m_strCurrentUser.empty() ? 0 : 1);
    if (m_pUserList) {
        m_pUserList->SelectUser(m_strCurrentUser);
        // May turn REMOVE on again for a row the list chose by itself, which is why the empty name
        // is tested once more below.
        UpdateButtons(m_pUserList->GetSelectedCount());
    }
    // The first row chosen for want of a remembered learner is not one to remove unasked.
    if (m_strCurrentUser.empty()) GetButton(kRemove).Enable(0);
    if (m_pBrowser) m_pBrowser->Navigate(m_strPromotionPath);
    if (m_pUserList && m_pUserList->HasWindow()) ui::setFocus(m_pUserList->GetSafeHwnd());
}

void CCanvasSignIn::UpdateButtons(int selected) {
    selected = std::max(selected, 0);
    // While a name is being typed, no second new learner can be begun and none removed. START is
    // then only ever turned on: with nothing selected it keeps the state it had.
    const bool editing = m_pUserList && m_pUserList->IsEditing();
    if (!editing) {
        GetButton(kStart).Enable(selected > 0 ? 1 : 0);
        GetButton(kNewUser).Enable(1);
        GetButton(kRemove).Enable(selected > 0 ? 1 : 0);
    } else {
        if (selected > 0) GetButton(kStart).Enable(1);
        GetButton(kNewUser).Enable(0);
        GetButton(kRemove).Enable(0);
    }
}

void CCanvasSignIn::KeepResultsOfLeavingLearner() {
    if (!m_pInfoManager || m_pInfoManager->m_strUserPath.empty()) return;
    // The main frame decides when it works on the same data, since it can let results go
    // knowingly. Otherwise they are simply saved, if there are any.
    if (CMainFrame* frame = GetMainFrame(); frame && frame->GetInfoManager() == m_pInfoManager)
        frame->KeepLearnerResults(CMainFrame::LearnerLeaving::Change);
    else if (m_pInfoManager->m_UserDataManager.HasUnsavedResults())
        m_pInfoManager->m_UserDataManager.SaveAll();
}

// Both callers have tested m_pInfoManager, which is used here unchecked.
bool CCanvasSignIn::TakeLearnerFile(const std::string& name, const std::string& path) {
    UserDataManager& user = m_pInfoManager->m_UserDataManager;
    // Only a file held by another copy stops the learner. Any other outcome of taking the lock, a
    // failure included, lets the sign-in go on.
    if (user.TakeLock(path) != LearnerLock::Outcome::InUse) return true;
    const LockOwner& other = user.Lock().Holder();
    LogError("KOBAL: %s is in use by another copy of the program (%s, process %ld)", name.c_str(), other.host.c_str(), other.pid);
    ui::messageBox(m_hWnd, shell::LearnerInUseText(name, other), GetAppString("TITLE"), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return false;
}

bool CCanvasSignIn::CreateUser(const std::string& name, bool* unsaved) {
    if (name.empty() || !m_pInfoManager) return false;
    InfoManager& info = *m_pInfoManager;
    // A name such as Anna becomes Anna.usr. An empty path back means that the name cannot be used
    // for a file.
    const std::string path = info.GetUserFilePath(name + ".usr");
    if (path.empty()) {
        LogError("KOBAL: %s cannot name a learner's file", name.c_str());
        return false;
    }
    // A learner's file that the list does not show is never written over.
    if (pathExists(path)) {
        LogError("KOBAL: a file for %s is there already", name.c_str());
        ui::messageBox(m_hWnd, GetAppString("DUPLICATE_NAME_MSG"), GetAppString("TITLE"), ui::MB_OK);
        return false;
    }
    KeepResultsOfLeavingLearner();
    // Another copy making the same learner at the same time has the name first.
    if (!TakeLearnerFile(name, path)) return false;
    if (!info.m_strUserPath.empty()) info.m_UserDataManager.ClearAll();
    // Set before the preferences are stored, because storing them is what creates the new
    // learner's file at this path.
    info.m_strUserPath = path;
    auto record = std::make_unique<CDATAUsrPreferences>();
    GetUserPreferences(record.get());
    // release gives up ownership, so the record must not be used or freed here afterwards.
    SetUserPreferences(record.release());
    // The file being there now is the test of the write: it was absent above, so only storing the
    // preferences can have put it there under the lock.
    if (!pathExists(path)) {
        UserDataManager& user = info.m_UserDataManager;
        LogError("KOBAL: the file of %s could not be written (%s)", name.c_str(), user.LastSaveFailure().c_str());
        // Composed before the clean-up, because it reads the reason from the same manager that the
        // next lines clear.
        const std::string text = shell::ProgramText(kIdsLearnerNotKept, {name, shell::SaveProblemText(user.LastSaveProblem())});
        user.ClearAll();
        user.ReleaseLock();
        // With no path, no learner counts as signed in, and KeepResultsOfLeavingLearner will not
        // try to save the failed one later.
        info.m_strUserPath.clear();
        // Set for this failure alone. A duplicate, unusable or locked name leaves it as the caller
        // had it.
        if (unsaved) *unsaved = true;
        ui::messageBox(m_hWnd, text, GetAppString("TITLE"), ui::MB_OK);
        return false;
    }
    RecordStatistics(0, 0, "", 0);
    return true;
}

bool CCanvasSignIn::StartProgram(std::string fileName) {
    // Loading can take a while. Each return below puts the previous cursor back, and a new one
    // must do so too.
    const ui::Cursor previous = ui::setCursor(ui::loadCursor(ui::SystemCursor::Wait));
    LogInfo("KOBAL: Starting program from parent");
    // Without a given name the selected row supplies it, with the list's extension added. If
    // nothing is selected the name stays empty and the start is refused.
    if (fileName.empty() && m_pUserList) {
        const int row = m_pUserList->GetSelectedIndex();
        const std::string name = row >= 0 ? m_pUserList->GetRowText(row) : std::string();
        if (!name.empty()) fileName = name + "." + m_pUserList->GetExtension();
    }
    if (fileName.empty()) {
        ui::setCursor(previous);
        return false;
    }
    // m_strUserPath holds a result of GetUserFilePath, so loading is skipped only when the caller
    // passes exactly that text.
    if (m_pInfoManager && fileName != m_pInfoManager->m_strUserPath) {
        InfoManager& info = *m_pInfoManager;
        const std::string path = info.GetUserFilePath(fileName);
        if (path.empty()) {
            LogError("KOBAL: %s cannot name a learner's file", fileName.c_str());
            ui::setCursor(previous);
            return false;
        }
        // Results go first, while m_strUserPath still names their learner. If the lock is then
        // refused, the path and the loaded data are left as they were.
        KeepResultsOfLeavingLearner();
        if (!TakeLearnerFile(shell::LearnerOfPath(fileName), path)) {
            ui::setCursor(previous);
            return false;
        }
        LogInfo("KOBAL: sign in setting user filename");
        // LoadAll is not told which file to read, so the path must be in place before it.
        info.m_strUserPath = path;
        LogInfo("KOBAL: sign in opening user");
        info.m_UserDataManager.LoadAll();
        if (!info.m_UserDataManager.DamageFound().empty()) {
            // The damaged file is kept aside as it is before anything is written over it.
            LogError("KOBAL: the learner's file is damaged: %s", info.m_UserDataManager.DamageFound().c_str());
            ui::messageBox(m_hWnd, GetAppString("DAMAGED_USER_MSG"), GetAppString("TITLE"), ui::MB_OK);
        }
        // Reset first, so that nothing of the previous learner remains in a field that is not
        // filled.
        m_preferences = CDATAUsrPreferences();
        GetUserPreferences(&m_preferences);
        SetSpeechLevel(levelOf(m_preferences.m_nSpeechLevel));
        if (NamedValueTable* table = GetAppVariables()) table->SetIntroPromptSwitch(GetPreference(1) != 0);
    }
    LogInfo("KOBAL: Posting message to mainframe");
    // Reached as well when the loading above was skipped, so choosing the learner already loaded
    // still leads home.
    shell::PostNavigate(kIdHome);
    ui::setCursor(previous);
    return true;
}

void CCanvasSignIn::RemoveSelectedUser() {
    if (!m_pUserList) return;
    if (m_pUserList->GetSelectedCount() <= 0) {
        ui::messageBox(m_hWnd, GetAppString("NONE_SELECTED"), GetAppString("TITLE"), ui::MB_OK);
        return;
    }
    const HWND hList = m_pUserList->GetSafeHwnd();
    // The list allows a single selection, so the loop stops at the first selected row it meets.
    // Stopping also matters because removing a row shifts the indexes after it.
    for (int row = m_pUserList->GetItemCount() - 1; row >= 0; --row) {
        if (ui::sendMessage(hList, ui::LVM_GETITEMSTATE, static_cast<WPARAM>(row), ui::LVIS_SELECTED) == 0) continue;
        RemoveUser(row);
        break;
    }
    // The question box in RemoveUser lets other messages run, so the list's window is tested again
    // before it is used.
    if (!m_pUserList->HasWindow()) return;
    m_pUserList->Refresh(false);
    ui::setFocus(hList);
    // No name is given, so the list picks the row itself, and the buttons follow whatever count
    // results. This happens even when the learner answered No.
    m_pUserList->SelectUser({});
    UpdateButtons(m_pUserList->GetSelectedCount());
}

void CCanvasSignIn::RemoveUser(int row) {
    if (row < 0 || !m_pUserList) return;
    if (ui::messageBox(m_hWnd, GetAppString("ARE_YOU_SURE"), GetAppString("TITLE"), ui::MB_YESNO) != ui::IDYES) return;
    const std::string name = m_pUserList->GetRowText(row);
    if (!m_pInfoManager) return;
    const std::string path = m_pInfoManager->GetUserFilePath(name + ".usr");
    if (path.empty()) return;
    std::error_code error;
    // A file whose size cannot be read is left alone, and so is its row.
    const auto size = fs::file_size(platform::readPath(path), error);
    if (error) return;
    if (size <= kBigFileBytes) {
        if (!platform::removeFile(path, error)) return;
    } else {
        // Kept as the first backup name not taken: Anna.dat, Anna2.dat, Anna3.dat ...
        std::string backup = m_pInfoManager->m_strDataFolder + "\\" + name + ".dat";
        for (int n = 2; pathExists(backup); ++n) backup = m_pInfoManager->m_strDataFolder + "\\" + name + std::to_string(n) + ".dat";
        if (!platform::renameFile(path, backup, error)) return;
    }
    // Reached only once the file is deleted or renamed, so a learner whose file could not be moved
    // stays in the list.
    m_pUserList->RemoveUserEntry(name + ".usr");
}

// Picks one offer that is valid today, unpacks its archive if needed and returns the path of its
// page. `path` first receives the name of the archive, so its content counts only when the result
// is 1.
int CCanvasSignIn::FindPromotion(char* path, std::size_t* size) {
    TFrameworkApp* app = GetFrameworkApp();
    platform::RegistryStore* machine = app ? app->GetMachineProfileStore() : nullptr;
    if (!machine || !machine->keyExists(kPromotionKey) || !m_pInfoManager || !path || !size) return 0;
    std::vector<std::string> info;
    m_pInfoManager->m_GlobalDataManager.GetInfoStrings({0}, info, true);
    // The language letter is the first character of the second string, so both that string and its
    // first character must exist.
    if (info.size() < 2 || info[1].empty()) return 0;
    const char language = info[1][0];
    // Only the presence of the value matters; its content is not used.
    if (!machine->getString(kPromotionKey, "StorageLocation")) return 0;
    const std::string ssids = std::string(kPromotionKey) + "\\SSIDs";
    // The commas around both the wanted entry and the list below make only whole entries match,
    // the first and last included. With the letter E, ",PLVE5126QMR," is not found in
    // ",XPLVE5126QMR,".
    const std::string wanted = std::string(",PLV") + language + "5126QMR,";
    const platform::LocalTime now = platform::currentUtcTime();
    // Year, month and day become one number whose order is the order of the days: month 3, day 5
    // adds 305 to the year times 10000. The day is taken in UTC.
    const auto today = static_cast<std::uint32_t>(now.year * 10000 + now.month * 100 + now.day);
    std::vector<std::string> candidates;
    for (const std::string& id : machine->subkeys(ssids)) {
        const std::string key = ssids + "\\" + id;
        const std::string apps = "," + machine->getString(key, "ShowAppList").value_or(std::string()) + ",";
        const auto start = machine->getDword(key + "\\DisplayInfo", "StartDate");
        const auto stop = machine->getDword(key + "\\DisplayInfo", "StopDate");
        // Both end days belong to the period. An offer lacking either of them is passed over.
        if (apps.find(wanted) != std::string::npos && start && stop && *start <= today && today <= *stop)
            candidates.push_back(id);
    }
    if (candidates.empty()) return 0;
    // Seeded from the clock, so that different runs can show different offers when several are
    // valid.
    platform::crtSrand(static_cast<std::uint32_t>(platform::crtTime()));
    const std::string& chosen = candidates[static_cast<std::size_t>(platform::crtRand()) % candidates.size()];
    const auto image = machine->getString(ssids + "\\" + chosen + "\\ImageInfo", "ImageName");
    // The extra byte is the closing zero, which the copy below includes.
    if (!image || image->size() + 1 > *size) return 0;
    std::memcpy(path, image->c_str(), image->size() + 1);
    *size = image->size();

    // The archive is another program's: unpacked only through the zip layer's checks, into a folder
    // emptied first, in the learner's writable copy.
    fs::path folder, record;
    std::error_code error;
    // The record lies beside the folder, not in it; inside, it would become part of the content it
    // describes.
    if (!platform::writePath(kPromotionFolder, folder, error) || !platform::writePath(kPromotionRecord, record, error))
        return 0;
    const std::string archive = platform::readPath(*image).string();
    // Unpacked again only when the archive or the folder changed since the last unpacking.
    std::string archiveBytes, recorded;
    // readWholeFile returns an error, so the negation means that the archive was read.
    const bool archiveRead = !platform::readWholeFile(archive, archiveBytes);
    const std::string current = archiveRead ? unpackRecord(archiveBytes, folder) : std::string();
    // Unpacks unless the stored record can be read and equals the present state. An empty current,
    // from an unreadable archive or folder, never counts as unchanged.
    if (current.empty() || platform::readWholeFile(record, recorded) || recorded != current) {
        // Removed before the folder is touched, so an unpacking that fails leaves no record and
        // the next start tries again.
        fs::remove(record, error);
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        if (error) return 0;
        m_unzip.m_strTargetFolder = folder.string();
        // A page and its pictures: kilobytes, a few megabytes at the most.
        m_unzip.m_limits = platform::zip::ZipLimits{256, std::uint64_t{4} << 20, std::uint64_t{8} << 20};
        if (!m_unzip.TestArchive(archive) || !m_unzip.ExtractAll(archive, 1)) return 0;
        // Without the record the next start only unpacks again.
        if (archiveRead) platform::writeFileAtomically(record, unpackRecord(archiveBytes, folder), error);
    }
    const std::string page = platform::readPath(std::string(kPromotionFolder) + "\\Index.html").string();
    if (page.size() + 1 > 512 || !fs::exists(page, error)) return 0;
    std::memcpy(path, page.c_str(), page.size() + 1);
    *size = page.size();
    return 1;
}

ui::LRESULT CCanvasSignIn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_SETFOCUS: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // The canvas has nothing to type into, so it hands the keyboard on to the list, after the
        // base has had the message.
        if (m_pUserList && m_pUserList->HasWindow()) ui::setFocus(m_pUserList->GetSafeHwnd());
        return r;
    }
    case MSG_FLEXBUTTON_UP:
        switch (static_cast<int>(wParam)) {
        case kRemove: RemoveSelectedUser(); break;
        case kNewUser:
            if (m_pUserList) {
                ui::setFocus(m_pUserList->GetSafeHwnd());
                m_pUserList->BeginNewUser({}, false);
            }
            break;
        case kStart:
            if (m_pUserList) {
                ui::setFocus(m_pUserList->GetSafeHwnd());
                m_pUserList->StartSelected({});
            }
            break;
        case kExit:
            // Posted rather than sent, so this click is finished before the frame acts on leaving
            // the screen.
            if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
                ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, kIdExit);
            break;
        default: break;
        }
        return 0;
    case ui::WM_WINDOWPOSCHANGED: {
        // The base goes first, because LayoutColumns reads the positions of the windows as they
        // are after the move.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // The columns follow the list, which changes only with the screen's size.
        const auto* pos = reinterpret_cast<const ui::WINDOWPOS*>(lParam);
        if (!pos || !(pos->flags & ui::SWP_NOSIZE)) LayoutColumns();
        return r;
    }
    case MSG_SIGNIN_START: return 0;
    case MSG_SIGNIN_SELECTION: UpdateButtons(static_cast<int>(wParam)); return 0;
    case MSG_SIGNIN_CHOSEN: {
        // The parameter is a pointer to the sender's string, so the message has to be sent, not
        // posted, for the string to be alive here.
        const auto* fileName = reinterpret_cast<const std::string*>(lParam);
        return fileName && StartProgram(*fileName) ? 1 : 0;
    }
    case MSG_SIGNIN_CREATE: {
        const auto* name = reinterpret_cast<const std::string*>(lParam);
        bool unsaved = false;
        if (!name) return 0;
        // Three answers for the list: 1 when the learner was created, 2 when the name was usable
        // but the file could not be written, 0 for any other refusal.
        return CreateUser(*name, &unsaved) ? 1 : unsaved ? 2 : 0;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}

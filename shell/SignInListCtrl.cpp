/*
 * Shows the learners whose files lie in one folder as a four-column list, where one can be picked,
 * typed in anew or started. m_entries holds what was read from disk, and Refresh rebuilds the rows
 * from it, so a row without an entry vanishes at the next rebuild. Keys are taken in
 * PreTranslateMessage, clicks and label edits in OnChildNotify. The owning screen is asked by
 * message to create a learner or sign one in, and its answer decides whether the list keeps or
 * undoes its own changes.
 */
#include "shell/SignInListCtrl.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/FrameworkApp.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ListViewMessages.h"
#include "shell/MainFrame.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// The course column's text of a course number.
std::string courseText(int course) {
    // Courses 0 and 1 both read as no choice made; a number above 4 leaves the column empty.
    if (course <= 1) return GetAppString("NO_COURSE_SEL");
    switch (course) {
    case 2: return GetAppString("TRAVEL");
    case 3: return GetAppString("BUSINESS");
    case 4: return GetAppString("EVERYDAY");
    default: return {};
    }
}

// Keys that put a character into the editor.
bool isCharacterKey(int vk) {
    // Virtual key ranges: space, digits, letters, the numeric pad with its operators, and the
    // punctuation keys. Arrows, Home and Delete lie outside them, so they keep working in a name
    // that is full.
    return vk == 0x20 || (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) || (vk >= 0x60 && vk <= 0x6F) ||
           (vk >= 0xBA && vk <= 0xE2);
}

// The platform has no beep of its own here; the refusal is logged.
void beep() { LogInfo("KOBAL: name limit reached"); }

} // namespace

CSignInListCtrl::CSignInListCtrl() = default;

// The window goes while this class is still whole; left to the base destructor, messages sent
// during the destruction would no longer reach the overrides here.
CSignInListCtrl::~CSignInListCtrl() { DestroyWindow(); }

bool CSignInListCtrl::Create(DWORD style, const Rect& rect, TWnd* screen, UINT id) {
    // Both pointers are set before the window exists, so a message handled during its creation
    // already finds them.
    m_pScreen = screen;
    m_pInfoManager = GetUserInfoManager();
    return TListCtrl::Create(style, rect, screen, id);
}

// Turns typed text into a name that can serve as a file name, or returns an empty string for one
// that cannot. "anna" becomes "Anna" and "a/b:c" becomes "Abc", while "a..b", "Ann." and "..." are
// refused.
std::string CSignInListCtrl::CleanUserName(const std::string& typed) {
    std::string name = typed;
    if (!name.empty()) name[0] = static_cast<char>(platform::cp1252::toUpper(static_cast<unsigned char>(name[0])));
    std::string clean;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) continue;
        clean += c;
    }
    // The learner's file is the name and ".usr": a name ending in a dot would give "..", which no
    // learner's file name may hold.
    const bool onlyDots = clean.find_first_not_of('.') == std::string::npos;
    // onlyDots is also true for an empty string and must stay first: back() may not be called on
    // one.
    if (onlyDots || clean.find("..") != std::string::npos || clean.back() == '.') return {};
    return clean;
}

// Makes the file the one the info manager works on, replacing the learner loaded before. A name
// that gets no path leaves m_strUserPath empty and loads nothing, which LoadUsers takes as a
// refusal. The course and lesson getters are read right after this call for the learner's values.
void CSignInListCtrl::LoadUserFile(const std::string& fileName) {
    if (!m_pInfoManager) return;
    InfoManager& info = *m_pInfoManager;
    if (!info.m_strUserPath.empty()) info.m_UserDataManager.ClearAll();
    info.m_strUserPath = info.GetUserFilePath(fileName);
    if (!info.m_strUserPath.empty()) info.m_UserDataManager.LoadAll();
}

void CSignInListCtrl::ClearUsers() {
    m_entries.clear();
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::LVM_DELETEALLITEMS, 0, 0);
}

// Reads the folder into m_entries only; the rows stay gone until Refresh inserts them. Each file
// is loaded in turn to learn its course.
void CSignInListCtrl::LoadUsers() {
    ClearUsers();
    for (const platform::FolderEntry& file : platform::listPath(".\\" + m_strFolder + "\\*." + m_strExtension)) {
        // The last four characters are taken as the dot and a three-letter extension: "Ann.usr"
        // gives "Ann", and ".usr" would leave no name at all.
        if (file.name.size() <= 4) continue;
        // Opening a pipe would wait for a writer; a folder or device is nobody's progress.
        std::error_code error;
        if (!std::filesystem::is_regular_file(file.path, error)) {
            LogError("KOBAL: %s is not a regular file and is not read as a learner's file", file.name.c_str());
            continue;
        }
        LoadUserFile(file.name);
        if (m_pInfoManager && m_pInfoManager->m_strUserPath.empty()) {
            LogError("KOBAL: the user file %s has a name that cannot be used", file.name.c_str());
            continue;
        }
        auto entry = std::make_unique<SignInUserEntry>();
        entry->m_strFileName = file.name;
        entry->m_strName = file.name.substr(0, file.name.size() - 4);
        entry->m_nCourse = GetUserCourse();
        entry->m_strCourseText = courseText(entry->m_nCourse);
        m_entries.push_back(std::move(entry));
    }
}

std::string CSignInListCtrl::GetRowText(int row, int column) const {
    if (!HasWindow()) return {};
    // The list writes into this buffer, so a text is cut at what 512 bytes hold with the closing
    // zero. Returning through c_str() drops the unused rest.
    std::string buffer(512, '\0');
    ui::LVITEM item;
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    ui::sendMessage(m_hWnd, ui::LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer.c_str();
}

void CSignInListCtrl::SetRowText(int row, int column, const std::string& text) {
    // The item structure wants a writable pointer, hence the copy.
    std::string copy = text;
    ui::LVITEM item;
    item.iSubItem = column;
    item.pszText = copy.data();
    ui::sendMessage(m_hWnd, ui::LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CSignInListCtrl::SelectRow(int row) {
    // A negative row is ignored, so the result of a failed search can be passed straight in.
    if (!HasWindow() || row < 0) return;
    ui::sendMessage(m_hWnd, ui::LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
    ui::LVITEM item;
    item.state = item.stateMask = ui::LVIS_SELECTED | ui::LVIS_FOCUSED;
    ui::sendMessage(m_hWnd, ui::LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int CSignInListCtrl::GetSelectedIndex() const {
    if (!HasWindow()) return -1;
    // Starting at -1 makes the search include row 0; the answer is -1 when nothing is selected.
    return static_cast<int>(
        ui::sendMessage(m_hWnd, ui::LVM_GETNEXTITEM, static_cast<WPARAM>(-1), static_cast<LPARAM>(ui::LVNI_SELECTED)));
}

int CSignInListCtrl::GetSelectedCount() const {
    return HasWindow() ? static_cast<int>(ui::sendMessage(m_hWnd, ui::LVM_GETSELECTEDCOUNT, 0, 0)) : 0;
}

// Exact match, used to find a row again after a rebuild. Names typed by the learner go through
// FindNameNoCase instead, so that "anna" and "Anna" count as the same learner.
int CSignInListCtrl::FindName(const std::string& name) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetRowText(i) == name) return i;
    return -1;
}

int CSignInListCtrl::FindNameNoCase(const std::string& name) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const std::string row = GetRowText(i);
        if (row.size() == name.size() && platform::cp1252::equalNoCase(row, name)) return i;
    }
    return -1;
}

// Returns the screen's answer, or 0 when there is no screen window. StartSelected and
// OnEndLabelEdit read 0 as a refusal, so a missing screen signs in and creates nobody.
ui::LRESULT CSignInListCtrl::TellScreen(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_pScreen && m_pScreen->HasWindow() ? ui::sendMessage(m_pScreen->GetSafeHwnd(), message, wParam, lParam) : 0;
}

void CSignInListCtrl::UpdateScreenButtons() {
    TellScreen(MSG_SIGNIN_SELECTION, static_cast<WPARAM>(GetSelectedCount()), 0);
}

// Describes the learner whose file is loaded at the moment, so LoadUserFile must come first. With
// 12 items in the course and a lesson name for 5 of their chapters, the text is 5, the word for
// "of", and 12.
std::string CSignInListCtrl::GetLessonsText() const {
    int course = GetUserCourse();
    // A learner who has chosen no course is counted against course 1.
    if (course == 0) course = 1;
    int total = 0, completed = 0;
    if (m_pInfoManager && course >= 1 && course <= 4) {
        m_pInfoManager->m_GlobalDataManager.m_dlCourseItems.ForEach([&](CDATABase* record) {
            const auto* item = dynamic_cast<const CDATAGCourseItems*>(record);
            if (!item || item->m_nCourse != course) return;
            ++total;
            if (!GetLessonName(item->m_strChapter).empty()) ++completed;
        });
    }
    char text[256];
    std::snprintf(text, sizeof text, "%d %s %d", completed, GetAppString("OF").c_str(), total);
    return text;
}

// Rebuilds all rows from m_entries, after reading the folder again if `reload` is set. It loads
// every learner's file on the way, so afterwards the info manager holds the last entry's data and
// not the selected learner's.
void CSignInListCtrl::Refresh(bool reload) {
    if (!HasWindow()) return;
    if (reload) LoadUsers();
    const int selected = GetSelectedIndex();
    // The selection is remembered by name because row numbers change with the rebuild. Without a
    // selection the first row's name is kept.
    const std::string remembered = GetRowText(selected >= 0 ? selected : 0);
    ui::sendMessage(m_hWnd, ui::LVM_DELETEALLITEMS, 0, 0);
    const std::string yes = GetAppString("YES"), no = GetAppString("NO");
    for (const auto& entry : m_entries) {
        // Rows get their name as they are inserted, so the list's ascending order places them.
        const int row = InsertItem(GetItemCount(), entry->m_strName);
        if (row < 0) continue;
        SetRowText(row, 1, entry->m_strCourseText);
        LoadUserFile(entry->m_strFileName);
        SetRowText(row, 2, GetLessonsText());
        SetRowText(row, 3, GetUserCourseName().empty() ? no : yes);
    }
    if (const int found = FindName(remembered); found >= 0) SelectRow(found);
    UpdateScreenButtons();
}

// Adds the entry in memory only: no file is written, and the row appears with the next Refresh.
void CSignInListCtrl::AddUserEntry(const std::string& name) {
    auto entry = std::make_unique<SignInUserEntry>();
    entry->m_strName = name;
    entry->m_strFileName = name + "." + m_strExtension;
    entry->m_nCourse = 0;
    entry->m_strCourseText = GetAppString("NO_COURSE_SEL");
    m_entries.push_back(std::move(entry));
}

// Takes the entry off the list and leaves the file alone. The rows are rebuilt even when no entry
// matched.
void CSignInListCtrl::RemoveUserEntry(const std::string& fileName) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
        return entry->m_strFileName.size() == fileName.size() && platform::cp1252::equalNoCase(entry->m_strFileName, fileName);
    });
    if (it != m_entries.end()) m_entries.erase(it);
    Refresh(false);
}

// Labels can be edited only while a new learner is being named; otherwise a click on a selected
// row could open an editor on an existing name.
void CSignInListCtrl::ModifyEditStyle(bool on) {
    const DWORD style = ui::getStyle(m_hWnd);
    ui::desktop().setStyle(m_hWnd, on ? (style | ui::LVS_EDITLABELS) : (style & ~ui::LVS_EDITLABELS));
}

// Inserts a provisional row and opens the editor on it. The row has no entry in m_entries, so any
// Refresh before OnEndLabelEdit has accepted the name removes it. A name that is already listed
// does nothing, while an empty name is let through.
void CSignInListCtrl::BeginNewUser(const std::string& name, bool refresh) {
    if (!HasWindow()) return;
    if (!name.empty() && FindNameNoCase(name) >= 0) return;
    m_bNewRow = true;
    m_strNewRowName = name;
    const int row = InsertItem(GetItemCount(), name);
    if (row < 0) return;
    SetRowText(row, 1, GetAppString("NONE_SELECTED"));
    SetRowText(row, 2, "0 " + GetAppString("OF") + " 0");
    SetRowText(row, 3, GetAppString("NO"));
    ui::sendMessage(m_hWnd, ui::LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), 0);
    ModifyEditStyle(true);
    // Opening the editor sends notifications to other code, which may destroy this control. The
    // token tells whether it still exists before a member is touched again.
    const auto alive = GetLifeToken();
    ui::sendMessage(m_hWnd, ui::LVM_EDITLABEL, static_cast<WPARAM>(row), 0);
    if (alive.expired()) return;
    const HWND editor = HWND::fromParam(static_cast<std::uintptr_t>(ui::sendMessage(m_hWnd, ui::LVM_GETEDITCONTROL, 0, 0)));
    if (editor && ui::isWindow(editor)) {
        // The caret goes behind the letters already there, so that typing continues the name.
        const auto end = static_cast<LPARAM>(name.size());
        ui::sendMessage(editor, ui::EM_SETSEL, static_cast<WPARAM>(end), end);
        ui::sendMessage(editor, ui::EM_SCROLLCARET, 0, 0);
        SelectRow(row);
    } else {
        // No editor came up, so the provisional row is taken away.
        Refresh(false);
    }
    if (refresh) Refresh(false);
}

// Signs in the named learner, or the selected one when `name` is empty; exactly one row must then
// be selected. The wait cursor is set for the duration, so each way out has to put the previous
// one back.
void CSignInListCtrl::StartSelected(std::string name) {
    const ui::Cursor previous = ui::setCursor(ui::loadCursor(ui::SystemCursor::Wait));
    const std::string caption = GetAppString("TITLE");
    if (name.empty()) {
        LogInfo("KOBAL: Starting program from signin");
        LogInfo("KOBAL: Entering start program");
        const int count = GetSelectedCount();
        if (count <= 0) {
            ui::messageBox(m_hWnd, GetAppString(GetItemCount() > 0 ? "NO_SEL_MSG" : "NO_ENTRY_MSG"), caption, ui::MB_OK);
            ui::setCursor(previous);
            return;
        }
        if (count >= 2) {
            ui::messageBox(m_hWnd, GetAppString("SEL_ONE_MSG"), caption, ui::MB_OK);
            ui::setCursor(previous);
            return;
        }
        // The whole name: a longer one cut short would sign in to a learner who does not exist.
        name = GetRowText(GetSelectedIndex());
    }
    if (!name.empty()) {
        const std::string fileName = name + "." + m_strExtension;
        const std::string profileName = GetAppString("CURRENT_USER");
        const std::string previousProfile = GetAppProfileString(profileName);
        CMainFrame* frame = GetMainFrame();
        const std::string previousName = frame ? frame->GetUserName() : std::string();
        LogInfo("KOBAL: editing the registry");
        // The profile and the frame get the new name before the screen is asked, so the screen's
        // handler already sees it. The old values were read beforehand to be put back if the
        // answer is 0.
        WriteAppProfileString(profileName, name);
        LogInfo("KOBAL: setting current user");
        if (frame) frame->SetUserName(name);
        LogInfo("KOBAL: leaving listctrl to parent");
        // A learner whose file another copy has is not signed in: the last learner stays the one remembered.
        if (TellScreen(MSG_SIGNIN_CHOSEN, 0, reinterpret_cast<LPARAM>(&fileName)) == 0 && HasWindow()) {
            WriteAppProfileString(profileName, previousProfile);
            // The frame may have gone or been replaced while the screen handled the message, so
            // the pointer is compared before it is used.
            if (frame && GetMainFrame() == frame) frame->SetUserName(previousName);
        }
    }
    ui::setCursor(previous);
}

// Selects the named learner, or the one remembered from the last sign-in when `name` is empty, and
// falls back to the first row. An empty list also returns 0, so the result does not prove that a
// row exists.
int CSignInListCtrl::SelectUser(const std::string& name) {
    int row = -1;
    if (!name.empty()) {
        row = FindNameNoCase(name);
    } else {
        const std::string remembered = GetAppProfileString(GetAppString("CURRENT_USER"));
        if (!remembered.empty()) row = FindNameNoCase(remembered);
    }
    if (row < 0) row = 0;
    if (row < GetItemCount()) SelectRow(row);
    return row;
}

void CSignInListCtrl::MoveSelection(bool up) {
    const int selected = GetSelectedIndex();
    const int count = GetItemCount();
    // With nothing selected (-1), up is refused and down goes to row 0. In an empty list count - 1
    // is -1 too, so down is refused as well.
    if ((up && selected <= 0) || (!up && selected == count - 1)) {
        beep();
        return;
    }
    const int to = up ? selected - 1 : selected + 1;
    if (to >= 0 && to < count) SelectRow(to);
}

bool CSignInListCtrl::OnBeginLabelEdit() {
    m_bEditing = true;
    m_bTypeAheadContinuing = true;
    m_strTypeAhead.clear();
    // Reports one selected row whatever the list holds, as the row being named counts as the
    // choice.
    TellScreen(MSG_SIGNIN_SELECTION, 1, 0);
    const Rect list = ui::getWindowRect(m_hWnd);
    LogInfo("List rect is: %d, %d", list.left, list.top);
    if (m_pScreen && m_pScreen->HasWindow()) {
        const ui::Point at = ui::screenToClient(m_pScreen->GetSafeHwnd(), {list.left, list.top});
        LogInfo("Screen to client returns: %d, %d", at.x, at.y);
        // The editor is a child of the list here and stays over its row, where the name is typed.
        LogInfo("Setting edit to: %d, %d", at.x, at.y);
    }
    return true;
}

// Decides what becomes of the typed name: refused, matched to an existing learner, or created and
// then started. It returns false on every path, so the control never writes the editor's text
// itself; accepted names reach the rows through Refresh.
bool CSignInListCtrl::OnEndLabelEdit(const char* text) {
    // The flags are cleared before Refresh, which then drops the provisional row.
    const auto refuse = [this] {
        m_bEditing = false;
        m_bNewRow = false;
        ModifyEditStyle(false);
        Refresh(false);
        return false;
    };
    // A null text means that the editing was cancelled.
    if (!text || !*text) return refuse();
    // The program is closing (the editor lost its focus with it): no learner is made on the way out.
    if (CMainFrame* frame = GetMainFrame(); frame && frame->IsClosing()) {
        LogInfo("KOBAL: the new learner typed in is not made while the program closes");
        return refuse();
    }
    const std::string name = CleanUserName(text);
    if (name.empty()) return refuse();
    const int edited = GetSelectedIndex();
    // The mark holds for one edit only, so it is taken down as it is read.
    const bool retry = std::exchange(m_bRetryRow, false);
    // A retried row already carries the name typed back into it, so the search finds the row
    // itself. That hit is let through for the retry alone; a hit on another row is still a
    // duplicate.
    if (const int found = FindNameNoCase(name); found >= 0 && !(retry && m_bNewRow && found == edited)) {
        if (found != edited || !m_bNewRow)
            ui::messageBox(m_hWnd, GetAppString("DUPLICATE_NAME_MSG"), GetAppString("TITLE"), ui::MB_OK);
        // The new row itself carries the name when it was accepted unchanged: nothing to create.
        const std::string existing = found != edited ? GetRowText(found) : std::string();
        m_bEditing = false;
        m_bNewRow = false;
        ModifyEditStyle(false);
        Refresh(false);
        if (!existing.empty()) SelectRow(FindName(existing));
        ui::setFocus(m_hWnd);
        return false;
    }
    if (m_bNewRow) {
        // The screen answers 1 for created and 2 for a learner it could not save, which earns a
        // retry with the same name. Any other answer just ends the edit.
        const LRESULT answer = TellScreen(MSG_SIGNIN_CREATE, 0, reinterpret_cast<LPARAM>(&name));
        const bool created = answer == 1;
        const bool unsaved = answer == 2;
        m_bNewRow = false;
        if (!created) {
            // The editing ends with this notification: the name is typed back into a new row after it.
            if (unsaved) {
                m_strRetryName = name;
                ui::postMessage(m_hWnd, MSG_SIGNIN_RETRY_NEW, 0, 0);
            }
            return refuse();
        }
        AddUserEntry(name);
        // Replaces the provisional row by one built from the new entry.
        Refresh(false);
    }
    m_bEditing = false;
    m_bStartPending = true;
    StartSelected(name);
    // The sign-in may have closed the screen and this window with it; nothing below may run then.
    if (!HasWindow()) return false;
    ui::setFocus(m_hWnd);
    SelectRow(FindNameNoCase(name));
    ModifyEditStyle(false);
    UpdateScreenButtons();
    // The selection change above can raise LVN_ITEMCHANGED, which clears the flag in
    // OnChildNotify. The second start runs only if the flag is still up.
    if (m_bStartPending) {
        m_bStartPending = false;
        StartSelected(name);
    }
    // The rows were rebuilt with the learner's name: the editor's text must not land on another row.
    return false;
}

// True means that the key is swallowed. Below the limit everything passes, and Backspace does at
// any length; at the limit only keys that would add a character are held back.
bool CSignInListCtrl::OnEditorKey(int vk) {
    const HWND editor = HWND::fromParam(static_cast<std::uintptr_t>(ui::sendMessage(m_hWnd, ui::LVM_GETEDITCONTROL, 0, 0)));
    if (!editor || vk == ui::VK_BACK) return false;
    const std::string text = ui::getWindowText(editor);
    if (static_cast<int>(text.size()) < kMaxUserNameLength) return false;
    beep();
    // Text can pass the limit without single keys, by pasting for instance. The whole text is then
    // replaced by its first kMaxUserNameLength characters.
    if (static_cast<int>(text.size()) > kMaxUserNameLength) {
        ui::sendMessage(editor, ui::EM_SETSEL, 0, -1);
        ui::sendMessage(editor, ui::EM_SCROLLCARET, 0, 0);
        std::string cut = text.substr(0, kMaxUserNameLength);
        ui::sendMessage(editor, ui::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(cut.c_str()));
    }
    return isCharacterKey(vk);
}

bool CSignInListCtrl::PreTranslateMessage(const ui::MSG& message) {
    // Only messages for the list or a direct child of it, such as the label editor, are looked at
    // here.
    if (!HasWindow() || (message.hwnd != m_hWnd && ui::getParent(message.hwnd) != m_hWnd)) return false;
    switch (message.message) {
    case ui::WM_KEYUP: return true;
    case ui::WM_CHAR: {
        // Typed text arrives apart from its key: a letter whose key started a new learner, or one
        // past the name's limit, is dropped here.
        const int dropped = std::exchange(m_nDropChar, 0);
        const auto c = static_cast<unsigned char>(message.wParam);
        if (dropped && platform::cp1252::toUpper(c) == dropped) return true;
        if (!m_bEditing || c < 0x20) return false;
        // Either code counts as a character key, so the character is dropped once the name has
        // reached its limit.
        return OnEditorKey(c == ' ' ? 0x20 : 0x41);
    }
    case ui::WM_KEYDOWN: break;
    default: return false;
    }
    // A new key press ends the wait for the character of the one before, which may never have
    // come.
    m_nDropChar = 0;
    const int vk = static_cast<int>(message.wParam);
    if (m_bEditing) return OnEditorKey(vk);
    if (vk == ui::VK_RETURN) {
        if (GetItemCount() > 0) StartSelected({});
        return true;
    }
    if (vk >= 'A' && vk <= 'Z') {
        const char letter = static_cast<char>(vk);
        // Letters add up while they match. With a learner named "A", pressing A selects that row;
        // N then makes "AN", which matches nobody, and a new learner "An" is begun. Only whole
        // names match, not beginnings.
        m_strTypeAhead = m_bTypeAheadContinuing ? m_strTypeAhead + letter : std::string(1, letter);
        if (const int row = FindNameNoCase(m_strTypeAhead); row >= 0) {
            m_bTypeAheadContinuing = true;
            SelectRow(row);
            m_nDropChar = vk;
            return true;
        }
        std::string name = platform::cp1252::toLower(m_strTypeAhead);
        name[0] = static_cast<char>(platform::cp1252::toUpper(static_cast<unsigned char>(name[0])));
        m_strTypeAhead.clear();
        m_bTypeAheadContinuing = false;
        // Set before the editor opens: the letter is already in the row's name, and its character
        // message would put it in twice.
        m_nDropChar = vk;
        BeginNewUser(name, false);
        return true;
    }
    if (vk == ui::VK_UP || vk == ui::VK_DOWN) {
        MoveSelection(vk == ui::VK_UP);
        return true;
    }
    return false;
}

// Handles the list's notifications that come back from its parent. True means handled, with the
// answer for the control in `result`; for the start of an edit 0 allows it, for the end 1 would
// accept the text.
bool CSignInListCtrl::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    if (message != ui::WM_NOTIFY) return false;
    const auto* header = reinterpret_cast<const ui::NMHDR*>(lParam);
    if (!header || header->hwndFrom != m_hWnd) return false;
    *result = 0;
    switch (header->code) {
    case ui::NM_CLICK:
        ui::setFocus(m_hWnd);
        UpdateScreenButtons();
        return true;
    case ui::NM_RCLICK:
        Refresh(false);
        ui::setFocus(m_hWnd);
        return true;
    case ui::NM_DBLCLK:
        StartSelected({});
        return true;
    case ui::LVN_BEGINLABELEDIT:
        *result = OnBeginLabelEdit() ? 0 : 1;
        return true;
    case ui::LVN_ENDLABELEDIT: {
        const auto* info = reinterpret_cast<const ui::NMLVDISPINFO*>(lParam);
        *result = OnEndLabelEdit(info->item.pszText) ? 1 : 0;
        return true;
    }
    case ui::LVN_ITEMCHANGED:
        if (m_bStartPending) {
            // Cleared before Refresh, whose own row changes can raise this notification again.
            m_bStartPending = false;
            Refresh(false);
        }
        return true;
    default: return false;
    }
}

ui::LRESULT CSignInListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_KEYDOWN: return 0; // keys are taken before they reach the list (PreTranslateMessage)
    case ui::WM_LBUTTONUP: {
        // The base class goes first, so that the count sent to the screen is the one after the
        // click.
        const LRESULT r = TListCtrl::WindowProc(message, wParam, lParam);
        UpdateScreenButtons();
        return r;
    }
    case MSG_SIGNIN_START: StartSelected({}); return 0;
    case MSG_SIGNIN_REFRESH: Refresh(wParam != 0); return 0;
    case MSG_SIGNIN_RETRY_NEW:
        if (!m_strRetryName.empty()) {
            // Set before the row is made, so that the edit's end already knows that the row's own
            // name is no duplicate. The name is emptied as it is handed over, so a second message
            // finds nothing to retry.
            m_bRetryRow = true;
            BeginNewUser(std::exchange(m_strRetryName, {}), false);
        }
        return 0;
    default: return TListCtrl::WindowProc(message, wParam, lParam);
    }
}

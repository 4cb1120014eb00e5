#pragma once
// The learners of the sign-in screen: one row per user file of the data folder (name, course, lessons
// completed, study plan), a new name typed in place, names kept unique without regard to case, and
// the sign-in of the chosen learner, remembered in the user's settings and in the main frame.
#include <memory>
#include <string>
#include <vector>

#include "framework/ListCtrl.h"
#include "platform/ui/ReceivedMessages.h"

class InfoManager;

struct SignInUserEntry {
    std::string m_strName;     // the file name without its extension
    std::string m_strFileName; // as found in the folder (cp1252)
    int m_nCourse = 0;
    std::string m_strCourseText;
};

using SignInUserList = std::vector<std::unique_ptr<SignInUserEntry>>;

// Private messages of the list: sign in with the selection; rebuild the rows (wParam: read the files
// again).
inline constexpr unsigned MSG_SIGNIN_START = 0x9389;
inline constexpr unsigned MSG_SIGNIN_REFRESH = 0x938A;
// What the list tells its screen, sent to it: the number of selected rows changed (wParam); the
// learner chosen to start with (lParam: the learner's file name, a const std::string*); a new learner
// to create (lParam: the name, a const std::string*), answered 1 when the learner was created, 2
// when the learner's file could not be written (the screen said why; the list keeps the name).
inline constexpr unsigned MSG_SIGNIN_SELECTION = 0x938B;
inline constexpr unsigned MSG_SIGNIN_CHOSEN = 0x938C;
inline constexpr unsigned MSG_SIGNIN_CREATE = 0x938D;
// A new learner could not be kept: the new row and its editor come back with the name.
inline constexpr unsigned MSG_SIGNIN_RETRY_NEW = 0x938E;
// What the list receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kSignInListMessages = std::array{
    PARLAVO_RECEIVED(MSG_SIGNIN_START), PARLAVO_RECEIVED(MSG_SIGNIN_REFRESH), PARLAVO_RECEIVED(MSG_SIGNIN_RETRY_NEW)};
static_assert(platform::ui::firstRepeatedNumber(kSignInListMessages) == nullptr);
// Names are at most this long when typed.
inline constexpr int kMaxUserNameLength = 15;

class CSignInListCtrl : public TListCtrl {
public:
    CSignInListCtrl();
    ~CSignInListCtrl() override;

    bool Create(DWORD style, const Rect& rect, TWnd* screen, UINT id);
    void SetExtension(const std::string& extension) {
        if (!extension.empty()) m_strExtension = extension;
    }
    void SetFolder(const std::string& folder) {
        if (!folder.empty()) m_strFolder = folder;
    }
    const std::string& GetExtension() const { return m_strExtension; }

    void LoadUsers();
    void ClearUsers();
    void Refresh(bool reload);
    void BeginNewUser(const std::string& name, bool refresh);
    void StartSelected(std::string name);
    int SelectUser(const std::string& name);
    int FindName(const std::string& name) const;
    int FindNameNoCase(const std::string& name) const;
    int GetSelectedIndex() const;
    int GetSelectedCount() const;
    bool IsEditing() const { return m_bEditing; }
    void AddUserEntry(const std::string& name);
    void RemoveUserEntry(const std::string& fileName);
    void MoveSelection(bool up);
    std::string GetLessonsText() const;

    // A row's text in a column; the number of rows.
    std::string GetRowText(int row, int column = 0) const;
    const SignInUserList& GetUserEntries() const { return m_entries; }
    // A typed name as a file-name stem: its first letter upper-cased, the characters file names cannot
    // hold removed; empty when nothing usable is left (only dots, ".." inside, a dot at the end).
    static std::string CleanUserName(const std::string& typed);

    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The entry's file becomes the loaded learner.
    void LoadUserFile(const std::string& fileName);
    void SetRowText(int row, int column, const std::string& text);
    void SelectRow(int row);
    void SetAllRowsState(UINT state);
    void ModifyEditStyle(bool on);
    void UpdateScreenButtons();
    // Sends one of the list's notifications to its screen; 0 without a screen.
    LRESULT TellScreen(UINT message, WPARAM wParam, LPARAM lParam);
    bool OnBeginLabelEdit();
    bool OnEndLabelEdit(const char* text);
    bool OnEditorKey(int vk);

    std::string m_strNewRowName;
    std::string m_strRetryName; // the name of a new learner who could not be kept
    bool m_bRetryRow = false;   // the new row holds that name: accepted unchanged, it is tried again
    std::string m_strExtension = "USR";
    bool m_bStartPending = false;
    bool m_bTypeAheadContinuing = false;
    bool m_bNewRow = false;
    std::string m_strTypeAhead;
    bool m_bEditing = false;
    int m_nDropChar = 0; // the letter whose typed character is dropped (its key was taken)
    InfoManager* m_pInfoManager = nullptr;
    TWnd* m_pScreen = nullptr; // told of selections, choices and new learners by message
    std::string m_strFolder = "Data";
    SignInUserList m_entries;
};

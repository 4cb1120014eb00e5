#pragma once
// The first screen of every run: the list of learners, with the buttons to start, add a learner,
// remove one or leave, the course's title picture and, when a sibling product offers one, its
// promotion page below the list.
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/UserRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/Canvas.h"
#include "framework/ControlNotices.h"
#include "framework/Picture.h"
#include "framework/Unzip.h"
#include "framework/WebBrowser.h"
#include "shell/SignInListCtrl.h"

class InfoManager;

// What the sign-in screen receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kCanvasSignInMessages =
    platform::ui::joinMessages(kCanvasMessages, std::array{PARLAVO_RECEIVED(MSG_SIGNIN_START), PARLAVO_RECEIVED(MSG_SIGNIN_SELECTION),
                                                           PARLAVO_RECEIVED(MSG_SIGNIN_CHOSEN), PARLAVO_RECEIVED(MSG_SIGNIN_CREATE)});
static_assert(platform::ui::firstRepeatedNumber(kCanvasSignInMessages) == nullptr);

class CCanvasSignIn : public TCanvas {
public:
    // Command ids of the four buttons.
    enum : int { kRemove = 1, kNewUser = 2, kStart = 3, kExit = 1250 };
    static constexpr unsigned kListId = 1063;

    explicit CCanvasSignIn(TFrameWindow* frame = nullptr);
    ~CCanvasSignIn() override;

    std::string GetLibraryName() override { return "interface.trl"; }
    void ConstructObjects() override;
    void OnCanvasSetActive() override;

    void UpdateButtons(int selected);
    // True when the learner's file was written. A file that could not be written is told in a box
    // with the system's reason, and `unsaved` is set so that the list keeps the name to try again.
    bool CreateUser(const std::string& name, bool* unsaved = nullptr);
    // True when the learner was signed in (and the home screen asked for); false when the name
    // was unusable or another copy of the program has the learner's file (told in a box).
    bool StartProgram(std::string fileName);
    void RemoveSelectedUser();
    void RemoveUser(int row);
    // Fills `path` (at most `*size` bytes; the length written back) with the unpacked promotion
    // page; non-zero when a page is ready.
    int FindPromotion(char* path, std::size_t* size);

    CSignInListCtrl* GetUserList() const { return m_pUserList.get(); }
    TButtonFlex& GetButton(int command);
    TWebBrowser* GetBrowser() const { return m_pBrowser.get(); }
    const std::string& GetPromotionPath() const { return m_strPromotionPath; }
    const std::string& GetCurrentUserName() const { return m_strCurrentUser; }
    const CDATAUsrPreferences& GetPreferences() const { return m_preferences; }
    TButtonFlex& GetHeader(int column) { return m_headers[static_cast<std::size_t>(column)]; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<LayoutAnchor> MakeAnchor(const Rect& reference, int sizeMode, int positionMode,
                                             LayoutAnchor* sibling = nullptr, int relation = 0);
    void LayoutColumns();
    // The signed-in learner's results not yet written are written, or knowingly let go, before
    // another learner's data is loaded over them.
    void KeepResultsOfLeavingLearner();
    // Takes the lock of the learner's file; false, after a box naming the learner, when another
    // copy of the program has it.
    bool TakeLearnerFile(const std::string& name, const std::string& path);
    void MakeBrowser();

    std::unique_ptr<TWebBrowser> m_pBrowser;
    std::string m_strPromotionPath;
    TUnzip m_unzip;
    TPicture m_title;
    std::array<TButtonFlex, 4> m_buttons;  // START, NEW_USER, REMOVE, EXIT
    std::array<TButtonFlex, 4> m_headers;  // NAME, COURSE, LESSONS, STUDYPLAN
    TButtonFlex m_panel;
    CDATAUsrPreferences m_preferences;
    std::unique_ptr<CSignInListCtrl> m_pUserList;
    std::string m_strCurrentUser;
    InfoManager* m_pInfoManager = nullptr;
};

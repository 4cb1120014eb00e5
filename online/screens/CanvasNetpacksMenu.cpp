/*
 * Lists the installed chapters, shows a picture for the category of the line under the mouse,
 * opens a chosen chapter and offers to uninstall. Refresh fills the list and derives
 * m_bUninstallLive from it, and that flag decides both whether the uninstall button works and
 * whether the screen has a reason to stay. Activation therefore refreshes first and moves on to
 * another screen when no chapter is found. List events arrive in WindowProc as line indexes, while
 * button clicks arrive in OnChoose.
 */
#include "online/screens/CanvasNetpacksMenu.h"

#include "framework/ButtonFlex.h"
#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/WaitCursor.h"
#include "online/screens/NetpackListBox.h"
#include "online/screens/NetpackUninstallDialog.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/ScreenIds.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// Serves as the palette name, the first picture and the picture for lines without a category.
constexpr const char* kGeneralPicture = "ANI_ONLINEMENU_GENERAL";
constexpr Rect kListPlace{320, 80, 530, 330};
constexpr Rect kPicturePlace{100, 115, 280, 295};
// The uninstall button: 150 x 20, 10 below the picture and 35 left of its left edge.
constexpr Rect kUninstallPlace{kPicturePlace.left - 35, kPicturePlace.bottom + 10, kPicturePlace.left - 35 + 150,
                               kPicturePlace.bottom + 30};
constexpr Rect kTitlePlace{60, 10, 540, 50};

} // namespace

CCanvasNetpacksMenu::CCanvasNetpacksMenu() {
    m_bEraseOnSize = true;
    m_bEraseOnPosChanged = false;
}

CCanvasNetpacksMenu::~CCanvasNetpacksMenu() {
    // The list, which was made with a pointer to this screen, goes first, and all five controls go
    // before the base destructor runs.
    m_pList.reset();
    m_pGetLessons.reset();
    m_pPicture.reset();
    m_pUninstall.reset();
    m_pTitle.reset();
}

std::string CCanvasNetpacksMenu::GetPaletteName() { return kGeneralPicture; }

void CCanvasNetpacksMenu::LoadPalette() {
    // The palette may be loaded before ConstructObjects has named a picture; a name already chosen
    // is kept.
    if (m_strPictureName.empty()) m_strPictureName = kGeneralPicture;
    TCanvas::LoadPalette();
}

std::string CCanvasNetpacksMenu::CategoryPicture(const std::string& category) {
    // Without this test an empty category would give a name ending in the bare underscore.
    if (category.empty()) return kGeneralPicture;
    // Upper-casing makes the spelling in the record irrelevant: "Travel" and "travel" both give
    // "ANI_ONLINEMENU_TRAVEL".
    return "ANI_ONLINEMENU_" + platform::cp1252::toUpper(category);
}

int CCanvasNetpacksMenu::MoveOnTarget(int backTarget) {
    // Someone who comes from the download screen, or from this one, without a chapter goes home;
    // sending them to the download screen would trap them between the two. From elsewhere the
    // download screen is the useful next stop.
    return backTarget == kIdLessonsDownload || backTarget == kIdNetpacksMenu ? kIdHome : kIdLessonsDownload;
}

void CCanvasNetpacksMenu::ConstructObjects() {
    MenuAnchor list = PlaceOnMenu(kListPlace, 3, 3);
    m_pList = std::make_unique<NetpackListBox>(this);
    m_pList->Create(NetpackListBox::kStyle, list.rect, this, kListId, 1, 2, 3, 4);
    BindToMenu(*m_pList, std::move(list));

    // The button continues the list downwards: the same 320 to 530 across, starting at the list's
    // bottom edge of 330.
    const Rect buttonPlace{kListPlace.left, kListPlace.bottom, kListPlace.right, kListPlace.bottom + g_nFlexButtonHeight};
    MenuAnchor button = PlaceOnMenu(buttonPlace, 3, 3);
    const Rect& b = button.rect;
    m_pGetLessons = std::make_unique<TButtonFlex>();
    m_pGetLessons->Create(GetAppString("GET_DL_LESSONS"), b.left, b.top, b.right, b.bottom, this, 12, 13, 1, "DEFAULT",
                          "", 0);
    m_pGetLessons->SetCommandId(kGetLessonsCommand);
    m_pGetLessons->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pGetLessons, std::move(button));

    MenuAnchor picture = PlaceOnMenu(kPicturePlace, 5, 3);
    // A copy, not a reference as for the other controls, because it is still needed after the
    // anchor has been moved into BindToMenu.
    const Rect pictureRect = picture.rect;
    m_pPicture = std::make_unique<TPicture>();
    m_pPicture->Create(kGeneralPicture, picture.rect, this);
    m_strPictureName = kGeneralPicture;
    LayoutAnchor* pictureAnchor = BindToMenu(*m_pPicture, std::move(picture));

    // The picture keeps its aspect, so on a screen wider than the reference's proportions it reaches
    // lower than its reference place: the button hangs from the picture's real bottom, half its own
    // height below it (10 in the reference), at its scaled place across.
    const Rect scaled = PlaceOnMenu(kUninstallPlace, 3, 3).rect;
    // At reference size the offset across is 65 - 100 = -35 and the drop is 20 / 2 = 10, which
    // gives back kUninstallPlace exactly.
    MenuAnchor uninstall = PlaceOnMenu(kUninstallPlace, 3, 3, pictureAnchor, 1, scaled.left - pictureRect.left,
                                       scaled.height() / 2);
    const Rect& u = uninstall.rect;
    m_pUninstall = std::make_unique<TButtonText>();
    m_pUninstall->Create(24, GetAppString("NETPACK_UNINST"), u.left, u.top, u.right, u.bottom, this, 3, 23, 1,
                         "ANI_SMALLBULLET");
    m_pUninstall->SetCommandId(kUninstallCommand);
    m_pUninstall->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pUninstall, std::move(uninstall));

    MenuAnchor title = PlaceOnMenu(kTitlePlace, 3, 3);
    const Rect& t = title.rect;
    m_pTitle = std::make_unique<TButtonText>();
    m_pTitle->CreateLabel(36, GetAppString("NETPACK_TEXT"), t.left, t.top, t.right, t.bottom, this);
    BindToMenu(*m_pTitle, std::move(title));
}

void CCanvasNetpacksMenu::Refresh() {
    if (!m_pList) return;
    m_pList->Fill(true);
    // A list with a chapter holds its heading too: more than one line means chapters are installed.
    m_bUninstallLive = m_pList->GetCount() > 1;
    if (m_pUninstall) m_pUninstall->SetMouseInput(m_bUninstallLive ? 1 : 0);
}

void CCanvasNetpacksMenu::OnCanvasSetActive() {
    Refresh();
    // Index -1 names no line, so the general picture replaces a category left from an earlier
    // visit.
    ShowCategoryOf(-1);
    if (m_bUninstallLive) return;
    CMainFrame* frame = GetMainFrame();
    // Without a frame, 0 stands for the screen to go back to.
    const int back = frame ? frame->GetNavBack().screenId : 0;
    LogInfo("CCanvasNetpacksMenu: no downloaded chapter; moving on from %d", back);
    shell::PostNavigate(MoveOnTarget(back));
}

void CCanvasNetpacksMenu::ShowCategoryOf(int index) {
    const NetpackListItem* item = m_pList ? m_pList->GetItem(index) : nullptr;
    // A missing item and an item without a category both end in the general picture.
    m_strPictureName = CategoryPicture(item ? item->m_strCategory : std::string());
    if (m_pPicture) m_pPicture->SetResource(m_strPictureName);
}

bool CCanvasNetpacksMenu::ChooseLine(int index) {
    const NetpackListItem* item = m_pList ? m_pList->GetItem(index) : nullptr;
    // A line without a chapter id, such as a heading, cannot be opened.
    if (!item || item->m_strChapterId.empty()) return false;
    CMainFrame* frame = GetMainFrame();
    if (!frame) return false;
    bool opened = false;
    // The records are asked for again instead of relying on the list, so a line whose chapter is
    // no longer recorded opens nothing and answers false.
    for (const NetpackSource& record : NetpackListBox::CourseRecords()) {
        if (record.chapterId != item->m_strChapterId) continue;
        if (frame->OpenChapter(record.chapterId)) {
            opened = true;
            // The mode is set before the navigation is requested, so the next screen finds it in
            // place. Both happen only after the chapter has opened.
            if (CMainApp* app = GetMainApp()) app->m_nCourseMode = 2;
            shell::PostNavigate(kIdBasicIntro);
        }
    }
    return opened;
}

void CCanvasNetpacksMenu::RunUninstall() {
    // The button's mouse input is already off in this state; the test also covers a command that
    // arrives another way.
    if (!m_bUninstallLive) return;
    {
        // The inner block destroys the dialog before the wait cursor appears and the list is
        // refilled.
        NetpackUninstallDialog dialog(this);
        const auto ended = dialog.DoModal();
        LogInfo("CCanvasNetpacksMenu: the uninstall dialog ended with %d", static_cast<int>(ended));
    }
    TWaitCursor wait;
    // The list is refilled however the dialog ended, as its result is only logged. If the last
    // chapter went, the button goes dead but the screen stays.
    Refresh();
}

ui::LRESULT CCanvasNetpacksMenu::OnChoose(int commandId) {
    if (commandId == kGetLessonsCommand)
        shell::PostNavigate(kIdLessonsDownload);
    else if (commandId == kUninstallCommand)
        RunUninstall();
    return 0;
}

ui::LRESULT CCanvasNetpacksMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_LIST_HOVER:
        // The index travels in an unsigned parameter; going through the signed type first brings a
        // -1 back as -1 instead of a huge number.
        ShowCategoryOf(static_cast<int>(static_cast<ui::LPARAM>(wParam)));
        return 0;
    case ui::WM_COMMAND:
        if (ui::LOWORD(wParam) == kListId && ui::HIWORD(wParam) == ui::LBN_SELCHANGE) {
            // With nothing selected the list box answers -1, which is passed on as an index that
            // names no line. Whether a chapter opened is not reported to the sender.
            if (m_pList)
                ChooseLine(static_cast<int>(ui::sendMessage(m_pList->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0)));
            return 0;
        }
        return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    default: return CCanvasMenuBase::WindowProc(message, wParam, lParam);
    }
}

void CCanvasNetpacksMenu::DrawRuleLines(ui::DeviceContext& dc) {
    if (!m_pList || !m_pPicture || !m_pList->HasWindow() || !m_pPicture->HasWindow()) return;
    // The places are read from the live windows on each drawing, so the rule follows them when the
    // layout changes.
    const Rect list = ClientRectOf(*m_pList);
    const Rect picture = ClientRectOf(*m_pPicture);
    const int x = HalfWay(picture.right, list.left);
    // The rule stands in the gap between picture and list, 280 to 320 at reference size, and
    // reaches 10 past the list at both ends: from 70 to 340.
    DrawRule(dc, x, list.top - 10, x, list.bottom + 10);
}

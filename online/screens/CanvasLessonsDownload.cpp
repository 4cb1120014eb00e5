/*
 * Shows the catalog in a browser with a strip and a Back button under it, and turns some of its
 * links into downloads. On activation the address is built from the settings, the identity and the
 * user's sign-in name, then opened. WindowProc then passes each announced navigation to
 * OnBeforeNavigate, which either records the address as the current page or cancels it and may
 * call StartDownload. The recorded page matters later: a download link is judged by the host of
 * the page it was found on, not by its own address.
 */
#include "online/screens/CanvasLessonsDownload.h"

#include "data/InfoManager.h"
#include "data/UserRecords.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/WebBrowser.h"
#include "online/DownloadDialog.h"
#include "online/InternetIdentity.h"
#include "online/OnlineSettings.h"
#include "online/ShellHooks.h"
#include "online/StatusReporter.h"
#include "platform/core/Log.h"
#include "platform/web/WebSettings.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// The panel spans 10 to 545 and Back 542 to 622 in the reference area, so together they cover the
// browser's full width with an overlap of 3.
constexpr Rect kBrowserPlace{10, 10, 622, 380};
constexpr int kPanelWidth = 535;
constexpr int kBackWidth = 80;

} // namespace

CCanvasLessonsDownload::CCanvasLessonsDownload() { m_bEraseOnPosChanged = false; }

CCanvasLessonsDownload::~CCanvasLessonsDownload() {
    // The dialog waits for its worker as it goes.
    m_pDownload.reset();
    // The controls go after the dialog and before the base destructor runs.
    m_pPanel.reset();
    m_pBack.reset();
    m_pBrowser.reset();
}

std::string CCanvasLessonsDownload::GetIntroPromptName() {
    return "SND_PROMPT_SCRINTRO" + GetAppString("DownloadLesson");
}

void CCanvasLessonsDownload::ConstructObjects() {
    MenuAnchor browser = PlaceOnMenu(kBrowserPlace, 10, 3);
    m_pBrowser = std::make_unique<TWebBrowser>();
    // A failure is only logged and the rest of the screen is still built, so later uses of the
    // browser test HasWindow first.
    if (!m_pBrowser->Create("browser", ui::WS_CHILD | ui::WS_VISIBLE, browser.rect, this, kBrowserId))
        LogError("CCanvasLessonsDownload: the browser could not be made");
    // The browser is bound first because the panel and Back are both placed relative to the anchor
    // returned here.
    LayoutAnchor* browserAnchor = BindToMenu(*m_pBrowser, std::move(browser));

    const Rect panelPlace{kBrowserPlace.left, kBrowserPlace.bottom, kBrowserPlace.left + kPanelWidth,
                          kBrowserPlace.bottom + g_nFlexButtonHeight};
    // The panel and Back keep the layout's button height under the browser, whose bottom keeps its
    // distance from the screen's: scaled with the screen they would run past its bottom edge.
    MenuAnchor panel = PlaceOnMenu(panelPlace, 1, 3, browserAnchor, 1, 0, 0);
    m_pPanel = std::make_unique<TButtonFlex>();
    // This refers into the anchor that BindToMenu takes over below, so it must not be read after
    // that move.
    const Rect& p = panel.rect;
    m_pPanel->Create("", p.left, p.top, p.right, p.bottom, this, 12, 13, 1, "ANI_PANEL", "", 0);
    // The panel is only a captionless backdrop, so it takes no mouse input.
    m_pPanel->SetMouseInput(0);
    BindToMenu(*m_pPanel, std::move(panel));

    const Rect backPlace{kBrowserPlace.right - kBackWidth, kBrowserPlace.bottom, kBrowserPlace.right,
                         kBrowserPlace.bottom + g_nFlexButtonHeight};
    MenuAnchor back = PlaceOnMenu(backPlace, 1, 3, browserAnchor, 9, 0, 0);
    m_pBack = std::make_unique<TButtonFlex>();
    const Rect& b = back.rect;
    m_pBack->Create(GetAppString("GO_BACK"), b.left, b.top, b.right, b.bottom, this, 12, 13, 1, "DEFAULT", "", 0);
    m_pBack->SetCommandId(kBackCommand);
    m_pBack->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pBack, std::move(back));
    // Nothing has been opened yet, so there is no page to step back to.
    EnableBack(false);
}

void CCanvasLessonsDownload::EnableBack(bool enable) {
    // The flag is kept even while the button has no window, so BackEnabled still answers.
    m_bBackEnabled = enable;
    if (m_pBack && m_pBack->HasWindow()) ui::enableWindow(m_pBack->GetSafeHwnd(), enable);
}

void CCanvasLessonsDownload::OnCanvasSetActive() {
    const OnlineSettings settings = ReadOnlineSettings();
    // The settings are read, changed in one member and written back, so the other web settings
    // survive. This comes before Navigate so that the limits are in place when the catalog is
    // requested.
    platform::web::WebSettings web = platform::web::webSettings();
    web.limits = settings.transferLimits;
    platform::web::setWebSettings(web);
    const InternetIdentity identity = CurrentInternetIdentity(settings);
    // A host given earlier through SetOnlineHost is kept.
    if (m_strOnlineHost.empty()) m_strOnlineHost = identity.serverHost;
    std::string program;
    CMainFrame* frame = GetMainFrame();
    if (InfoManager* info = frame ? frame->GetInfoManager() : nullptr) {
        std::vector<std::string> strings;
        info->m_GlobalDataManager.GetInfoStrings({0}, strings, true);
        // The program id is the second string; with no frame, no manager or fewer than two strings
        // it stays empty and the address is built without it.
        if (strings.size() >= 2) program = strings[1];
    }
    CDATAUsrPreferences preferences; // a fresh record: the sign-in name "Test"
    GetShellUserPreferences(preferences);
    m_strStartAddress =
        CatalogAddress(identity.serverHost, settings.httpPort, identity.clientId, preferences.m_strSignInName, program);
    // Recorded before navigating, so a link can be judged even before the first page has been
    // announced.
    m_strCurrentAddress = m_strStartAddress;
    EnableBack(false);
    if (m_pBrowser && m_pBrowser->HasWindow()) m_pBrowser->Navigate(m_strStartAddress);
}

void CCanvasLessonsDownload::OnCanvasKillActive() {
    // Only the layout anchors are dropped; the controls live on. The casts give the three pointers
    // one common type for the loop.
    for (TWnd* control : {static_cast<TWnd*>(m_pBrowser.get()), static_cast<TWnd*>(m_pPanel.get()),
                          static_cast<TWnd*>(m_pBack.get())})
        if (control && control->HasWindow()) RemoveAnchor(control->GetSafeHwnd());
}

bool CCanvasLessonsDownload::OnBeforeNavigate(const std::string& address) {
    const std::optional<std::string> link = DownloadLinkOf(address);
    if (!link) {
        m_strCurrentAddress = address;
        // Back is live on any address other than the start one, compared as exact text, so
        // reaching the start address again turns it off.
        EnableBack(address != m_strStartAddress);
        return false;
    }
    // Download links count only on the online host's own pages.
    const std::string pageHost = HostOf(m_strCurrentAddress);
    if (pageHost.empty() || pageHost != HostOf("http://" + m_strOnlineHost)) {
        LogError("CCanvasLessonsDownload: a download link on a page of %s is not taken", pageHost.c_str());
        // A refused link is cancelled too, so it is neither downloaded nor followed.
        return true;
    }
    StartDownload(*link);
    return true;
}

void CCanvasLessonsDownload::StartDownload(const std::string& link) {
    // One download runs at a time: while the worker is busy the new link is dropped and the
    // existing dialog is brought up instead.
    if (m_pDownload && m_pDownload->IsWorkerRunning()) {
        LogInfo("CCanvasLessonsDownload: a download runs; %s is not started", link.c_str());
        if (m_pDownload->HasWindow()) {
            ui::showWindow(m_pDownload->GetSafeHwnd(), ui::SW_SHOWNORMAL);
            ui::setFocus(m_pDownload->GetSafeHwnd());
        }
        return;
    }
    m_pDownload.reset();
    auto dialog = std::make_unique<DownloadDialog>(this);
    if (!dialog->Create()) {
        LogError("CCanvasLessonsDownload: the download dialog could not be made");
        return;
    }
    ui::showWindow(dialog->GetSafeHwnd(), ui::SW_SHOWNORMAL);
    // The member takes the dialog only once its window exists, and before the worker starts, so
    // the running test above sees this download on the next link.
    m_pDownload = std::move(dialog);
    m_pDownload->StartDownload(link);
}

ui::LRESULT CCanvasLessonsDownload::OnChoose(int commandId) {
    if (commandId == kBackCommand && GetMainFrame() && m_pBrowser && m_pBrowser->HasWindow()) m_pBrowser->GoBack();
    return 0;
}

ui::LRESULT CCanvasLessonsDownload::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (TBrowserEvent* e = TWebBrowser::BeforeNavigate2(message, wParam, lParam, kBrowserId)) {
        // The answer travels back to the browser through the event itself; the message result is 0
        // either way.
        if (OnBeforeNavigate(e->url)) e->cancel = true;
        return 0;
    }
    return CCanvasMenuBase::WindowProc(message, wParam, lParam);
}

/*
 * Shows the three online services as menu entries and opens the chosen one's page in the learner's
 * browser. ConstructObjects builds the label, the menu and the picture; the mouse over an entry
 * leads through OnEntryHover to ShowHover, which changes the label and the picture. A choice goes
 * through OnChoose to OpenService, which collects the client ID and sign-in name, has
 * ServiceAddress build the address and starts the browser. One table, read through serviceLook,
 * supplies the texts, pictures and paths for these steps, so a service's number must match its
 * row.
 */
#include "online/screens/CanvasOnline.h"

#include <algorithm>

#include "data/UserRecords.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "online/InternetIdentity.h"
#include "online/OnlineSettings.h"
#include "online/StatusReporter.h"
#include "online/screens/PLVOnlineExport.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasCustomLaunch.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

constexpr Rect kOnlineLabelPlace{130, 50, 320, 120};
constexpr Rect kServicePicturePlace{140, 160, 320, 340};
// The service menu's room reaches past the reference area's right edge: it ends a margin short of it.
constexpr int kServiceMenuX = 360, kServiceMenuY = 160, kServiceEntryHeight = 40;
constexpr int kServiceMenuWidth = std::min(290, shell::kMenuReference.right - shell::kMenuEdgeMargin - kServiceMenuX);
constexpr int kRuleBelowLabel = 13, kRuleRightOfPicture = 20;

struct ServiceLook {
    const char* entry;   // the menu entry's text
    const char* picture;
    const char* path;    // the page on the online host
    const char* opening; // the label while the page opens
};

// Services are numbered from 1, so service 3 reads looks[2], while 0, a negative number or 4 gives
// null. The rows must stay in the order of the Service enum, and a new service needs both a row
// and a higher upper bound. The table is static, so the pointer stays valid after the call.
const ServiceLook* serviceLook(int service) {
    static const ServiceLook looks[] = {
        {"StudyPlan", "ANI_ONLINE_STUDYPLAN", "/plv/studyplan/gate.asp", "STUDY_PLAN_MSG"},
        {"StudyGroup", "ANI_ONLINE_STUDYGROUP", "/plv/studygroup/gate.asp", "STUDY_GROUP_MSG"},
        {"WebPage", "ANI_ONLINE_WEBPAGE", "/plv/gate.asp", "WEB_PAGE_MSG"},
    };
    return service >= 1 && service <= 3 ? &looks[service - 1] : nullptr;
}

} // namespace

CCanvasOnline::CCanvasOnline() {
    m_bEraseOnSize = true;
    m_bEraseOnPosChanged = false;
}

CCanvasOnline::~CCanvasOnline() {
    // The menu is released before the picture; left to the members' own order of destruction, the
    // picture would go first.
    m_pMenu.reset();
    m_pPicture.reset();
}

std::string CCanvasOnline::ServiceAddress(int service, const std::string& host, int port, const std::string& clientId,
                                          const std::string& signInName) {
    const ServiceLook* look = serviceLook(service);
    if (!look) return {};
    std::string address = "http://" + host;
    if (port != 80) address += ":" + std::to_string(port);
    // The encoding keeps a sign-in name such as "A&B" in one value; sent as it stands, its & would
    // begin a new query parameter.
    return address + look->path + "?clientID=" + PercentEncode(clientId) + "&signinname=" + PercentEncode(signInName);
}

void CCanvasOnline::ConstructObjects() {
    MenuAnchor label = PlaceOnMenu(kOnlineLabelPlace, 3, 3);
    // This refers into the anchor that BindToMenu takes over, so the edges must be read before the
    // move.
    const Rect& l = label.rect;
    m_label.CreateLabel(32, GetAppString("ONLINE_WELCOME_MSG"), l.left, l.top, l.right, l.bottom, this);
    BindToMenu(m_label, std::move(label));

    m_pMenu = std::make_unique<TMenuButtonList>(kServiceMenuX, kServiceMenuY, kServiceMenuWidth, kServiceEntryHeight, this, 10);
    // The service number doubles as the entry's command ID: OnChoose and OnEntryHover hand it on
    // unchanged.
    for (const int service : {kStudyPlan, kStudyGroup, kWebPage})
        m_pMenu->AddEntry(GetAppString(serviceLook(service)->entry), service, 0, 28, 29, 0, 0, 0, 0, "");
    const auto hover = MakeCallback(this, &CCanvasOnline::OnEntryHover);
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);

    // The picture keeps its artwork's proportions: its width follows the height it is given.
    MenuAnchor picture = PlaceOnMenu(kServicePicturePlace, 5, 3);
    m_pPicture = std::make_unique<TPicture>();
    // The screen starts with the picture that ShowHover(0) returns to when the mouse leaves the
    // entries.
    m_strPicture = serviceLook(kStudyPlan)->picture;
    m_pPicture->Create(m_strPicture, picture.rect, this);
    BindToMenu(*m_pPicture, std::move(picture));
}

void CCanvasOnline::SetLabel(const std::string& text) {
    m_label.SetText(text);
    if (m_label.HasWindow()) ui::invalidateRect(m_label.GetSafeHwnd(), nullptr, true);
}

void CCanvasOnline::ShowHover(int service) {
    std::string text;
    switch (service) {
    case kStudyGroup:
        text = GetAppString("STUDY_GROUP_MSG1") + GetAppString("Language") + GetAppString("STUDY_GROUP_MSG2");
        break;
    case kWebPage: text = GetAppString("WEB_PAGE_MSG"); break;
    // Zero and unknown numbers become the study plan. The variable itself is changed too, because
    // the look-up after the switch would otherwise give null and be dereferenced.
    default: service = kStudyPlan; text = GetAppString("STUDY_PLAN_MSG"); break;
    }
    SetLabel(text);
    m_strPicture = serviceLook(service)->picture;
    if (m_pPicture) m_pPicture->SetResource(m_strPicture);
}

void CCanvasOnline::OnEntryHover(void* event) {
    const auto* e = static_cast<const ButtonEvent*>(event);
    ShowHover(e ? e->commandId : 0);
}

bool CCanvasOnline::OpenService(int service) {
    const ServiceLook* look = serviceLook(service);
    if (!look) return false;
    const OnlineSettings settings = ReadOnlineSettings();
    std::string clientId, signInName;
    if (service == kStudyPlan || service == kStudyGroup) {
        // The pages show what the export just sent, under the names it sent.
        CPLVOnlineExport exporter;
        // A failed export ends the call before the label or the last address changes, and no
        // browser starts.
        if (!exporter.Export()) return false;
        clientId = exporter.GetClientId();
        signInName = exporter.GetSignInName();
    } else {
        clientId = CurrentInternetIdentity(settings).clientId;
        CDATAUsrPreferences preferences;
        GetUserPreferences(&preferences);
        // No export runs for the web page, so the name comes from the stored preferences; "Test"
        // keeps the parameter from being empty.
        signInName = preferences.m_strSignInName.empty() ? std::string("Test") : preferences.m_strSignInName;
    }
    // The address is stored before the launch is tried, so GetLastAddress gives it after a failed
    // start as well.
    m_strLastAddress = ServiceAddress(service, CurrentInternetIdentity(settings).serverHost, settings.httpPort, clientId,
                                      signInName);
    SetLabel(GetAppString(look->opening));
    // The browser runs on its own; several may be open at once.
    if (!ProgramLaunch::StartDetached({settings.opener, m_strLastAddress})) {
        LogError("CCanvasOnline: %s could not be opened with %s", m_strLastAddress.c_str(), settings.opener.c_str());
        ui::messageBox(m_hWnd, GetAppString("ONLINE_OPEN_FAILED") + "\n" + m_strLastAddress, GetAppString("TITLE"),
                       ui::MB_OK);
        return false;
    }
    LogInfo("CCanvasOnline: %s opened", m_strLastAddress.c_str());
    // The learner reads the page in the browser: the program steps aside.
    if (CMainFrame* frame = GetMainFrame()) ui::postMessage(frame->GetSafeHwnd(), ui::WM_SYSCOMMAND, kScMinimize, 0);
    // The result tells only that the browser was started: it is true even without a main frame to
    // minimize, and says nothing about whether the page loaded.
    return true;
}

ui::LRESULT CCanvasOnline::OnChoose(int commandId) {
    // The result can be dropped: OpenService shows its own message when the browser does not
    // start, and ignores a command that is no service.
    OpenService(commandId);
    return 0;
}

// The lines follow the windows' current places. With a label from top 50 to bottom 120 and a
// picture from left 140 to right 320, y is 120 + 13 = 133 and x is 320 + 20 = 340: the horizontal
// rule runs from 140 to 340 and ends on the vertical one, which starts at 50. Until both windows
// exist the result is false and neither line is written.
bool CCanvasOnline::GetRuleLines(Line& horizontal, Line& vertical) const {
    if (!m_label.HasWindow() || !m_pPicture || !m_pPicture->HasWindow()) return false;
    const Rect label = ClientRectOf(m_label);
    const Rect picture = ClientRectOf(*m_pPicture);
    const int y = label.bottom + kRuleBelowLabel;
    const int x = picture.right + kRuleRightOfPicture;
    horizontal = {{picture.left, y}, {x, y}};
    vertical = {{x, label.top}, {x, picture.bottom}};
    return true;
}

void CCanvasOnline::DrawRuleLines(ui::DeviceContext& dc) {
    Line horizontal, vertical;
    if (!GetRuleLines(horizontal, vertical)) return;
    DrawRule(dc, horizontal.from.x, horizontal.from.y, horizontal.to.x, horizontal.to.y);
    DrawRule(dc, vertical.from.x, vertical.from.y, vertical.to.x, vertical.to.y);
}

/*
 * Puts together a still picture, a button and a local page shown in a browser that the screen
 * borrows. The picture and button are owned and made once in ConstructObjects, at places read from
 * the layout or, failing that, from the constants here. The browser belongs to the internet
 * manager, so it is attached and given its page on each activation, and only its layout anchor is
 * dropped when the screen is left. The button's click comes back through OnChoose, which asks for
 * the download screen.
 */
#include "online/screens/CanvasLessonsMain.h"

#include <filesystem>

#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/InternetManager.h"
#include "framework/SmackerWin.h"
#include "framework/WebBrowser.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceCtrlInfo.h"
#include "shell/ScreenIds.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// Where the controls go when the screen's layout lacks their entries (632 x 426 reference area).
constexpr Rect kMainStillPlace{10, 20, 330, 260};
constexpr Rect kMainPagePlace{340, 20, 622, 400};
constexpr int kMainGetMoreGap = 5;
// The button keeps its height and follows the movie window: below it, as wide as it.
constexpr int kMainKeepSize = 0;
constexpr int kMainBelowWithWidth = 8;
constexpr int kMainScaled = 3;

} // namespace

CCanvasLessonsMain::CCanvasLessonsMain() { m_bEraseOnPosChanged = false; }

CCanvasLessonsMain::~CCanvasLessonsMain() {
    // Only the owned controls are released; the browser pointer is borrowed and must not be
    // deleted here.
    m_pGetMore.reset();
    m_pMovie.reset();
    // The base hands the shared browser back before the screen's window goes.
}

std::string CCanvasLessonsMain::MoviePath(const std::string& cdPath) {
    return (std::filesystem::path(cdPath) / "Movie" / "IntroMovie320.smk").string();
}

std::string CCanvasLessonsMain::LocalPage(const std::string& htmlFolder, const std::string& dataPath) {
    // The page name is joined on as plain text: "C:\Pages" gives "C:\Pages\LocalCatalog.html".
    const std::string folder = htmlFolder.empty() ? (std::filesystem::path(dataPath) / "HTML").string() : htmlFolder;
    return folder + "\\LocalCatalog.html";
}

Rect CCanvasLessonsMain::LayoutRect(const std::string& name, const Rect& fallback) const {
    // The result is in reference coordinates and still has to pass through PlaceOnMenu. A missing
    // entry is logged and does not stop the screen from being built.
    if (const TCtrlInfo* info = GetCtrlInfo(name)) return {info->m_left, info->m_top, info->m_right, info->m_bottom};
    LogError("CCanvasLessonsMain: the layout has no \"%s\"", name.c_str());
    return fallback;
}

void CCanvasLessonsMain::ConstructObjects() {
    MenuAnchor picture = PlaceOnMenu(LayoutRect("Pic", kMainStillPlace), kMainScaled, kMainScaled);
    const Rect& p = picture.rect;
    m_pMovie = std::make_unique<TSmackerWin>();
    m_pMovie->Create(p.left, p.top, p.right, p.bottom, this, false, false, false);
    // Only the first frame is shown: the movie is never played here. Without a CD the window
    // stays empty.
    TFrameworkApp* app = GetFrameworkApp();
    // Without an application object the path is empty, which is handled like a missing CD.
    const std::string cd = app ? app->GetCDPath() : std::string();
    if (!cd.empty()) m_pMovie->OpenMovie(MoviePath(cd), true);
    LayoutAnchor* movieAnchor = BindToMenu(*m_pMovie, std::move(picture));

    // The fallback starts 5 below the still: from 10 to 330 across, with its top at 260 + 5 = 265
    // and the usual button height.
    const Rect more = LayoutRect("GetMore", {kMainStillPlace.left, kMainStillPlace.bottom + kMainGetMoreGap, kMainStillPlace.right,
                                             kMainStillPlace.bottom + kMainGetMoreGap + g_nFlexButtonHeight});
    // The movie must already be bound, as the button is placed relative to its anchor.
    MenuAnchor button = PlaceOnMenu(more, kMainKeepSize, kMainScaled, movieAnchor, kMainBelowWithWidth, 0, kMainGetMoreGap);
    const Rect& b = button.rect;
    m_pGetMore = std::make_unique<TButtonFlex>();
    m_pGetMore->Create(GetAppString("MORE_MSG"), b.left, b.top, b.right, b.bottom, this, 12, 13, 6, "DEFAULT", "DEFAULT", 0);
    m_pGetMore->SetCommandId(kGetMoreCommand);
    m_pGetMore->SetClickMode(TButtonBase::CLICK_MESSAGE);
    BindToMenu(*m_pGetMore, std::move(button));
}

void CCanvasLessonsMain::OnCanvasSetActive() {
    TInternetManager* internet = GetInternetManager();
    MenuAnchor browser = PlaceOnMenu(LayoutRect("Browser", kMainPagePlace), kMainScaled, kMainScaled);
    const Rect& r = browser.rect;
    m_pBrowser = internet ? internet->AttachBrowser(this, r.left, r.top, r.right, r.bottom) : nullptr;
    if (!m_pBrowser || !m_pBrowser->HasWindow()) {
        LogError("CCanvasLessonsMain: no web browser to show the lessons' page in");
        // A browser without a window is treated as none, so later code need not meet a half-made
        // one. The page address is left as it was.
        m_pBrowser = nullptr;
        return;
    }
    // Any anchor still held for this window is dropped first, so the new placement is the only one
    // in force.
    RemoveAnchor(m_pBrowser->GetSafeHwnd());
    BindToMenu(*m_pBrowser, std::move(browser));
    TFrameworkApp* app = GetFrameworkApp();
    // The folder is looked up on each activation; without an application object the empty value
    // selects the data folder's pages.
    m_strPage = LocalPage(app ? app->GetProfileValueIn("Path", "HTML") : std::string(), ::GetDataPath());
    m_pBrowser->Navigate(m_strPage);
}

void CCanvasLessonsMain::OnCanvasKillActive() {
    // The browser stays with this screen, hidden with it, until another screen takes it.
    if (m_pBrowser && m_pBrowser->HasWindow()) RemoveAnchor(m_pBrowser->GetSafeHwnd());
}

ui::LRESULT CCanvasLessonsMain::OnChoose(int commandId) {
    if (commandId == kGetMoreCommand) shell::PostNavigate(kIdLessonsDownload);
    return 0;
}

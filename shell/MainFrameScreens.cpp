// The frame's window: creation, the title strip and caption buttons, the bars kept in step with the
// screen, and the screens the frame builds itself.
#include <chrono>
#include <filesystem>

#include "framework/MenuButtonList.h"
#include "framework/StringTable.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"
#include "shell/CanvasExtCourseMain.h"
#include "shell/CanvasExtCourseSubMenu.h"
#include "shell/CanvasSignIn.h"
#include "shell/DictionaryDialog.h"
#include "shell/HelpWindow.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/PlaceholderCanvas.h"
#include "shell/Progress.h"
#include "shell/ScreenRegistry.h"
#include "shell/ShellMessages.h"
#include "shell/ShellScreens.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

// Height of the title strip in pixels. The caption buttons span 2 to 18 and so lie inside it;
// painting, resizing and hit testing all take the strip from this value.
constexpr int kStrip = 20;

// The registered screen of a class, or its stand-in while the class is still to come.
std::unique_ptr<TCanvas> makeScreen(const std::string& className, std::uint16_t id) {
    if (const shell::ScreenFactory factory = shell::FindScreenFactory(className)) {
        if (std::unique_ptr<TCanvas> screen = factory(id)) return screen;
        LogError("CMainFrame: the screen class %s made no screen for %d", className.c_str(), id);
    } else if (!IsScreenToCome(className)) {
        LogError("CMainFrame: no screen class %s is registered for %d", className.c_str(), id);
    }
    return std::make_unique<PlaceholderCanvas>(className, id);
}
constexpr int kTitleWidth = 300;
// The frame's timer that renews the lock of the learner's file.
constexpr ui::UINT_PTR kLockRenewTimer = 0x4C4B;
// Shared by OnPaint and ReportShownTexts, so that the reported title is laid out as the painted
// one is.
constexpr ui::UINT kTitleFormat = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

} // namespace

// Both buttons hang on the right edge of the client area. With a client 800 wide, this one spans
// 784 to 800 and the minimise button 766 to 782, which leaves a gap of 2 pixels.
ui::Rect CMainFrame::CloseButtonRect() const {
    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
    return {client.right - 16, 2, client.right, 18};
}

ui::Rect CMainFrame::MinimizeButtonRect() const {
    const Rect close = CloseButtonRect();
    return {close.left - 18, 2, close.right - 18, 18};
}

void CMainFrame::RegisterScreens() {
    LogInfo("KOBAL: Starting add cavas section");
    for (const ShellScreen& s : ShellScreens()) {
        const std::string className = s.className;
        const std::uint16_t id = s.id;
        // The lambda keeps its own copies of the class name and id, so it does not depend on this
        // loop's locals whenever the registry calls it.
        RegisterCanvas(className, [className, id] { return makeScreen(className, id); }, id, s.flags, s.backdrop);
    }
    LogInfo("KOBAL: Done adding cavases");
    LogInfo("KOBAL: Creating toolbar");
}

int CMainFrame::OnCreate() {
    framework::SetLessonNameHook(GetLessonName);
    RegisterScreens();
    // The bars come before the first screen, so that it is made in the room they leave and laid out once.
    m_globalBar.Create(this, GetAppString("DEFAULT"));
    m_lessonBar.Create(this, "ANI_NAVBARCRACK");
    // The bar gets a function instead of a copied state, so each call builds the view from what
    // the frame holds at that moment.
    m_lessonBar.SetNavigationSource([this] { return NavigationState(); });
    ShowGlobalBar(true);
    LogInfo("KOBAL: Toolbar done");
    BuildTitle();
    // Gives the movie a number and a name ending in "CM01" before anything has chosen one.
    SetCulturalMovie(1);
    // Slots 0 and 1 are set again in WM_SIZE, because the buttons move with the right edge.
    SetHotRect(0, CloseButtonRect());
    SetHotRect(1, MinimizeButtonRect());
    // Comes after both bars are created: it selects a bar on the global bar and hides the lesson
    // bar, and hiding does nothing while that bar has no window.
    ShowSignIn();
    // Other computers sharing the learners' folder see that this copy still has its learner's file.
    ui::setTimer(m_hWnd, kLockRenewTimer, static_cast<UINT>(std::chrono::milliseconds(LearnerLock::kRenewEvery).count()));
    return 0;
}

void CMainFrame::BuildTitle() { m_strTitle = GetAppString("TITLE"); }

// Used for painting and for reporting, so both get the same font and room. The room is centred: in
// a client 800 wide it runs from (800 - 300) / 2 = 250 to 550.
CMainFrame::Rect CMainFrame::PrepareTitle(ui::DeviceContext& dc) const {
    TTextManager* text = GetTextManager();
    TTextStyle* style = text ? text->GetStyle(16) : nullptr;
    // Without a text manager, style 16 or its font, the context keeps the font it has and the
    // title is still drawn.
    if (style && style->GetFont()) dc.selectFont(style->GetFont());
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::RGB(255, 255, 255));
    const Rect client = ui::getClientRect(m_hWnd);
    return {(client.width() - kTitleWidth) / 2, 0, (client.width() + kTitleWidth) / 2, kStrip};
}

void CMainFrame::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (m_strTitle.empty() || !HasWindow()) return;
    // Nothing reaches the window here: the small bitmap only backs a context that carries the
    // title's font for drawnText.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    const Rect room = PrepareTitle(dc);
    texts.push_back(ui::drawnText(dc, m_strTitle, room, kTitleFormat));
}

void CMainFrame::OnPaint() {
    ui::PaintDC paint(m_hWnd);
    ui::DeviceContext& dc = paint.dc();
    const Rect client = ui::getClientRect(m_hWnd);
    // The strip is filled first, because the title is drawn with a transparent background and
    // would otherwise lie over old pixels.
    dc.fillSolidRect({0, 0, client.right, kStrip}, ui::RGB(45, 62, 79));
    Rect title = PrepareTitle(dc);
    dc.drawText(m_strTitle, title, kTitleFormat);
    // The caption buttons: a cross to close, a bar to minimise.
    for (const Rect& r : {CloseButtonRect(), MinimizeButtonRect()}) {
        // The lighter fill is one pixel smaller on each side, so the darker one remains as a
        // border.
        dc.fillSolidRect(r, ui::RGB(192, 192, 192));
        dc.fillSolidRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, ui::RGB(224, 224, 224));
    }
    const Rect c = CloseButtonRect();
    // Each turn draws one pixel of both diagonals; 15 - i mirrors i within the 16 pixel button. At
    // i = 4 the columns are 4 and 11, at i = 11 they are 11 and 4, so the cross covers 8 rows.
    for (int i = 4; i < 12; ++i) {
        dc.fillSolidRect({c.left + i, c.top + i, c.left + i + 1, c.top + i + 1}, ui::RGB(0, 0, 0));
        dc.fillSolidRect({c.left + 15 - i, c.top + i, c.left + 16 - i, c.top + i + 1}, ui::RGB(0, 0, 0));
    }
    const Rect m = MinimizeButtonRect();
    // With the button from 2 to 18, the bar runs from 13 to 15: two pixels high and eight wide.
    dc.fillSolidRect({m.left + 4, m.bottom - 5, m.right - 4, m.bottom - 3}, ui::RGB(0, 0, 0));
}

void CMainFrame::ShowLessonBar(bool show) {
    if (!m_lessonBar.HasWindow()) return;
    ui::showWindow(m_lessonBar.GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
    // Follows the show or hide, so that the layout is worked out with the bar's new visibility.
    RecalcBars();
}

void CMainFrame::ShowGlobalBar(bool show) {
    if (!m_globalBar.HasWindow()) return;
    ui::showWindow(m_globalBar.GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
    RecalcBars();
}

void CMainFrame::OnCanvasActivated(TCanvas* screen) {
    if (!screen) return;
    // A registered screen loads its data from the chapter open now (ForgetChapter drops it).
    if (FindCanvasEntry(static_cast<std::uint16_t>(screen->GetCanvasIdValue())))
        m_screenChapters[static_cast<std::uint16_t>(screen->GetCanvasIdValue())] = m_strChapterId;
    // Done for registered and frame-built screens alike; only the chapter note above depends on
    // the registry.
    shell::ArrangeNavBars(*screen, m_globalBar, m_lessonBar, *this);
}

ui::Point CMainFrame::ShowCharBar(bool show, const ui::Point* position) {
    return shell::ShowCharBar(m_pCharBar, m_hWnd, show, position);
}

shell::NavigationView CMainFrame::NavigationState() const {
    shell::NavigationView view;
    view.hasFrame = true;
    view.hasCurrentScreen = GetCurrentCanvas() != nullptr;
    view.currentId = m_nCurrentId;
    // previousId means something only when hasPreviousScreen is set, so both are filled together.
    if (const TCanvas* previous = GetPreviousCanvas()) {
        view.hasPreviousScreen = true;
        view.previousId = previous->GetCanvasIdValue();
    }
    view.backId = m_navBack.screenId;
    if (const CMainApp* app = GetMainApp()) view.courseMode = app->m_nCourseMode;
    return view;
}

// The number is padded to at least two digits: 7 gives the language prefix followed by "CM07",
// while 123 gives "CM123". The plain number is kept beside the name.
void CMainFrame::SetCulturalMovie(int number) {
    m_nCulturalMovie = number;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02d", number);
    m_strCulturalMovie = GetAppString("LanguagePrefix") + "CM" + digits;
}

// When the frame's table has no entry for this id and class, the screen is returned without Create
// having been called. Callers therefore test HasWindow before they show it.
std::unique_ptr<TCanvas> CMainFrame::MakeFrameScreen(std::uint16_t id, const char* className) {
    const FrameScreen* entry = FindFrameScreen(id, className);
    std::unique_ptr<TCanvas> screen = makeScreen(className, id);
    if (entry) SetUpFrameScreen(*screen, className, id, entry->flags, GetAppString(entry->nameVariable), entry->backdrop);
    return screen;
}

void CMainFrame::SetUpFrameScreen(TCanvas& screen, const std::string& className, std::uint16_t id, std::uint32_t flags,
                                  const std::string& name, const std::string& backdrop) {
    // Flags and id are set before Create, so they are in place while the window is being made. A
    // failed Create is only logged, and the caller still holds the screen.
    screen.SetFlags(flags);
    screen.SetCanvasIdValue(id);
    if (!screen.Create(name, backdrop)) LogError("CMainFrame: the screen %s could not be made", className.c_str());
}

void CMainFrame::ShowSignIn() {
    // OnCreate calls this method directly, without OnNavigate, which otherwise selects bar 8 for
    // sign-in.
    if (FirstSignIn()) m_globalBar.SelectBar(8);
    if (!m_pSignIn) {
        m_pSignIn = std::make_unique<CCanvasSignIn>(this);
        // The table must hold an entry for this id and class, since it is read without a test.
        const FrameScreen& entry = *FindFrameScreen(kIdSignIn, "CCanvasSignIn");
        m_pSignIn->SetFlags(entry.flags);
        m_pSignIn->SetCanvasIdValue(kIdSignIn);
        m_pSignIn->Create(GetAppString(entry.nameVariable), entry.backdrop);
        // The sign-in screen asks for the course data as it is made.
        GetInfoManager();
    }
    // Hidden before the screen is shown, so the bars are already laid out again when ShowCanvas
    // runs.
    ShowLessonBar(false);
    if (m_pSignIn->HasWindow()) ShowCanvas(m_pSignIn.get());
    // True only when the window exists and its backdrop has its resource; a sign-in screen without
    // its picture does not count as shown.
    m_bStartShown = m_pSignIn->HasWindow() && m_pSignIn->GetBackdrop() && m_pSignIn->GetBackdrop()->GetResource();
    // FirstSignIn answers a reference, so clearing it here makes later showings skip this block.
    // The init thread is thus started once the first sign-in screen has been put up, and not again
    // until ResetFirstSignIn.
    if (FirstSignIn()) {
        if (CMainApp* app = GetMainApp()) app->StartInitThread();
        FirstSignIn() = false;
    }
}

void CMainFrame::ShowTour() {
    // When the chapter does not open, the screen on show stays. OnNavigate notices that the tour
    // is not the current canvas and puts the former screen id back.
    if (!OpenChapter("00")) return;
    if (!m_pTour) m_pTour = MakeFrameScreen(kIdTour, "CCanvasTour");
    if (m_pTour->HasWindow()) ShowCanvas(m_pTour.get());
}

void CMainFrame::ShowConversation() {
    if (!m_pConversation) m_pConversation = MakeFrameScreen(kIdConversation, "CCanvasConversation");
    if (m_pConversation->HasWindow()) ShowCanvas(m_pConversation.get());
}

void CMainFrame::ShowMediaScreen(bool tourMode) {
    const int id = tourMode ? kIdTourMedia : kIdCultural;
    if (tourMode) {
        if (!OpenChapter("00")) return;
    } else {
        // Set directly, without OpenChapter. If the disc cannot be used, the id is emptied, not
        // put back, so the chapter open before is no longer the open one.
        m_strChapterId = "CULTURAL";
        TFrameworkApp* app = GetFrameworkApp();
        // 99 is treated as no disc: it is also the value used without an app, and it ends the
        // method below.
        const int cd = app ? app->GetCDForChapter("CULTURAL") : 99;
        if (app) app->GetCDLocation().SetCurrentCD(cd);
        if (!app || cd == 99 || app->GetCDPath().empty()) {
            m_strChapterId.clear();
            return;
        }
    }
    // OnNavigate counts both media ids as side targets and records nothing for them, so it is done
    // here, after the chapter and disc checks: a failed request leaves the history alone.
    if (m_nCurrentId != id) RecordOwnNavigation(id);
    // One media screen at a time: asked for in the other mode, it is made again.
    if (!m_pMediaScreen || m_pMediaScreen->GetCanvasIdValue() != id) {
        // Let go first, because a plain assignment would build the new screen while the old one
        // still exists.
        m_pMediaScreen.reset();
        m_pMediaScreen = MakeFrameScreen(static_cast<std::uint16_t>(id), "CCanvasCulturalTheater");
    }
    if (m_pMediaScreen->HasWindow()) ShowCanvas(m_pMediaScreen.get());
}

// Shows either the chapter list of the learner's course or the screen for choosing one. Course 3
// with chapters asked for leads to the "SHOPPING" list in French and the "BUSINESS" list
// otherwise. Course 7 leaves the text empty and leads to the choice, as does any course when
// chapters is false.
void CMainFrame::ShowExtendedCourse(bool chapters) {
    const int course = GetUserCourse();
    std::string text;
    if (course == 2) text = GetAppString("TRAVEL");
    if (course == 3) text = GetAppString(GetAppString("Language") == "French" ? "SHOPPING" : "BUSINESS");
    if (course == 4) text = GetAppString("EVERYDAY");
    // A course number that names no course (a learner's file may hold any) chooses again.
    if (!text.empty() && chapters) {
        ShowCourseChapters(text);
        return;
    }
    if (!m_pExtCourseMain) {
        m_pExtCourseMain = std::make_unique<CCanvasExtCourseMain>();
        const FrameScreen& entry = *FindFrameScreen(kIdExtendedCourse, "CCanvasExtCourseMain");
        SetUpFrameScreen(*m_pExtCourseMain, entry.className, kIdExtendedCourse, entry.flags,
                         GetAppString(entry.nameVariable), entry.backdrop);
    }
    // Set at each showing, since the screen is kept and may have been given another backdrop
    // since.
    m_pExtCourseMain->SetBackdrop("BCK_EXTEND");
    if (m_pExtCourseMain->HasWindow()) ShowCanvas(m_pExtCourseMain.get());
}

void CMainFrame::ShowCourseChapters(const std::string& course) {
    if (course.empty()) return;
    // The list belongs to one course and is kept while that course is asked for; another name
    // makes it anew.
    if (!m_pCourseChapters || m_pCourseChapters->GetCourseName() != course) {
        m_pCourseChapters.reset();
        m_pCourseChapters = std::make_unique<CCanvasExtCourseSubMenu>();
        // This screen and the course choice share kIdExtendedCourse, so the class name is what
        // picks the right table entry.
        const FrameScreen& entry = *FindFrameScreen(kIdExtendedCourse, "CCanvasExtCourseSubMenu");
        SetUpFrameScreen(*m_pCourseChapters, entry.className, kIdExtendedCourse, entry.flags, course, entry.backdrop);
    } else {
        m_pCourseChapters->SetBackdrop("BCK_EXTEND");
    }
    if (m_pCourseChapters->HasWindow()) ShowCanvas(m_pCourseChapters.get());
}

void CMainFrame::ShowDictionary() {
    // There is one dictionary at most: an open one is brought to the front, and one whose window
    // is gone is replaced below.
    if (m_pDictionary && m_pDictionary->HasWindow()) {
        ui::desktop().setActiveWindow(m_pDictionary->GetSafeHwnd());
        return;
    }
    m_pDictionary = std::make_unique<CDictionaryDialog>();
    if (!m_pDictionary->Create()) {
        LogError("CMainFrame: the dictionary window could not be made");
        // Dropped so that GetDictionary answers null and not a dialog without a window.
        m_pDictionary.reset();
        return;
    }
    ui::showWindow(m_pDictionary->GetSafeHwnd(), ui::SW_SHOW);
}

// Four menu screens share page 1500 and two others have a page of their own; any other screen's id
// is itself the page.
int CMainFrame::HelpContextFor(int screenId) {
    switch (screenId) {
    case kIdPronunciationMenu: case kIdExtendedCourse: case kIdBasicMain: case kIdBasicLessonsMenu: return 1500;
    case kIdConversationIntro: return 170;
    case kIdNetpacksMenu: return 310;
    default: return screenId;
    }
}

void CMainFrame::ShowHelp() {
    // Help is a side target in OnNavigate, so m_nCurrentId still names the screen the user was on.
    // The context is stored before the window is made and can be read even if that fails.
    m_nLastHelpContext = HelpContextFor(m_nCurrentId);
    LogInfo("CMainFrame::ShowHelp: context %d", m_nLastHelpContext);
    if (!m_pHelp) m_pHelp = std::make_unique<CHelpWindow>(this);
    if (!m_pHelp->ShowContext(m_nLastHelpContext)) LogError("CMainFrame::ShowHelp: the help window could not be made");
}

ui::LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE: {
        // The framework creates its part first; -1 ends the creation before any bar or screen is
        // made.
        if (TFrameWindow::WindowProc(message, wParam, lParam) == -1) return -1;
        return OnCreate();
    }
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    case ui::WM_SIZE: {
        const LRESULT r = TFrameWindow::WindowProc(message, wParam, lParam);
        const Rect client = ui::getClientRect(m_hWnd);
        SetHotRect(0, CloseButtonRect());
        SetHotRect(1, MinimizeButtonRect());
        // The whole strip is painted again, because a new width moves both the centred title and
        // the buttons. No erase is asked for, as OnPaint fills the strip itself.
        const Rect strip{0, 0, client.right, kStrip};
        ui::invalidateRect(m_hWnd, &strip, false);
        return r;
    }
    case ui::WM_NCHITTEST: {
        const LRESULT hit = TFrameWindow::WindowProc(message, wParam, lParam);
        // Maximised, the frame fills the screen the display's window shows: its strip still moves
        // that window on the display (the window system itself keeps a maximised frame in place).
        const ui::Point p = ui::screenToClient(m_hWnd, ui::lParamToPoint(lParam));
        const Rect client = ui::getClientRect(m_hWnd);
        // The buttons are left out, since a press on a caption area would not arrive as the
        // WM_LBUTTONDOWN that works them.
        if (hit == ui::HTCLIENT && (ui::getStyle(m_hWnd) & ui::WS_MAXIMIZE) && p.y >= 0 && p.y < kStrip &&
            client.contains(p) && !CloseButtonRect().contains(p) && !MinimizeButtonRect().contains(p))
            return ui::HTCAPTION;
        return hit;
    }
    case ui::WM_LBUTTONDOWN: {
        const ui::Point p = ui::lParamToPoint(lParam);
        // Posted, not carried out here, so the framework finishes with this click before the
        // window is minimised or closed.
        if (MinimizeButtonRect().contains(p)) ui::postMessage(m_hWnd, ui::WM_SYSCOMMAND, kScMinimize, 0);
        else if (CloseButtonRect().contains(p)) ui::postMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
        return TFrameWindow::WindowProc(message, wParam, lParam);
    }
    case ui::WM_ACTIVATE: {
        const LRESULT r = TFrameWindow::WindowProc(message, wParam, lParam);
        LogInfo("Frame Activate");
        return r;
    }
    case ui::WM_SYSCOMMAND:
        // Only these three commands act; any other is answered with 0 and does not reach the
        // framework.
        if (wParam == kScMinimize) ui::showWindow(m_hWnd, ui::SW_MINIMIZE);
        else if (wParam == kScMaximize) ui::showWindow(m_hWnd, ui::SW_MAXIMIZE);
        else if (wParam == kScRestore) ui::showWindow(m_hWnd, ui::SW_RESTORE);
        return 0;
    case ui::WM_CLOSE:
        // While every window is still there, the learner's results are kept or knowingly let go. A
        // close that comes while a box is in front waits for it (the framework frame), then comes again.
        if (ui::isWindowEnabled(m_hWnd)) {
            // Set before the results are dealt with, so that an MSG_LEARNER_NOT_SAVED arriving
            // meanwhile opens no second box.
            m_bClosing = true;
            KeepLearnerResults(LearnerLeaving::Exit);
        }
        return TFrameWindow::WindowProc(message, wParam, lParam);
    case ui::WM_TIMER:
        // Other timers belong to the framework frame and are passed on.
        if (wParam != kLockRenewTimer) return TFrameWindow::WindowProc(message, wParam, lParam);
        m_infoManager.m_UserDataManager.RenewLock();
        return 0;
    case ui::WM_COMMAND:
        if (ui::LOWORD(wParam) == ID_APP_EXIT) {
            // Leaving by command thus takes the same way as the close button, through
            // KeepLearnerResults.
            ui::postMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
            return 0;
        }
        return TFrameWindow::WindowProc(message, wParam, lParam);
    case MSG_NAVIGATE: {
        const LRESULT r = OnNavigate(static_cast<int>(lParam));
        // A target that came in during the activation was only noted in m_nPendingTarget. With the
        // activation over it is posted as a new message; of several noted, the last one counts.
        PostPendingNavigation();
        return r;
    }
    case ui::WM_ENABLE: {
        // The last box in front has returned: a navigation it held back may go.
        const LRESULT r = TFrameWindow::WindowProc(message, wParam, lParam);
        if (wParam != 0) PostPendingNavigation();
        return r;
    }
    case MSG_SET_LESSONBAR_STATE:
        // Other states change nothing but are still answered with 1.
        if (wParam == 3) {
            m_lessonBar.HighlightBar(4);
            m_lessonBar.SelectItemByValue(m_nCurrentId);
        }
        return 1;
    case MSG_DICTIONARY_CLOSED:
        // The message may arrive after ShowDictionary has made a new dialog; the window test keeps
        // that one alive.
        if (m_pDictionary && !m_pDictionary->HasWindow()) m_pDictionary.reset();
        return 0;
    case MSG_OPEN_CHAPTER:
        return OpenChapterNumber(static_cast<int>(wParam)) ? 1 : 0;
    case MSG_INIT_MESSAGE: {
        // A number missing from the string table is shown as itself: 5 without an entry gives the
        // text "5".
        const std::string text =
            framework::ProgramStringTable().Find(static_cast<unsigned>(wParam)).value_or(std::to_string(wParam));
        ui::messageBox(m_hWnd, text, GetAppString("TITLE"), ui::MB_OK);
        return 0;
    }
    case MSG_LEARNER_NOT_SAVED: {
        // A new learner whose file could not be made was told so, and is no longer signed in; at
        // the close the box that asks for the results tells it.
        if (m_infoManager.m_strUserPath.empty() || m_bClosing) return 0;
        // Another copy of the program has (or had) the learner's file: waiting for room saves nothing.
        const unsigned id = m_infoManager.m_UserDataManager.LastSaveProblem() == SaveProblem::InUse ? kIdsNotSavedInUse : kIdsNotSavedYet;
        const std::string text = framework::ProgramStringTable().Find(id).value_or(std::string());
        // Logged before the box, which does not return until it is answered.
        LogError("The learner was told: %s", text.c_str());
        ui::messageBox(m_hWnd, text, GetAppString("TITLE"), ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return 0;
    }
    default:
        return TFrameWindow::WindowProc(message, wParam, lParam);
    }
}

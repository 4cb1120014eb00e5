// Moving between screens: one message with the target id, the history behind "back", and the
// saved back target of the lesson bar's back item.
#include "platform/core/Log.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainFrame.h"
#include "shell/PlaceholderCanvas.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

bool leavesBackTarget(int current) {
    return current == kIdSettings || current == kIdProgress || current == kIdGrammarScreen || current == kIdOnline ||
           current == kIdCredits;
}

// Targets that change neither the current screen, the back target nor the history.
bool isSideTarget(int target) {
    switch (target) {
    case kIdBack: case kIdHelp: case kIdLessonPrev4: case kIdLessonNext4: case kIdLessonNext5:
    case kIdLessonPrev5: case kIdCultural: case kIdTourMedia: case kIdDictionary:
        return true;
    default:
        return false;
    }
}

} // namespace

NavRecord CMainFrame::CurrentRecord(int screenId) const {
    NavRecord record;
    record.screenId = screenId;
    record.chapter = m_strChapterId;
    record.lessonBarId = const_cast<CLessonNavBar&>(m_lessonBar).GetCurrentBarId();
    record.globalBarId = const_cast<CGlobalNavBar&>(m_globalBar).GetCurrentBarId();
    return record;
}

void CMainFrame::PushHistory(int screenId) {
    m_bHistoryTailIsCurrent = true;
    m_lstHistory.push_back(CurrentRecord(screenId));
}

void CMainFrame::RecordOwnNavigation(int id) {
    m_navBack = CurrentRecord(id);
    if (!m_bRestoring) {
        if (!m_bHistoryTailIsCurrent) PushHistory(m_nCurrentId);
        PushHistory(id);
    }
    m_bBusy = true;
    m_nCurrentId = id;
}

ui::LRESULT CMainFrame::OnNavigate(int target) {
    // 1. A navigation that arrives while another is activating its screen comes from a message loop
    // inside that activation (there is one user-interface thread): waiting there could never end,
    // and running it would show a screen inside another's. It runs once the activation is done.
    if (m_bBusy) {
        LogInfo("CMainFrame::OnNavigate: %d waits for the screen being activated", target);
        m_nPendingTarget = target;
        return 0;
    }
    // A box or dialog of the program keeps the frame disabled while its loop runs, and that loop runs
    // inside a method of the screen (or of its activity) that opened it: leaving the screen now would
    // destroy what that method goes on using once the box returns. The frame goes on when enabled again.
    if (!ui::isWindowEnabled(m_hWnd)) {
        LogInfo("CMainFrame::OnNavigate: %d waits for the box in front to be answered", target);
        m_nPendingTarget = target;
        return 0;
    }
    // The same for a wait inside an operation of the screen (the speech server waiting for the engine).
    if (InScreenWait()) {
        LogInfo("CMainFrame::OnNavigate: %d waits for the screen's wait to end", target);
        m_nPendingTarget = target;
        return 0;
    }

    // 2. The global bar: locked for sign-in, active for everything but help.
    if (target == kIdSignIn)
        m_globalBar.SelectBar(8);
    else if (target != kIdHelp && m_globalBar.GetCurrentBarId() != 1)
        m_globalBar.SelectBar(1);

    // 3. The pre-test needs its chapter.
    if (target == kIdPreTest && !OpenChapter("50")) return 0;

    ui::WaitCursor wait;
    // 5. The same screen again does nothing, except the screens that change with a mode or course.
    if (static_cast<std::uint16_t>(target) == static_cast<std::uint16_t>(m_nCurrentId) && target != kIdTourMedia &&
        target != kIdExtendedCourse && target != kIdCultural) {
        // A restoring navigation that lands where it is has still been used up.
        m_bRestoring = false;
        return 1;
    }

    // 6. Where back returns, and the history.
    const int previousId = m_nCurrentId;
    if (!isSideTarget(target)) {
        if (!leavesBackTarget(m_nCurrentId)) m_navBack = CurrentRecord(m_nCurrentId);
        if (!m_bRestoring) {
            if (!m_bHistoryTailIsCurrent) PushHistory(m_nCurrentId);
            PushHistory(target);
        }
        m_bBusy = true;
        m_nCurrentId = target;
    }
    m_bRestoring = false;

    // 8. A registered screen.
    if (ActivateCanvasById(static_cast<std::uint16_t>(target))) {
        m_bBusy = false;
        return 1;
    }

    // 9. The ids the frame serves itself.
    switch (target) {
    case kIdSignIn: ShowSignIn(); break;
    case kIdConversation: ShowConversation(); break;
    case kIdTourMedia: ShowMediaScreen(true); break;
    case kIdHelp: ShowHelp(); break;
    case kIdLessonPrev4: m_lessonBar.StepPrevious(4); break;
    case kIdLessonNext4: m_lessonBar.StepNext(4); break;
    case kIdExtendedCourse: ShowExtendedCourse(true); break;
    case kIdExit: ui::postMessage(m_hWnd, ui::WM_COMMAND, ID_APP_EXIT, 0); break;
    case kIdCultural: ShowMediaScreen(false); break;
    case kIdTour:
        ShowTour();
        // A tour whose chapter did not open leaves the screen shown before: it stays the current one.
        if (!m_pTour || GetCurrentCanvas() != m_pTour.get()) m_nCurrentId = previousId;
        break;
    case kIdLessonNext5: m_lessonBar.StepNext(5); break;
    case kIdLessonPrev5: m_lessonBar.StepPrevious(5); break;
    case kIdBack: GoBack(); break;
    case kIdDictionary: ShowDictionary(); break;
    case kIdExtendedMain: ShowExtendedCourse(false); break;
    default: break;
    }
    m_lessonBar.SelectItemByValue(target);
    m_bBusy = false;
    return 0;
}

void CMainFrame::GoBack() {
    if (m_bBusy || m_lstHistory.empty()) return;
    auto entry = std::prev(m_lstHistory.end());
    if (m_bHistoryTailIsCurrent && entry != m_lstHistory.begin()) entry = std::prev(entry);
    RestoreNavigation(&*entry);
    m_bRestoring = true;
    if (m_lstHistory.size() > 1)
        m_lstHistory.erase(entry);
    else
        m_bHistoryTailIsCurrent = true;
    if (m_bHistoryTailIsCurrent && !m_lstHistory.empty()) m_lstHistory.pop_back();
    m_bHistoryTailIsCurrent = false;
}

void CMainFrame::RestoreNavigation(const NavRecord* record) {
    const NavRecord target = record ? *record : m_navBack;
    if (target.lessonBarId != m_lessonBar.GetCurrentBarId()) m_lessonBar.SelectBar(target.lessonBarId);
    if (target.globalBarId != m_globalBar.GetCurrentBarId()) m_globalBar.SelectBar(target.globalBarId);
    if (!target.chapter.empty() && target.chapter != m_strChapterId) OpenChapter(target.chapter);
    ui::postMessage(m_hWnd, MSG_NAVIGATE, 0, target.screenId);
}

void CMainFrame::PostPendingNavigation() {
    if (m_bBusy || m_nPendingTarget == 0 || !ui::isWindowEnabled(m_hWnd) || InScreenWait()) return;
    ui::postMessage(m_hWnd, MSG_NAVIGATE, 0, m_nPendingTarget);
    m_nPendingTarget = 0;
}

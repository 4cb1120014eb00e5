/*
 * Runs a spoken conversation from window messages: while the run is shown, WindowProc services the
 * manager's queue before it handles a message, and the manager calls back through the host methods
 * to change buttons, background and listening timer. Three values decide what the controls show:
 * the play mode, the play state and m_data.m_nButtonStatus. SetStateButtons turns them into
 * visible controls, so code that changes one of them calls it afterwards. A run needs
 * OnCanvasSetActive, which marks it as shown, resets to idle and then starts; OnCanvasKillActive
 * undoes this and silences timers and speech clients. Score and answer count gather in m_data and
 * become the grade when the play state is kEnded.
 */
#include "sims/CanvasConversation.h"

#include <algorithm>

#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutString.h"
#include "framework/PullDown.h"
#include "framework/Timer.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"
#include "shell/Progress.h"
#include "shell/ScreenIds.h"
#include "shell/UserPreferences.h"
#include "sims/SimsDebugPanel.h"
#include "sims/SimsPalette.h"
#include "sims/SimsRecords.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"
#include "speech/SpeechBox.h"

namespace ui = platform::ui;

namespace {

constexpr ui::UINT_PTR kEndTimerId = 1;
constexpr int kConvCellWidth = 100;
// The widths of each row add up to kStageWidth: 332 + 120 + 180 = 632 on top, and 3 * 120 + 52 +
// 220 = 632 in row 2. A change to one width needs a matching change in its row.
constexpr int kBarWidth = 332;
constexpr int kRecordWidth = 120;
constexpr int kListenPanelWidth = 180;
constexpr int kMeterInsetX = 20;
constexpr int kMeterInsetY = 5;
constexpr int kConvRow2Offset = 370;
constexpr int kRow2ButtonWidth = 120;
constexpr int kSpacerWidth = 52;
constexpr int kHintWidth = 220;
constexpr unsigned kHintColours = 61218;
constexpr unsigned kBackgroundOffset = 61228;
constexpr unsigned kGaugeLayout = 61230;
constexpr int kActivityPractice = 18;
constexpr int kActivityLive = 31;
constexpr int kConversationCategory = 9;

// A control that is null or has no window yet is passed over, so callers need no checks of their
// own.
void ShowConvControl(TWnd* control, bool show) {
    if (control != nullptr && control->HasWindow()) ui::showWindow(control->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

} // namespace

CCanvasConversation::CCanvasConversation() = default;

// The timer and the hint box go first because their callbacks lead back into this object, which
// still has its controls and manager at this point. The background is a raw pointer obtained from
// the resource manager, so it has to be given back by hand.
CCanvasConversation::~CCanvasConversation() {
    m_pSRTimer.reset();
    m_pHintBox.reset();
    m_xPLVSimsManager.ShutDown();
    if (m_pBackgroundAnim != nullptr) {
        if (TResourceManager* manager = GetResourceManager()) manager->ReleaseResource(m_pBackgroundAnim);
        m_pBackgroundAnim = nullptr;
    }
}

// Works in whole numbers and rounds down twice. A score of 9000 over 3 answers gives q = 9000 /
// 300 = 30 and a grade of 30 * 26 / 10 = 78; a score of 8999 gives q = 29 and a grade of 75.
// Without answers the grade is 0, which also avoids the division by zero.
int CCanvasConversation::Grade(std::uint32_t score, int answers) {
    if (answers <= 0) return 0;
    const std::uint32_t q = score / (100u * static_cast<std::uint32_t>(answers));
    return static_cast<int>(q * 26 / 10);
}

// The upper bounds are inclusive: 78 still gives frame 4 and 79 gives frame 5. The last frame also
// takes whatever lies above, so the result stays within 1 to 5.
int CCanvasConversation::GaugeFrame(int grade) {
    if (grade <= 33) return 1;
    if (grade <= 48) return 2;
    if (grade <= 66) return 3;
    if (grade <= 78) return 4;
    return 5;
}

bool CCanvasConversation::GetDataLists(SimsDataLists& lists) { return sims::GetChapterDataLists(lists); }

std::unique_ptr<ISimsDebugPanel> CCanvasConversation::CreateDebugPanel() {
    return std::make_unique<CSimsDebugPanel>(*this, m_xPLVSimsManager, m_data, SimsVariant::Conversation);
}

// The chapter id sits between the fixed parts of the name: an id of "07" would give
// "ANI_CONV_BCK_1070".
void CCanvasConversation::LoadPalette() {
    sims::LoadChapterPalette(*this, "ANI_CONV_BCK_1" + GetCurrentChapterId() + "0", 1);
}

// If the layout string cannot be loaded, a default point is returned; the two colours are read
// only because the loader asks for them.
ui::Point CCanvasConversation::BackgroundOffset() const {
    Rect rect;
    framework::COLORREF c1 = 0, c2 = 0;
    if (!LoadLayoutString640(kBackgroundOffset, rect, c1, c2, false)) return {};
    return {rect.left, rect.top};
}

// m_ptLayoutOrigin is set by BuildControls, so the result is meaningful only after that.
// PaintBackground uses the same point, which keeps the picture aligned with what the manager
// places by it.
ui::Point CCanvasConversation::GetLayoutOrigin() { return m_ptLayoutOrigin + BackgroundOffset(); }

// The rectangle is passed on as four edges, not as a position and size. A commandId of 0 makes a
// plain panel: it gets neither a command id nor a click mode.
std::unique_ptr<TButtonFlex> CCanvasConversation::MakeFlex(const std::string& text, const Rect& r, std::uint16_t style,
                                                           std::uint16_t hover, int kind, const std::string& artwork,
                                                           int commandId) {
    auto button = std::make_unique<TButtonFlex>();
    button->Create(text, r.left, r.top, r.right, r.bottom, this, style, hover, kind, artwork, "DEFAULT", 0);
    if (commandId != 0) {
        button->SetCommandId(commandId);
        button->SetClickMode(0);
    }
    return button;
}

// The controls are built before the manager is initialised, so that a host call made during its
// set-up would find them.
void CCanvasConversation::ConstructObjects() {
    LogInfo("CONV ConstructObjects");
    BuildControls();
    SimsInitStruct init;
    init.m_nValue1 = 0;
    init.m_nSimNumber = 1;
    init.m_nValue3 = 1;
    m_xPLVSimsManager.InitSimsManager(&init);
}

// Centres the stage in the client area and lays out both rows from its corner. In an 800 x 600
// client, left is (800 - 632) / 2 = 84 and top is (600 - 474) / 2 = 63; with a row height of 26
// the layout origin is (84, 89) and row 2 starts at y = 89 + 370 = 459. In a smaller client the
// corner stays at 0 instead of going negative.
void CCanvasConversation::BuildControls() {
    const Rect client = ui::getClientRect(GetSafeHwnd());
    const int left = std::max(0, (client.width() - kStageWidth) / 2);
    const int top = std::max(0, (client.height() - kStageHeight) / 2);
    const int h = g_nFlexButtonHeight > 0 ? g_nFlexButtonHeight : 26;

    // The top row: the bar with its three cells, RECORD and the listening panel.
    m_pTopBar = MakeFlex("", {left, top, left + kBarWidth, top + h}, 41, 41, 1, "ANI_PANEL", 0);
    const auto cell = [&](int index) { return Rect{left + index * kConvCellWidth, top, left + (index + 1) * kConvCellWidth, top + h}; };
    m_pListen = MakeFlex(GetAppString("LISTEN"), cell(0), 41, 41, 1, "ANI_PANEL", 0);
    m_pSpeak = MakeFlex(GetAppString("SPEAK"), cell(1), 41, 41, 1, "ANI_PANEL", 0);
    // Shares its cell with m_pSpeak, so SetStateButtons has to hide one when it shows the other.
    m_pSpeakHeard = MakeFlex(GetAppString("SPEAK"), cell(1), 38, 38, 1, "ANI_PANEL", 0);
    m_pWait = MakeFlex(GetAppString("WAIT"), cell(2), 41, 41, 1, "ANI_PANEL", 0);
    // Cell 2 is only a starting place; SetStateButtons moves this panel over the cell that is to
    // be lit, counting from m_ptListenCell.
    m_pLit = MakeFlex("", cell(2), 37, 37, 1, "ANI_PANEL", 0);
    m_ptListenCell = {left, top};
    int x = left + kBarWidth;
    m_pRecord = MakeFlex(GetAppString("RECORD"), {x, top, x + kRecordWidth, top + h}, 41, 42, 3, "DEFAULT", kIdRecord);
    x += kRecordWidth;
    const Rect panel{x, top, x + kListenPanelWidth, top + h};
    m_pListenPanel = MakeFlex("", panel, 12, 13, 3, "DEFAULT", 0);
    // The panel only frames the meter, so it takes no input.
    m_pListenPanel->Enable(0);
    m_pMeter = std::make_unique<TRecordMeter>();
    // The meter is a child of the panel, so its rectangle is relative to the panel: 20 to 160
    // across and, for a row height of 26, 5 to 21 down.
    m_pMeter->Create(ui::WS_CHILD | ui::WS_VISIBLE,
                     {kMeterInsetX, kMeterInsetY, panel.width() - kMeterInsetX, panel.height() - kMeterInsetY},
                     m_pListenPanel.get(), kIdMeter);
    // SRTimerUpdate sets the position as a percentage, so the range has to stay 0 to 100.
    m_pMeter->SetRange(0, 100);
    m_pMeter->SetStep(1);
    m_pMeter->SetPos(0);
    m_pMeter->SetBarColor(GetAppColor("RED"));
    m_pMeter->SetBackColor(0);

    // Row 2, below the stage.
    m_ptLayoutOrigin = {left, top + h};
    const int y = m_ptLayoutOrigin.y + kConvRow2Offset;
    x = m_ptLayoutOrigin.x;
    // Each call hands out the next rectangle and moves x on, so the order of the calls below is
    // the order of the buttons from left to right.
    const auto next = [&](int width) {
        const Rect r{x, y, x + width, y + h};
        x += width;
        return r;
    };
    m_pQuit = MakeFlex(GetAppString("QUIT"), next(kRow2ButtonWidth), 41, 42, 3, "DEFAULT", kIdQuit);
    m_pPauseResume = MakeFlex(GetAppString("PAUSE"), next(kRow2ButtonWidth), 41, 42, 6, "DEFAULT", kIdPauseResume);
    m_pPractice = MakeFlex(GetAppString("PRACTICEMODE"), next(kRow2ButtonWidth), 41, 42, 6, "DEFAULT", kIdPracticeMode);
    // Matches the initial m_eStatePlayMode, which is kPractice.
    m_pPractice->SetSelected(1);
    m_pSpacer = MakeFlex("", next(kSpacerWidth), 12, 12, 1, "ANI_PANEL", 0);
    m_pSpacer->Enable(0);
    m_pHint = MakeFlex("", next(kHintWidth), 41, 42, 4, "DEFAULT", kIdHint);

    // The grade gauge.
    LayoutItem gauge;
    gauge.wanted = LayoutItem::kWantRect | LayoutItem::kWantText;
    gauge.stringId = kGaugeLayout;
    if (!LoadLayoutItem(gauge)) gauge.text = "ANI_CONVERSATION_GUAGE";
    Rect at = gauge.rect;
    // The layout rectangle is relative to the layout origin, while the gauge is created in the
    // coordinates of this window.
    at.left += m_ptLayoutOrigin.x;
    at.right += m_ptLayoutOrigin.x;
    at.top += m_ptLayoutOrigin.y;
    at.bottom += m_ptLayoutOrigin.y;
    m_pGauge = std::make_unique<CAnimation>(1, CAnimation::DRAW_DIB);
    m_pGauge->Create(this, kIdGauge, &at, 0, 0);
    m_pGauge->LoadAnimation(gauge.text, 1, 0);
    ShowConvControl(m_pGauge.get(), false);

    // The hint box opens up over HINT.
    m_pHintBox = std::make_unique<TPullDown>();
    m_pHintBox->m_bAutoSize = 1;
    m_pHintBox->m_nDirection = TPullDown::kDirectionUp;
    m_pHintBox->SetFont(CreatePointFont(nullptr, 10, "Courier", 400, false, 255));
    Rect unused;
    // The result of the load is not checked, so both colours get a starting value first.
    framework::COLORREF back = ui::RGB(242, 238, 232), text = 0;
    LoadLayoutString640(kHintColours, unused, back, text, false);
    m_pHintBox->m_crBack = back;
    m_pHintBox->m_crText = text;
    const auto closed = MakeCallback(this, &CCanvasConversation::OnHintClosed);
    m_pHintBox->SetCallback(&closed);

    // The cells, the lit panel and the gauge are left out, because their visibility depends on
    // mode and state and is settled by SetStateButtons.
    for (TWnd* control : std::initializer_list<TWnd*>{m_pTopBar.get(), m_pRecord.get(), m_pListenPanel.get(), m_pQuit.get(),
                                                       m_pPauseResume.get(), m_pPractice.get(), m_pSpacer.get(), m_pHint.get()})
        ShowConvControl(control, true);
}

// kIdStart has no button and gives nullptr: OnCanvasSetActive passes that id to OnPLVButtonUp
// itself.
TButtonFlex* CCanvasConversation::GetButton(int commandId) const {
    switch (commandId) {
    case kIdQuit: return m_pQuit.get();
    case kIdHint: return m_pHint.get();
    case kIdRecord: return m_pRecord.get();
    case kIdPauseResume: return m_pPauseResume.get();
    case kIdPracticeMode: return m_pPractice.get();
    default: return nullptr;
    }
}

// Indices 0 to 2 are the button status less one, which SetStateButtons relies on: status 2 lights
// cell 1, SPEAK.
TButtonFlex* CCanvasConversation::GetCell(int index) const {
    switch (index) {
    case 0: return m_pListen.get();
    case 1: return m_pSpeak.get();
    case 2: return m_pWait.get();
    case 3: return m_pSpeakHeard.get();
    default: return nullptr;
    }
}

// Returns 0 when there is no state engine or no current state; SetStateButtons treats 0 as nothing
// to log.
int CCanvasConversation::CurrentStateId() const {
    const CSimsStateEngine* engine = m_xPLVSimsManager.GetStateEngine();
    const CDATACSimSTATE* state = engine != nullptr ? engine->GetCurrentState() : nullptr;
    return state != nullptr ? state->m_iSTATE_ID : 0;
}

// Derives the controls afresh from mode, button status and play state, so it can be called again
// at no cost to the run. The order matters: the mode part comes first and the play state part then
// overrides it, as when a pause puts out the lit cell.
void CCanvasConversation::SetStateButtons() {
    LogInfo("CONV SetStateButtons");
    // Each start of a state's movie is logged once with its state and the run (walks wait for it).
    const int movieState = m_data.m_nButtonStatus == 1 ? CurrentStateId() : 0;
    if (movieState != 0 && movieState != m_nMovieLogged) LogInfo("CONV: the movie of state %d, run %d", movieState, m_nRuns);
    // A status other than 1 stores 0 here. Repeated calls during one movie therefore log once, yet
    // the same state is logged again when its movie comes round later.
    m_nMovieLogged = movieState;
    // The host may be asked for its buttons before BuildControls has run; from here on the
    // controls are used without further checks.
    if (!m_pTopBar) return;
    ShowConvControl(m_pPractice.get(), true);
    for (TWnd* control : std::initializer_list<TWnd*>{m_pTopBar.get(), m_pSpacer.get(), m_pHint.get(), m_pQuit.get()})
        ShowConvControl(control, true);
    // Either way the heard cell is hidden, so it cannot stay on top of SPEAK from an earlier
    // status 4.
    const auto showLit = [&](bool lit) {
        ShowConvControl(m_pLit.get(), lit);
        ShowConvControl(m_pSpeakHeard.get(), false);
    };
    if (m_eStatePlayMode == kPractice) {
        // The level counts from 0 and the caption from 1: level 0 reads "HINT 1" in English.
        m_pHint->SetText(GetAppString("HINT") + " " + std::to_string(m_nHintLevel + 1));
        m_pRecord->Enable(m_bWaitForRecord ? 1 : 0);
        m_pPractice->SetSelected(1);
        for (TWnd* control : std::initializer_list<TWnd*>{m_pRecord.get(), m_pListenPanel.get(), m_pMeter.get()})
            ShowConvControl(control, true);
        for (TWnd* control : std::initializer_list<TWnd*>{m_pListen.get(), m_pSpeak.get(), m_pWait.get(), m_pLit.get(),
                                                           m_pSpeakHeard.get()})
            ShowConvControl(control, false);
    } else if (m_eStatePlayMode == kLive) {
        m_pPractice->SetSelected(0);
        for (TWnd* control : std::initializer_list<TWnd*>{m_pListen.get(), m_pSpeak.get(), m_pWait.get()})
            ShowConvControl(control, true);
        // 0 lights nothing, 1 to 3 light LISTEN, SPEAK or WAIT, and 4 swaps SPEAK for its heard
        // version. Other values leave the three plain cells showing.
        const int status = m_data.m_nButtonStatus;
        if (status == 0) {
            showLit(false);
        } else if (status >= 1 && status <= 3) {
            static constexpr const char* kCaptions[] = {"LISTEN", "SPEAK", "WAIT"};
            m_pLit->SetText(GetAppString(kCaptions[status - 1]));
            // Status 3 with the LISTEN cell at x = 84 gives 84 + 2 * 100 = 284, the left edge of
            // WAIT.
            const int cellX = m_ptListenCell.x + (status - 1) * kConvCellWidth;
            // Only the position changes: SWP_NOSIZE makes the two zeros for width and height count
            // for nothing.
            ui::setWindowPos(m_pLit->GetSafeHwnd(), {}, cellX, m_ptListenCell.y, 0, 0,
                             ui::SWP_NOSIZE | ui::SWP_NOZORDER);
            showLit(true);
            // The plain cell under the lit panel is hidden so that the two do not paint over each
            // other.
            ShowConvControl(GetCell(status - 1), false);
        } else if (status == 4) {
            ShowConvControl(m_pSpeakHeard.get(), true);
            ShowConvControl(m_pSpeak.get(), false);
            ShowConvControl(m_pLit.get(), false);
        }
        for (TWnd* control : std::initializer_list<TWnd*>{m_pRecord.get(), m_pListenPanel.get(), m_pMeter.get()})
            ShowConvControl(control, false);
    }
    // Hidden for each state first; only kEnded brings it back below.
    ShowConvControl(m_pGauge.get(), false);
    switch (m_eStatePlayState) {
    // This is the case that enables PAUSE and PRACTICEMODE again after kEnded has disabled them;
    // kRunning does not. A new run therefore has to pass through kIdle, as ResetView sees to.
    case kIdle:
        m_pPauseResume->Enable(1);
        m_pHint->Enable(1);
        m_pPractice->Enable(1);
        break;
    case kRunning:
        ShowConvControl(m_pPauseResume.get(), true);
        m_pPauseResume->SetSelected(0);
        // While running, a hint can be opened only when a practice turn waits for RECORD.
        m_pHint->Enable(m_bWaitForRecord ? 1 : 0);
        break;
    case kPaused:
        // The button status still names the interrupted turn, so the cell lit above has to be put
        // out again for the pause.
        if (m_eStatePlayMode == kLive) {
            showLit(false);
            for (TWnd* control : std::initializer_list<TWnd*>{m_pListen.get(), m_pSpeak.get(), m_pWait.get()})
                ShowConvControl(control, true);
        }
        ShowConvControl(m_pPauseResume.get(), true);
        m_pPauseResume->SetSelected(1);
        m_pHint->Enable(0);
        break;
    case kEnded:
        m_pPauseResume->Enable(0);
        m_pHint->Enable(0);
        m_pPractice->Enable(0);
        ShowConvControl(m_pGauge.get(), true);
        // The grade is worked out here and nowhere else, so OnSimEnd must call this method before
        // it reads m_nGrade.
        m_nGrade = Grade(m_data.m_wScore, m_data.m_nTotalAnswers);
        m_pGauge->PlayTo(GaugeFrame(m_nGrade), 0);
        break;
    default: break;
    }
}

// While a turn waits for RECORD the queue stands still. In live mode the skips count serviced
// messages, not time: after CheckPlayMode sets 20, twenty messages go by and the twenty-first
// reaches the manager.
void CCanvasConversation::ServiceQueue() {
    if (m_bWaitForRecord) return;
    if (m_nServiceSkip > 0) {
        --m_nServiceSkip;
        m_data.m_queue.SkipService();
        return;
    }
    m_xPLVSimsManager.ServiceQueue();
}

// Holds back the coming turn in the way the mode asks for: practice blocks the queue until RECORD,
// live only delays it by kLiveSkips messages. The flag is set before SetStateButtons, which
// enables RECORD and HINT from it.
void CCanvasConversation::CheckPlayMode() {
    LogInfo("CONV: CheckPlayMode");
    if (m_eStatePlayMode == kPractice) {
        m_bWaitForRecord = true;
        SetStateButtons();
        m_nServiceSkip = 0;
    } else {
        m_nServiceSkip = kLiveSkips;
    }
}

void CCanvasConversation::StartListeningTimer() {
    // Assigning the new timer destroys an earlier one, so at most one listening timer exists.
    m_pSRTimer = std::make_unique<TTimer>(50, true);
    const auto listener = MakeCallback(this, &CCanvasConversation::SRTimerUpdate);
    m_pSRTimer->SetListener(&listener);
    m_pSRTimer->StartTimer();
    m_dwSRStart = platform::tickCount();
    LogInfo("CONV: listening in state %d (%s), run %d", CurrentStateId(), m_eStatePlayMode == kPractice ? "practice" : "live",
            m_nRuns);
}

void CCanvasConversation::StopListeningTimer() { m_pSRTimer.reset(); }

// The position comes from the clock and not from the number of ticks, so late ticks do not slow
// the bar: 2500 ms gives 2500 * 100 / 10000 = 25. The unsigned subtraction stays right when the
// tick count wraps. Past kListenMs the bar keeps its last position; the timer itself is ended
// elsewhere, by StopListeningTimer.
void CCanvasConversation::SRTimerUpdate(void*) {
    LogInfo("CCanvasConversation ==> SRTimerUpdate");
    const std::uint32_t elapsed = platform::tickCount() - m_dwSRStart;
    if (elapsed <= kListenMs && m_pMeter) m_pMeter->SetPos(static_cast<int>(elapsed * 100 / kListenMs));
}

// The codes sent from here are 1 to start a run, 2 to reset it (ResetView and QUIT), 3 to pause
// and 4 to resume.
void CCanvasConversation::Command(int command) {
    CommandStruct c;
    c.m_eCommand = command;
    m_xPLVSimsManager.HandleCommand(&c);
}

// Clearing m_nEndTimer even without a window makes a second call harmless, so the quit, leave and
// timer paths can each call it.
void CCanvasConversation::KillEndTimer() {
    if (m_nEndTimer != 0 && HasWindow()) ui::killTimer(GetSafeHwnd(), kEndTimerId);
    m_nEndTimer = 0;
}

void CCanvasConversation::OnSimEnd() {
    LogInfo("CONV: OnSimEnd");
    // The state has to be kEnded before SetStateButtons, since that branch works out the grade
    // recorded below.
    m_eStatePlayState = kEnded;
    SetStateButtons();
    if (HasWindow()) m_nEndTimer = ui::setTimer(GetSafeHwnd(), kEndTimerId, kEndTimerMs);
    // The activity follows the mode at the end of the run, even if the learner switched modes on
    // the way.
    RecordProgress(kConversationCategory, m_eStatePlayMode == kPractice ? kActivityPractice : kActivityLive,
                   static_cast<unsigned>(m_nGrade), 0, true, {}, GetUserCourse());
    LogInfo("CONV: the conversation ended with grade %d (%s)", m_nGrade, m_eStatePlayMode == kPractice ? "practice" : "live");
}

void CCanvasConversation::OnTimerMsg() {
    LogInfo("CONV: OnTimerMsg");
    // A window timer keeps firing until it is killed, so it goes first; otherwise QUIT would be
    // posted again every three seconds.
    KillEndTimer();
    // Posting QUIT sends the timed ending down the same path as a press of the button.
    if (HasWindow()) ui::postMessage(GetSafeHwnd(), MSG_BUTTON_UP, kIdQuit, 0);
}

// Sets its own fields before Command(2) and draws the buttons last, so the controls show the idle
// practice state and not the one left behind.
void CCanvasConversation::ResetView() {
    LogInfo("CONV ResetView");
    m_data.m_nBackground = 0;
    m_nHintLevel = 0;
    m_eStatePlayMode = kPractice;
    m_eStatePlayState = kIdle;
    m_bWaitForRecord = false;
    Command(2);
    SetStateButtons();
}

void CCanvasConversation::OnCanvasSetActive() {
    LogInfo("CONV OnCanvasSetActive");
    // Has to come before the start: until then WindowProc drops the simulation messages and does
    // not service the queue.
    m_runShown.Begin();
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetSpeechServer();
    ResetView();
    // ResetView has just left the state at kIdle, which enabled the buttons; the start now moves
    // it to kRunning.
    OnPLVButtonUp(kIdStart);
    for (CKWSpeechClient* client : {m_data.m_queue.GetCommandClient(), m_data.m_queue.GetConvClient()})
        if (client != nullptr) client->Reregister();
}

void CCanvasConversation::Show(bool show) {
    // The run ends before the base class hides the window, so messages that arrive during the
    // hiding already find it over.
    if (!show) m_runShown.End();
    TCanvas::Show(show);
}

void CCanvasConversation::OnCanvasKillActive() {
    LogInfo("CONV: OnCanvasKillActive");
    // Ended here as well, for a deactivation that does not come through Show(false).
    m_runShown.End();
    KillEndTimer();
    // No timer of a screen left runs on: the listening bar's and the gauge's.
    StopListeningTimer();
    if (m_pGauge) m_pGauge->Stop();
    // Stopping the listening may meet an engine failure: the learner has left, its box is not shown.
    const SpeechBoxesHeld quiet;
    m_xPLVSimsManager.ResetForLeaving();
    // The clients are registered again in OnCanvasSetActive. The speech boxes are still held back
    // during this loop, as quiet lives until the method returns.
    for (CKWSpeechClient* client : {m_data.m_queue.GetCommandClient(), m_data.m_queue.GetConvClient()})
        if (client != nullptr) client->Unregister();
}

// A state other than kRunning is taken as a resume. The new state is set before the command goes
// out, so calls back from the manager see it, and the buttons are drawn once at the end.
void CCanvasConversation::OnPauseResume() {
    if (m_eStatePlayState == kRunning) {
        m_eStatePlayState = kPaused;
        m_pPauseResume->SetText(GetAppString("RESUME"));
        StopListeningTimer();
        Command(3);
    } else {
        m_eStatePlayState = kRunning;
        m_pPauseResume->SetText(GetAppString("PAUSE"));
        Command(4);
        // A listening turn that was under way starts its bar again.
        if (m_data.m_nButtonStatus == 2) {
            m_xPLVSimsManager.RestartListening();
            if (m_pMeter) m_pMeter->SetPos(0);
        }
    }
    SetStateButtons();
}

void CCanvasConversation::ShowHint() {
    LogInfo("CONV: ShowHint");
    if (!m_pHintBox || !m_pHint || !m_pHint->HasWindow()) return;
    const Rect button = ui::getWindowRect(m_pHint->GetSafeHwnd());
    // The button's screen rectangle serves both as margins and as the place from which the box
    // opens.
    m_pHintBox->SetMargins(button);
    m_pHintBox->SetRect(button.left, button.top, button.right, button.bottom);
    SRStruct request;
    // Command 0 with the level asks the manager for the hint text, which comes back in m_pszText;
    // a null text opens an empty box.
    request.m_eCommand = 0;
    request.m_nLevel = m_nHintLevel;
    m_xPLVSimsManager.HandleSR(&request);
    m_pHintBox->SetText(request.m_pszText != nullptr ? request.m_pszText : "");
    // Set before Open, so that a close reported from inside Open would still count.
    m_bHintOpen = true;
    m_pHintBox->Open(m_pHint->GetSafeHwnd());
}

// The flag lets one opening advance the level only once, however often a close is reported. The
// levels go 0, 1, 2 and back to 0, and the animations are repainted because the box may have
// covered them.
void CCanvasConversation::OnHintClosed(void*) {
    if (!m_bHintOpen) return;
    m_bHintOpen = false;
    m_nHintLevel = (m_nHintLevel + 1) % 3;
    SetStateButtons();
    InvalidateAOs();
}

void CCanvasConversation::OnPLVButtonUp(int id) {
    LogInfo("CONV OnPLVButtonUp");
    switch (id) {
    // Reached by the button and by the end timer. Both timers are stopped first, so neither fires
    // while the navigation is pending.
    case kIdQuit:
        KillEndTimer();
        StopListeningTimer();
        Command(2);
        shell::PostNavigate(kIdConversationIntro);
        break;
    case kIdHint:
        SetStateButtons();
        ShowHint();
        break;
    case kIdRecord:
        m_bWaitForRecord = false;
        m_nHintLevel = 0;
        if (m_pMeter) m_pMeter->SetPos(0);
        // The turn that waited starts at the next service.
        if (HasWindow()) ui::postMessage(GetSafeHwnd(), MSG_SIM_WAKE, 0, 0);
        break;
    case kIdStart:
        ++m_nRuns;
        ShowConvControl(m_pGauge.get(), false);
        m_nServiceSkip = 0;
        // Paints at once, so the gauge of the last run is off the screen before the new one
        // begins.
        RedrawNow();
        m_eStatePlayState = kRunning;
        Command(1);
        // The fields from here on are cleared after Command(1), so whatever it left in them does
        // not reach the new run.
        m_bWaitForRecord = false;
        m_nHintLevel = 0;
        m_data.m_nTotalAnswers = 0;
        m_data.m_wScore = 0;
        if (m_pMeter) m_pMeter->SetPos(0);
        SetStateButtons();
        break;
    case kIdPauseResume: OnPauseResume(); break;
    case kIdPracticeMode:
        // A turn that was waiting for RECORD is released by the switch; the wake below then gets
        // it serviced without a further press.
        m_bWaitForRecord = false;
        m_eStatePlayMode = m_eStatePlayMode == kPractice ? kLive : kPractice;
        m_nHintLevel = 0;
        SetStateButtons();
        if (HasWindow()) ui::postMessage(GetSafeHwnd(), MSG_SIM_WAKE, 0, 0);
        break;
    default: break;
    }
}

// The picture is looked up with library 0 open, and library 1 is opened again at the end. A failed
// lookup does not return early, since that would skip the second call.
void CCanvasConversation::SetMovieBackGround(const std::string& name) {
    LogInfo("CONV: SetMovieBackGround");
    TCanvas::OpenLibrary(0);
    TResourceManager* manager = GetResourceManager();
    if (m_pBackgroundAnim != nullptr && manager != nullptr) manager->ReleaseResource(m_pBackgroundAnim);
    m_pBackgroundAnim = nullptr;
    // Emptied together with the pointer, so if the new picture is not found PaintBackground draws
    // nothing instead of the old one.
    m_bmBackground = {};
    if (manager != nullptr)
        m_pBackgroundAnim = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, name, 1, 1, 0));
    if (m_pBackgroundAnim == nullptr) LogInfo("CONV: no background picture %s", name.c_str());
    ReloadBackground();
    TCanvas::OpenLibrary(1);
}

// When the frames cannot be loaded the kept bitmap is left as it is. Once drawn, the bitmap
// reaches the screen through the erase that the invalidation asks for.
void CCanvasConversation::ReloadBackground() {
    if (m_pBackgroundAnim == nullptr || !m_pBackgroundAnim->LoadFrames(1, 1, 1)) return;
    if (m_pBackgroundAnim->GetFrames().empty()) return;
    // The frame as it paints, kept so that each erase only copies it.
    const TFrame& frame = m_pBackgroundAnim->GetFrames().front();
    m_bmBackground = ui::Bitmap(std::max(frame.m_nWidth, 0), std::max(frame.m_nHeight, 0));
    ui::DeviceContext dc(m_bmBackground);
    DrawDibPicture(dc, frame, *m_pBackgroundAnim, m_bmBackground.bounds(), false);
    if (HasWindow()) ui::invalidateRect(GetSafeHwnd(), nullptr, true);
}

// Loads the frames again and asks for a repaint, but does not redraw m_bmBackground; the erase
// copies the bitmap already kept.
void CCanvasConversation::RefreshMovieBackGround() {
    LogInfo("CONV: RefreshMovieBackGround");
    if (m_pBackgroundAnim != nullptr && m_pBackgroundAnim->LoadFrames(1, 1, 1) && HasWindow())
        ui::invalidateRect(GetSafeHwnd(), nullptr, true);
    InvalidateAOs();
}

void CCanvasConversation::PaintBackground(ui::DeviceContext& dc) {
    if (m_pBackgroundAnim == nullptr || m_bmBackground.width() == 0) return;
    const ui::Point at = GetLayoutOrigin();
    dc.bitBlt(at.x, at.y, m_bmBackground.width(), m_bmBackground.height(), m_bmBackground, 0, 0, ui::SRCCOPY);
}

void CCanvasConversation::InvalidateAOs() {
    for (auto& [id, animation] : m_data.m_mapAO)
        if (animation && animation->HasWindow()) ui::invalidateRect(animation->GetSafeHwnd(), nullptr, true);
}

// updateWindow makes the paint happen before the call returns, instead of when the message queue
// gets to it.
void CCanvasConversation::RedrawNow() {
    if (!HasWindow()) return;
    ui::invalidateRect(GetSafeHwnd(), nullptr, true);
    ui::updateWindow(GetSafeHwnd());
}

ui::LRESULT CCanvasConversation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!m_runShown.Holds()) {
        // Away from the screen: what its run posted before the leaving reset finds no run to act on.
        if (message == MSG_SIM_EVENT || message == MSG_SIM_WAKE) {
            LogInfo("CONV: message %x dropped: the screen is not shown", message);
            return 0;
        }
        return TCanvas::WindowProc(message, wParam, lParam);
    }
    // Messages are what moves the conversation on: the queue is serviced before each one is
    // handled, whatever its kind. A quiet window therefore stalls the run until something such as
    // MSG_SIM_WAKE arrives.
    ServiceQueue();
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP: OnPLVButtonUp(static_cast<int>(wParam)); return 0;
    case ui::WM_TIMER: OnTimerMsg(); return 0;
    case MSG_SIM_EVENT:
        // Sound ends do not occur in a conversation.
        if (wParam == SIM_EVENT_SR || wParam == SIM_EVENT_MOVIE) m_xPLVSimsManager.OnSimEvent(wParam, lParam);
        return 0;
    case MSG_SIM_WAKE: return 0;
    case MSG_ANIMATION_DONE:
        // wParam holds the address of the animation that finished, so others are told apart from
        // the gauge by comparing pointers.
        if (m_pGauge && wParam == reinterpret_cast<WPARAM>(m_pGauge.get()))
            LogInfo("CONV: the gauge shows frame %d", m_pGauge->GetCurrentFrame());
        return 0;
    case ui::WM_ERASEBKGND: {
        // The base class erases first and the picture is copied over the result; the other way
        // round the erase could wipe it out. wParam carries the device context to draw on.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) PaintBackground(*dc);
        return r;
    }
    default: break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}

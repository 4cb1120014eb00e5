/*
 * Runs a small recorder panel: it makes the child windows, turns clicks into record, stop, play
 * and stop-play commands, and drives a bar meter from a timer. A click reaches WindowProc as
 * MSG_BUTTON_UP and goes to OnButtonUp, which informs the parent, picks the command and calls the
 * matching Cmd method, which calls the virtual operation. ForceStop and StartRecording set the
 * toggle and enter the same path. Parent handlers and virtual operations may destroy the control,
 * so a life token is tested before members are used again. The time limit starts at 0, so a
 * recording begun before SetMaxRecordTime ends at the first tick.
 */
#include "speech/RecordControl.h"

#include "framework/Callback.h"
#include "framework/FrameworkApp.h"
#include "framework/SpeechRecGauge.h"
#include "framework/StringTable.h"
#include "framework/Timer.h"
#include "framework/ToggleButton.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtParse.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "speech/RecordMeter.h"

namespace ui = platform::ui;

namespace {

// A three-character number of a layout string, read as atoi reads it; 0 past the end.
int numberAt(const std::string& text, std::size_t at) {
    // The bounds test guards substr, which throws when the start lies past the end. Fewer than
    // three characters left simply give a shorter piece.
    return at < text.size() ? platform::crtAtoi(std::string_view(text).substr(at, 3)) : 0;
}

// Point 0 of a sequence serves the 640 layout, point 1 the larger ones; none gives (0, 0).
ui::Point sequencePoint(const TSequence* sequence, int layoutMode) {
    const std::size_t index = layoutMode == 0 ? 0 : 1;
    // With one recorded point, mode 0 gets it and mode 1 gets (0, 0), since index 1 is not below
    // size 1.
    if (!sequence || index >= sequence->m_points.size()) return {};
    return {sequence->m_points[index].m_x, sequence->m_points[index].m_y};
}

// Bounds one round of dispatching, so a message that keeps coming back cannot hold it for ever.
constexpr int kDispatchMax = 1000;

// Left, top, right, bottom inside the control: 121 - 34 = 87 wide and 120 - 116 = 4 high.
const ui::Rect kMeterRect{34, 116, 121, 120};
const ui::Rect kCompactRecordRect{9, 7, 10, 8};
// InitializeCompact supplies the right edge: 80 makes the bar 72 wide, 114 makes it 106, both 43 -
// 37 = 6 high.
constexpr int kCompactMeterLeft = 8, kCompactMeterTop = 37, kCompactMeterBottom = 43;

} // namespace

// The timer is made once and not started here; StartTiming does that. The other methods can use
// m_pTimer without a null test because it lives until the destructor.
TRecordControl::TRecordControl() : m_pTimer(std::make_unique<TTimer>(kTimerMs, true)) {
    const auto listener = MakeCallback(this, &TRecordControl::OnRecordTimer);
    m_pTimer->SetListener(&listener);
}

// The timer goes first because its listener uses the meter and the buttons. The children go before
// DestroyWindow, which would otherwise take their windows while their objects still existed.
TRecordControl::~TRecordControl() {
    m_pTimer.reset();
    m_pDecoration.reset();
    m_pGauge.reset();
    m_pRecordButton.reset();
    m_pPlayButton.reset();
    m_pMeter.reset();
    DestroyWindow();
}

CAnimation::BOOL TRecordControl::Create(TWnd* parent, UINT controlId, const Rect* rect, BOOL useRegion,
                                        COLORREF keyColour) {
    m_nControlId = controlId;
    const HWND parentHwnd = parent ? parent->GetSafeHwnd() : HWND{};
    // The placeholder is destroyed before the new window is made, so that two children never share
    // the id. Without a placeholder m_bPositionFromString keeps its value, and by default Position
    // then reads the artwork's sequence.
    if (const HWND placeholder = controlId != 0 && parentHwnd ? ui::getDlgItem(parentHwnd, controlId) : HWND{}) {
        ui::destroyWindow(placeholder);
        m_bPositionFromString = framework::ProgramStringTable().Find(controlId).has_value();
    }
    if (!CreateControlWindow("CorvaneRecordControl", ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW | ui::CS_PARENTDC, true,
                             ui::WS_EX_CONTROLPARENT, "SpeechRecWnd", ui::WS_CHILD | ui::WS_VISIBLE, Rect{0, 0, 1, 1},
                             parentHwnd, controlId))
        return 0;
    // This rectangle lasts only until Initialize or InitializeCompact, where LoadBackground moves
    // the window again.
    if (rect) ui::moveWindow(m_hWnd, *rect, true);
    if (m_pAnimation && useRegion == 1) SetRegionFromFrame(0, keyColour);
    return 1;
}

ui::Point TRecordControl::Position(const std::string& positionSequence, int layoutMode) {
    // The string holds one pair for each kind of layout: mode 0 reads x at 0 and y at 4, other
    // modes read x at 16 and y at 20. A string starting "012 034" gives (12, 34) in mode 0; if it
    // ends there, the other modes get (0, 0).
    if (m_bPositionFromString) {
        const std::string text = framework::ProgramStringTable().Find(m_nControlId).value_or("");
        const std::size_t base = layoutMode == 0 ? 0 : 16;
        return {numberAt(text, base), numberAt(text, base + 4)};
    }
    return sequencePoint(m_pAnimation ? m_pAnimation->FindSequence(positionSequence) : nullptr, layoutMode);
}

void TRecordControl::LoadBackground(const std::string& background, const std::string& positionSequence,
                                    int layoutMode) {
    // A failed load is logged and the work goes on: without a frame 0 the window is moved to its
    // place with size 0 by 0.
    if (!LoadAnimation(background, 1, 0)) LogError("TRecordControl: No Animation Resource [%s]", background.c_str());
    m_strPositionSequence = positionSequence;
    m_bInitialized = true;
    const TFrame* first = FrameAt(0);
    const Point at = Position(positionSequence, layoutMode);
    if (HasWindow())
        ui::moveWindow(m_hWnd, Rect::fromSize(at.x, at.y, first ? first->m_nWidth : 0, first ? first->m_nHeight : 0), true);
}

void TRecordControl::CreateMeter(const Rect& rect) {
    m_pMeter = std::make_unique<TRecordMeter>();
    m_pMeter->Create(ui::WS_VISIBLE, rect, this, kMeterId);
    // This range holds until SetMaxRecordTime puts in its own, at the latest when StartTiming
    // calls it.
    m_pMeter->SetRange(0, 10);
    m_pMeter->SetStep(1);
    m_pMeter->SetPos(0);
    m_pMeter->SetBarColor(GetAppColor("RED"));
    m_pMeter->SetBackColor(0);
}

void TRecordControl::Initialize(const std::string& background, const std::string& meter, const std::string& record,
                                const std::string& play, const std::string& decoration,
                                const std::string& positionSequence, int layoutMode) {
    // Comes first because the region below is cut from the loaded artwork. The window from Create
    // must already exist, since the children take it as their parent.
    LoadBackground(background, positionSequence, layoutMode);
    // With a meter the artwork's transparent colour is its top-left pixel, without one its
    // bottom-left: the meterless background is drawn to its top edge.
    if (m_pAnimation) SetRegionFromFrame(0, meter.empty() ? KEY_BOTTOM_LEFT : KEY_TOP_LEFT);

    if (!meter.empty()) {
        m_pGauge = std::make_unique<SpeechRecGauge>();
        // Creating the gauge and having its artwork are checked separately. Either failure leaves
        // m_pGauge null, which CmdRecord allows for, so the control still works.
        if (!m_pGauge->Create(this, meter, layoutMode) || !m_pGauge->GetAnimation()) {
            LogError("TRecordControl: no level gauge [%s]", meter.c_str());
            m_pGauge.reset();
        }
    }
    CreateMeter(kMeterRect);

    m_pRecordButton = std::make_unique<TToggleButton>(kTimerMs);
    // The meter name decides the sequence, not whether the gauge was made: after a failed gauge
    // the buttons keep the places meant for a control with one.
    m_pRecordButton->SetPositionSequence(meter.empty() ? "NoMeter" : "", layoutMode);
    m_pRecordButton->Setup(this, record, kRecordButtonId, nullptr);
    m_pRecordButton->Create(SHAPE_RECT, this, KEY_TOP_LEFT, nullptr, kRecordButtonId, 0);
    m_pRecordButton->SetSelected(0);

    if (!play.empty()) {
        m_pPlayButton = std::make_unique<TToggleButton>(kTimerMs);
        m_pPlayButton->SetPositionSequence(meter.empty() ? "NoMeter" : "", layoutMode);
        // The artwork is loaded before the window is made, so missing artwork drops the object
        // without a window ever appearing.
        m_pPlayButton->SetArtwork(play, kPlayButtonId);
        if (m_pPlayButton->GetAnimation()) {
            m_pPlayButton->Create(SHAPE_RECT, this, KEY_TOP_LEFT, nullptr, kPlayButtonId, 0);
            m_pPlayButton->SetSelected(0);
        } else {
            LogError("TRecordControl: no play button [%s]", play.c_str());
            m_pPlayButton.reset();
        }
    }

    if (!decoration.empty()) {
        m_pDecoration = std::make_unique<CAnimation>(0, DRAW_DIB);
        TResourceAnimation* art = m_pDecoration->LoadAnimation(decoration, 1, 0) ? m_pDecoration->GetAnimation() : nullptr;
        if (art && !art->GetFrames().empty()) {
            const TFrame& frame = art->GetFrames().front();
            // The offset comes from the decoration's own position records, even when the control's
            // place came from the string table.
            const Point offset = sequencePoint(art->FindSequence(positionSequence), layoutMode);
            m_pDecoration->Create("", ui::WS_VISIBLE, Rect::fromSize(offset.x, offset.y, frame.m_nWidth, frame.m_nHeight),
                                  this, 0);
        } else {
            LogError("TRecordControl: no decoration [%s]", decoration.c_str());
            m_pDecoration.reset();
        }
    }
    LogInfo("TRecordControl - Initialized %ld", static_cast<long>(m_nControlId));
}

void TRecordControl::InitializeCompact(const std::string& background, const std::string& record,
                                       const std::string& positionSequence, int layoutMode) {
    LoadBackground(background, positionSequence, layoutMode);
    // Its round corners are the artwork's transparent colour: the face behind shows there.
    KeepArtworkShape();

    // The card game's background is narrower than the exercises'.
    const int right = background == "ANI_SRCONTROLS_GOFISHBACK" ? 80 : 114;
    CreateMeter({kCompactMeterLeft, kCompactMeterTop, right, kCompactMeterBottom});

    m_pRecordButton = std::make_unique<TToggleButton>(kTimerMs);
    // The button gets a fixed rectangle here, where Initialize passes none and names a position
    // sequence.
    m_pRecordButton->Setup(this, record, kRecordButtonId, &kCompactRecordRect);
    m_pRecordButton->Create(SHAPE_RECT, this, KEY_TOP_LEFT, nullptr, kRecordButtonId, 0);
}

void TRecordControl::SetMaxRecordTime(std::uint32_t ms) {
    // Stored before the meter test, so the limit counts even without a meter. The meter works in
    // steps of 100 ms: 5000 gives the range 0 to 50, and 2500 ms elapsed puts it at 25, half full.
    // A limit below 100 gives 0 to 0, which paints nothing.
    m_nMaxRecordTime = ms;
    if (!m_pMeter) return;
    m_pMeter->SetRange(0, static_cast<int>(ms / 100));
    m_pMeter->SetStep(1);
    m_pMeter->SetPos(0);
}

// Touches neither the timer nor the recording and playing flags, so a run in progress goes on.
void TRecordControl::Enable(BOOL enabled) {
    if (HasWindow()) ui::enableWindow(m_hWnd, enabled != 0);
    if (m_pRecordButton) m_pRecordButton->Enable(enabled);
    if (m_pPlayButton) m_pPlayButton->Enable(enabled);
    m_bEnabled = enabled != 0;
    SetFrame(0);
}

void TRecordControl::ForceStop(LPARAM argument) {
    if (m_pRecordButton) m_pRecordButton->SetSelected(0);
    // CMD_STOP is 51, which is no button id, so OnButtonUp takes it as it stands without looking
    // at the toggle.
    OnButtonUp(CMD_STOP, argument);
}

void TRecordControl::StartRecording(LPARAM argument) {
    // The selection must come first: CMD_RECORD and kRecordButtonId are both 50, so OnButtonUp
    // reads the toggle, and an unselected one would turn this into a stop.
    if (m_pRecordButton) m_pRecordButton->SetSelected(1);
    OnButtonUp(CMD_RECORD, argument);
}

bool TRecordControl::OnButtonUp(WPARAM id, LPARAM argument) {
    // sendMessage returns only after the parent has handled the message, and the handler may
    // destroy this control. The token is taken beforehand so that this can be noticed.
    const auto life = GetLifeToken();
    if (HasWindow()) {
        if (const HWND parent = ui::getParent(m_hWnd)) ui::sendMessage(parent, MSG_RECORDCONTROL_COMMAND, id, 0);
    }
    if (life.expired()) return false;
    WPARAM command = id;
    // The toggle's present state picks the command: 50 becomes 50 when selected and 51 when not,
    // and 52 becomes 52 or 53 likewise.
    if (id == kRecordButtonId)
        command = m_pRecordButton && m_pRecordButton->IsSelected() ? CMD_RECORD : CMD_STOP;
    else if (id == kPlayButtonId)
        command = m_pPlayButton && m_pPlayButton->IsSelected() ? CMD_PLAY : CMD_STOP_PLAY;
    switch (command) {
    case CMD_RECORD: CmdRecord(); break;
    case CMD_STOP: CmdStop(argument); break;
    case CMD_PLAY: CmdPlay(); break;
    case CMD_STOP_PLAY: CmdPausePlay(); break;
    default: break;
    }
    return !life.expired();
}

void TRecordControl::StartTiming() {
    m_nStartTick = platform::tickCount();
    m_nElapsed = 0;
    // Called with the stored value for its side effects: it restores the range and empties the
    // bar.
    SetMaxRecordTime(m_nMaxRecordTime);
    m_pTimer->StartTimer();
}

void TRecordControl::CmdRecord() {
    const auto life = GetLifeToken();
    // Disabled throughout the start, so that a click handled in DispatchWaitingMessages cannot
    // begin a second recording.
    if (m_pRecordButton) m_pRecordButton->Enable(0);
    if (m_pMeter) m_pMeter->SetPos(0);
    if (m_pGauge) m_pGauge->SetFrame(0);
    if (m_pDecoration) m_pDecoration->SetFrame(1);
    if (m_pPlayButton) m_pPlayButton->Enable(0);
    m_bModelAnnounced = false;
    int started = Record();
    if (life.expired()) return;
    if (!started) {
        // Whatever holds the microphone may let go of it while its messages are handled.
        DispatchWaitingMessages();
        if (life.expired()) return;
        started = Record();
        if (life.expired()) return;
    }
    if (!started) {
        if (m_pRecordButton) m_pRecordButton->SetSelected(0);
        // The failed start is undone as a stop: the parent hears 51, and CmdStop resets the
        // decoration and enables the play button. Stop must therefore cope with a call when Record
        // did not succeed.
        if (!OnButtonUp(CMD_STOP, 0)) return;
        if (m_pRecordButton) m_pRecordButton->Enable(1);
        return;
    }
    // Set only after success, because it makes OnRecordTimer apply the limit. Timing begins here
    // too, so the time Record took does not count.
    m_bRecording = true;
    StartTiming();
    if (m_pRecordButton) m_pRecordButton->Enable(1);
}

void TRecordControl::CmdStop(LPARAM argument) {
    const auto life = GetLifeToken();
    // A stop may arrive with no recording under way; a timer running then belongs to play-back and
    // is left alone.
    if (m_bRecording) {
        LogInfo("TRecordControl::CmdStop StopTimer");
        m_pTimer->StopTimer();
    }
    if (m_pDecoration) m_pDecoration->SetFrame(0);
    if (m_pPlayButton) m_pPlayButton->Enable(1);
    // Runs before the flag is cleared, so during a recording IsRecording still answers true inside
    // Stop.
    Stop(argument);
    if (life.expired()) return;
    m_bRecording = false;
}

void TRecordControl::CmdPlay() {
    // No method here sets m_bRecorded; it is protected, for the derived class to set.
    if (!m_bRecorded) {
        if (m_pPlayButton) m_pPlayButton->SetSelected(0);
        return;
    }
    const auto life = GetLifeToken();
    if (m_pRecordButton) m_pRecordButton->Enable(0);
    // Set before Play, so IsPlaying already answers true inside it.
    m_bPlaying = true;
    Play();
    if (life.expired()) return;
    StartTiming();
}

void TRecordControl::CmdPausePlay() {
    LogInfo("TRecordControl::CmdPausePlay StopTimer");
    m_pTimer->StopTimer();
    if (m_pRecordButton) m_pRecordButton->Enable(1);
    m_bPlaying = false;
    // Called last, so no member is touched after it and no life token is needed.
    StopPlay();
}

// The sound ended by itself, so StopPlay is not called, and the toggle, which no click released,
// is unselected here.
void TRecordControl::OnPlayFinished() {
    LogInfo("TRecordControl::OnPlayFinished StopTimer");
    m_pTimer->StopTimer();
    if (m_pPlayButton) m_pPlayButton->SetSelected(0);
    if (m_pRecordButton) m_pRecordButton->Enable(1);
    m_bPlaying = false;
}

void TRecordControl::OnRecordTimer(void*) {
    // Measured from the start tick, not by counting timer calls, so late ticks do not stretch the
    // limit: with 5000 the stop comes at the first tick at or after 5000 ms.
    m_nElapsed = platform::ticksSince(m_nStartTick);
    if (m_pMeter) m_pMeter->SetPos(static_cast<int>(m_nElapsed / 100));
    // Only a recording has a time limit: a play-back of a recording that reached it runs a little
    // past it and ends with its sound, without stopping anything or clearing the score.
    if (m_bRecording && m_nElapsed >= m_nMaxRecordTime) ForceStop(0);
}

bool TRecordControl::DispatchWaitingMessages() {
    ui::MSG msg;
    // The empty window handle takes messages for every window of this thread, so other windows'
    // handlers run inside this call.
    for (int n = 0; n < kDispatchMax && ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE); ++n) {
        if (msg.message == ui::WM_QUIT) {
            // The application's loop must still see it.
            ui::postQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        ui::translateMessage(msg);
        ui::dispatchMessage(msg);
    }
    return true;
}

ui::LRESULT TRecordControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // lParam travels on to Stop, so the sender of the click decides whether scoring is asked for.
    case MSG_BUTTON_UP: OnButtonUp(wParam, lParam); return 0;
    case MSG_BUTTON_DOWN: return 0;
    case MSG_PLAY_FINISHED: OnPlayFinished(); return 0;
    // The control itself takes no mouse input; its buttons do.
    case ui::WM_MOUSEMOVE:
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP:
    case ui::WM_LBUTTONDBLCLK:
    case ui::WM_RBUTTONDOWN:
    case ui::WM_RBUTTONUP: return 0;
    case ui::WM_CAPTURECHANGED: return Default(message, wParam, lParam);
    default: return CAnimation::WindowProc(message, wParam, lParam);
    }
}

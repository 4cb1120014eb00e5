/*
 * Gives an activity dialog its shared behaviour: a feedback picture, a tooltip, result sounds,
 * shuffling and progress recording. OnInitDialog builds the picture and tooltip, then
 * WM_SHOWWINDOW drives OnShow and OnHide, which switch the record control and reset the attempt
 * count. Button and result messages arrive through WindowProc, where OnExerciseCommand is an empty
 * hook. Owned windows are released in OnDestroy, reached from both WM_DESTROY and the destructor,
 * so the handlers test their pointers before use.
 */
#include "exercises/ExerciseBase.h"

#include <algorithm>
#include <utility>

#include "exercises/CanvasExercise.h"
#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/HyperStatic.h"
#include "framework/LayoutString.h"
#include "platform/core/Clock.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/TextCase.h"
#include "platform/core/TimeText.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ToolTip.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;

namespace {

// The accented-character bar's place for an activity, by layout.
constexpr ui::Point kCharBar640{220, 400};
constexpr ui::Point kCharBarLarger{261, 498};
// The feedback picture's distance from the dialog's right and top edges.
constexpr int kFeedbackRight = 10;
constexpr int kFeedbackTop = 5;
// Hot phrases: the one under the mouse changed.
constexpr ui::WPARAM kHotPhraseChanged = 999;
constexpr int kLongestTip = 32767;
constexpr int kTipShowDelay = 10;
constexpr int kTipPopDelay = 32767;
// Sections of the learner's progress the grammar exercise screens record in.
constexpr int kGrammarSection = 7;

// Both class names are upper-cased, so the comparison ignores case; a null window, as when nothing
// has the focus, counts as no edit control.
bool isEditControl(ui::HWND window) {
    if (!window) return false;
    return platform::cp1252::toUpper(ui::Desktop::current()->getClassName(window)) ==
           platform::cp1252::toUpper(ui::WC_EDIT);
}

TFrameWindow* threadMainFrame() {
    TFrameworkApp* app = GetFrameworkApp();
    return app ? app->GetMainWindow() : nullptr;
}

} // namespace

CExerciseBase::CExerciseBase(unsigned templateId, CCanvasExercise* screen, const std::string& /*unused*/,
                             const std::string& title)
    : PLVDialog(templateId, screen, {}, title, false, true), m_pMainFrame(threadMainFrame()), m_pScreen(screen),
      m_strTitle(title) {}

// The owned controls go first, while the dialog's window still exists. If DestroyWindow then
// brings a WM_DESTROY, OnDestroy runs again and finds only empty pointers.
CExerciseBase::~CExerciseBase() {
    OnDestroy();
    DestroyWindow();
}

// Only shows: null or windowless buttons are skipped, and no button is ever hidden here.
void CExerciseBase::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) {
    for (TButtonFlex* button : {button1, button2, button3})
        if (button && button->HasWindow()) ui::showWindow(button->GetSafeHwnd(), ui::SW_SHOW);
}

std::string CExerciseBase::GetToolTipText() { return {}; }

void CExerciseBase::OnShow() {
    if (m_pRecordControl) {
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
        m_pRecordControl->Activate();
    }
    m_nAttempts = 0;
}

// Returns the attempt count as it stood before the reset, and stops any prompt so it does not play
// on after the activity is hidden.
int CExerciseBase::OnHide() {
    if (m_pRecordControl) m_pRecordControl->Deactivate();
    if (m_pMainFrame) m_pMainFrame->StopPrompt();
    const int attempts = m_nAttempts;
    if (m_nAttempts > 0) m_nAttempts = 0;
    return attempts;
}

int CExerciseBase::OnExerciseCommand(unsigned /*command*/, int /*value*/) { return 0; }

bool CExerciseBase::OnInitDialog() {
    PLVDialog::OnInitDialog();
    m_bSoundOn = 1;
    SetBackColor(GetAppColor("EXERCISE_BACKGROUND"));

    // One layout item supplies both values: its text names the animation to load and its rectangle
    // places the picture.
    LayoutItem item;
    item.wanted = LayoutItem::kWantRect | LayoutItem::kWantText;
    item.stringId = kFeedbackLayoutId;
    LoadLayoutItem(item);
    // A placeholder frame some templates hold where the picture goes.
    if (const HWND placeholder = ui::getDlgItem(m_hWnd, kFeedbackPlaceholderId)) ui::destroyWindow(placeholder);
    m_pFeedbackAnim = std::make_unique<CAnimation>(0, CAnimation::DRAW_DIB);
    // Without its artwork the picture stays empty; the activity works all the same.
    m_pFeedbackAnim->LoadAnimation(item.text, 1, 0);
    m_pFeedbackAnim->Create(this, 0, &item.rect, 0, 0);
    m_pFeedbackAnim->m_crBackground = GetAppColor("BLACK");
    m_pFeedbackAnim->m_bStretch = 1;
    // The picture is created up front but stays hidden until an answer calls for it.
    ShowFeedbackAnimation(-1);

    m_ptCharBar = GetLayoutMode() == 0 ? kCharBar640 : kCharBarLarger;

    if (m_ToolTip.Create(this)) {
        m_ToolTip.Activate(false);
        m_ToolTip.SetMaxTipWidth(kLongestTip);
        m_ToolTip.SetDelayTime(ui::TTDT_AUTOPOP, kTipPopDelay);
        m_ToolTip.SetDelayTime(ui::TTDT_INITIAL, kTipShowDelay);
        m_ToolTip.SetDelayTime(ui::TTDT_RESHOW, kTipShowDelay);
    }
    return true;
}

bool CExerciseBase::PreTranslateMessage(const ui::MSG& message) {
    // Escape and Enter are swallowed here because standard dialog handling would turn them into
    // Cancel and OK. With the focus in an edit control they pass through.
    if (message.message == ui::WM_KEYDOWN &&
        (message.wParam == static_cast<WPARAM>(ui::VK_ESCAPE) || message.wParam == static_cast<WPARAM>(ui::VK_RETURN)) &&
        !isEditControl(ui::getFocus()))
        return true;
    if (message.message >= ui::WM_MOUSEMOVE && message.message <= ui::WM_MBUTTONDBLCLK &&
        message.message != ui::WM_LBUTTONDBLCLK && message.message != ui::WM_RBUTTONDBLCLK && m_ToolTip.HasWindow())
        m_ToolTip.RelayEvent(message);
    return PLVDialog::PreTranslateMessage(message);
}

void CExerciseBase::ShowCompanionWindow(TWnd* follow) {
    if (!m_pCompanion || !m_pCompanion->HasWindow()) return;
    const HWND companion = m_pCompanion->GetSafeHwnd();
    if (!ui::isWindowVisible(companion)) ui::showWindow(companion, ui::SW_SHOW);
    // Puts the companion directly behind `follow` in the stacking order; the two flags make the
    // zero position and size ignored.
    if (follow && follow->HasWindow())
        ui::setWindowPos(companion, follow->GetSafeHwnd(), 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}

void CExerciseBase::HideCompanionWindow() {
    if (m_pCompanion && m_pCompanion->HasWindow() && ui::isWindowVisible(m_pCompanion->GetSafeHwnd()))
        ui::showWindow(m_pCompanion->GetSafeHwnd(), ui::SW_HIDE);
}

// Kind -1 hides the picture, and kinds outside 3 to 5 are frame numbers themselves. Kinds 3, 4 and
// 5 each choose among three frames, 2-4, 5-7 and 8-10, by the clock: kind 4 at tick 12345 gives
// 1234 % 3 = 1, so frame 2 + 3 + 1 = 6.
void CExerciseBase::ShowFeedbackAnimation(int kind) {
    if (!m_pFeedbackAnim || !m_pFeedbackAnim->HasWindow()) return;
    const HWND window = m_pFeedbackAnim->GetSafeHwnd();
    if (kind == -1) {
        ui::showWindow(window, ui::SW_HIDE);
        return;
    }
    int frame = kind;
    if (kind >= 3 && kind <= 5) {
        const int r = static_cast<int>((platform::tickCount() / 10) % 3);
        frame = 2 + (kind - 3) * 3 + r;
    }
    ui::showWindow(window, ui::SW_SHOW);
    m_pFeedbackAnim->ShowFrame(frame);
}

// Only exactly 1 counts as right; any other value shows frame 1, just as PlayCorrectWrong plays
// the wrong sound for it.
void CExerciseBase::ShowResultFeedback(int correct) { ShowFeedbackAnimation(correct == 1 ? 0 : 1); }

int CExerciseBase::PlayCorrectWrong(int correct) {
    if (m_bSoundOn && m_pMainFrame) m_pMainFrame->PlayPrompt(correct == 1 ? "SND_EX_CORRECT" : "SND_EX_WRONG", 0, false, true);
    return 1;
}

// The clock picks the prompt, changing every 10 ticks: tick 12347 gives 1234 % 4 = 2,
// SND_EX_PRAISE2. Unlike PlayCorrectWrong, this does not look at m_bSoundOn.
int CExerciseBase::PlayPraise() {
    static constexpr const char* kPraises[] = {"SND_EX_PRAISE4", "SND_EX_PRAISE3", "SND_EX_PRAISE2", "SND_EX_PRAISE1"};
    const unsigned n = (platform::tickCount() / 10) % 4;
    if (m_pMainFrame) m_pMainFrame->PlayPrompt(kPraises[n], 0, false, true);
    return 1;
}

int CExerciseBase::RecordExerciseResult(int score, int ordinal) {
    if (score == 100) PlayPraise();
    ++m_nAttempts;
    m_strLastResultTime = platform::formatTime("Date: %b %d, %Y\tTime: %H:%M:%S", platform::currentLocalTime());
    // The larger ordinal wins, so a caller passing 0 falls back to the activity's own when that is
    // positive.
    const int recorded = std::max(ordinal, m_nActivityOrdinal);
    const bool grammar = m_pScreen && (m_pScreen->GetMode() & (EXERCISE_GRAMMAR | EXERCISE_GRAMMAR_BASIC)) != 0;
    const int section = grammar ? kGrammarSection : m_nProgressSection;
    // A negative score is recorded as 0, but there is no upper limit here. Either grammar mode
    // overrides the activity's own section.
    RecordProgress(section, m_nActivityType, static_cast<unsigned>(std::max(score, 0)), recorded, true, "",
                   GetUserCourse());
    m_nAttempts = 0;
    return 0;
}

void CExerciseBase::ShuffleItems(int dst[], const int src[], int count, int start, int wrap) {
    // With fewer than two items, or an empty table, dst is left untouched. The count test also
    // protects the divisions by count - 1 below.
    if (count < 2 || wrap < 1) return;
    // The tables hold `wrap` entries: a start at or past the end begins over from the front.
    int k = ((start % wrap) + wrap) % wrap;
    // Copies a run that wraps round the table: wrap 10, start 8 and count 4 take entries 8, 9, 0
    // and 1. A count above wrap repeats entries.
    for (int i = 0; i < count; ++i) {
        dst[i] = src[k];
        k = k + 1 < wrap ? k + 1 : 0;
    }
    const int ms = platform::currentLocalTime().millisecond;
    // Spreads the millisecond remainder over the seed range: count 5 at 430 ms gives 430 % 4 = 2,
    // then 2 * 32767 / 4 = 16383.
    platform::crtSrand(static_cast<std::uint32_t>(((ms % (count - 1)) * 32767) / (count - 1)));
    std::swap(dst[platform::crtRand() % count], dst[count - 1]);
    platform::crtSrand(static_cast<std::uint32_t>(platform::crtTime()));
    // The partner index is always below i, so no entry is swapped with itself and every one leaves
    // the place it held when the loop began. Modulo i + 1 would let entries stay put.
    for (int i = count - 1; i >= 1; --i) std::swap(dst[platform::crtRand() % i], dst[i]);
}

// Only swaps are used, so out always remains an ordering of 0 to 3. Draws reducing to 1, 0 and 1
// turn 0123 into 0321, 1320 and finally 1230. It does not seed the generator, so the order follows
// from whatever state earlier calls left.
void CExerciseBase::ShuffleFour(int out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = i;
    std::swap(out[platform::crtRand() % 4], out[3]);
    std::swap(out[platform::crtRand() % 3], out[3]);
    std::swap(out[platform::crtRand() % 2], out[2]);
}

void CExerciseBase::OnDestroy() {
    m_pCompanion.reset();
    m_pRecordControl.reset();
    m_pFeedbackAnim.reset();
}

ui::LRESULT CExerciseBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_DESTROY: {
        const LRESULT result = PLVDialog::WindowProc(message, wParam, lParam);
        OnDestroy();
        return result;
    }
    case ui::WM_SHOWWINDOW: {
        // The base class handles the message first, so OnShow and OnHide run after its own work.
        const LRESULT result = PLVDialog::WindowProc(message, wParam, lParam);
        if (wParam == 1)
            OnShow();
        else
            OnHide();
        return result;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT result = PLVDialog::WindowProc(message, wParam, lParam);
        if (m_pFeedbackAnim && m_pFeedbackAnim->HasWindow()) {
            const HWND feedback = m_pFeedbackAnim->GetSafeHwnd();
            const Rect own = ui::getWindowRect(feedback);
            const Rect client = ui::getClientRect(m_hWnd);
            // Keeps the picture's size and pins it to the top right corner: in an 800-wide client
            // area a 120-wide picture goes to left 670, top 5.
            ui::moveWindow(feedback, Rect::fromSize(client.right - own.width() - kFeedbackRight, client.top + kFeedbackTop,
                                                    own.width(), own.height()));
        }
        return result;
    }
    case ui::WM_NOTIFY: {
        auto* header = reinterpret_cast<ui::NMHDR*>(lParam);
        if (header && header->code == ui::TTN_NEEDTEXT) {
            auto* info = reinterpret_cast<ui::NMTTDISPINFO*>(lParam);
            // The tooltip reads this pointer after the handler returns, so the text must outlive
            // the call; a local string's buffer would not.
            info->lpszText = const_cast<char*>(m_ToolTip.FormatText(GetToolTipText()));
            return 1;
        }
        return PLVDialog::WindowProc(message, wParam, lParam);
    }
    case MSG_HYPERTEXT:
        if (wParam == kHotPhraseChanged)
            m_ToolTip.Reset();
        else
            m_ToolTip.Activate(false);
        return 0;
    case MSG_BUTTON_UP: OnExerciseCommand(static_cast<unsigned>(wParam), static_cast<int>(lParam)); return 0;
    case MSG_EXERCISE_RESULT_SOUND: PlayCorrectWrong(static_cast<int>(wParam)); return 0;
    case MSG_EXERCISE_PRAISE: PlayPraise(); return 0;
    default: return PLVDialog::WindowProc(message, wParam, lParam);
    }
}

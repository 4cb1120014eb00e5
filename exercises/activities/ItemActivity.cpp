/*
 * Loads an activity's items, builds its scaled controls and carries a run from the first answer to
 * the stored result. An activity derived from this class passes each answer to JudgeAnswer, which
 * counts it, colours the row, plays the sound and either calls Advance or starts the pause timer.
 * FinishRun closes the run and ResetRun prepares another. They share four numbers: m_nItems is the
 * total shown, m_nRemaining drives the counter, m_nCurrent indexes m_items, and m_nRight becomes
 * the score. In a pre-test m_nItems can be the whole test's total, so it need not equal
 * m_items.size().
 */
#include "exercises/activities/ItemActivity.h"

#include <algorithm>
#include <string_view>

#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/LayoutAnchor.h"
#include "framework/PushButton.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/ControlMessages.h"
#include "shell/MainApp.h"
#include "shell/Progress.h"
#include "shell/UserPreferences.h"

namespace ui = platform::ui;

namespace {

constexpr int kActivitySection = 8;
constexpr int kGrammarSection = 7;
constexpr int kDialogCategory = 8;
constexpr unsigned kNextCommand = kExerciseCommandBase + 2;
constexpr unsigned kRestartCommand = kExerciseCommandBase + 1;
constexpr int kMaxTextLength = 1024;
constexpr const char* kSpeakerArt = "ANI_BUTTONS_SPEAKER";
constexpr int kSpeakerSize = 24; // the speaker artwork's
// The course area of a downloaded lesson.
constexpr int kDownloadedArea = 2;

// Null when the application or its main window does not exist; LoadItems then ends with an empty
// list and zero counts.
InfoManager* infoManager() {
    TFrameworkApp* app = GetFrameworkApp();
    TFrameWindow* frame = app ? app->GetMainWindow() : nullptr;
    return frame ? frame->GetInfoManager() : nullptr;
}

} // namespace

CExItemActivity::CExItemActivity(unsigned templateId, CCanvasExercise* screen, int key, int type, bool preTest,
                                 std::size_t rows)
    : CExerciseBase(templateId, screen, "", GetAppString("TITLE")), m_nKey(key), m_nType(type), m_nRows(rows),
      m_bPreTest(preTest) {
    m_nActivityType = type;
    m_nProgressSection = kActivitySection;
    // Last, because it reads the key, the type and the row limit set above.
    LoadItems();
}

CExItemActivity::~CExItemActivity() = default;

void CExItemActivity::LoadItems() {
    m_items.clear();
    if (InfoManager* info = infoManager()) {
        // The row's own record; without one, the first of the type.
        const std::uint32_t key =
            m_nKey > 0 ? static_cast<std::uint32_t>(m_nKey) : FirstActivityKey(*info, m_nType, kDialogCategory);
        // Key 0 means no record was found, and the list stays empty.
        if (key != 0) m_items = LoadDialogItems(*info, key, m_nRows);
    }
    m_nItems = static_cast<int>(m_items.size());
    m_nRemaining = m_nItems;
    m_nCurrent = 0;
    m_nRight = 0;
    m_bItemsReleased = false;
}

// Leaves m_nItems and m_nRight as they are, so a score can still be worked out after the items are
// gone.
void CExItemActivity::ReleaseItems() {
    m_items.clear();
    m_bItemsReleased = true;
}

void CExItemActivity::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* /*button3*/) {
    m_pNext = button1;
    if (button1) {
        button1->SetText(GetAppString("NEXT"));
        if (button1->HasWindow()) ui::showWindow(button1->GetSafeHwnd(), ui::SW_SHOW);
        button1->SetCommandId(static_cast<int>(kNextCommand));
    }
    // In a pre-test the second button gets neither the text nor the command, so this method offers
    // no restart there.
    if (button2 && !m_bPreTest) {
        button2->SetText(GetAppString("RESTART"));
        if (button2->HasWindow()) ui::showWindow(button2->GetSafeHwnd(), ui::SW_SHOW);
        button2->SetCommandId(static_cast<int>(kRestartCommand));
    }
}

framework::Rect CExItemActivity::Scaled(const framework::Rect& r) const {
    int width = 0, height = 0;
    GetAnchorClientSize(width, height);
    // Without a usable client size the reference coordinates are returned unscaled.
    if (width <= 0 || height <= 0) return r;
    // Multiplies before dividing so that integer division loses less than a pixel: at width 948,
    // 101 becomes 101 * 948 / 632 = 151, where dividing 948 by 632 first would give a factor of 1.
    auto sx = [&](int v) { return v * width / kReferenceWidth; };
    auto sy = [&](int v) { return v * height / kReferenceHeight; };
    return framework::Rect{sx(r.left), sy(r.top), sx(r.right), sy(r.bottom)};
}

void CExItemActivity::Anchor(TWnd& control) {
    if (control.HasWindow()) AddAnchor(control.GetSafeHwnd(), std::make_unique<LayoutAnchor>(this));
}

std::unique_ptr<TEditBox> CExItemActivity::MakeTextBox(const Rect& reference, unsigned id, DWORD style,
                                                       const char* text, const char* back, const std::string& holds) {
    auto box = std::make_unique<TEditBox>(kMaxTextLength, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    box->Create(ui::WS_CHILD | ui::ES_READONLY | ui::ES_MULTILINE | style, Scaled(reference), this, id);
    box->SetTextStyle(kTextStyle);
    TTextManager* manager = GetTextManager();
    const TTextStyle* textStyle = manager ? manager->GetStyle(kTextStyle) : nullptr;
    if (!holds.empty() && textStyle && box->HasWindow()) {
        const ui::Size line = manager->MeasureText(textStyle, holds, 0);
        const ui::Rect client = ui::getClientRect(box->GetSafeHwnd());
        constexpr int kBeside = 4; // clear of the border on each side
        const int wider = std::max(0, line.cx + 2 * kBeside - client.width());
        const int higher = std::max(0, line.cy - client.height());
        const Rect r = Scaled(reference);
        if (wider > 0 || higher > 0)
            ui::moveWindow(box->GetSafeHwnd(), Rect{r.left - wider / 2, r.top - higher / 2, r.right + wider - wider / 2,
                                                    r.bottom + higher - higher / 2});
    }
    // A null colour name makes no call here, leaving the black or white passed to the constructor.
    if (text) box->SetTextColour(GetAppColor(text), 0);
    if (back) box->SetBackColour(GetAppColor(back), 0);
    Anchor(*box);
    return box;
}

std::unique_ptr<TPushButton> CExItemActivity::MakeSpeaker(int referenceLeft, int referenceTop, unsigned id) {
    auto speaker = std::make_unique<TPushButton>();
    // An empty rectangle is scaled just to get its corner; the size comes from kSpeakerSize,
    // unscaled.
    const framework::Rect corner = Scaled(Rect{referenceLeft, referenceTop, referenceLeft, referenceTop});
    const framework::Rect at = Rect::fromSize(corner.left, corner.top, kSpeakerSize, kSpeakerSize);
    speaker->Setup(this, kSpeakerArt, id, &at);
    // No rectangle: the window takes the artwork's size at the position (the position's without it).
    speaker->Create(0, nullptr, static_cast<framework::COLORREF>(-1), nullptr, id, 0);
    if (speaker->HasWindow()) {
        auto anchor = std::make_unique<LayoutAnchor>(this);
        // The one difference from Anchor(), which leaves the size mode at its default.
        anchor->m_nSizeMode = 0;
        AddAnchor(speaker->GetSafeHwnd(), std::move(anchor));
    }
    return speaker;
}

int CExItemActivity::FlexHeight() const {
    switch (::GetLayoutMode()) {
    case 0: return 26;
    case 1: return 30;
    default: return 38;
    }
}

// The position shown is total less remaining plus one: 10 items with 4 remaining give 7 of 10.
// Whoever changes m_nItems or m_nRemaining has to call this again for the box to follow.
void CExItemActivity::UpdateCounter() {
    // Without items the controls stay empty.
    if (m_pCounter && m_pCounter->HasWindow())
        m_pCounter->SetText(m_nItems > 0 ? CounterText(m_nItems - m_nRemaining + 1, m_nItems) : std::string());
}

// Has to come after LoadItems, which sets m_nItems back to the activity's own count. With a test
// total of 20 and 5 own items remaining, the counter starts at 20 - 5 + 1 = 16. A screen that does
// not implement IPreTestScore leaves the count unchanged.
void CExItemActivity::TakePreTestTotal() {
    if (!m_bPreTest) return;
    if (auto* pretest = dynamic_cast<IPreTestScore*>(m_pScreen)) {
        // Only the count of the whole test: the items still to come stay this activity's own, so
        // the counter runs on from the part before.
        m_nItems = pretest->GetPreTestQuestionTotal();
    }
}

bool CExItemActivity::InDownloadedLesson() const {
    const CMainApp* app = GetMainApp();
    return app && app->m_nCourseMode == kDownloadedArea;
}

void CExItemActivity::PlaySound(const std::string& name, bool chapter, bool wait) {
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    // The library is chosen before the prompt starts, since the name is to be found in that
    // library.
    if (m_pScreen) m_pScreen->OpenLibrary(chapter ? 0 : 1);
    LogInfo("Exercise type %d: play %s", m_nType, name.c_str());
    if (m_pMainFrame) m_pMainFrame->PlayPrompt(name, 0, !wait, true);
}

// Ends a run in one of two ways. A pre-test passes its right answers to the screen and posts
// postCommand to it, with no score box and no progress record. Otherwise the score is shown and
// stored as a percentage.
void CExItemActivity::FinishRun(unsigned postCommand) {
    if (m_pNext) m_pNext->Enable(0);
    if (m_bPreTest) {
        // The flag lets the right answers be added just once, even if the finish is reached again;
        // the message below is posted each time.
        if (m_bReportPending) {
            if (auto* pretest = dynamic_cast<IPreTestScore*>(m_pScreen)) pretest->AddPreTestCorrect(m_nRight);
            m_bReportPending = false;
        }
        // Posted, not sent, so this method returns before the screen acts on the command.
        if (m_pScreen && m_pScreen->HasWindow())
            ui::postMessage(m_pScreen->GetSafeHwnd(), MSG_FLEXBUTTON_UP, postCommand, 0);
        return;
    }
    const int percent = ScorePercent(m_nRight, m_nItems);
    if (m_pScoreBox && m_pScoreBox->HasWindow()) {
        m_pScoreBox->SetText(ScoreText(m_nRight, m_nItems));
        ui::showWindow(m_pScoreBox->GetSafeHwnd(), ui::SW_SHOW);
    }
    // The grammar screens keep their results in section 7; the first activity of a type keeps ordinal 0.
    const bool grammar = m_pScreen && (m_pScreen->GetMode() & (EXERCISE_GRAMMAR | EXERCISE_GRAMMAR_BASIC)) != 0;
    // A negative ordinal is stored as 0.
    RecordProgress(grammar ? kGrammarSection : kActivitySection, m_nType, static_cast<unsigned>(percent),
                   std::max(0, m_nActivityOrdinal), true, "", GetUserCourse());
    LogInfo("Exercise type %d finished: %d of %d right, %d %%", m_nType, m_nRight, m_nItems, percent);
}

// The other methods here test both pointers before using them, so they can still be called
// afterwards.
void CExItemActivity::DestroyCommonControls() {
    m_pScoreBox.reset();
    m_pCounter.reset();
}

void CExItemActivity::PaintRow(TEditBox* row, const char* ground, bool redraw) {
    if (!row) return;
    // The string_view compares characters; two plain char pointers would compare addresses. The
    // ground is set last and carries the redraw flag, so both new colours are in place when the
    // row is repainted.
    row->SetTextColour(GetAppColor(std::string_view(ground) == "RED" ? "WHITE_TEXT" : "BLACK_TEXT"), 0);
    row->SetBackColour(GetAppColor(ground), redraw);
}

void CExItemActivity::JudgeAnswer(TEditBox* row, bool right, const std::function<void()>& beforePaint) {
    if (right) ++m_nRight;
    LogInfo("Exercise type %d: item %d answered %s", m_nType, m_nCurrent, right ? "right" : "wrong");
    // The activity's own step first: turning hover colouring off gives every row its normal text
    // colour back, which would undo the text colour of the answered row's new ground.
    if (beforePaint) beforePaint();
    PaintRow(row, right ? "GREEN_HIGHLIGHT" : "RED", true);
    UpdateCounter();
    PlaySound(right ? "SND_EX_CORRECT" : "SND_EX_WRONG", false, false);
    // Compares with the list's size, not m_nItems, which may hold the whole pre-test's total: with
    // 5 own items in a test of 20, the last is index 4. Before the last item, the timer leaves the
    // coloured row visible for 1500 ms.
    if (m_nCurrent == static_cast<int>(m_items.size()) - 1)
        Advance();
    else
        ui::setTimer(m_hWnd, kPauseTimer, kPauseMs);
}

// Stops the timer first, so that a pause left from the previous run cannot move the new one on.
// m_nCurrent and the item list are not touched here; the derived activity has to put those back
// itself.
void CExItemActivity::ResetRun() {
    ui::killTimer(m_hWnd, kPauseTimer);
    m_nRight = 0;
    // Set before UpdateCounter, which then shows item 1.
    m_nRemaining = m_nItems;
    UpdateCounter();
    if (m_pScoreBox) ui::showWindow(m_pScoreBox->GetSafeHwnd(), ui::SW_HIDE);
}

/*
 * Runs a click-the-answer drill. ShowItem puts the question in row 0 and its answers below, a 500
 * ms timer plays the question sound, and a click travels through WindowProc and OnExerciseCommand
 * to Answer. Answer passes the verdict to the inherited JudgeAnswer; the pause timer or command 2
 * then leads to Advance, which shows the next item or finishes the run. These steps share m_items
 * and m_nCurrent, so the items must be loaded and the controls built before ShowItem, and the
 * timers stopped before the items are released.
 */
#include "exercises/activities/ExMultipleChoice.h"

#include "data/ChapterRecords.h"
#include "exercises/CanvasExercise.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameworkApp.h"
#include "framework/PushButton.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/ControlMessages.h"

namespace ui = platform::ui;

namespace {
constexpr int kChoiceSpeakerLeft = 5;
constexpr int kChoiceRowLeft = 50;
// With the row height and the gaps below, the five rows start at 60, 110, 190, 270 and 320: 60 +
// 30 + 20 = 110, then 110 + 30 + 50 = 190.
constexpr int kChoiceFirstTop = 60;
constexpr int kChoiceRowHeight = 30;
const framework::Rect kChoiceScoreRect{300, 15, 420, 35};
const framework::Rect kChoiceCounterRect{500, 15, 620, 35};
// After rows 0 and 3 the next top moves 20 pixels further; after rows 1 and 2, 50.
constexpr int kChoiceGapAfter[] = {20, 50, 50, 20};
} // namespace

CExMultipleChoice::CExMultipleChoice(CCanvasExercise* screen, int key, bool preTest)
    : CExItemActivity(kTemplate, screen, key, kType, preTest, kAnswerRows) {}

CExMultipleChoice::~CExMultipleChoice() { DestroyControls(); }

// Call this after BuildControls: the score box is made there without regard to m_bPreTest and can
// be hidden here only once it exists. postCommand replaces kActivitiesFinished as the value
// Advance passes to FinishRun.
void CExMultipleChoice::SetPreTest(int count, unsigned postCommand) {
    m_nItems = count;
    m_nRemaining = count;
    m_bPreTest = true;
    m_nPostCommand = postCommand;
    if (m_pScoreBox) ui::showWindow(m_pScoreBox->GetSafeHwnd(), ui::SW_HIDE);
    UpdateCounter();
}

void CExMultipleChoice::OnShow() {
    CExerciseBase::OnShow();
    if (m_bItemsReleased) LoadItems();
    BuildControls();
    ShowItem(0);
    ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
}

// Both timers stop first, so that no late tick reaches Advance or PlayQuestion after the rows and
// items are gone. OnShow loads the items again when it finds them released.
int CExMultipleChoice::OnHide() {
    ui::killTimer(m_hWnd, kQuestionTimer);
    ui::killTimer(m_hWnd, kPauseTimer);
    DestroyControls();
    ReleaseItems();
    return CExerciseBase::OnHide();
}

void CExMultipleChoice::BuildControls() {
    DestroyControls();
    if (m_pScreen) m_pScreen->OpenLibrary(1);
    int width = 0, height = 0;
    GetAnchorClientSize(width, height);
    // Answers take two thirds of the width less 5: a width of 600 gives 1200 / 3 - 5 = 395. A
    // width of 0 falls back to the reference width.
    const int rowRight = (width > 0 ? width : kReferenceWidth) * 2 / 3 - 5;
    int top = kChoiceFirstTop;
    for (std::size_t i = 0; i <= kAnswerRows; ++i) {
        const DWORD border = i == 0 ? ui::WS_BORDER : 0;
        // The ids run on from the question's 115, so answer rows 1 to 4 get 116 to 119, the range
        // OnExerciseCommand maps back to answer indexes.
        m_rows[i] = MakeTextBox(Rect{kChoiceRowLeft, top, rowRight, top + kChoiceRowHeight}, kQuestionRowId + static_cast<unsigned>(i),
                                border, nullptr, "EXERCISE_BACKGROUND");
        if (i > 0) {
            m_rows[i]->SetReadOnlyCursor(kHandCursor);
            // Disabled at the end, the answers still read in their rows' colours.
            m_rows[i]->KeepTextColourWhenDisabled(1);
        }
        m_speakers[i] = MakeSpeaker(kChoiceSpeakerLeft, top, kFirstSpeakerId + static_cast<unsigned>(i));
        // The gap table has one entry fewer than there are rows, so the last row must not read it.
        if (i < kAnswerRows) top += kChoiceRowHeight + kChoiceGapAfter[i];
    }
    m_pScoreBox = MakeTextBox(kChoiceScoreRect, kScoreId, ui::ES_CENTER | ui::WS_BORDER, "RED", "YELLOW_FLYOVER_TEXT",
                              ScoreText(1, 1));
    m_pCounter = MakeTextBox(kChoiceCounterRect, kCounterId, ui::ES_CENTER, nullptr, "EXERCISE_BACKGROUND");
    ui::showWindow(m_pCounter->GetSafeHwnd(), ui::SW_SHOW);
}

void CExMultipleChoice::DestroyControls() {
    for (auto& row : m_rows) row.reset();
    for (auto& speaker : m_speakers) speaker.reset();
    DestroyCommonControls();
}

void CExMultipleChoice::EnableAnswers(bool enabled) {
    for (std::size_t i = 1; i <= kAnswerRows; ++i)
        if (m_rows[i] && m_rows[i]->HasWindow()) ui::enableWindow(m_rows[i]->GetSafeHwnd(), enabled);
}

void CExMultipleChoice::ShowItem(int n) {
    m_bAnswerable = true;
    // Item 0 leaves the count alone because it starts a run. A run of 5 shows its last item with 1
    // remaining, so the m_nRemaining test in Advance still lets that item finish the run.
    if (n > 0) --m_nRemaining;
    UpdateCounter();
    m_nCurrent = n;
    // Everything is hidden and repainted before the range check: an index outside the list leaves
    // blank rows, and an item with two answers leaves rows 3 and 4 hidden.
    for (std::size_t i = 0; i <= kAnswerRows; ++i) {
        if (m_rows[i]) {
            ui::showWindow(m_rows[i]->GetSafeHwnd(), ui::SW_HIDE);
            PaintRow(m_rows[i].get(), "EXERCISE_BACKGROUND", true);
            if (i > 0) m_rows[i]->SetHoverColour(1, GetAppColor("RED"));
        }
        if (m_speakers[i]) ui::showWindow(m_speakers[i]->GetSafeHwnd(), ui::SW_HIDE);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= m_items.size()) return;
    const DialogItem& item = m_items[static_cast<std::size_t>(n)];
    LogInfo("Exercise type %d: item %d shown", m_nType, n);
    auto show = [this](std::size_t row, const std::string& text) {
        if (m_rows[row]) {
            m_rows[row]->SetText(text);
            ui::showWindow(m_rows[row]->GetSafeHwnd(), ui::SW_SHOW);
        }
        if (!m_bPreTest && m_speakers[row]) ui::showWindow(m_speakers[row]->GetSafeHwnd(), ui::SW_SHOW);
    };
    show(0, item.word);
    for (std::size_t j = 0; j < item.answers.size() && j < kAnswerRows; ++j) show(j + 1, item.answers[j].answer->m_strText2);
}

void CExMultipleChoice::PlayQuestion() {
    // The timer is set in a pre-test too; this test is what keeps it silent. The cast turns a
    // negative index into a huge one, so it also fails the range check.
    if (m_bPreTest || static_cast<std::size_t>(m_nCurrent) >= m_items.size()) return;
    PlaySound(m_items[static_cast<std::size_t>(m_nCurrent)].sound, InDownloadedLesson(), true);
}

void CExMultipleChoice::Advance() {
    if (m_nRemaining <= 0 || m_items.empty()) return;
    if (m_nCurrent + 1 < static_cast<int>(m_items.size())) {
        ShowItem(m_nCurrent + 1);
        ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
        return;
    }
    if (!m_bPreTest) EnableAnswers(false);
    FinishRun(m_nPostCommand);
}

void CExMultipleChoice::Answer(int index) {
    if (!m_bAnswerable || static_cast<std::size_t>(m_nCurrent) >= m_items.size()) return;
    const auto& answers = m_items[static_cast<std::size_t>(m_nCurrent)].answers;
    if (index < 0 || static_cast<std::size_t>(index) >= answers.size()) return;
    // Cleared before judging, so that further clicks on the same item are ignored until ShowItem
    // sets it again.
    m_bAnswerable = false;
    // Answer indexes start at 0 but row 0 is the question, so answer 2 is judged on row 3. The
    // callback switches off the red hover colour that ShowItem switches on.
    JudgeAnswer(m_rows[static_cast<std::size_t>(index) + 1].get(), answers[static_cast<std::size_t>(index)].IsRight(), [this] {
        for (std::size_t i = 1; i <= kAnswerRows; ++i)
            if (m_rows[i]) m_rows[i]->SetHoverColour(0, GetAppColor("RED"));
    });
}

// Command 1 restarts the run, command 2 moves on at once, and the rest are ids of rows and
// speakers. Returns 1 for a command it recognises, even if there is nothing to do, and 0
// otherwise.
int CExMultipleChoice::OnExerciseCommand(unsigned command, int /*value*/) {
    switch (command) {
    case 1:
        if (m_items.empty()) return 1;
        ResetRun();
        EnableAnswers(true);
        ShowItem(0);
        if (m_pNext) m_pNext->Enable(1);
        ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
        return 1;
    case 2:
        // Without this the pending tick would advance a second time and skip an item.
        ui::killTimer(m_hWnd, kPauseTimer);
        Advance();
        return 1;
    case kQuestionRowId: return 1;
    default: break;
    }
    if (command >= kFirstAnswerId && command < kFirstAnswerId + kAnswerRows) {
        Answer(static_cast<int>(command - kFirstAnswerId));
        return 1;
    }
    if (command >= kFirstSpeakerId && command <= kFirstSpeakerId + kAnswerRows) {
        if (static_cast<std::size_t>(m_nCurrent) >= m_items.size()) return 1;
        const DialogItem& item = m_items[static_cast<std::size_t>(m_nCurrent)];
        // Speaker 0 belongs to the question: command 123 gives j = 2 and plays the sound of
        // answers[1]. A speaker with no matching answer plays nothing.
        const std::size_t j = command - kFirstSpeakerId;
        std::string sound;
        if (j == 0)
            sound = item.sound;
        else if (j - 1 < item.answers.size())
            sound = item.answers[j - 1].answer->m_strSound;
        else
            return 1;
        PlaySound(sound, InDownloadedLesson(), true);
        return 1;
    }
    return 0;
}

ui::LRESULT CExMultipleChoice::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_TIMER:
        if (wParam == kQuestionTimer) {
            // A window timer repeats until it is killed, so each tick here kills its own timer
            // first to act just once.
            ui::killTimer(m_hWnd, kQuestionTimer);
            PlayQuestion();
        } else if (wParam == kPauseTimer) {
            ui::killTimer(m_hWnd, kPauseTimer);
            Advance();
        }
        return 0;
    case MSG_EDIT_CLICK: OnExerciseCommand(static_cast<unsigned>(wParam), static_cast<int>(lParam)); return 0;
    default: return CExItemActivity::WindowProc(message, wParam, lParam);
    }
}

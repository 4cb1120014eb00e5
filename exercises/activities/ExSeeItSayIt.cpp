/*
 * Runs a drill in which the learner says the phrase that fits a picture. ShowItem displays the
 * picture and phrases, RECORD leads through OnExerciseCommand to OnRecord, which opens the
 * SpeechCycle, and MSG_SR_DONE lets the cycle name a phrase index for Accept to judge. The pause
 * timer or command 2 then calls Advance for the next item or the end of the run. The cycle borrows
 * the gauge, record button and message line owned here, so BuildControls hands them over and
 * DestroyControls takes them back before freeing them.
 */
#include "exercises/activities/ExSeeItSayIt.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "exercises/CanvasExercise.h"
#include "exercises/CenterPanel.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/PushButton.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/ControlMessages.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"

namespace ui = platform::ui;

namespace {
constexpr int kSayRowGap = 5;
constexpr int kSayRowHeight = 40;
constexpr int kSaySpeakerGap = 10;
constexpr int kSayRowGapFromPicture = 40;
// The space left between the speaker's artwork and its row: 40 - 10 - 24 = 6.
constexpr int kSaySpeakerToRow = kSayRowGapFromPicture - kSaySpeakerGap - 24; // the artwork is 24 wide
// The right edge of 260 places the speakers at 270 and the rows at 300. Five rows of 40 with gaps
// of 5 start at 80, 125, 170, 215 and 260 and end at 300, above the picture's bottom edge.
const framework::Rect kSayPictureRect{25, 80, 260, 315};
// The score box under the counter, clear of the record panel (20 to 400 across) it would cover at
// 300, 15 to 420, 35.
const framework::Rect kSayScoreRect{420, 40, 600, 60};
const framework::Rect kSayCounterRect{500, 15, 600, 35};
// The record panel and the message line under it: the line starts where the panel ends (at 40 when
// the panel is short enough) and ends before the picture and the rows begin.
constexpr int kSayPanelLeft = 20, kSayPanelTop = 15, kSayPanelRight = 400;
constexpr int kSayMessageLeft = 30, kSayMessageTop = 40, kSayMessageRight = 410;
constexpr int kSayRecordWidth = 120;
} // namespace

CExSeeItSayIt::CExSeeItSayIt(CCanvasExercise* screen, int key, bool preTest)
    : CExItemActivity(kTemplate, screen, key, kType, preTest, kRows) {
    SpeechCycleConfig config;
    // The cycle gets a function rather than a list, so each call returns the phrases of the item
    // on show at that moment. The window and the controls are filled in later by BuildControls.
    config.phrases = [this] { return Phrases(); };
    config.texts = SeeItSayItTexts();
    m_pCycle = std::make_unique<SpeechCycle>(std::move(config));
}

// The speech client goes before the controls. DestroyControls still reaches into the cycle's
// configuration, so m_pCycle must outlive that call.
CExSeeItSayIt::~CExSeeItSayIt() {
    m_pCycle->DeleteClient();
    DestroyControls();
}

// Joins the two text parts with a blank, or uses the second alone when the first is empty, so that
// the phrase does not start with a stray blank. Returns an empty string when there is no current
// item or no answer j.
std::string CExSeeItSayIt::ExpectedPhrase(std::size_t j) const {
    if (m_nCurrent < 0 || static_cast<std::size_t>(m_nCurrent) >= m_items.size()) return {};
    const auto& answers = m_items[static_cast<std::size_t>(m_nCurrent)].answers;
    if (j >= answers.size()) return {};
    const CDATACVocabulary& word = *answers[j].answer;
    return word.m_strText1.empty() ? word.m_strText2 : word.m_strText1 + " " + word.m_strText2;
}

// Holds one phrase per answer in the answers' own order; Accept relies on this when it uses a
// phrase index as an answer index and a row index.
std::vector<std::string> CExSeeItSayIt::Phrases() const {
    std::vector<std::string> out;
    if (m_nCurrent < 0 || static_cast<std::size_t>(m_nCurrent) >= m_items.size()) return out;
    for (std::size_t j = 0; j < m_items[static_cast<std::size_t>(m_nCurrent)].answers.size(); ++j)
        out.push_back(ExpectedPhrase(j));
    return out;
}

void CExSeeItSayIt::OnShow() {
    CExerciseBase::OnShow();
    if (m_bItemsReleased) LoadItems();
    BuildControls();
    m_bShown = true;
    ShowItem(0);
}

// The cycle is hidden while the controls it borrows still exist, and the pause timer is stopped
// before the items go, so that no tick can call Advance on a screen already taken down.
int CExSeeItSayIt::OnHide() {
    m_pCycle->Hide();
    ui::killTimer(m_hWnd, kPauseTimer);
    DestroyControls();
    m_pCycle->DeleteClient();
    ReleaseItems();
    m_bShown = false;
    return CExerciseBase::OnHide();
}

void CExSeeItSayIt::BuildControls() {
    DestroyControls();
    if (m_pScreen) m_pScreen->OpenLibrary(1);
    TakePreTestTotal();
    const int flexH = FlexHeight();

    m_pPicture = std::make_unique<TPicture>();
    m_pPicture->Create("", Scaled(kSayPictureRect), this, m_pScreen, true, false);
    Anchor(*m_pPicture);

    int width = 0, height = 0;
    GetAnchorClientSize(width, height);
    const int rowLeft = kSayPictureRect.right + kSayRowGapFromPicture;
    // A width of 600 gives 600 * 25 / 60 - 65 = 185, so the rows would end at 300 + 185 = 485.
    const int rowWidth = width * 25 / 60 - 35 - 30;
    for (std::size_t i = 0; i < kRows; ++i) {
        const int top = kSayPictureRect.top + static_cast<int>(i) * (kSayRowHeight + kSayRowGap);
        m_speakers[i] = MakeSpeaker(kSayPictureRect.right + kSaySpeakerGap, top, kFirstSpeakerId + static_cast<unsigned>(i));
        // The speaker keeps its artwork's size where the area is smaller than the reference: its row
        // then starts clear of it, as far from it as on the reference area.
        int left = rowLeft;
        if (m_speakers[i]->HasWindow() && width > 0) {
            const Rect speaker = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_speakers[i]->GetSafeHwnd()));
            // Turns the speaker's real right edge, in pixels, back into reference units, rounding
            // up so that the row cannot touch it. With a reference width of 600, an area 400 wide
            // and a speaker ending at 205, (211 * 600 + 399) / 400 = 317. Only the left edge
            // moves, so the row gets narrower.
            left = std::max(left, ((speaker.right + kSaySpeakerToRow) * kReferenceWidth + width - 1) / width);
        }
        m_rows[i] = MakeTextBox(Rect{left, top, rowLeft + rowWidth, top + kSayRowHeight},
                                kFirstRowId + static_cast<unsigned>(i), 0, nullptr, "EXERCISE_BACKGROUND");
    }

    m_pPanel = std::make_unique<CCenterPanel>();
    m_pPanel->CreateBlank(0, Scaled(Rect{kSayPanelLeft, kSayPanelTop, kSayPanelRight, kSayPanelTop + flexH}), this, m_pScreen);
    Anchor(*m_pPanel);
    // The button, frame and gauge are placed in the panel's own pixels, so its real client size is
    // read back after scaling. The record button takes the first 120 and the gauge frame the rest.
    const framework::Rect panel = ui::getClientRect(m_pPanel->GetSafeHwnd());
    m_pRecord = std::make_unique<TButtonFlex>();
    m_pRecord->Create(GetAppString("RECORD"), 0, 0, kSayRecordWidth, panel.height(), m_pPanel.get(), 12, 13, 4, "DEFAULT", "", 0);
    m_pRecord->SetCommandId(static_cast<int>(kRecordCommand));
    m_pRecord->SetClickMode(TButtonBase::CLICK_MESSAGE);
    m_pGaugeFrame = std::make_unique<TButtonFlex>();
    m_pGaugeFrame->Create("", kSayRecordWidth, 0, panel.width(), panel.height(), m_pPanel.get(), 12, 13, 3, "DEFAULT", "", 0);
    // The frame is a button used only as a holder for the meter, so it is disabled.
    m_pGaugeFrame->Enable(0);
    m_pGauge = std::make_unique<TRecordMeter>();
    const int frameWidth = panel.width() - kSayRecordWidth;
    m_pGauge->Create(ui::WS_CHILD | ui::WS_VISIBLE, Rect{10, 5, frameWidth - 10, panel.height() - 5}, m_pGaugeFrame.get(), kGaugeId);
    m_pGauge->SetRange(0, 100);
    m_pGauge->SetStep(1);
    m_pGauge->SetPos(0);
    m_pGauge->SetBarColor(GetAppColor("RED"));
    m_pGauge->SetBackColor(0);
    for (TButtonFlex* b : {m_pRecord.get(), m_pGaugeFrame.get()})
        if (b->HasWindow()) ui::showWindow(b->GetSafeHwnd(), ui::SW_SHOW);
    ui::showWindow(m_pPanel->GetSafeHwnd(), ui::SW_SHOW);

    // With a flex height of 35 the line starts at max(40, 50) = 50 and ends at min(85, 80) = 80.
    // With a height of 20 the panel ends at 35, so the line stays at 40 and ends at 60.
    const int messageTop = std::max(kSayMessageTop, kSayPanelTop + flexH);
    const int messageBottom = std::min(messageTop + flexH, static_cast<int>(kSayPictureRect.top));
    m_pMessage = MakeTextBox(Rect{kSayMessageLeft, messageTop, kSayMessageRight, messageBottom}, kMessageId, ui::ES_CENTER,
                             "RED", "EXERCISE_BACKGROUND");
    ui::showWindow(m_pMessage->GetSafeHwnd(), ui::SW_SHOW);
    m_pScoreBox = MakeTextBox(kSayScoreRect, kScoreId, ui::ES_CENTER | ui::WS_BORDER, "RED", "YELLOW_FLYOVER_TEXT");
    m_pCounter = MakeTextBox(kSayCounterRect, kCounterId, ui::ES_CENTER, nullptr, "EXERCISE_BACKGROUND");
    ui::showWindow(m_pCounter->GetSafeHwnd(), ui::SW_SHOW);

    // The cycle keeps plain pointers to controls owned by this class; this must be repeated
    // whenever the controls are rebuilt.
    SpeechCycleConfig& config = m_pCycle->Config();
    config.window = m_hWnd;
    config.gauge = m_pGauge.get();
    config.recordButton = m_pRecord.get();
    config.messageLine = m_pMessage.get();
}

void CExSeeItSayIt::DestroyControls() {
    // The borrowed pointers are cleared before their owners are reset, so the cycle is not left
    // pointing at freed controls.
    if (m_pCycle) {
        SpeechCycleConfig& config = m_pCycle->Config();
        config.gauge = nullptr;
        config.recordButton = nullptr;
        config.messageLine = nullptr;
    }
    // Children go before the windows that hold them: the gauge before its frame, the frame and the
    // record button before the panel.
    m_pGauge.reset();
    m_pGaugeFrame.reset();
    m_pRecord.reset();
    m_pPanel.reset();
    m_pMessage.reset();
    for (auto& row : m_rows) row.reset();
    for (auto& speaker : m_speakers) speaker.reset();
    m_pPicture.reset();
    DestroyCommonControls();
}

void CExSeeItSayIt::ShowItem(int n) {
    // A new item: whatever is still being heard belongs to the one before.
    m_pCycle->SRClose();
    // Item 0 starts a run with the full count; each later item takes one off.
    if (n > 0) --m_nRemaining;
    UpdateCounter();
    m_nCurrent = n;
    if (m_pGauge) m_pGauge->SetPos(0);
    for (std::size_t i = 0; i < kRows; ++i) {
        if (m_rows[i]) {
            ui::showWindow(m_rows[i]->GetSafeHwnd(), ui::SW_HIDE);
            PaintRow(m_rows[i].get(), "EXERCISE_BACKGROUND", true);
        }
        if (m_speakers[i]) ui::showWindow(m_speakers[i]->GetSafeHwnd(), ui::SW_HIDE);
    }
    if (n < 0 || static_cast<std::size_t>(n) >= m_items.size()) return;
    const DialogItem& item = m_items[static_cast<std::size_t>(n)];
    LogInfo("Exercise type %d: item %d shown", m_nType, n);
    // Pictures are looked up with library 0 open, whereas BuildControls opened library 1 for the
    // controls.
    if (m_pScreen) m_pScreen->OpenLibrary(0);
    if (m_pPicture) {
        m_pPicture->SetResource(item.picture);
        ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
    }
    for (std::size_t j = 0; j < item.answers.size() && j < kRows; ++j) {
        const CDATACVocabulary& word = *item.answers[j].answer;
        if (m_rows[j]) {
            m_rows[j]->SetText(word.m_strText1 + " " + word.m_strText2);
            ui::showWindow(m_rows[j]->GetSafeHwnd(), ui::SW_SHOW);
        }
        if (!m_bPreTest && m_speakers[j]) ui::showWindow(m_speakers[j]->GetSafeHwnd(), ui::SW_SHOW);
    }
    // The last answer's kind decides the grammar that OnRecord opens for the whole item. An item
    // without answers keeps the previous grammar part.
    if (!item.answers.empty()) m_nGrammarPart = GrammarPartOfListKind(item.answers.back().answer->m_nKind);
    // Undoes the disabling done by OnRecord and Accept, so a new item can be recorded.
    if (m_pRecord) m_pRecord->Enable(1);
}

void CExSeeItSayIt::Advance() {
    if (m_items.empty()) return;
    if (m_nCurrent + 1 < static_cast<int>(m_items.size())) {
        ShowItem(m_nCurrent + 1);
        return;
    }
    // The end of the list is not followed by ShowItem, so listening has to be closed here.
    m_pCycle->SRClose();
    if (!m_bPreTest && m_pRecord) m_pRecord->Enable(0);
    FinishRun(kActivitiesFinished);
}

void CExSeeItSayIt::OnRecord() {
    if (m_items.empty() || !m_pRecord) return;
    // Disabled before listening opens, so that a second press cannot start another session. The
    // old message, level and row colours are cleared too, leaving no trace of an earlier attempt.
    m_pRecord->Enable(0);
    if (m_pMessage) m_pMessage->SetText("");
    if (m_pGauge) m_pGauge->SetPos(0);
    for (auto& row : m_rows)
        PaintRow(row.get(), "EXERCISE_BACKGROUND", true);
    m_pCycle->SROpen(CycleContextName(m_nGrammarPart));
}

// The index must be valid for both the current item's answers and the rows, since neither is
// checked here. The callback keeps RECORD disabled until ShowItem enables it for the next item.
void CExSeeItSayIt::Accept(int index) {
    const DialogAnswer& answer = m_items[static_cast<std::size_t>(m_nCurrent)].answers[static_cast<std::size_t>(index)];
    if (m_pMessage) m_pMessage->SetText("");
    JudgeAnswer(m_rows[static_cast<std::size_t>(index)].get(), answer.IsRight(), [this] {
        if (m_pRecord) m_pRecord->Enable(0);
    });
}

int CExSeeItSayIt::OnExerciseCommand(unsigned command, int /*value*/) {
    switch (command) {
    case 1:
        if (m_items.empty()) return 1;
        // Listening stops before the run's counts are reset, and ResetRun comes before
        // ShowItem(0), which displays the remaining count without changing it.
        m_pCycle->SRClose();
        ResetRun();
        if (m_pNext) m_pNext->Enable(1);
        ShowItem(0);
        return 1;
    case 2:
        // A tick still pending would otherwise advance again and skip the item just shown.
        ui::killTimer(m_hWnd, kPauseTimer);
        Advance();
        return 1;
    case kRecordCommand: OnRecord(); return 1;
    default:
        if (command >= kFirstSpeakerId && command < kFirstSpeakerId + kRows) {
            const std::size_t j = command - kFirstSpeakerId;
            // A current index of -1 becomes a huge unsigned value and fails the first test, so the
            // item is not touched.
            if (static_cast<std::size_t>(m_nCurrent) < m_items.size() && j < m_items[static_cast<std::size_t>(m_nCurrent)].answers.size())
                PlaySound(m_items[static_cast<std::size_t>(m_nCurrent)].answers[j].answer->m_strSound, InDownloadedLesson(), true);
            return 1;
        }
        return 0;
    }
}

ui::LRESULT CExSeeItSayIt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_TIMER:
        if (wParam == kPauseTimer) {
            ui::killTimer(m_hWnd, kPauseTimer);
            Advance();
        }
        return 0;
    case MSG_FLEXBUTTON_UP: OnExerciseCommand(static_cast<unsigned>(wParam), static_cast<int>(lParam)); return 0;
    case MSG_SR_DONE:
        // The cycle interprets the result and calls back with the index of the recognised phrase;
        // judging itself stays in Accept.
        m_pCycle->OnSRDone(wParam, [this](int index) { Accept(index); });
        return 1;
    default: return CExItemActivity::WindowProc(message, wParam, lParam);
    }
}

/*
 * Runs a spoken exercise of groups, each a question with several answers. ProcessData builds the
 * groups and ConstructMenu shows one; a timer plays its question, and OnRecord opens the speech
 * cycle on the answers in view. MSG_SR_DONE leads to Accept, which marks the answer, plays the
 * reply if there is one and sets the timer that calls NextGroup. m_nCurGroup and m_bGroupShown
 * tell commands and timers which group is on screen, if any. The controls are built in
 * ConstructObjects and refilled by ConstructMenu, while the groups are built anew on each
 * activation.
 */
#include "lessons/CBasicCom.h"

#include <algorithm>

#include "data/ChapterDataManager.h"
#include "data/ChapterRecords.h"
#include "data/DataList.h"
#include "data/InfoManager.h"
#include "exercises/CenterPanel.h"
#include "framework/ButtonFlex.h"
#include "framework/DataBarToolBar.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/Picture.h"
#include "framework/PushButton.h"
#include "framework/Sound.h"
#include "framework/ToolTip.h"
#include "lessons/LessonLayout.h"
#include "platform/core/Log.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/ToolTip.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"
#include "shell/MainApp.h"
#include "shell/ScreenIds.h"
#include "speech/KWSpeechClient.h"
#include "speech/RecordMeter.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace basiccom {

// Reference rectangles in the 632 x 426 client area; `h` is the button height of the layout.
Rect RecordRect(int h) { return {326, 15, 396, 15 + h}; }
// The frame starts at x 396, where RECORD ends: 70 + 216 = 286, the width of the message line and
// the phrase panel.
constexpr int kGaugeFrameWidth = 216;
constexpr Rect kMessage{0, 0, 286, 30};
constexpr Rect kPhrasePanel{0, 0, 286, 300};
constexpr int kPhrasePanelGap = 10;
constexpr Rect kPicturePanel{20, 15, 306, 415};
constexpr int kPictureSide = 240;
// 106 + 80 + 50 + 50 = 286, so the controls under the phrase panel end flush with it.
constexpr int kBarWidth = 106, kRestartWidth = 80, kArrowWidth = 50;
// Rows inside the phrase panel, in its 286 x 300 reference.
constexpr int kRowLeft = 30, kRowRight = 281, kRowHeight = 20, kSpeakerLeft = 5;
// Row 0 is the question, the rows after it are answers and the last is the reply. The wider steps
// of 55 and 45 set question and reply apart from the answers, which are 30 apart.
constexpr int kRowTops[CBasicCom::kRows] = {15, 70, 100, 130, 175};
constexpr int kTipTime = 32767, kTipDelay = 10;
constexpr std::uint8_t kMessageBackIndex = 15;

SpeechCycleTexts Texts() {
    // Entries with %s or %d are format strings: a new wording has to keep the placeholders, their
    // types and their order.
    SpeechCycleTexts t;
    t.open = "CBasicCom ==> SROpen: %s";
    t.openCode = "SpeechRec OpenContext -- Err: %d";
    t.notStarted = "Speech Rec Not Started -- Err: %d";
    t.timer = "CBasicCom ==> SRTimerUpdate";
    t.result = "CBasicCom ==> SRResult";
    t.lookingFor = "CBasicCom ==> Looing For :Got %s";
    t.walking = "CBasicCom ==> Walking Results : %s";
    t.state = "CBasicCom ==> SRState";
    t.recover = "CBasicCom ==> State Recover";
    t.stopHit = "CBasicCom::SRState: Stop Hit";
    t.noHost = "Could not get a valid view";
    return t;
}

// When this holds, the question and answer rows get no tip, and the reply's tip repeats its own
// text instead of the translation.
bool ForeignIsNative() { return GetAppInt("FOREIGN_IS_NATIVE") == 1; }

} // namespace basiccom

using namespace basiccom;
using lessons::ShowControl;

CBasicCom::CBasicCom() : m_introListener(MakeCallback(this, &CBasicCom::OnIntroSoundEvent)) {
    SpeechCycleConfig config;
    // A callback and not a copy: the cycle gets the answers of the group on screen at the time it
    // asks.
    config.phrases = [this] { return Phrases(); };
    config.texts = Texts();
    m_pCycle = std::make_unique<SpeechCycle>(std::move(config));
}

// What can call back goes first: the timers while the window still exists, then the introduction's
// listener, then the speech client. The controls and groups they use follow.
CBasicCom::~CBasicCom() {
    KillGroupTimers();
    DropIntroSound();
    m_pCycle->DeleteClient();
    // The config holds plain pointers to the gauge, RECORD and the message line, and a callback on
    // this object, so it is emptied before the controls are deleted.
    m_pCycle->Config() = SpeechCycleConfig{};
    m_pToolTip.reset();
    for (auto& row : m_rows) row.reset();
    for (auto& speaker : m_speakers) speaker.reset();
    m_pPicture.reset();
    m_pGauge.reset();
    ClearGroups();
}

std::string CBasicCom::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("CommSound"); }

DataList* CBasicCom::ChapterList(const char* name) const {
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    return info ? info->m_ChapterDataManager.FindList(name) : nullptr;
}

// Decides how the groups are built, whether the picture is 4:3, and whether phrase sounds come
// from library 0 or 1.
bool CBasicCom::IsDownloadedLesson() {
    const CMainApp* app = GetMainApp();
    return app && app->m_nCourseMode == 2;
}

std::vector<std::string> CBasicCom::Phrases() const {
    std::vector<std::string> out;
    if (!m_bGroupShown || m_nCurGroup < 0 || static_cast<std::size_t>(m_nCurGroup) >= m_lstGroups.size()) return out;
    const CComGroup& group = *m_lstGroups[static_cast<std::size_t>(m_nCurGroup)];
    // The order is that of the rows, so phrase 0 stands in row 1; Accept counts on this. The limit
    // is the one ConstructMenu uses, so an answer that is not on screen is not offered.
    for (std::size_t j = 0; j < group.answers.size() && j < kAnswerRows; ++j) out.push_back(group.answers[j].answer->m_strText2);
    return out;
}

// ---- controls ----

void CBasicCom::BuildControls() {
    using namespace lessons;
    const int h = ButtonHeight();
    // A lamp name also switches on the last argument of Create. Id 0 leaves the button without a
    // command id, as for the gauge frame and the bar, which only serve as surfaces.
    const auto flex = [this](std::unique_ptr<TButtonFlex>& button, const Rect& at, const std::string& text, int kind,
                             const std::string& artwork, const std::string& lamp, unsigned id) {
        button = std::make_unique<TButtonFlex>();
        button->Create(text, at.left, at.top, at.right, at.bottom, this, 12, 13, kind, artwork, lamp, !lamp.empty());
        if (id) button->SetCommandId(static_cast<int>(id));
        button->SetClickMode(TButtonBase::CLICK_MESSAGE);
        ShowControl(button.get(), true);
    };

    // RECORD and the gauge beside it.
    Placement p = PlaceBy(this, RecordRect(h), 1);
    flex(m_pRecord, p.rect, GetAppString("RECORD"), 4, "DEFAULT", "", kRecordId);
    // The anchors form a chain: gauge frame and message line hang on RECORD, the phrase panel on
    // the message line, the bar on the panel and the buttons on one another. An anchor has to be
    // kept before anything is placed against it.
    LayoutAnchor* recordAnchor = Keep(this, *m_pRecord, p);
    p = PlaceBy(this, Rect{396, 15, 396 + kGaugeFrameWidth, 15 + h}, 1, recordAnchor, RIGHT_OF);
    flex(m_pGaugeFrame, p.rect, "", 3, "DEFAULT", "", 0);
    m_pGaugeFrame->Enable(0);
    Keep(this, *m_pGaugeFrame, p);
    m_pGauge = std::make_unique<TRecordMeter>();
    // Coordinates are relative to the gauge frame: a frame of 216 by 40 leaves a meter of 176 by
    // 20.
    m_pGauge->Create(ui::WS_CHILD | ui::WS_VISIBLE, Rect{20, 10, p.rect.width() - 20, p.rect.height() - 10},
                     m_pGaugeFrame.get(), kGaugeId);
    m_pGauge->SetRange(0, 100);
    m_pGauge->SetStep(1);
    m_pGauge->SetPos(0);
    m_pGauge->SetBarColor(GetAppColor("RED"));
    m_pGauge->SetBackColor(0);

    // The message line below RECORD, the phrase panel below it.
    const Rect record = RecordRect(h);
    p = PlaceBy(this, Rect{record.left, record.bottom, record.left + kMessage.width(), record.bottom + kMessage.height()}, 1,
                recordAnchor, BELOW);
    m_pMessage = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    m_pMessage->Create(ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER | ui::ES_READONLY | ui::ES_MULTILINE, p.rect, this,
                       kMessageId);
    m_pMessage->SetReadOnly(1);
    m_pMessage->SetTextStyle(49);
    m_pMessage->SetTextColour(GetAppColor("RED"), 0);
    m_pMessage->SetBackColour(GetPaletteColor(kMessageBackIndex), 0);
    LayoutAnchor* messageAnchor = Keep(this, *m_pMessage, p);
    const int panelTop = record.bottom + kMessage.height() + kPhrasePanelGap;
    p = PlaceBy(this, Rect{record.left, panelTop, record.left + kPhrasePanel.width(), panelTop + kPhrasePanel.height()}, 3,
                messageAnchor, BELOW, 0, kPhrasePanelGap);
    m_pPhrasePanel = std::make_unique<CCenterPanel>();
    m_pPhrasePanel->CreateBlank(0, p.rect, this, this);
    LayoutAnchor* panelAnchor = Keep(this, *m_pPhrasePanel, p);
    ShowControl(m_pPhrasePanel.get(), true);

    // The tooltip of the rows, fed by the phrase panel.
    m_pToolTip = std::make_unique<TToolTip>(0, 0);
    m_pToolTip->Create(m_pPhrasePanel.get());
    // Off until UpdateTranslation switches it by m_bShowTips.
    m_pToolTip->Activate(false);
    m_pToolTip->SetMaxTipWidth(kTipTime);
    m_pToolTip->SetDelayTime(ui::TTDT_AUTOPOP, kTipTime);
    m_pToolTip->SetDelayTime(ui::TTDT_INITIAL, kTipDelay);
    m_pToolTip->SetDelayTime(ui::TTDT_RESHOW, kTipDelay);
    m_pPhrasePanel->SetToolTip(m_pToolTip.get());

    // Rows and their speakers, placed again whenever the panel changes size.
    for (std::size_t i = 0; i < kRows; ++i) {
        auto row = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
        // Made without WS_VISIBLE; ConstructMenu and Accept show the rows that have something to
        // say.
        row->Create(ui::WS_CHILD | ui::ES_READONLY | ui::ES_MULTILINE, Rect{kRowLeft, kRowTops[i], kRowRight, kRowTops[i] + kRowHeight},
                    m_pPhrasePanel.get(), kFirstRowId + static_cast<unsigned>(i));
        row->SetReadOnly(1);
        row->SetTextStyle(49);
        // The text is asked of this window and not of the panel, so TTN_NEEDTEXT arrives in
        // WindowProc and OnNeedText can answer from m_tipTexts.
        m_pToolTip->AddTool(row.get(), this);
        m_rows[i] = std::move(row);
        auto speaker = std::make_unique<TPushButton>();
        const Rect at{kSpeakerLeft, kRowTops[i], kSpeakerLeft + 24, kRowTops[i] + 24};
        const UINT id = kFirstSpeakerId + static_cast<unsigned>(i);
        speaker->Setup(m_pPhrasePanel.get(), "ANI_BUTTONS_SPEAKER", id, &at);
        speaker->Create(0, nullptr, static_cast<framework::COLORREF>(-1), &at, id, 0);
        ShowControl(speaker.get(), false);
        m_speakers[i] = std::move(speaker);
    }
    // The rows were made at their reference coordinates; this scales them to the size the panel
    // really has.
    PlaceRows();

    // The picture, centred in its panel; 4:3 in a downloaded lesson.
    p = PlaceBy(this, kPicturePanel, 3);
    m_pPicturePanel = std::make_unique<CCenterPanel>();
    m_pPicturePanel->CreateBlank(0, p.rect, this, this);
    // Panel and picture are only looked at; disabled, they take no mouse or keyboard input.
    ui::enableWindow(m_pPicturePanel->GetSafeHwnd(), false);
    Keep(this, *m_pPicturePanel, p);
    ShowControl(m_pPicturePanel.get(), true);
    int clientW = 0, clientH = 0;
    const Rect client = ui::getClientRect(m_hWnd);
    // A window without a size yet falls back on the reference size, which gives a scale of 1
    // instead of an empty picture.
    clientW = client.width() > 0 ? client.width() : kReferenceClient.width();
    clientH = client.height() > 0 ? client.height() : kReferenceClient.height();
    // A client area of 1264 by 852, twice the reference, gives 240 * 1264 / 632 = 480 wide and 240
    // * 852 / 426 = 480 high; in a downloaded lesson the height is 480 * 225 / 300 = 360.
    const int width = kPictureSide * clientW / kReferenceClient.width();
    const int height = IsDownloadedLesson() ? width * 225 / 300 : kPictureSide * clientH / kReferenceClient.height();
    m_pPicture = std::make_unique<TPicture>();
    m_pPicture->Create("", Rect{0, 0, width, height}, m_pPicturePanel.get(), this);
    ui::enableWindow(m_pPicture->GetSafeHwnd(), false);
    m_pPicturePanel->AddCentred(m_pPicture.get());
    ShowControl(m_pPicture.get(), true);

    // The bar, RESTART and the arrows below the phrase panel.
    const int barTop = panelTop + kPhrasePanel.height();
    p = PlaceBy(this, Rect{record.left, barTop, record.left + kBarWidth, barTop + h}, 1, panelAnchor, BELOW);
    flex(m_pBar, p.rect, "", 1, "ANI_PANEL", "", 0);
    LayoutAnchor* left = Keep(this, *m_pBar, p);
    int x = record.left + kBarWidth;
    p = PlaceBy(this, Rect{x, barTop, x + kRestartWidth, barTop + h}, 1, left, RIGHT_OF);
    flex(m_pRestart, p.rect, GetAppString("RESTART"), 4, "DEFAULT", "", kRestartId);
    left = Keep(this, *m_pRestart, p);
    x += kRestartWidth;
    p = PlaceBy(this, Rect{x, barTop, x + kArrowWidth, barTop + h}, 1, left, RIGHT_OF);
    flex(m_pPrevious, p.rect, "", 4, "ANI_FLEX2", "ANI_ARROW_LEFT", kPreviousId);
    left = Keep(this, *m_pPrevious, p);
    x += kArrowWidth;
    p = PlaceBy(this, Rect{x, barTop, x + kArrowWidth, barTop + h}, 1, left, RIGHT_OF);
    flex(m_pNext, p.rect, "", 4, "ANI_FLEX2", "ANI_ARROW_RIGHT", kNextId);
    Keep(this, *m_pNext, p);

    // The cycle was made in the constructor, before there was a window or a control. It borrows
    // them from here on and does not own them.
    SpeechCycleConfig& config = m_pCycle->Config();
    config.window = m_hWnd;
    config.gauge = m_pGauge.get();
    config.recordButton = m_pRecord.get();
    config.messageLine = m_pMessage.get();
}

void CBasicCom::PlaceRows() {
    // WM_WINDOWPOSCHANGED can arrive before BuildControls has made the panel.
    if (!m_pPhrasePanel || !m_pPhrasePanel->HasWindow()) return;
    const Rect panel = ui::getClientRect(m_pPhrasePanel->GetSafeHwnd());
    const auto sx = [&](int v) { return v * panel.width() / kPhrasePanel.width(); };
    const auto sy = [&](int v) { return v * panel.height() / kPhrasePanel.height(); };
    // In a panel of 572 by 600, twice the reference, row 1 runs from 60 to 562 across and from 140
    // to 180 down.
    for (std::size_t i = 0; i < kRows; ++i) {
        if (m_rows[i] && m_rows[i]->HasWindow())
            ui::moveWindow(m_rows[i]->GetSafeHwnd(),
                           Rect{sx(kRowLeft), sy(kRowTops[i]), sx(kRowRight), sy(kRowTops[i]) + sy(kRowHeight)});
        if (m_speakers[i] && m_speakers[i]->HasWindow()) {
            // A speaker keeps its size and its left edge; only its top follows the row.
            const Rect own = ui::getWindowRect(m_speakers[i]->GetSafeHwnd());
            ui::moveWindow(m_speakers[i]->GetSafeHwnd(), Rect::fromSize(kSpeakerLeft, sy(kRowTops[i]), own.width(), own.height()));
        }
    }
}

void CBasicCom::ConstructObjects() {
    BuildControls();
    // Builds the groups without showing one; the first is shown when the screen becomes active.
    ProcessData();
}

// ---- groups ----

void CBasicCom::ProcessData() {
    std::string first;
    m_lstGroups = BuildComGroups(ChapterList("ChapterActivitiesManager"), ChapterList("DialogManager"),
                                 ChapterList("Vocabulary"), IsDownloadedLesson(), &first);
    if (!first.empty()) m_strPicture = first;
    // A group whose every answer is missing has nothing to say: it is not shown.
    for (auto it = m_lstGroups.begin(); it != m_lstGroups.end();) {
        // ConstructMenu rotates the answers by one and reads the last one shown, and both need at
        // least one answer. No empty group may therefore stay in the list.
        if ((*it)->answers.empty()) {
            LogError("CBasicCom: the group of \"%s\" has no answer and is left out", (*it)->m_strText.c_str());
            it = m_lstGroups.erase(it);
        } else {
            ++it;
        }
    }
}

void CBasicCom::ConstructMenu(int n) {
    if (m_pRecord) m_pRecord->Enable(1);
    // With no such group, m_nCurGroup keeps its value and m_bGroupShown turns off recording,
    // timers and speakers. RECORD is enabled all the same, but OnRecord then does nothing.
    if (m_lstGroups.empty() || n < 0 || static_cast<std::size_t>(n) >= m_lstGroups.size()) {
        m_bGroupShown = false;
        return;
    }
    m_nCurGroup = n;
    m_bGroupShown = true;
    const bool foreignIsNative = ForeignIsNative();
    // All rows are hidden and their tips cleared first, so that a group with fewer answers keeps
    // none of the former ones, nor the former reply.
    for (std::size_t i = 0; i < kRows; ++i) {
        ShowControl(m_rows[i].get(), false);
        ShowControl(m_speakers[i].get(), false);
        if (m_rows[i]) m_rows[i]->SetBackColour(GetPaletteColor(kMessageBackIndex), 1);
        m_tipTexts[i].clear();
    }
    if (m_pMessage) m_pMessage->SetText("");
    if (m_pGauge) m_pGauge->SetPos(0);

    CComGroup& group = *m_lstGroups[static_cast<std::size_t>(n)];
    if (m_rows[0]) m_rows[0]->SetText(group.m_strText);
    if (!foreignIsNative) m_tipTexts[0] = group.m_strNative;
    ShowControl(m_rows[0].get(), true);
    ShowControl(m_speakers[0].get(), true);

    // Set before LoadPalette, which takes its colours from the picture of this name.
    m_strPicture = group.m_strPicture;
    LoadPalette();
    // LoadPalette leaves library 1 current, so 0 is opened again to find the picture, and 1 put
    // back afterwards.
    OpenLibrary(0);
    if (m_pPicture) m_pPicture->SetResource(m_strPicture);
    OpenLibrary(1);

    // Each showing starts with another answer.
    std::rotate(group.answers.begin(), group.answers.begin() + 1, group.answers.end());
    // The rotation above stays in the group, so answers beyond the rows get their turn: with A, B,
    // C, D and three answer rows, the showings are B C D, then C D A, then D A B.
    if (group.answers.size() > kAnswerRows)
        LogError("CBasicCom: the group of \"%s\" has %d answers; the first %d are shown", group.m_strText.c_str(),
                 static_cast<int>(group.answers.size()), static_cast<int>(kAnswerRows));
    std::size_t shown = 0;
    for (; shown < group.answers.size() && shown < kAnswerRows; ++shown) {
        const CDATACVocabulary& answer = *group.answers[shown].answer;
        TEditBox* row = m_rows[shown + 1].get();
        if (row) row->SetText(answer.m_strText2);
        if (!foreignIsNative) m_tipTexts[shown + 1] = answer.m_strText4;
        ShowControl(row, true);
        ShowControl(m_speakers[shown + 1].get(), true);
    }
    // At least one answer is shown here, so the index does not drop below 0. The last answer on
    // screen decides the grammar part, from which OnRecord makes the context name.
    m_nGrammarPart = GrammarPartOfListKind(group.answers[shown - 1].answer->m_nKind);
}

void CBasicCom::NextGroup() {
    m_pCycle->SRStop();
    // The cast makes the size signed: an empty list gives -1 here, where an unsigned 0 - 1 would
    // wrap to a huge number. At the last group the screen stays as it is.
    if (m_nCurGroup < static_cast<int>(m_lstGroups.size()) - 1) {
        ConstructMenu(m_nCurGroup + 1);
        // The question waits for a timer, so a learner who moves on before the delay is over
        // cancels it through KillGroupTimers.
        ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
    }
    UpdateArrows();
}

void CBasicCom::UpdateArrows() {
    // Without groups there is nowhere to go.
    const bool any = !m_lstGroups.empty();
    if (m_pPrevious) m_pPrevious->Enable(any && m_nCurGroup != 0);
    if (m_pNext) m_pNext->Enable(any && static_cast<int>(m_lstGroups.size()) != m_nCurGroup + 1);
}

void CBasicCom::UpdateTranslation() {
    if (m_pToolTip) m_pToolTip->Activate(m_bShowTips);
}

void CBasicCom::KillGroupTimers() {
    if (!HasWindow()) return;
    ui::killTimer(m_hWnd, kQuestionTimer);
    ui::killTimer(m_hWnd, kNextGroupTimer);
}

// ---- commands ----

void CBasicCom::OnCommand(unsigned id, UINT message) {
    // A command ends the introduction. Its listener goes with it, so the end of that sound no
    // longer starts a question on top of what the command plays.
    DropIntroSound();
    // A negative index becomes a huge unsigned value in the cast and fails the same comparison.
    const bool shown = m_bGroupShown && static_cast<std::size_t>(m_nCurGroup) < m_lstGroups.size();
    switch (id) {
    case kRecordId: OnRecord(); return;
    case kNextId:
        KillGroupTimers();
        NextGroup();
        return;
    case kPreviousId:
        KillGroupTimers();
        m_pCycle->SRStop();
        // At the first group the index stays 0 and the group is shown again, its answers moved on
        // by one.
        if (m_nCurGroup > 0) --m_nCurGroup;
        ConstructMenu(m_nCurGroup);
        if (m_bGroupShown) ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
        UpdateArrows();
        return;
    case kRestartId:
        KillGroupTimers();
        m_pCycle->SRStop();
        m_nCurGroup = 0;
        ConstructMenu(0);
        if (m_bGroupShown) ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
        UpdateArrows();
        return;
    case kFirstSpeakerId:
        if (shown) PlayPhrase(m_lstGroups[static_cast<std::size_t>(m_nCurGroup)]->m_strSound, true);
        return;
    case kFirstSpeakerId + 1:
    case kFirstSpeakerId + 2:
    case kFirstSpeakerId + 3: {
        if (!shown) return;
        const auto& answers = m_lstGroups[static_cast<std::size_t>(m_nCurGroup)]->answers;
        // Speaker ids follow the rows: kFirstSpeakerId + 1 is answer 0 and + 3 is answer 2. The
        // size check covers a group with fewer answers.
        const std::size_t j = id - kFirstSpeakerId - 1;
        if (j < answers.size()) PlayPhrase(answers[j].answer->m_strSound, true);
        return;
    }
    case kFirstSpeakerId + 4: PlayPhrase(m_strReplySound, true); return;
    default: break;
    }
    // A click on a phrase row, or an id no screen answers to, goes nowhere.
    const bool row = message == MSG_EDIT_CLICK && id >= kFirstRowId && id < kFirstRowId + kRows;
    TFrameWindow* frame = GetFrameWindow();
    // Screen ids have 16 bits. Without the range check, 0x10005 would be cut to 5 and could lead
    // to a different screen.
    if (row || !frame || id > 0xFFFF || !frame->FindCanvasEntry(static_cast<std::uint16_t>(id))) {
        LogInfo("CBasicCom: command %u leads to no screen", id);
        return;
    }
    // Posted and not sent, so the frame changes screens after this handler has returned.
    ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, static_cast<LPARAM>(id));
}

void CBasicCom::OnRecord() {
    // A pending question or change of group must not break into the recording.
    KillGroupTimers();
    if (!m_bGroupShown || !m_pRecord) return;
    m_pRecord->Enable(0);
    for (auto& row : m_rows)
        if (row) row->SetBackColour(GetPaletteColor(kMessageBackIndex), 1);
    if (m_pMessage) m_pMessage->SetText("");
    if (m_pGauge) m_pGauge->SetPos(0);
    // The grammar part was set by ConstructMenu, so the context belongs to the group on screen.
    m_pCycle->SROpen(CycleContextName(m_nGrammarPart));
}

void CBasicCom::PlayPhrase(const std::string& name, bool wait) {
    if (name.empty()) return;
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    // The library is chosen right before the prompt is looked up, since loading a palette or a
    // picture switches it.
    OpenLibrary(IsDownloadedLesson() ? 0 : 1);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(name, 0, !wait, true);
}

// Plays the question as PlayPhrase does with wait set, and is reached from the question timer.
void CBasicCom::PlayQuestion() {
    if (!m_bGroupShown || static_cast<std::size_t>(m_nCurGroup) >= m_lstGroups.size()) return;
    const std::string& name = m_lstGroups[static_cast<std::size_t>(m_nCurGroup)]->m_strSound;
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
    OpenLibrary(IsDownloadedLesson() ? 0 : 1);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(name, 0, false, true);
    LogInfo("CBasicCom: group %d asks its question %s", m_nCurGroup, name.c_str());
}

void CBasicCom::OnTimer(std::uintptr_t id) {
    if (id != kQuestionTimer && id != kNextGroupTimer) return;
    // A window timer repeats until it is killed; killing it on its first tick makes it act once.
    ui::killTimer(m_hWnd, id);
    if (!m_bGroupShown) return;
    if (id == kQuestionTimer)
        PlayQuestion();
    else
        NextGroup();
}

// index is a position in the list Phrases gave: 1 is the second answer, shown in row 2. The caller
// has to pass a position within that list while its group is still the current one.
void CBasicCom::Accept(int index) {
    const CComGroup& group = *m_lstGroups[static_cast<std::size_t>(m_nCurGroup)];
    const CComAnswer& answer = group.answers[static_cast<std::size_t>(index)];
    if (TEditBox* row = m_rows[static_cast<std::size_t>(index) + 1].get()) row->SetBackColour(GetAppColor("GREEN_HIGHLIGHT"), 1);
    if (m_pMessage) m_pMessage->SetText("");
    if (answer.reply) {
        const CDATACVocabulary& reply = *answer.reply;
        TEditBox* row = m_rows[kRows - 1].get();
        if (row) row->SetText(reply.m_strText2);
        m_tipTexts[kRows - 1] = ForeignIsNative() ? reply.m_strText2 : reply.m_strText4;
        ShowControl(row, true);
        ShowControl(m_speakers[kRows - 1].get(), true);
        // Kept so that the speaker of the reply row can play the reply again.
        m_strReplySound = reply.m_strSound;
        if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(1);
        OpenLibrary(IsDownloadedLesson() ? 0 : 1);
        // The reply plays without waiting, unlike the question, so the delay to the next group
        // counts from the start of the reply and not from its end.
        if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(m_strReplySound, 0, true, true);
    }
    ui::setTimer(m_hWnd, kNextGroupTimer, kNextGroupDelayMs);
    // No recording may start in the pause before the next group; ConstructMenu enables RECORD
    // again.
    if (m_pRecord) m_pRecord->Enable(0);
}

// ---- the introduction prompt ----

void CBasicCom::OnIntroPrompt() {
    TFrameWindow* frame = GetFrameWindow();
    CanvasEntry* entry = frame ? frame->FindCanvasEntry(GetCanvasIdValue()) : nullptr;
    // The flag lives in the frame's entry for this screen, not in this object, so coming back to
    // the screen does not repeat the introduction.
    if (!entry || (entry->flags & CANVAS_INTRO_PLAYED)) return;
    DropIntroSound();
    m_pIntroSound = new TSound(GetIntroPromptName(), 3, 20);
    // Added before Play, so that even a sound that ends at once is reported.
    m_pIntroSound->AddListener(&m_introListener);
    m_pIntroSound->Play(1);
    entry->flags |= CANVAS_INTRO_PLAYED;
}

void CBasicCom::OnIntroSoundEvent(void* event) {
    const auto* e = static_cast<const SoundEvent*>(event);
    // Posted, so that the question timer is set in the window's own message handling and not
    // inside the sound's callback.
    if (e && e->code == E_SOUND_STOPPLAY && HasWindow()) ui::postMessage(m_hWnd, MSG_COM_INTRO_ENDED, 0, 0);
}

void CBasicCom::DropIntroSound() {
    if (!m_pIntroSound) return;
    // The listener goes before Kill, so that a stop event from Kill cannot post
    // MSG_COM_INTRO_ENDED and start a question.
    m_pIntroSound->RemoveListeners(&m_introListener);
    m_pIntroSound->Kill();
    m_pIntroSound = nullptr;
}

// ---- palette ----

void CBasicCom::LoadPalette() {
    // Every path releases the picture and ends with the screen's own library current.
    OpenLibrary(0);
    TResourceManager* manager = GetResourceManager();
    auto* picture = manager && !m_strPicture.empty()
                        ? dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_ANIMATION, m_strPicture, 1, 1, 0))
                        : nullptr;
    const bool loaded = picture && picture->LoadFrames(1, 1, 1);
    if (!loaded || picture->GetPaletteCount() == 0) {
        LogError(loaded ? "CBasicVoc: Picture Palette Not Found" : "CBasicVoc: Could not Load Frames");
        if (picture) manager->ReleaseResource(picture);
        OpenLibrary(1);
        // Without colours from a picture, the palette of the base class is used.
        TCanvas::LoadPalette();
        return;
    }
    const auto& colours = picture->GetPaletteColours();
    std::vector<ui::PALETTEENTRY> entries;
    // Replaces the 236 entries 10 to 245. The first and last ten are left alone, as the system
    // keeps its static colours there. PC_NOCOLLAPSE asks for a slot of its own for each colour,
    // even when an equal one is present.
    for (std::size_t i = 10; i < 246; ++i) entries.push_back({colours[i].red, colours[i].green, colours[i].blue, ui::PC_NOCOLLAPSE});
    if (!m_palette) m_palette = std::make_shared<ui::Palette>();
    if (m_palette->size() < 256) m_palette->resize(256);
    m_palette->setEntries(10, entries);
    manager->ReleaseResource(picture);
    RealizePalette();
    OpenLibrary(1);
}

// ---- activation ----

void CBasicCom::OnCanvasSetActive() {
    LogInfo("CBasicCom::OnCanvasSetActive");
    KillGroupTimers();
    // The old groups go before ProcessData reads the chapter's lists again, so the screen shows
    // the data of the chapter that is current now.
    ClearGroups();
    LogInfo("CBasicCom::ProcessData");
    ProcessData();
    LogInfo("CBasicCom::ConstructMenu");
    m_nCurGroup = 0;
    ConstructMenu(0);
    LogInfo("CBasicCom::UpdateTranslation");
    UpdateTranslation();
    LogInfo("CBasicCom::OnCanvasSetActive 1");
    // There may be no client; one that was kept while the screen was inactive is registered again
    // and gets its microphone back.
    if (CKWSpeechClient* client = m_pCycle->GetClient()) {
        client->Reregister();
        client->ResumeMic();
    }
    LogInfo("CBasicCom::OnCanvasSetActive 2");
    if (m_pToolTip) m_pToolTip->Reset();
    UpdateArrows();
    LogInfo("CBasicCom::OnCanvasSetActive done");
}

void CBasicCom::OnCanvasKillActive() {
    // An inactive screen must not ask a question or move on to another group.
    KillGroupTimers();
    DropIntroSound();
    m_pCycle->Hide();
}

ui::LRESULT CBasicCom::OnNeedText(ui::LPARAM lParam) {
    auto* info = reinterpret_cast<ui::NMTTDISPINFO*>(lParam);
    for (std::size_t i = 0; i < kRows; ++i) {
        // The rows were added to the tooltip as windows, so idFrom carries a window handle and is
        // compared with that of each row.
        if (m_rows[i] && m_rows[i]->HasWindow() &&
            info->hdr.idFrom == static_cast<ui::UINT_PTR>(m_rows[i]->GetSafeHwnd().toParam())) {
            // The tooltip reads the pointer after this handler has returned. It therefore points
            // into the tooltip's own buffer, which holds one text at a time.
            info->lpszText = const_cast<char*>(m_pToolTip->FormatText(m_tipTexts[i]));
            LogInfo("CBasicCom ==> the tip of row %zu: %s", i, m_tipTexts[i].c_str());
            return 1;
        }
    }
    return 0;
}

ui::LRESULT CBasicCom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
    case MSG_FLEXBUTTON_UP:
    case MSG_EDIT_CLICK:
        // The three messages carry the control's id in wParam; the message goes along so that
        // OnCommand can tell a click on a row from a button.
        OnCommand(static_cast<unsigned>(wParam), message);
        return 0;
    // Timers with other ids end here too: OnTimer ignores them and TCanvas does not see them.
    case ui::WM_TIMER: OnTimer(static_cast<std::uintptr_t>(wParam)); return 0;
    case MSG_PLAY_INTRO_PROMPT: OnIntroPrompt(); return 1;
    case MSG_COM_INTRO_ENDED:
        // The first question follows the end of the introduction; activation itself sets no
        // question timer.
        if (m_bGroupShown) ui::setTimer(m_hWnd, kQuestionTimer, kQuestionDelayMs);
        return 1;
    case MSG_SR_DONE:
        m_pCycle->OnSRDone(wParam, [this](int index) { Accept(index); });
        return 1;
    case ui::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const ui::NMHDR*>(lParam);
        if (header && header->code == ui::TTN_NEEDTEXT && m_pToolTip) return OnNeedText(lParam);
        return TCanvas::WindowProc(message, wParam, lParam);
    }
    case ui::WM_WINDOWPOSCHANGED: {
        // TCanvas handles the change first, so that PlaceRows measures the phrase panel after
        // anything done to it there.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        PlaceRows();
        return result;
    }
    default: return TCanvas::WindowProc(message, wParam, lParam);
    }
}

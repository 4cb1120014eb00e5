/*
 * Drills a series of pictured vocabulary words, answered by speaking or typing, and repeats the
 * missed ones until none is left. LoadItems and NewSeries build the series, ShowItem presents a
 * word, and a score message or the Enter key leads through SpokenAnswer or TypedAnswer to Answer.
 * Answer picks the first-pass or the review handler, and SeriesResult records a score at the end
 * of each pass. m_pCurrent points into m_lstSeries and is null between passes, so ShowItem must
 * run before anything that needs the current word, ToggleAnswer included. m_bSpeaking and
 * m_bAnswerShown hold the state of the input side.
 */
#include "exercises/activities/ExSeeNSay.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/TypedBlanks.h"
#include "exercises/activities/ActivitySupport.h"
#include "framework/Animation.h"
#include "framework/ButtonFlex.h"
#include "framework/EditBox.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;

namespace {

constexpr unsigned kSnsPictureId = 1172;
constexpr unsigned kSnsRecordId = 1173;
constexpr unsigned kSnsTypingId = 1241;
constexpr int kSnsButtonStartNew = 21404;
constexpr int kSnsButtonTyping = 21405;
constexpr int kSnsButtonAnswer = 21857;
constexpr int kSnsToggleKind = 6;
constexpr std::uint32_t kSnsDrillFlag = 2;
constexpr std::uint32_t kSnsSpeechGroup = 20;
constexpr std::uint32_t kSnsPauseAfterWordMs = 500;
constexpr int kSnsBeside = 10;
// Places on the reference area of the layout anchors (the record control's holds only its corner).
constexpr ui::Rect kSnsPictureRect{18, 38, 168, 188};
constexpr ui::Rect kSnsRecordRect{132, 137, 132, 137};
constexpr ui::Rect kSnsTypingRect{132, 127, 388, 194};
constexpr int kSeeNSayChapterLibrary = 0;
constexpr int kSeeNSayOwnLibrary = 1;

// `text` cut before the first `mark` found past its first character.
std::string snsCutBefore(const std::string& text, const std::string& mark) {
    // A mark at the very start is not cut, since that would leave an empty phrase.
    const auto at = text.find(mark);
    return at != std::string::npos && at > 0 ? text.substr(0, at) : text;
}

} // namespace

CExSeeNSay::CExSeeNSay(CCanvasExercise* screen) : CExerciseBase(kTemplate, screen, "", GetAppString("TITLE")) {
    m_nProgressSection = 2;
    m_nActivityType = 5;
}

CExSeeNSay::~CExSeeNSay() {
    ClearSeries();
    m_pPicture.reset();
}

// Drops an ending introduced by a comma and a hyphen but keeps other commas: "das Haus, -er"
// becomes "das Haus", while "ja, bitte" stays whole.
std::string CExSeeNSay::SpokenPhrase(const std::string& answer) { return snsCutBefore(snsCutBefore(answer, ", -"), ",-"); }

// Cuts at the first comma of any kind, so "ja, bitte" asks only for "ja" to be typed.
std::string CExSeeNSay::TypedPhrase(const std::string& answer) { return snsCutBefore(answer, ","); }

bool CExSeeNSay::OnInitDialog() {
    CExerciseBase::OnInitDialog();
    m_pPicture = std::make_unique<CAnimation>(0, CAnimation::DRAW_DIB);
    m_pPicture->Create(this, kSnsPictureId, nullptr, 0, 0);
    m_pPicture->m_crBackground = GetAppColor("WHITE_BACKGROUND");
    m_pPicture->m_bStretch = 1;
    m_pPicture->KeepArtworkShape();

    CreateCompactRecordControl(*this, kSnsRecordId);

    // The buttons belong to the caller and come in through SetButtons, so each may still be null
    // here.
    if (m_pStartButton) m_pStartButton->SetCommandId(kSnsButtonStartNew);
    if (m_pAnswerButton) m_pAnswerButton->SetCommandId(kSnsButtonAnswer);
    if (m_pLampButton) m_pLampButton->SetCommandId(kSnsButtonTyping);

    m_editTyping = std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor("WHITE_BACKGROUND"), 0);
    if (m_editTyping->SubclassDlgItem(kSnsTypingId, this)) {
        m_editTyping->SetFont(CreatePointFont(nullptr, 13, "Times New Roman", 800, false, 0));
        // Closed while it shows the right answer, the box still reads in black.
        m_editTyping->KeepTextColourWhenDisabled(1);
        m_editTyping->SetText({});
        // Hidden until ToggleTyping swaps it with the record control.
        ui::showWindow(m_editTyping->GetSafeHwnd(), ui::SW_HIDE);
    }
    m_bAnswerShown = false;
    // The layout anchors on the reference area: the picture by its height, the record control in its
    // own size, the typing box in proportion.
    if (m_pPicture) AnchorOnReference(*this, *m_pPicture, kSnsPictureRect, kAnchorByHeight, kAnchorProportional);
    if (m_pRecordControl) AnchorOnReference(*this, *m_pRecordControl, kSnsRecordRect, kAnchorOwnSize, kAnchorProportional);
    if (m_editTyping) AnchorOnReference(*this, *m_editTyping, kSnsTypingRect, kAnchorProportional, kAnchorProportional);
    // Comes after the anchors because it measures where the picture really ended up and moves its
    // neighbours accordingly.
    Relayout();
    return true;
}

void CExSeeNSay::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) {
    m_pAnswerButton = button1;
    m_pLampButton = button2;
    m_pStartButton = button3;
    if (m_pAnswerButton) {
        m_pAnswerButton->SetText({});
        m_pAnswerButton->SetCommandId(kSnsButtonAnswer);
        // The answer can be revealed only while typing, so the button stays blank and disabled
        // until ToggleTyping enables it.
        m_pAnswerButton->Enable(0);
        ShowAndRepaint(m_pAnswerButton);
    }
    if (m_pLampButton) {
        m_pLampButton->SetKind(kSnsToggleKind);
        m_pLampButton->SetSelected(0);
        m_pLampButton->SetText(GetAppString("TYPE_EX"));
        m_pLampButton->SetCommandId(kSnsButtonTyping);
        ShowAndRepaint(m_pLampButton);
    }
    if (m_pStartButton) {
        m_pStartButton->SetText(GetAppString("START_NEW"));
        ShowAndRepaint(m_pStartButton);
    }
}

// The record control is reconnected first because LoadItems goes on to give it a grammar context
// and, through ShowItem, an expected phrase.
void CExSeeNSay::OnShow() {
    if (m_pRecordControl) m_pRecordControl->ReconnectClient();
    LoadItems();
    m_bActive = true;
    ShowPicture(true);
    CExerciseBase::OnShow();
}

int CExSeeNSay::OnHide() {
    if (m_pRecordControl) m_pRecordControl->DisconnectClient();
    // The bar is closed only if this activity opened it, as m_bCharBarShown records.
    if (m_bCharBarShown) ShowCharBar(false);
    return CExerciseBase::OnHide();
}

int CExSeeNSay::OnExerciseCommand(unsigned command, int value) {
    switch (command) {
    case kCommandStartNew:
        // SeriesResult stops the lamp button from taking the mouse; a new series has to allow it
        // again.
        if (m_pLampButton) m_pLampButton->SetMouseInput(1);
        StartNew();
        break;
    case kCommandTyping: ToggleTyping(); break;
    case kCommandAnswer: ToggleAnswer(true); break;
    default: break;
    }
    // Commands handled above still go on to the base class, whose result is returned.
    return CExerciseBase::OnExerciseCommand(command, value);
}

bool CExSeeNSay::PreTranslateMessage(const ui::MSG& message) {
    // The keys are taken over only while the typing box has the focus. Enter submits the answer
    // and is swallowed, so the dialog does not act on it as well.
    if (message.message == ui::WM_KEYDOWN && m_editTyping && m_editTyping->HasWindow() &&
        ui::getFocus() == m_editTyping->GetSafeHwnd()) {
        if (message.wParam == static_cast<WPARAM>(ui::VK_RETURN)) {
            TypedAnswer();
            return true;
        }
        if (message.wParam == static_cast<WPARAM>(ui::VK_ESCAPE)) {
            // Escape empties the box and moves on as Tab would.
            SetTypingText({});
            ui::postMessage(message.hwnd, ui::WM_KEYDOWN, static_cast<WPARAM>(ui::VK_TAB), message.lParam);
            return true;
        }
    }
    return CExerciseBase::PreTranslateMessage(message);
}

void CExSeeNSay::LoadItems() {
    InfoManager* info = ActivityInfo();
    if (info && m_pRecordControl) {
        std::string context;
        info->m_ChapterDataManager.GetGrammarName(context, kSnsSpeechGroup);
        m_pRecordControl->SetContext(context);
    }
    // The map is borrowed from the chapter data and read again by each NewSeries; it is null when
    // there is no data.
    m_pVocabulary = info ? info->m_ChapterDataManager.m_dlVocabulary.GetMap() : nullptr;
    m_pictured.clear();
    if (m_pVocabulary)
        for (POSITION p = m_pVocabulary->GetStartPosition(); p != nullptr;) {
            std::uint32_t key = 0;
            CDATABase* record = nullptr;
            m_pVocabulary->GetNextInOrder(p, key, record);
            const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
            // Counts all pictured words, whether marked for the drill or not; NewSeries needs more
            // than three of them before it builds anything.
            if (word && !word->m_strPicture.empty()) m_pictured.push_back(static_cast<int>(key));
        }
    m_nPictured = static_cast<int>(m_pictured.size());
    // Starts again at the first drill word. StartNew leaves the rotation alone, so later series
    // carry on from where the last one stopped.
    m_nRotation = 0;
    NewSeries();
    ShowItem();
    m_strTyped.clear();
    if (m_pAnswerButton) m_pAnswerButton->Enable(0);
}

void CExSeeNSay::ClearSeries() {
    m_lstSeries.clear();
    m_lstMissed.clear();
    m_bReview = false;
    m_nReviewPos = 0;
    // The item it pointed to was owned by the list just cleared.
    m_pCurrent = nullptr;
}

void CExSeeNSay::NewSeries() {
    ClearSeries();
    // Too few pictured words leave the series empty. ShowItem, SpokenAnswer and TypedAnswer each
    // test for that and do nothing.
    if (m_nPictured <= 3 || !m_pVocabulary) return;
    std::vector<int> drill;
    for (POSITION p = m_pVocabulary->GetStartPosition(); p != nullptr;) {
        std::uint32_t key = 0;
        CDATABase* record = nullptr;
        m_pVocabulary->GetNextInOrder(p, key, record);
        const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
        if (word && (word->m_nFlags & kSnsDrillFlag) && !word->m_strPicture.empty()) drill.push_back(static_cast<int>(key));
    }
    // Pictured words without any marked for the drill give no series.
    if (drill.empty()) return;
    const int n = static_cast<int>(drill.size());
    std::vector<int> keys(static_cast<std::size_t>(m_nSeriesSize));
    ShuffleItems(keys.data(), drill.data(), m_nSeriesSize, m_nRotation, n);
    for (int i = 0; i < m_nSeriesSize; ++i) {
        const auto* word =
            dynamic_cast<const CDATACVocabulary*>(m_pVocabulary->Lookup(static_cast<std::uint32_t>(keys[static_cast<std::size_t>(i)])));
        // A key that does not lead to a vocabulary record is passed over.
        if (!word) continue;
        auto item = std::make_unique<CSeeNSayItem>();
        item->m_nIndex = i;
        item->m_strAnswer = word->m_strText1.empty() ? word->m_strText2 : word->m_strText1 + " " + word->m_strText2;
        item->m_strSound = word->m_strSound;
        item->m_strPicture = word->m_strPicture;
        m_lstSeries.push_back(std::move(item));
    }
    std::string words;
    for (const auto& item : m_lstSeries) words += (words.empty() ? "" : "|") + item->m_strAnswer;
    LogInfo("CExSeeNSay ==> series %s", words.c_str());
    // The rotation stays within the drill words however few they are.
    m_nRotation = (m_nRotation + m_nSeriesSize) % n;
    m_nSeriesIndex = 0;
}

// Picks the word by series position in the first pass. In review it goes through m_lstMissed,
// which holds positions in m_lstSeries: with {2, 5} and review position 1 it shows series item 5.
void CExSeeNSay::ShowItem() {
    if (m_nSeriesIndex >= static_cast<int>(m_lstSeries.size())) return;
    int position = m_nSeriesIndex;
    if (m_bReview) {
        if (m_nReviewPos >= static_cast<int>(m_lstMissed.size())) return;
        position = m_lstMissed[static_cast<std::size_t>(m_nReviewPos)];
    }
    m_pCurrent = m_lstSeries[static_cast<std::size_t>(position)].get();
    // The chapter's library is open just long enough to load the picture; the activity's own is
    // put back for what follows.
    if (m_pScreen) m_pScreen->OpenLibrary(kSeeNSayChapterLibrary);
    if (m_pPicture) m_pPicture->ChangeAnimation(m_pCurrent->m_strPicture);
    if (m_pScreen) m_pScreen->OpenLibrary(kSeeNSayOwnLibrary);
    const std::string expected = SpokenPhrase(m_pCurrent->m_strAnswer);
    LogInfo("CExSeeNSay ==> ShowItem %s", expected.c_str());
    // The control scores speech against this phrase, so it must change with every word shown.
    if (m_pRecordControl) m_pRecordControl->SetExpectedPhrase(expected);
    if (m_pPicture && m_pPicture->HasWindow()) ui::invalidateRect(m_pPicture->GetSafeHwnd(), nullptr, true);
}

void CExSeeNSay::SpokenAnswer(int percent) {
    // m_bActive is false after a perfect result, so a late score does not count against a finished
    // series.
    if (m_lstSeries.empty() || !m_bActive) return;
    Answer(percent >= kSpokenPass);
}

void CExSeeNSay::Answer(bool right) {
    // Logged before the handlers run, since they move m_pCurrent on to another word or clear it.
    LogInfo("CExSeeNSay ==> %s answered %s", m_pCurrent ? SpokenPhrase(m_pCurrent->m_strAnswer).c_str() : "",
            right ? "right" : "wrong");
    ShowResultFeedback(right ? 1 : 0);
    if (m_bReview)
        AnswerInReview(right);
    else
        AnswerInFirstPass(right);
    ShowFeedbackAnimation(-1);
}

void CExSeeNSay::TypedAnswer() {
    if (m_lstSeries.empty() || !m_bActive || !m_pCurrent) return;
    // Blanks at the ends and runs of blanks do not count, on either side; capitals do.
    const std::string expected = EvenBlanks(TypedPhrase(m_pCurrent->m_strAnswer));
    const std::string typed = EvenBlanks(TypingText());
    // The expected phrase need only occur in the typed text. For "das Haus, -er", both "das Haus"
    // and "das Haus bitte" are right and "das haus" is wrong. The empty test is needed because an
    // empty expected phrase would be found in any text.
    Answer(!typed.empty() && typed.find(expected) != std::string::npos);
    SetTypingText({});
}

// Lets the learner hear the missed word. The word's sound library is opened for the prompt and the
// activity's own restored after it. The sleep holds up the calling thread, so the next word does
// not appear at once.
void CExSeeNSay::PlayWord() {
    if (!m_pCurrent || m_pCurrent->m_strSound.empty()) return;
    OpenWordSoundLibrary(m_pScreen);
    if (m_pMainFrame) m_pMainFrame->PlayPrompt(m_pCurrent->m_strSound, 0, false, true);
    if (m_pScreen) m_pScreen->OpenLibrary(kSeeNSayOwnLibrary);
    platform::sleepMs(kSnsPauseAfterWordMs);
}

void CExSeeNSay::AnswerInFirstPass(bool right) {
    // Locks the box while the sounds play, so that nothing is typed against a word about to be
    // replaced.
    SetTypingReadOnly(true);
    if (!m_bActive) return;
    PlayCorrectWrong(right ? 1 : 0);
    if (!right) {
        // Stores the position before the index moves on, because ShowItem uses it in review to
        // find the word again.
        m_lstMissed.push_back(m_nSeriesIndex);
        PlayWord();
    }
    // The index is raised before the test: in a series of 10, the answer at index 9 makes it 10
    // and ends the pass.
    if (++m_nSeriesIndex < m_nSeriesSize) {
        ShowItem();
        SetTypingReadOnly(false);
        return;
    }
    // Scores the pass from m_lstMissed and sets the series index back to 0, which ShowItem needs
    // to get past its first check in review.
    SeriesResult();
    m_pCurrent = nullptr;
    if (!m_lstMissed.empty()) {
        // The picture is hidden while the review's first word is loaded and shown again once it is
        // in place.
        ShowPicture(false);
        m_bReview = true;
        m_nReviewPos = 0;
        ShowItem();
        SetTypingReadOnly(false);
        ShowPicture(true);
    } else {
        EnableRecordControl(false);
        if (m_bAnswerShown) ToggleAnswer(false);
        // Typing mode is left when the series is done, bringing the record control back into view.
        if (!m_bSpeaking) ToggleTyping();
        if (m_pAnswerButton) {
            m_pAnswerButton->Enable(0);
            m_pAnswerButton->SetText({});
        }
        if (m_pLampButton) {
            // Must follow ToggleTyping, which makes the lamp button take the mouse again.
            m_pLampButton->SetMouseInput(0);
            m_pLampButton->SetText({});
        }
    }
}

// Walks the missed words, dropping those now right. Erasing moves the next word into the same
// position, so only a wrong answer advances. From {2, 5, 7}: right leaves {5, 7} and shows 5,
// wrong moves to 7, right leaves {5} and ends the pass; the next pass then begins with 5.
void CExSeeNSay::AnswerInReview(bool right) {
    PlayCorrectWrong(right ? 1 : 0);
    if (right) {
        m_lstMissed.erase(m_lstMissed.begin() + m_nReviewPos);
    } else {
        ++m_nReviewPos;
        PlayWord();
    }
    if (m_nReviewPos < static_cast<int>(m_lstMissed.size())) {
        ShowItem();
        return;
    }
    ShowPicture(false);
    // Runs at the end of each review pass, so a series with mistakes records several results, each
    // based on the words still missed.
    SeriesResult();
    m_pCurrent = nullptr;
    m_nReviewPos = 0;
    if (!m_lstMissed.empty()) {
        m_bReview = true;
        ShowItem();
        ShowPicture(true);
    } else {
        m_bReview = false;
        EnableRecordControl(false);
    }
}

void CExSeeNSay::SeriesResult() {
    // Whole-number percentage: 3 missed out of 10 gives 7 * 100 / 10 = 70, and 1 out of 7 gives
    // 600 / 7 = 85. Rounding down means that 100 is reached only when nothing is missed.
    const int score = (m_nSeriesSize - static_cast<int>(m_lstMissed.size())) * 100 / m_nSeriesSize;
    if (score == 100) {
        if (m_pAnswerButton) m_pAnswerButton->Enable(0);
        // Makes SpokenAnswer and TypedAnswer ignore input until StartNew or OnShow makes the
        // activity active again.
        m_bActive = false;
    } else {
        m_bActive = true;
    }
    if (m_pLampButton) m_pLampButton->SetMouseInput(0);
    RecordExerciseResult(score, 0);
    m_pCurrent = nullptr;
    m_nSeriesIndex = 0;
    m_nReviewPos = 0;
}

void CExSeeNSay::StartNew() {
    // A recording still running belongs to the old word, so it is stopped before the expected
    // phrase changes.
    StopRecording();
    EnableRecordControl(true);
    NewSeries();
    m_bActive = true;
    ShowItem();
    ShowPicture(true);
    // Cleared before ToggleAnswer, which would otherwise put the old typed text back into the box.
    // ToggleAnswer also needs the current word that ShowItem has just set.
    m_strTyped.clear();
    if (m_bAnswerShown) ToggleAnswer(false);
    if (!m_bSpeaking) ToggleTyping();
    SetTypingText({});
    if (m_editTyping && m_editTyping->HasWindow()) ui::setFocus(m_editTyping->GetSafeHwnd());
}

// m_bSpeaking names the mode being left and is flipped at the very end: true means that the typing
// box replaces the record control, false the reverse. A running recording is stopped either way
// before the control is hidden or shown.
void CExSeeNSay::ToggleTyping() {
    if (m_pLampButton) m_pLampButton->SetMouseInput(1);
    const HWND box = m_editTyping && m_editTyping->HasWindow() ? m_editTyping->GetSafeHwnd() : HWND{};
    if (m_bSpeaking) {
        ShowCharBar(true);
        if (m_pAnswerButton) m_pAnswerButton->Enable(1);
        StopRecording();
        if (m_pRecordControl && m_pRecordControl->HasWindow()) ui::showWindow(m_pRecordControl->GetSafeHwnd(), ui::SW_HIDE);
        if (box) {
            ui::showWindow(box, ui::SW_SHOW);
            ui::enableWindow(box, true);
            ui::setFocus(box);
            SetTypingText(m_strTyped);
        }
        if (m_pLampButton) m_pLampButton->SetSelected(1);
        // Set so that ToggleAnswer takes its hiding branch whatever the state was. With a current
        // word, that enables the box, restores m_strTyped, labels the button SHOW_ANSWER and
        // leaves the flag false.
        m_bAnswerShown = true;
        ToggleAnswer(true);
    } else {
        ShowCharBar(false);
        if (m_pAnswerButton) {
            m_pAnswerButton->Enable(0);
            m_pAnswerButton->SetText({});
        }
        ui::setFocus(m_hWnd);
        // Text typed before the answer was revealed is not kept for the next time the box opens.
        if (m_bAnswerShown) m_strTyped.clear();
        SetTypingText({});
        if (box) ui::showWindow(box, ui::SW_HIDE);
        StopRecording();
        if (m_pRecordControl && m_pRecordControl->HasWindow()) ui::showWindow(m_pRecordControl->GetSafeHwnd(), ui::SW_SHOW);
        m_bAnswerShown = true;
        ToggleAnswer(false);
        if (m_pLampButton) m_pLampButton->SetSelected(0);
    }
    m_bSpeaking = !m_bSpeaking;
}

// Swaps the typing box between the learner's text and the full answer. withLabel is false where
// the button should end up blank. Without a current word it just disables the button and leaves
// m_bAnswerShown as it was.
void CExSeeNSay::ToggleAnswer(bool withLabel) {
    if (!m_pCurrent) {
        if (m_pAnswerButton) m_pAnswerButton->Enable(0);
        return;
    }
    const HWND box = m_editTyping && m_editTyping->HasWindow() ? m_editTyping->GetSafeHwnd() : HWND{};
    std::string label;
    if (m_bAnswerShown) {
        if (box) {
            ui::enableWindow(box, true);
            ui::setFocus(box);
        }
        SetTypingText(m_strTyped);
        label = "SHOW_ANSWER";
    } else {
        // Saved before the answer overwrites it, so that hiding the answer brings the learner's
        // text back.
        m_strTyped = TypingText();
        SetTypingText(m_pCurrent->m_strAnswer);
        // Disabling the box and moving the focus to the dialog keeps the revealed answer from
        // being edited or sent off with Enter.
        if (box) ui::enableWindow(box, false);
        ui::setFocus(m_hWnd);
        label = "HIDE_ANS_SEENSAY";
    }
    if (m_pAnswerButton) m_pAnswerButton->SetText(withLabel ? GetAppString(label) : std::string());
    m_bAnswerShown = !m_bAnswerShown;
}

void CExSeeNSay::ShowPicture(bool show) {
    if (m_pPicture && m_pPicture->HasWindow()) ui::showWindow(m_pPicture->GetSafeHwnd(), show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CExSeeNSay::SetTypingText(const std::string& text) { SetBoxText(m_editTyping.get(), text); }

std::string CExSeeNSay::TypingText() const { return BoxText(m_editTyping.get()); }

void CExSeeNSay::SetTypingReadOnly(bool readOnly) {
    if (m_editTyping && m_editTyping->HasWindow()) m_editTyping->SetReadOnly(readOnly ? 1 : 0);
}

void CExSeeNSay::EnableRecordControl(bool enable) {
    if (m_pRecordControl) m_pRecordControl->Enable(enable ? 1 : 0);
}

void CExSeeNSay::StopRecording() {
    if (m_pRecordControl && m_pRecordControl->IsRecording()) m_pRecordControl->ForceStop(0);
}

void CExSeeNSay::ShowCharBar(bool show) {
    ShowCharBarAt(m_pMainFrame, show, m_ptCharBar);
    m_bCharBarShown = show;
}

// The picture's width follows its height, so its right edge cannot be known from the proportional
// anchors; its neighbours are placed 10 pixels beyond where it really ends. With a picture ending
// at 168 across and 188 down, a box from 132 to 388 becomes 178 to 388 and its bottom moves to
// 188. The record control keeps its size and top.
void CExSeeNSay::Relayout() {
    if (!m_pPicture || !m_pPicture->HasWindow()) return;
    const Rect picture = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pPicture->GetSafeHwnd()));
    const int left = picture.right + kSnsBeside;
    if (m_editTyping && m_editTyping->HasWindow()) {
        const Rect box = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_editTyping->GetSafeHwnd()));
        // The max keeps the box from getting a negative width when the picture reaches past its
        // right edge.
        ui::moveWindow(m_editTyping->GetSafeHwnd(), Rect{left, box.top, std::max(box.right, left), picture.bottom});
    }
    if (m_pRecordControl && m_pRecordControl->HasWindow()) {
        const Rect rec = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pRecordControl->GetSafeHwnd()));
        ui::moveWindow(m_pRecordControl->GetSafeHwnd(), Rect::fromSize(left, rec.top, rec.width(), rec.height()));
    }
}

ui::LRESULT CExSeeNSay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class handles the new position first, so that Relayout measures the picture
        // afterwards.
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        Relayout();
        return result;
    }
    case ui::WM_DESTROY: {
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        ClearSeries();
        m_pPicture.reset();
        m_pictured.clear();
        return result;
    }
    case ui::WM_PAINT: {
        // Nothing of its own to draw: the picture draws itself again over what was erased.
        { ui::PaintDC paint(m_hWnd); }
        // Invalidated without erasing, which lets the picture repaint without flashing its
        // background.
        if (m_pPicture && m_pPicture->HasWindow()) ui::invalidateRect(m_pPicture->GetSafeHwnd(), nullptr, false);
        return 0;
    }
    case MSG_RECOBJ_SCORE:
        // Requested before judging, because a wrong answer plays the word and sleeps before
        // SpokenAnswer returns. The recording is ended in the MSG_END_RECORDING case.
        EndRecordingLater(*this);
        SpokenAnswer(static_cast<int>(wParam));
        return 0;
    case MSG_END_RECORDING: EndRecording(*this); return 0;
    default: return CExerciseBase::WindowProc(message, wParam, lParam);
    }
}

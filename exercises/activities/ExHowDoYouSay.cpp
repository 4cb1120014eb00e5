/*
 * Runs a picture-and-prompt drill in which the learner answers each item by recording or by
 * typing. Showing the dialog loads the chapter's items; the begin command starts a run, and each
 * item sets its picture, prompt sound and accepted answers. A score message from the recorder or
 * Enter in the typing box leads to the same result display, and the last item's result closes the
 * run and records it. The position in the list, -1 when no run can go on, and the current item's
 * answers are shared by all these steps. Answering is closed after each answer and opened again by
 * the next item or a new run.
 */
#include "exercises/activities/ExHowDoYouSay.h"

#include <algorithm>
#include <iterator>

#include "data/InfoManager.h"
#include "data/StoryRecords.h"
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
#include "platform/core/TextCase.h"
#include "platform/ui/WindowSystem.h"
#include "speech/SpeechRec.h"

namespace ui = platform::ui;

namespace {

constexpr unsigned kHdsPictureId = 1171;
constexpr unsigned kHdsRecordId = 1647;
constexpr unsigned kHdsPromptId = 1503;
constexpr unsigned kHdsAnswersId = 1504;
constexpr unsigned kHdsTypingId = 1271;
// These ids go onto the panel buttons. The third button changes between the begin and the next id
// as a run starts and ends, so its id tells which step a press triggers.
constexpr int kHdsButtonBegin = 21401;
constexpr int kHdsButtonHear = 21406;
constexpr int kHdsButtonNext = 21260;
constexpr int kHdsButtonTyping = 21015;
constexpr std::uint32_t kHdsSpeechGroup = 22;
constexpr std::uint32_t kHdsPauseBeforeRecordMs = 500;
constexpr int kHdsBeside = 10;
// Places on the reference area of the layout anchors (the record control's holds only its corner).
constexpr ui::Rect kHdsPictureRect{18, 38, 168, 188};
constexpr ui::Rect kHdsRecordRect{132, 137, 132, 137};
constexpr ui::Rect kHdsPromptRect{132, 54, 388, 123};
constexpr ui::Rect kHdsTypingRect{132, 127, 388, 194};
constexpr ui::Rect kHdsAnswersRect{132, 201, 388, 270};
// Item pictures and sounds are fetched with the chapter library open. Each method that switches to
// it switches back to the dialog's own library before it returns, and new code should keep that
// pairing.
constexpr int kHdsChapterLibrary = 0;
constexpr int kHdsOwnLibrary = 1;

std::unique_ptr<TEditBox> hdsBox(const char* background) {
    return std::make_unique<TEditBox>(0, GetAppColor("BLACK_TEXT"), GetAppColor(background), 0);
}

// The text without its commas, its blanks evened, and without the run of end marks it closes with
// (blanks among them too: "room ?" and "room? " both end at "room").
std::string AsMeant(const std::string& text) {
    std::string out;
    // Commas go before the blanks are evened, because taking one out can leave two blanks side by
    // side: "yes , please" first becomes "yes" and "please" with two blanks between them.
    std::remove_copy(text.begin(), text.end(), std::back_inserter(out), ',');
    out = EvenBlanks(out);
    while (!out.empty() && (out.back() == '.' || out.back() == '?' || out.back() == '!' || out.back() == ' '))
        out.pop_back();
    return out;
}

} // namespace

// Splits the stored answers at line feeds and drops empty lines. "Hi\nBye" gives "Hi" (0 to 2),
// then "Bye" (3 to 6), and start becomes 7, past the size of 6, which ends the loop. An empty
// string gives an empty list.
std::vector<std::string> HowDoYouSayAnswers(const std::string& answers) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= answers.size()) {
        // Without a further line feed, find returns npos, and min turns that into the end of the
        // text so that the last line is taken too.
        const std::size_t end = std::min(answers.find('\n', start), answers.size());
        if (end > start) lines.push_back(answers.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Both sides go through the same reduction, so commas, closing marks and case don't count: "where
// is the room" matches "Where is the room?". One matching answer is enough, and an empty answer
// list is never matched.
bool HowDoYouSayTypedRight(const std::string& typed, const std::vector<std::string>& answers) {
    const std::string said = AsMeant(typed);
    return std::any_of(answers.begin(), answers.end(), [&](const std::string& answer) {
        return platform::cp1252::equalNoCase(said, AsMeant(answer));
    });
}

// The three box objects exist from here on, but their windows come later in OnInitDialog. That is
// why the methods below test HasWindow() rather than the pointers.
CExHowDoYouSay::CExHowDoYouSay(CCanvasExercise* screen)
    : CExerciseBase(kTemplate, screen, "", GetAppString("TITLE")), m_editAnswers(hdsBox("WHITE_BACKGROUND")),
      m_editPrompt(hdsBox("WHITE_BACKGROUND")), m_editTyping(hdsBox("WHITE_BACKGROUND")) {
    m_nProgressSection = 8;
    m_nActivityType = 12;
}

CExHowDoYouSay::~CExHowDoYouSay() = default;

bool CExHowDoYouSay::OnInitDialog() {
    CExerciseBase::OnInitDialog();
    m_pPicture = std::make_unique<CAnimation>(0, CAnimation::DRAW_DIB);
    m_pPicture->Create(this, kHdsPictureId, nullptr, 0, 0);
    m_pPicture->m_crBackground = GetAppColor("TAN");
    m_pPicture->m_bStretch = 1;
    m_pPicture->KeepArtworkShape();

    CreateCompactRecordControl(*this, kHdsRecordId);
    // The recorder stays disabled until BeginRun opens answering, as there is no item to answer
    // yet.
    if (m_pRecordControl) m_pRecordControl->Enable(0);

    const ui::FontPtr font = CreatePointFont(nullptr, 14, "Times New Roman", 400, false, 0);
    const struct {
        TEditBox* box;
        unsigned id;
        const char* background;
    } boxes[] = {{m_editPrompt.get(), kHdsPromptId, "EXERCISE_BACKGROUND"},
                 {m_editAnswers.get(), kHdsAnswersId, "EXERCISE_BACKGROUND"},
                 {m_editTyping.get(), kHdsTypingId, "WHITE_BACKGROUND"}};
    for (const auto& b : boxes) {
        // A box whose control can't be attached is passed over and stays without a window; later
        // code skips it through HasWindow().
        if (!b.box->SubclassDlgItem(b.id, this)) continue;
        b.box->SetFont(font);
        b.box->SetTextColour(GetAppColor("BLACK_TEXT"), 0);
        b.box->SetBackColour(GetAppColor(b.background), 0);
        b.box->SetText({});
    }
    m_editPrompt->SetReadOnly(1);
    m_editAnswers->SetReadOnly(1);
    if (m_editTyping->HasWindow()) {
        // Closed after an answer, the typed answer still reads in black.
        m_editTyping->KeepTextColourWhenDisabled(1);
        // Two separate states start here: whether the typing box is enabled follows
        // EnableAnswering, whether it is visible follows ToggleTyping. Enter counts as an answer
        // only while the box is enabled.
        ui::enableWindow(m_editTyping->GetSafeHwnd(), false);
        ui::showWindow(m_editTyping->GetSafeHwnd(), ui::SW_HIDE);
    }
    // The layout anchors on the reference area: the picture by its height, the record control in its
    // own size, the three boxes in proportion.
    if (m_pPicture) AnchorOnReference(*this, *m_pPicture, kHdsPictureRect, kAnchorByHeight, kAnchorProportional);
    if (m_pRecordControl) AnchorOnReference(*this, *m_pRecordControl, kHdsRecordRect, kAnchorOwnSize, kAnchorProportional);
    AnchorOnReference(*this, *m_editPrompt, kHdsPromptRect, kAnchorProportional, kAnchorProportional);
    AnchorOnReference(*this, *m_editTyping, kHdsTypingRect, kAnchorProportional, kAnchorProportional);
    AnchorOnReference(*this, *m_editAnswers, kHdsAnswersRect, kAnchorProportional, kAnchorProportional);
    // The anchors must be set first, since Relayout starts from the rectangles they yield and then
    // lines the boxes up beside the picture.
    Relayout();
    return true;
}

// Puts the panel into its state before a run: hearing is greyed and the typing switch takes no
// mouse input, so the third button is the way in. BeginRun wakes the other two. Each button may be
// null.
void CExHowDoYouSay::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* button3) {
    m_pHearButton = button1;
    m_pLampButton = button2;
    m_pNextButton = button3;
    if (m_pHearButton) {
        // Nothing to hear again yet: the button says what it will do, greyed.
        m_pHearButton->SetText(GetAppString("HEAR_AGAIN"));
        m_pHearButton->SetCommandId(kHdsButtonHear);
        ShowAndRepaint(m_pHearButton);
        m_pHearButton->Enable(0);
    }
    if (m_pLampButton) {
        m_pLampButton->SetSelected(0);
        m_pLampButton->SetText(GetAppString("TYPE_EX"));
        m_pLampButton->SetCommandId(kHdsButtonTyping);
        m_pLampButton->SetMouseInput(0);
        ShowAndRepaint(m_pLampButton);
    }
    if (m_pNextButton) {
        m_pNextButton->SetText(GetAppString("BEGIN"));
        m_pNextButton->SetCommandId(kHdsButtonBegin);
        ShowAndRepaint(m_pNextButton);
    }
}

// The count is taken after loading, because LoadItems rebuilds the list and goes back to the first
// item on each showing.
void CExHowDoYouSay::OnShow() {
    if (m_pRecordControl) m_pRecordControl->ReconnectClient();
    LoadItems();
    m_nCount = static_cast<int>(m_pItems.size());
    m_pItem = ItemAt(m_nIndex);
    CExerciseBase::OnShow();
}

int CExHowDoYouSay::OnHide() {
    if (m_pRecordControl) m_pRecordControl->DisconnectClient();
    // The character bar is shown through the main frame and not inside this dialog, so it has to
    // be taken down explicitly when the dialog is hidden.
    if (m_bCharBarShown) {
        m_bCharBarShown = false;
        ShowCharBarAt(m_pMainFrame, false, m_ptCharBar);
    }
    return CExerciseBase::OnHide();
}

int CExHowDoYouSay::OnExerciseCommand(unsigned command, int value) {
    switch (command) {
    case kCommandBegin: BeginRun(); break;
    case kCommandHear: HearPrompt(); break;
    case kCommandNext: NextItem(); break;
    case kCommandTyping: ToggleTyping(); break;
    default: break;
    }
    // The base class gets the command in every case, including those handled above.
    return CExerciseBase::OnExerciseCommand(command, value);
}

bool CExHowDoYouSay::PreTranslateMessage(const ui::MSG& message) {
    if (message.message == ui::WM_KEYDOWN && m_editTyping->HasWindow() &&
        ui::getFocus() == m_editTyping->GetSafeHwnd()) {
        // After an answer the box is disabled, and this test keeps a second Enter from scoring the
        // same item again.
        if (message.wParam == static_cast<WPARAM>(ui::VK_RETURN) && ui::isWindowEnabled(m_editTyping->GetSafeHwnd())) {
            TypedAnswer();
            return true;
        }
        if (message.wParam == static_cast<WPARAM>(ui::VK_ESCAPE)) {
            // Escape empties the box and moves on as Tab would.
            SetBoxText(m_editTyping.get(), {});
            ui::postMessage(message.hwnd, ui::WM_KEYDOWN, static_cast<WPARAM>(ui::VK_TAB), message.lParam);
            return true;
        }
    }
    return CExerciseBase::PreTranslateMessage(message);
}

const CDATACHowDoYouSay* CExHowDoYouSay::ItemAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_pItems.size()) ? m_pItems[static_cast<std::size_t>(index)] : nullptr;
}

// Fills m_pItems with pointers borrowed from the chapter data, which keeps ownership; they must
// not be deleted here. The first item's picture is shown at once, while its prompt and sound wait
// for BeginRun.
void CExHowDoYouSay::LoadItems() {
    if (TFrameworkApp* app = GetFrameworkApp()) app->GetSpeechServer();
    InfoManager* info = ActivityInfo();
    m_pItems.clear();
    m_bHaveList = false;
    if (info) {
        if (const OwningObList* list = info->m_ChapterDataManager.m_dlHowDoYouSay.GetList()) {
            m_bHaveList = true;
            // Entries of another record type fail the cast and are left out, so m_nCount can be
            // smaller than the source list.
            for (POSITION p = list->GetHeadPosition(); p != nullptr;)
                if (const auto* item = dynamic_cast<const CDATACHowDoYouSay*>(list->GetNext(p))) m_pItems.push_back(item);
        }
        info->m_ChapterDataManager.GetGrammarName(m_strContext, kHdsSpeechGroup);
        m_strContext += "01";
        if (m_pRecordControl) m_pRecordControl->SetContext(m_strContext);
    }
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsOwnLibrary);
    if (m_pHearButton) m_pHearButton->Enable(0);
    m_bCorrect = false;
    // Without items nothing is shown and BEGIN does nothing.
    m_nIndex = m_pItems.empty() ? -1 : 0;
    m_pItem = ItemAt(m_nIndex);
    if (!m_pItem) return;
    ShowItemPicture();
    if (m_pPicture && m_pPicture->HasWindow()) {
        ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
        m_pPicture->SetFrame(0);
    }
}

void CExHowDoYouSay::ShowItemPicture() {
    // An item without a picture name returns here and leaves the animation as it was.
    if (!m_pItem || m_pItem->m_strPicture.empty() || !m_pPicture) return;
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsChapterLibrary);
    m_pPicture->ChangeAnimation(m_pItem->m_strPicture);
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsOwnLibrary);
}

// Opens or closes both ways of answering together, so that an answer given in one way also shuts
// the other.
void CExHowDoYouSay::EnableAnswering(bool enable) {
    if (m_editTyping->HasWindow()) ui::enableWindow(m_editTyping->GetSafeHwnd(), enable);
    if (m_pRecordControl) m_pRecordControl->Enable(enable ? 1 : 0);
}

// Serves both the first start and a restart after the last item, since FinishRun gives the button
// the same command. Without items it does nothing.
void CExHowDoYouSay::BeginRun() {
    if (!m_bHaveList || m_pItems.empty()) return;
    if (m_pHearButton) m_pHearButton->SetText(GetAppString("HEAR_AGAIN"));
    if (m_pLampButton) {
        m_pLampButton->SetSelected(m_bTyping ? 1 : 0);
        m_pLampButton->SetMouseInput(1);
    }
    // Answering is enabled before the focus is set, because a disabled window can't take the
    // keyboard focus.
    EnableAnswering(true);
    if (m_editTyping->HasWindow() && ui::isWindowVisible(m_editTyping->GetSafeHwnd())) ui::setFocus(m_editTyping->GetSafeHwnd());
    SetBoxText(m_editTyping.get(), {});
    SetBoxReadOnlyText(m_editAnswers.get(), {});
    // The index may be -1 after a finished run, and ShowItem would return at once with that value,
    // so it is reset first.
    m_nIndex = 0;
    ShowItem(true);
    if (m_pHearButton) m_pHearButton->Enable(1);
    if (m_pNextButton) {
        m_pNextButton->SetText(GetAppString("NEXT"));
        m_pNextButton->SetCommandId(kHdsButtonNext);
        m_pNextButton->Enable(1);
    }
}

// Lifts the read-only state just for the write and puts it back afterwards. A box without a window
// is ignored.
void CExHowDoYouSay::SetBoxReadOnlyText(TEditBox* box, const std::string& text) {
    if (!box || !box->HasWindow()) return;
    box->SetReadOnly(0);
    box->SetText(text);
    box->SetReadOnly(1);
    ui::invalidateRect(box->GetSafeHwnd(), nullptr, true);
}

// Makes the item at m_nIndex current. Its answers go to two places: m_lstAnswers, against which
// typed text is checked, and the recorder's expected phrases.
void CExHowDoYouSay::ShowItem(bool withSound) {
    if (m_nIndex < 0 || m_nIndex >= m_nCount) return;
    m_pItem = ItemAt(m_nIndex);
    if (!m_pItem) return;
    ShowItemPicture();
    SetBoxReadOnlyText(m_editPrompt.get(), m_pItem->m_strPhrase1);
    if (TFrameworkApp* app = GetFrameworkApp()) app->StopMedia(3);
    m_lstAnswers.clear();
    if (m_pRecordControl) {
        m_pRecordControl->Activate();
        // The phrases of the item before must go first, or they would stay among those expected
        // for this one.
        m_pRecordControl->ClearExpectedPhrases();
    }
    m_lstAnswers = HowDoYouSayAnswers(m_pItem->m_strAnswer);
    if (m_pRecordControl)
        for (const std::string& line : m_lstAnswers) m_pRecordControl->AddExpectedPhrase(line);
    if (m_pPicture && m_pPicture->HasWindow()) {
        ui::showWindow(m_pPicture->GetSafeHwnd(), ui::SW_SHOW);
        m_pPicture->SetFrame(0);
    }
    if (withSound) HearPrompt();
}

void CExHowDoYouSay::HearPrompt() {
    if (!m_pItem || m_pItem->m_strSound.empty()) return;
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsChapterLibrary);
    if (m_pMainFrame) {
        m_pMainFrame->StopPrompt();
        m_pMainFrame->PlayPrompt(m_pItem->m_strSound, 0, true, true);
    }
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsOwnLibrary);
}

// Takes the recorder's score in percent; a score equal to kSpokenPass already counts as right.
// NEXT is enabled here because NextItem greys it on the last item.
void CExHowDoYouSay::SpokenAnswer(int percent) {
    if (m_pNextButton) m_pNextButton->Enable(1);
    EnableAnswering(false);
    if (m_pItems.empty() || !m_pItem) return;
    m_bCorrect = percent >= kSpokenPass;
    LogInfo("CExHowDoYouSay: item %d said %s", m_nIndex, m_bCorrect ? "right" : "wrong");
    ShowResult();
    AfterResult();
}

void CExHowDoYouSay::TypedAnswer() {
    EnableAnswering(false);
    if (m_pNextButton) m_pNextButton->Enable(1);
    const std::string typed = BoxText(m_editTyping.get());
    // Enter in an empty box gives no result but has already closed answering and enabled NEXT. On
    // the last item that NEXT then ends the run through NextItem.
    if (typed.empty() || !m_pItem) return;
    m_bCorrect = HowDoYouSayTypedRight(typed, m_lstAnswers);
    LogInfo("CExHowDoYouSay: item %d typed %s", m_nIndex, m_bCorrect ? "right" : "wrong");
    ShowResult();
    AfterResult();
}

// Lists all accepted answers under a heading line, whether the learner was right or wrong. After a
// wrong answer it also plays the item's second sound.
void CExHowDoYouSay::ShowResult() {
    std::string text;
    for (const std::string& answer : m_lstAnswers) text += (text.empty() ? "" : "\r\n") + answer;
    if (!text.empty()) text = GetAppString("[") + "\r\n" + text;
    ShowResultFeedback(m_bCorrect ? 1 : 0);
    PlayCorrectWrong(m_bCorrect ? 1 : 0);
    SetBoxReadOnlyText(m_editAnswers.get(), text);
    if (m_bCorrect || !m_pItem) return;
    if (m_pMainFrame) m_pMainFrame->StopPrompt();
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsChapterLibrary);
    if (m_pMainFrame) {
        m_pMainFrame->StopPrompt();
        m_pMainFrame->PlayPrompt(m_pItem->m_strSound2, 0, false, true);
    }
    if (m_pScreen) m_pScreen->OpenLibrary(kHdsOwnLibrary);
}

// Acts on the last item alone: with 3 items, indexes 0 and 1 return here and index 2 finishes the
// run. The index then becomes -1 so that the same run can't be finished twice.
void CExHowDoYouSay::AfterResult() {
    if (m_nIndex != m_nCount - 1) return;
    FinishRun();
    if (m_pHearButton) m_pHearButton->Enable(0);
    m_nIndex = -1;
}

void CExHowDoYouSay::FinishRun() {
    if (m_pLampButton) m_pLampButton->SetMouseInput(0);
    if (m_pNextButton) {
        m_pNextButton->SetText(GetAppString("START_NEW"));
        m_pNextButton->SetCommandId(kHdsButtonBegin);
        m_pNextButton->Enable(1);
        // Repainted before the pause below, which blocks this thread, so that the new caption
        // doesn't have to wait for it.
        ShowAndRepaint(m_pNextButton);
    }
    platform::sleepMs(kHdsPauseBeforeRecordMs);
    // The recorded result is a fixed 100 for a run that reaches its end; the right and wrong
    // answers are not counted into it.
    RecordExerciseResult(100, 0);
}

void CExHowDoYouSay::NextItem() {
    // On the last item (left without an answer) NEXT ends the run.
    if (m_nIndex >= 0 && m_nIndex == m_nCount - 1) {
        AfterResult();
        return;
    }
    EnableAnswering(true);
    if (m_editTyping->HasWindow() && ui::isWindowVisible(m_editTyping->GetSafeHwnd())) ui::setFocus(m_editTyping->GetSafeHwnd());
    ++m_nIndex;
    if (m_nIndex < m_nCount) {
        ShowFeedbackAnimation(-1);
        SetBoxText(m_editTyping.get(), {});
        SetBoxReadOnlyText(m_editAnswers.get(), {});
        ShowItem(true);
        // On the last item NEXT stays greyed until SpokenAnswer or TypedAnswer enables it, so the
        // learner has to respond before the run can end.
        if (m_nIndex == m_nCount - 1 && m_pNextButton) m_pNextButton->Enable(0);
    }
    m_bCorrect = false;
}

// Swaps the recorder and the typing box, which share the same place in the layout. m_bTyping is
// flipped at the very end, so the branches test the state before the press.
void CExHowDoYouSay::ToggleTyping() {
    const HWND box = m_editTyping->HasWindow() ? m_editTyping->GetSafeHwnd() : HWND{};
    if (!m_bTyping) {
        ShowCharBarAt(m_pMainFrame, true, m_ptCharBar);
        m_bCharBarShown = true;
        if (m_pRecordControl && m_pRecordControl->HasWindow()) ui::showWindow(m_pRecordControl->GetSafeHwnd(), ui::SW_HIDE);
        if (box) {
            ui::showWindow(box, ui::SW_SHOW);
            ui::setFocus(box);
        }
        if (m_pLampButton) m_pLampButton->SetSelected(1);
    } else {
        ShowCharBarAt(m_pMainFrame, false, m_ptCharBar);
        m_bCharBarShown = false;
        // The focus moves to the dialog before the box is hidden, so that keystrokes don't go on
        // to an invisible box.
        ui::setFocus(m_hWnd);
        if (box) ui::showWindow(box, ui::SW_HIDE);
        if (m_pRecordControl) {
            if (m_pRecordControl->IsRecording()) m_pRecordControl->ForceStop(0);
            if (m_pRecordControl->HasWindow()) ui::showWindow(m_pRecordControl->GetSafeHwnd(), ui::SW_SHOW);
        }
        if (m_pLampButton) m_pLampButton->SetSelected(0);
    }
    if (m_pLampButton) m_pLampButton->SetMouseInput(1);
    m_bTyping = !m_bTyping;
}

// Moves the boxes and the recorder to 10 units right of the picture's actual right edge, as the
// picture's width follows its height. It can run before the picture exists or after it is
// destroyed, hence the first test.
void CExHowDoYouSay::Relayout() {
    if (!m_pPicture || !m_pPicture->HasWindow()) return;
    const Rect picture = ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(m_pPicture->GetSafeHwnd()));
    const int left = picture.right + kHdsBeside;
    const auto rectOf = [&](const TWnd& w) { return ui::mapWindowRect({}, m_hWnd, ui::getWindowRect(w.GetSafeHwnd())); };
    if (!m_editTyping->HasWindow() || !m_editPrompt->HasWindow() || !m_editAnswers->HasWindow()) return;
    const Rect typing = rectOf(*m_editTyping);
    const Rect prompt = rectOf(*m_editPrompt);
    // The right edge is kept, so a wider picture narrows the box; max stops the width from
    // becoming negative when the picture reaches past that edge.
    const Rect movedTyping{left, typing.top, std::max(typing.right, left), typing.bottom};
    ui::moveWindow(m_editTyping->GetSafeHwnd(), movedTyping);
    ui::moveWindow(m_editPrompt->GetSafeHwnd(), Rect{left, prompt.top, std::max(prompt.right, left), prompt.bottom});
    // Repeats the gap between prompt and typing box below the typing box. With the reference
    // places, 127 + (194 - 123) = 198, which is 4 below 194, just as 127 is 4 below 123.
    const int answersTop = typing.top + (typing.bottom - prompt.bottom);
    ui::moveWindow(m_editAnswers->GetSafeHwnd(),
                   Rect::fromSize(left, answersTop, movedTyping.width(), typing.height()));
    if (m_pRecordControl && m_pRecordControl->HasWindow()) {
        const Rect rec = rectOf(*m_pRecordControl);
        ui::moveWindow(m_pRecordControl->GetSafeHwnd(), Rect::fromSize(left, rec.top, rec.width(), rec.height()));
    }
}

ui::LRESULT CExHowDoYouSay::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        // Done after the base class has handled the new position, so the rectangles read are the
        // current ones.
        Relayout();
        return result;
    }
    case ui::WM_DESTROY: {
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        // The borrowed item pointers are dropped with the window, and the index of -1 makes
        // ShowItem return without touching the list.
        m_pItems.clear();
        m_pItem = nullptr;
        m_nIndex = -1;
        m_pPicture.reset();
        return result;
    }
    case MSG_RECOBJ_SCORE:
        EndRecordingLater(*this);
        // The score message carries the percentage in wParam.
        SpokenAnswer(static_cast<int>(wParam));
        return 0;
    case MSG_END_RECORDING: EndRecording(*this); return 0;
    default: return CExerciseBase::WindowProc(message, wParam, lParam);
    }
}

/*
 * Runs a picture quiz: a word is heard and the learner picks one of four pictures. LoadWords
 * collects the chapter's pictured words, DealQuestions turns five marked ones into questions, and
 * ShowQuestion fills the grid. The grid's answer returns as MSG_PICTURE_CHOSEN to OnPictureChosen,
 * which moves on, ends a pass or starts another. Mode 0 walks m_deal in order; mode 1 walks
 * m_wrong, whose entries are positions in m_deal, not word keys. The deal must exist before
 * ShowQuestion runs, and sounds stay off until Begin sets m_bStarted.
 */
#include "exercises/activities/PLVListenAndClick.h"

#include <algorithm>

#include "data/ChapterRecords.h"
#include "data/InfoManager.h"
#include "exercises/CanvasExercise.h"
#include "exercises/activities/ListenClick.h"
#include "exercises/activities/ActivitySupport.h"
#include "framework/ButtonFlex.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/CrtRandom.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"

namespace ui = platform::ui;

namespace {

// Where the grid goes in the dialog, by layout.
constexpr framework::Rect kGrid640{57, 73, 284, 300};
constexpr framework::Rect kGridLarger{101, 86, 403, 388};
constexpr int kGridPlaceholder = 1069;
// The grid's place after a size change: a square this far from the client's left, top and bottom.
constexpr int kGridLeft = 75;
constexpr int kGridMargin = 25;
// The screen's commands for the panel buttons.
constexpr int kButtonBegin = 21642;
constexpr int kButtonStartNew = 21643;
constexpr std::uint32_t kListenAndClickFlag = 1;
constexpr int kChapterLibrary = 0;
constexpr int kOwnLibrary = 1;

void repaintButton(TButtonFlex* button) {
    if (button && button->HasWindow()) ui::invalidateRect(button->GetSafeHwnd(), nullptr, true);
}

// Nothing to hear again yet: the button says what it will do, greyed.
void disableHearAgain(TButtonFlex& button) {
    button.SetText(GetAppString("HEAR_AGAIN"));
    button.Enable(0);
}

} // namespace

CPLVListenAndClick::CPLVListenAndClick(CCanvasExercise* screen)
    : CExerciseBase(kTemplate, screen, "", GetAppString("TITLE")) {
    m_nProgressSection = 2;
    m_nActivityType = 4;
}

// Goes through the same clean-up as WM_DESTROY; whichever comes second finds nothing left and
// returns.
CPLVListenAndClick::~CPLVListenAndClick() { OnDestroyWindow(); }

bool CPLVListenAndClick::OnInitDialog() {
    CExerciseBase::OnInitDialog();
    // The template's placeholder control goes first, because the grid is created under the same
    // id.
    if (const HWND placeholder = ui::getDlgItem(m_hWnd, kGridPlaceholder)) ui::destroyWindow(placeholder);
    const framework::Rect r = GetLayoutMode() == 0 ? kGrid640 : kGridLarger;
    if (!m_pGrid) {
        m_pGrid = std::make_unique<CListenClick>();
        m_pGrid->Create(this, r.left, r.top, r.right, r.bottom, kGridPlaceholder);
    }
    m_pGrid->m_crBackground = GetAppColor("WHITE_BACKGROUND");
    return true;
}

// Button 1 is the hear-again button and button 2 begins, later restarts, the exercise. Both
// pointers are borrowed and may be null, so each use elsewhere checks them.
void CPLVListenAndClick::SetButtons(TButtonFlex* button1, TButtonFlex* button2, TButtonFlex* /*button3*/) {
    m_pButton2 = button2;
    m_pButton1 = button1;
    if (m_pButton2) {
        m_pButton2->SetText(GetAppString("BEGIN"));
        if (m_pButton2->HasWindow()) ui::showWindow(m_pButton2->GetSafeHwnd(), ui::SW_SHOW);
    }
    if (m_pButton1) {
        disableHearAgain(*m_pButton1);
        if (m_pButton1->HasWindow()) ui::showWindow(m_pButton1->GetSafeHwnd(), ui::SW_SHOW);
    }
}

// LoadWords comes first because ShowQuestion needs a deal. It does work only when the chapter has
// changed; otherwise the same deal is shown again.
void CPLVListenAndClick::OnShow() {
    LoadWords();
    ShowQuestion();
    CExerciseBase::OnShow();
}

int CPLVListenAndClick::OnHide() {
    // With this cleared, the next OnShow puts up the pictures without playing the word.
    m_bStarted = false;
    return CExerciseBase::OnHide();
}

int CPLVListenAndClick::OnExerciseCommand(unsigned command, int value) {
    switch (command) {
    case kCommandBegin: Begin(); break;
    case kCommandStartNew: StartNew(); break;
    case kCommandHearAgain: PlayQuestionSound(false); break;
    default: break;
    }
    return CExerciseBase::OnExerciseCommand(command, value);
}

int CPLVListenAndClick::CurrentChapter() const {
    const CMainApp* app = GetMainApp();
    return app ? app->m_nCurrentChapter : 1;
}

void CPLVListenAndClick::StopPrompt() {
    if (m_pMainFrame) m_pMainFrame->StopPrompt();
}

void CPLVListenAndClick::LoadWords() {
    const int chapter = CurrentChapter();
    // m_nLoadedChapter starts at 0, so the first show loads even for chapter 1.
    if (chapter == m_nLoadedChapter) return;
    InfoManager* info = ActivityInfo();
    m_pVocabulary = info ? info->m_ChapterDataManager.m_dlVocabulary.GetMap() : nullptr;
    m_pictureWords.clear();
    if (m_pVocabulary) {
        for (POSITION p = m_pVocabulary->GetStartPosition(); p != nullptr;) {
            std::uint32_t key = 0;
            CDATABase* record = nullptr;
            m_pVocabulary->GetNextInOrder(p, key, record);
            const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
            // Every pictured word goes in, marked for the activity or not, since this list
            // supplies the wrong pictures. Only DealQuestions looks at the mark.
            if (word && !word->m_strPicture.empty()) m_pictureWords.push_back(static_cast<int>(key));
        }
    }
    // The start is an index into the old chapter's candidates and means nothing for the new ones,
    // so it is reset before dealing.
    m_nDealStart = 0;
    DealQuestions();
    if (m_pButton2) {
        m_pButton2->SetText(GetAppString("BEGIN"));
        m_pButton2->SetCommandId(kButtonBegin);
        repaintButton(m_pButton2);
    }
    if (m_pButton1) disableHearAgain(*m_pButton1);
    // Pictures can't be clicked until Begin enables the grid again.
    if (m_pGrid && m_pGrid->HasWindow()) ui::enableWindow(m_pGrid->GetSafeHwnd(), false);
    m_nLoadedChapter = chapter;
    m_bStarted = false;
}

// Builds a new deal from the marked words. A question needs its own picture and three others, so
// fewer than four pictured words leave the deal empty; ShowQuestion and Begin then do nothing.
void CPLVListenAndClick::DealQuestions() {
    ClearDeal();
    if (m_pictureWords.size() < 4 || !m_pVocabulary) return;
    std::vector<int> candidates;
    for (POSITION p = m_pVocabulary->GetStartPosition(); p != nullptr;) {
        std::uint32_t key = 0;
        CDATABase* record = nullptr;
        m_pVocabulary->GetNextInOrder(p, key, record);
        const auto* word = dynamic_cast<const CDATACVocabulary*>(record);
        if (!word || !(word->m_nFlags & kListenAndClickFlag)) continue;
        if (word->m_strPicture.empty()) {
            // The native word names the record to mend in the course data.
            ui::messageBox(m_hWnd, word->m_strText4 + GetAppString("BLANK_PICTURE"), GetAppString("TITLE"), ui::MB_OK);
            continue;
        }
        candidates.push_back(static_cast<int>(key));
    }
    // Besides having nothing to ask, an empty list would make count zero, and count is the divisor
    // when m_nDealStart advances.
    if (candidates.empty()) return;
    const int count = static_cast<int>(candidates.size());
    std::array<int, kQuestionsPerDeal> keys{};
    ShuffleItems(keys.data(), candidates.data(), kQuestionsPerDeal, m_nDealStart, count);
    for (int p = 0; p < kQuestionsPerDeal; ++p) {
        const int key = keys[static_cast<std::size_t>(p)];
        const auto* word = dynamic_cast<const CDATACVocabulary*>(m_pVocabulary->Lookup(static_cast<std::uint32_t>(key)));
        if (!word) continue;
        int order[4];
        // The order shares out the picture slots: order[0] takes the right picture, order[1] to
        // order[3] the others. With {2, 0, 3, 1} the right picture is in slot 2 and the
        // distractors go to slots 0, 3 and 1.
        ShuffleFour(order);
        auto question = std::make_unique<Question>();
        question->position = p;
        question->rightSlot = order[0];
        question->sound = word->m_strSound;
        question->pictures[static_cast<std::size_t>(order[0])] = word->m_strPicture;
        const std::array<int, 3> others = PickDistractors(key);
        for (std::size_t j = 0; j < 3; ++j) {
            const auto* other = dynamic_cast<const CDATACVocabulary*>(m_pVocabulary->Lookup(static_cast<std::uint32_t>(others[j])));
            // A distractor whose key finds no vocabulary record leaves its slot with an empty
            // picture name.
            question->pictures[static_cast<std::size_t>(order[j + 1])] = other ? other->m_strPicture : std::string();
        }
        m_deal.push_back(std::move(question));
    }
    std::string cells;
    for (const auto& question : m_deal) cells += (cells.empty() ? "" : " ") + std::to_string(question->rightSlot);
    LogInfo("CPLVListenAndClick: dealt, the pictures in cells %s", cells.c_str());
    // The next deal goes on where this one stopped and wraps round. With 7 candidates the starts
    // run 0, 5, 3, 1; with exactly 5 the start stays 0.
    m_nDealStart = (m_nDealStart + kQuestionsPerDeal) % count;
}

// Draws from a copy of the picture words without the key, erasing each pick so that none repeats.
// If the pool runs out the remaining entries stay 0; the four-word minimum in DealQuestions leaves
// at least three to draw.
std::array<int, 3> CPLVListenAndClick::PickDistractors(int key) {
    std::vector<int> pool;
    for (int word : m_pictureWords)
        if (word != key) pool.push_back(word);
    std::array<int, 3> out{};
    for (std::size_t j = 0; j < 3 && !pool.empty(); ++j) {
        const std::size_t at = static_cast<std::size_t>(platform::crtRand()) % pool.size();
        out[j] = pool[at];
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return out;
}

// Chooses the question by mode, lays out its pictures and, once started, plays its word. In review
// the index goes through m_wrong: with {1, 4} and review position 1, question 4 of the deal is
// shown.
void CPLVListenAndClick::ShowQuestion() {
    if (m_deal.empty()) return;
    if (m_nMode == 0) {
        m_pCurrent = m_deal[static_cast<std::size_t>(m_nQuestionPosition)].get();
        // The slots were already shuffled when the question was dealt, so the first round shows
        // them as they are.
        m_cellSlots = {0, 1, 2, 3};
    } else {
        m_pCurrent = m_deal[static_cast<std::size_t>(m_wrong[static_cast<std::size_t>(m_nReviewPosition)])].get();
        int order[4];
        // Review shuffles the cells afresh, so remembering where the picture was doesn't help.
        ShuffleFour(order);
        std::copy(order, order + 4, m_cellSlots.begin());
    }
    if (m_pGrid) {
        m_pGrid->ClearPictures();
        if (m_pScreen) m_pScreen->OpenLibrary(kChapterLibrary);
        int right = 0;
        // SetCorrect takes a cell, not a slot, so the right slot is looked up in the cell order.
        // With cells {3, 1, 0, 2} and right slot 0, the answer is cell 2.
        for (int cell = 3; cell >= 0; --cell)
            if (m_cellSlots[static_cast<std::size_t>(cell)] == m_pCurrent->rightSlot) right = cell;
        for (int slot : m_cellSlots) m_pGrid->AddPicture(m_pCurrent->pictures[static_cast<std::size_t>(slot)]);
        m_pGrid->SetCorrect(right);
        LogInfo("CPLVListenAndClick: question %d, its picture in cell %d", m_pCurrent->position, right);
    }
    if (m_bStarted) PlayQuestionSound(false);
    if (m_pScreen) m_pScreen->OpenLibrary(kOwnLibrary);
}

void CPLVListenAndClick::PlayQuestionSound(bool wait) {
    // Between passes there is no current question, so a hear-again command plays nothing.
    if (!m_pCurrent) return;
    OpenWordSoundLibrary(m_pScreen);
    if (m_pMainFrame) m_pMainFrame->PlayPrompt(m_pCurrent->sound, 0, !wait, true);
    // The word's sound needs another library open; the screen's own one is put back afterwards.
    if (m_pScreen) m_pScreen->OpenLibrary(kOwnLibrary);
}

void CPLVListenAndClick::SetHearAgain() {
    if (m_pButton1 && !m_pButton1->IsEnabled()) {
        m_pButton1->SetText(GetAppString("HEAR_AGAIN"));
        m_pButton1->Enable(1);
    }
}

// Handles one answer. A wrong first-round answer is noted in m_wrong and the deal goes on; at its
// end, any wrong ones are asked in rounds until the list is empty. Each round ends in FinishPass.
void CPLVListenAndClick::OnPictureChosen(bool right) {
    LogInfo("CPLVListenAndClick: question %d answered %s", m_pCurrent ? m_pCurrent->position : -1, right ? "right" : "wrong");
    StopPrompt();
    ShowResultFeedback(right ? 1 : 0);
    // This object may be destroyed during PlayCorrectWrong. The token is taken before the call,
    // and once it has expired no member may be touched.
    const auto alive = GetLifeToken();
    if (m_nMode == 0) {
        if (!right) m_wrong.push_back(m_nQuestionPosition);
        PlayCorrectWrong(right ? 1 : 0);
        if (alive.expired()) return;
        if (++m_nQuestionPosition < kQuestionsPerDeal) {
            ShowQuestion();
        } else {
            FinishPass();
            if (!m_wrong.empty()) {
                m_nMode = 1;
                m_nReviewPosition = 0;
                ShowQuestion();
                SetHearAgain();
            }
        }
    } else {
        // Erasing a right answer moves the next entry into the same index, so the position
        // advances only on a wrong one. From {0, 2, 4} at position 0, right gives {2, 4} with
        // question 2 next; wrong then moves to position 1, question 4.
        if (right)
            m_wrong.erase(m_wrong.begin() + m_nReviewPosition);
        else
            ++m_nReviewPosition;
        PlayCorrectWrong(right ? 1 : 0);
        if (alive.expired()) return;
        if (m_nReviewPosition < static_cast<int>(m_wrong.size())) {
            ShowQuestion();
        } else {
            FinishPass();
            // Questions missed in this round are still in m_wrong and are asked again from the
            // front.
            m_nReviewPosition = 0;
            if (!m_wrong.empty()) {
                ShowQuestion();
                SetHearAgain();
            } else {
                m_nMode = 0;
            }
        }
    }
    ShowFeedbackAnimation(-1);
}

// The score is the share of the deal not in m_wrong, so that list must be up to date first. Two
// wrong of five record 60; a review round that clears one of them records 80, and clearing both
// 100.
void CPLVListenAndClick::FinishPass() {
    m_pCurrent = nullptr;
    RecordExerciseResult((kQuestionsPerDeal - static_cast<int>(m_wrong.size())) * 100 / kQuestionsPerDeal, 0);
    if (m_pButton1) disableHearAgain(*m_pButton1);
}

// The first question's pictures are already up from OnShow, so only its sound is played here. The
// button then turns into the start-new button.
void CPLVListenAndClick::Begin() {
    if (!m_pGrid || m_deal.empty()) return;
    StopPrompt();
    m_bStarted = true;
    m_nQuestionPosition = 0;
    PlayQuestionSound(false);
    if (m_pButton2) {
        m_pButton2->SetText(GetAppString("START_NEW"));
        m_pButton2->SetCommandId(kButtonStartNew);
        repaintButton(m_pButton2);
    }
    if (m_pButton1) {
        m_pButton1->SetText(GetAppString("HEAR_AGAIN"));
        m_pButton1->Enable(1);
    }
    if (m_pGrid->HasWindow() && !ui::isWindowEnabled(m_pGrid->GetSafeHwnd())) ui::enableWindow(m_pGrid->GetSafeHwnd(), true);
}

void CPLVListenAndClick::StartNew() {
    if (!m_pGrid) return;
    StopPrompt();
    m_pGrid->ClearPictures();
    m_nMode = 0;
    m_nReviewPosition = 0;
    m_wrong.clear();
    // DealQuestions leaves this position alone, and ShowQuestion uses it as an index into the new
    // deal, so it is set back here.
    m_nQuestionPosition = 0;
    DealQuestions();
    ShowQuestion();
    SetHearAgain();
    if (m_pGrid->HasWindow() && !ui::isWindowEnabled(m_pGrid->GetSafeHwnd())) ui::enableWindow(m_pGrid->GetSafeHwnd(), true);
}

void CPLVListenAndClick::ClearDeal() {
    // A prompt is stopped only when there is a deal it could belong to.
    if (!m_deal.empty()) StopPrompt();
    m_deal.clear();
    m_nMode = 0;
    m_nReviewPosition = 0;
    m_wrong.clear();
    // m_pCurrent points into m_deal and would dangle once the deal is cleared.
    m_pCurrent = nullptr;
}

void CPLVListenAndClick::OnSize() {
    // A size message can arrive before OnInitDialog has made the grid.
    if (!m_pGrid || !m_pGrid->HasWindow()) return;
    const framework::Rect client = ui::getClientRect(m_hWnd);
    // The grid's side follows the client height alone. A client 400 high gives a side of 350: 75
    // to 425 across and 25 to 375 down.
    const int side = client.height() - 2 * kGridMargin;
    m_pGrid->SetGridRect(client.left + kGridLeft, client.top + kGridMargin, client.left + kGridLeft + side,
                         client.bottom - kGridMargin);
}

void CPLVListenAndClick::OnDestroyWindow() {
    // Called from both WM_DESTROY and the destructor; this test makes the second call harmless.
    if (!m_pGrid && m_deal.empty() && m_pictureWords.empty()) return;
    LogInfo("CPLVListenAndClick Destructor");
    m_pGrid.reset();
    m_pictureWords.clear();
    ClearDeal();
}

ui::LRESULT CPLVListenAndClick::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_DESTROY: {
        // The base class handles the message first and its result is kept, then the grid and deal
        // are released.
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        OnDestroyWindow();
        return result;
    }
    case ui::WM_SIZE: {
        const LRESULT result = CExerciseBase::WindowProc(message, wParam, lParam);
        OnSize();
        return result;
    }
    // A wParam of 1 means the right picture; any other value counts as wrong.
    case MSG_PICTURE_CHOSEN: OnPictureChosen(wParam == 1); return 0;
    default: return CExerciseBase::WindowProc(message, wParam, lParam);
    }
}

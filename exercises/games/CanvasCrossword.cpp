/*
 * Runs the crossword screen, linking a grid, two clue lists and a row of buttons on one panel.
 * Activating the screen loads the word pairs, but a puzzle appears only when Make hands them to
 * the grid and copies its entries into the lists. Button, grid and list messages all arrive in
 * WindowProc, which passes them to the handlers. An item's index in a clue list must equal its
 * entry's index in the grid's list, and Make keeps them in step by refilling both together.
 */
#include "exercises/games/CanvasCrossword.h"

#include <cstdio>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "exercises/games/CrosswordGrid.h"
#include "exercises/games/CrosswordPanel.h"
#include "exercises/games/GamePanel.h"
#include "framework/Animation.h"
#include "framework/Button.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/OwnerDrawListBox.h"
#include "framework/PushButton.h"
#include "framework/ToggleButton.h"
#include "framework/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/ui/WindowSystem.h"
#include "shell/MainApp.h"
#include "shell/MainFrame.h"

namespace ui = platform::ui;
using Rect = platform::ui::Rect;

namespace {

// Make fills the lists with this text and OnGridSelect searches for it, so both must use this one
// function. Entry 12 gives "12.  " followed by its clue.
std::string ClueText(const CrosswordEntry& entry) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.  ", entry.number);
    return text + entry.clue;
}

} // namespace

// Defined here, not in the header, because the unique_ptr members need the complete control types,
// which the header only forward declares.
CCanvasCrossword::CCanvasCrossword() = default;

CCanvasCrossword::~CCanvasCrossword() {
    // The controls go before the panel, and the panel before the screen's window.
    ReleaseControls();
    m_pPanel.reset();
}

void CCanvasCrossword::ReleaseControls() {
    m_pMake.reset();
    m_pHint.reset();
    m_pCheck.reset();
    m_pSolve.reset();
    m_pLanguage.reset();
    m_pSize.reset();
    m_pGrid.reset();
    m_pAcross.reset();
    m_pDown.reset();
}

// No words are loaded before the first activation, so Make then only leaves an empty grid and
// empty lists.
void CCanvasCrossword::InitializeCanvas() {
    BuildControls();
    Make();
}

void CCanvasCrossword::CentrePanel() { CentreGamePanel(*this, m_pPanel.get()); }

void CCanvasCrossword::BuildControls() {
    const bool small = GetLayoutMode() == 0;
    // Assigning the new panel below destroys the old one, so controls from an earlier build must
    // be gone by then.
    ReleaseControls();
    m_pPanel = std::make_unique<CCrosswordPanel>();
    const ui::Size size = GamePanelSize();
    m_pPanel->Create(small ? "ANI_CW_PUZ_640" : "ANI_CW_PUZ_800", Rect{0, 0, size.cx, size.cy}, this, this);
    CentrePanel();
    ui::showWindow(m_pPanel->GetSafeHwnd(), ui::SW_SHOW);

    // LBS_NOTIFY makes the lists send the LBN_SELCHANGE that WindowProc relies on, and
    // LBS_NOINTEGRALHEIGHT keeps the height at exactly 68 instead of rounding it to whole items.
    const ui::DWORD listStyle = ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_VSCROLL | ui::LBS_NOTIFY | ui::LBS_HASSTRINGS |
                                ui::LBS_NOINTEGRALHEIGHT;
    const int listLeft = small ? 35 : 113, acrossTop = small ? 219 : 279, downTop = small ? 329 : 389;
    m_pAcross = std::make_unique<TOWNERDRAWLB>();
    m_pAcross->Create(listStyle, Rect{listLeft, acrossTop, listLeft + 240, acrossTop + 68}, m_pPanel.get(),
                      kCrosswordAcrossId, 52, 53, 54, 55);
    m_pDown = std::make_unique<TOWNERDRAWLB>();
    m_pDown->Create(listStyle, Rect{listLeft, downTop, listLeft + 240, downTop + 68}, m_pPanel.get(), kCrosswordDownId,
                    52, 53, 54, 55);

    // Created with the current size, so a rebuild keeps a 10 cell choice.
    m_pGrid = std::make_unique<CCrosswordGrid>();
    m_pGrid->CreateCrosswordWindow(m_pPanel->GetSafeHwnd(), small ? ui::Point{305, 97} : ui::Point{383, 157},
                                   kCrosswordGridId, m_nGridSize);

    // Colour-key shaped buttons, the key taken from the artwork's top-left pixel.
    auto push = [this](std::unique_ptr<TPushButton>& button, const char* artwork, unsigned id) {
        button = std::make_unique<TPushButton>();
        button->Setup(m_pPanel.get(), artwork, id, nullptr);
        button->Create(SHAPE_KEY, m_pPanel.get(), KEY_TOP_LEFT, nullptr, id, 0);
    };
    auto toggle = [this](std::unique_ptr<TToggleButton>& button, const char* artwork, unsigned id, bool selected) {
        button = std::make_unique<TToggleButton>(50);
        button->Setup(m_pPanel.get(), artwork, id, nullptr);
        button->Create(SHAPE_KEY, m_pPanel.get(), KEY_TOP_LEFT, nullptr, id, 0);
        button->SetAnimated(0);
        button->SetSelected(selected);
    };
    push(m_pMake, "ANI_CWPUZZLE_CWMAKEBTN", kCrosswordMakeId);
    push(m_pHint, "ANI_CWPUZZLE_CWHINTBTN", kCrosswordHintId);
    push(m_pCheck, "ANI_CWPUZZLE_CWCHECKBTN", kCrosswordCheckId);
    toggle(m_pSolve, "ANI_CWPUZZLE_CWSOLVEBTN", kCrosswordSolveId, false);
    // The button starts in the state m_nLanguage holds, because OnLanguage later copies the
    // button's state back into it.
    toggle(m_pLanguage, "ANI_CWPUZZLE_CWLANGUAGEBTN", kCrosswordLanguageId, m_nLanguage != 0);
    toggle(m_pSize, "ANI_CWPUZZLE_CWSIZEBTN", kCrosswordSizeId, true);
    if (GetAppInt("FOREIGN_IS_NATIVE") == 1 && m_pLanguage->HasWindow())
        ui::showWindow(m_pLanguage->GetSafeHwnd(), ui::SW_HIDE);
    // Only a starting place for the character bar; OnCanvasKillActive replaces it with the point
    // the frame returns.
    m_ptCharBar = small ? ui::Point{432, 421} : ui::Point{520, 480};
}

// Hint and check are hidden while the solve button is selected. The null tests let this run when
// the controls don't exist.
void CCanvasCrossword::ShowHintAndCheck() {
    const int cmd = m_pSolve && m_pSolve->IsSelected() ? ui::SW_HIDE : ui::SW_SHOW;
    for (TPushButton* b : {m_pHint.get(), m_pCheck.get()})
        if (b && b->HasWindow()) ui::showWindow(b->GetSafeHwnd(), cmd);
}

// Throws away the current puzzle and builds a new one from m_words in the chosen language
// direction. The old lists, solve state and grid are cleared even when there are no words, which
// leaves the game blank.
void CCanvasCrossword::Make() {
    // The grid stands for all the controls here: BuildControls makes them together, so the others
    // are used without a test.
    if (!m_pGrid || !m_pGrid->HasWindow()) return;
    m_pAcross->ResetContent();
    m_pDown->ResetContent();
    m_pSolve->SetSelected(0);
    m_pGrid->ClearPuzzle();
    if (m_words.empty()) return;
    // The language setting swaps the two arguments. A pair {casa, house} is added as casa, house
    // when m_nLanguage is 0 and as house, casa otherwise.
    for (const auto& [foreign, native] : m_words) {
        if (m_nLanguage == 0)
            m_pGrid->AddWord(foreign, native);
        else
            m_pGrid->AddWord(native, foreign);
    }
    // Must run before the lists are filled, since the loops below read the entries it has placed.
    m_pGrid->NewPuzzle();
    // The items follow the grid's lists, so an item's index is its entry's place there (a value would
    // give the item a note).
    for (const CrosswordEntry* e : m_pGrid->GetAcrossList()) m_pAcross->AddItem(ClueText(*e), 0, 0);
    for (const CrosswordEntry* e : m_pGrid->GetDownList()) m_pDown->AddItem(ClueText(*e), 0, 0);
    // The solve button was released above, so hint and check come back if the last puzzle ended
    // with the solution showing.
    ShowHintAndCheck();
    // OnSolved disables the grid, and a new puzzle has to accept input again.
    if (!ui::isWindowEnabled(m_pGrid->GetSafeHwnd())) ui::enableWindow(m_pGrid->GetSafeHwnd(), true);
    for (TOWNERDRAWLB* list : {m_pAcross.get(), m_pDown.get()}) {
        ui::showWindow(list->GetSafeHwnd(), ui::SW_SHOW);
        ui::invalidateRect(list->GetSafeHwnd(), nullptr, true);
    }
    // Where the grid lies in the main window and what it holds, for whoever follows the game in the log.
    ui::HWND top = m_hWnd;
    while (ui::getParent(top)) top = ui::getParent(top);
    const Rect at = ui::mapWindowRect({}, top, ui::getWindowRect(m_pGrid->GetSafeHwnd()));
    LogInfo("Crossword: made %zu across, %zu down of %zu words; grid of %d at %d,%d", m_pGrid->GetAcrossList().size(),
            m_pGrid->GetDownList().size(), m_words.size(), m_nGridSize, at.left, at.top);
    for (const auto* list : {&m_pGrid->GetAcrossList(), &m_pGrid->GetDownList()})
        for (const CrosswordEntry* e : *list)
            LogInfo("Crossword: entry %d %s %d,%d %s", e->number, e->direction ? "across" : "down", e->x, e->y,
                    e->word.c_str());
}

// Clears the words together with everything made from them, so no clue or entry of the old puzzle
// stays on screen. Each control is tested because it may not exist.
void CCanvasCrossword::EmptyWords() {
    m_words.clear();
    if (m_pAcross) m_pAcross->ResetContent();
    if (m_pDown) m_pDown->ResetContent();
    if (m_pSolve) m_pSolve->SetSelected(0);
    if (m_pGrid) m_pGrid->ClearPuzzle();
}

// Refills m_words with the pairs up to the current chapter. At chapter 3, a record for chapter 3
// is taken and one for chapter 4 is left out. Without the main application the limit is 1; without
// course data the list stays empty.
void CCanvasCrossword::LoadWords() {
    m_words.clear();
    CMainApp* app = GetMainApp();
    m_nChapterLimit = app ? app->m_nCurrentChapter : 1;
    TFrameWindow* frame = GetFrameWindow();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return;
    const DataList& list = info->m_GlobalDataManager.m_dlCrossword;
    if (!list.GetList()) return;
    for (CDATABase* record : *list.GetList()) {
        const auto* pair = dynamic_cast<const CDATAGCrossword*>(record);
        if (pair && StringToInt(pair->m_strChapter) <= m_nChapterLimit)
            m_words.emplace_back(pair->m_strForeignWord, pair->m_strNativeWord);
    }
}

void CCanvasCrossword::OnCanvasSetActive() {
    EmptyWords();
    // After EmptyWords, which releases the solve button that this reads.
    ShowHintAndCheck();
    // Reloaded at each activation, so a change of chapter is picked up. The grid stays blank until
    // Make runs.
    LoadWords();
    if (CMainFrame* frame = GetMainFrame()) frame->ShowCharBar(true, &m_ptCharBar);
    LogInfo("Crossword: %zu words within chapter %d", m_words.size(), m_nChapterLimit);
}

void CCanvasCrossword::OnCanvasKillActive() {
    EmptyWords();
    // Hiding the bar returns a point, which is kept and handed back at the next activation.
    if (CMainFrame* frame = GetMainFrame()) m_ptCharBar = frame->ShowCharBar(false);
}

// Words and clues trade places, so the puzzle can't be converted and is made anew.
void CCanvasCrossword::OnLanguage() {
    m_nLanguage = m_pLanguage->IsSelected() ? 1 : 0;
    Make();
}

// The grid's own state decides between solution and entries, while ShowHintAndCheck goes by the
// button.
void CCanvasCrossword::OnSolve() {
    if (m_pGrid->IsSolutionShown())
        m_pGrid->RedrawEntries();
    else
        m_pGrid->ShowSolution();
    ShowHintAndCheck();
}

// Switches between 15 and 10 cells and makes a new puzzle, as entries placed for one size don't
// carry over to the other.
void CCanvasCrossword::OnSize() {
    m_pAcross->ResetContent();
    m_pDown->ResetContent();
    // The grid is a child of the panel, so its screen rectangle is converted to panel coordinates
    // before it is moved.
    const Rect r = ui::mapWindowRect({}, m_pPanel->GetSafeHwnd(), ui::getWindowRect(m_pGrid->GetSafeHwnd()));
    // The two shifts cancel out. In the small layout the grid goes from 305, 97 to 345, 137 for 10
    // cells, and back again for 15.
    const int shift = m_nGridSize == 15 ? 40 : -40;
    const int size = m_nGridSize == 15 ? 10 : 15;
    m_pGrid->ResizeGrid(r.left + shift, r.top + shift, size);
    // Changed only after shift and size have been worked out from the old value, and before Make,
    // which logs it.
    m_nGridSize = size;
    m_pSolve->SetSelected(0);
    Make();
    // Make returns before its own call to this when there are no words, and the solve button has
    // just been released.
    ShowHintAndCheck();
}

void CCanvasCrossword::OnButtonUp(unsigned id) {
    if (!m_pGrid) return;
    switch (id) {
    case kCrosswordMakeId:
        Make();
        break;
    case kCrosswordLanguageId:
        OnLanguage();
        break;
    case kCrosswordCheckId:
        m_pGrid->CheckEntries();
        break;
    case kCrosswordSolveId:
        OnSolve();
        break;
    case kCrosswordSizeId:
        OnSize();
        break;
    case kCrosswordHintId:
        m_pGrid->GiveHint();
        break;
    default:
        break;
    }
}

// Shows the clue of the entry chosen in the grid. A nonzero direction means across, which decides
// the list to search.
void CCanvasCrossword::OnGridSelect(const CrosswordEntry* entry) {
    if (!entry || !m_pAcross) return;
    TOWNERDRAWLB* own = entry->direction ? m_pAcross.get() : m_pDown.get();
    TOWNERDRAWLB* other = entry->direction ? m_pDown.get() : m_pAcross.get();
    const int found = own->FindItem(ClueText(*entry));
    // An index of -1 clears the other list, so only one clue is marked at a time. Setting a
    // selection by message sends no LBN_SELCHANGE, so this doesn't lead back into OnClueSelect.
    ui::sendMessage(other->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(-1), 0);
    ui::sendMessage(own->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(found), 0);
}

// The opposite way to OnGridSelect: the chosen item's index picks the entry from the grid's list
// for that direction.
void CCanvasCrossword::OnClueSelect(bool across) {
    TOWNERDRAWLB* own = across ? m_pAcross.get() : m_pDown.get();
    TOWNERDRAWLB* other = across ? m_pDown.get() : m_pAcross.get();
    const auto index = static_cast<int>(ui::sendMessage(own->GetSafeHwnd(), ui::LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL gives a negative value when nothing is selected.
    if (index < 0) return;
    const std::vector<CrosswordEntry*>& entries = across ? m_pGrid->GetAcrossList() : m_pGrid->GetDownList();
    if (index >= static_cast<int>(entries.size())) return;
    ui::sendMessage(other->GetSafeHwnd(), ui::LB_SETCURSEL, static_cast<ui::WPARAM>(-1), 0);
    m_pGrid->SelectEntry(entries[static_cast<std::size_t>(index)]);
}

void CCanvasCrossword::OnSolved() {
    // The finished puzzle takes no more input until Make enables the grid again.
    ui::enableWindow(m_pGrid->GetSafeHwnd(), false);
    static const char* const kPraise[] = {"SND_EX_PRAISE4", "SND_EX_PRAISE3", "SND_EX_PRAISE2", "SND_EX_PRAISE1"};
    // The clock picks the praise, changing every 10 ticks: at tick 12340, 1234 % 4 is 2, which is
    // SND_EX_PRAISE2.
    const char* prompt = kPraise[(platform::tickCount() / 10) % 4];
    LogInfo("Crossword: solved, praise %s", prompt);
    if (TFrameWindow* frame = GetFrameWindow()) frame->PlayPrompt(prompt, 0, true, true);
}

ui::LRESULT CCanvasCrossword::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_BUTTON_UP:
        OnButtonUp(static_cast<unsigned>(wParam));
        return 0;
    case MSG_CROSSWORD_SELECT:
        // The message carries a pointer to the grid's entry in wParam; it is used during this call
        // and not kept.
        OnGridSelect(reinterpret_cast<const CrosswordEntry*>(wParam));
        return 0;
    case MSG_CROSSWORD_SOLVED:
        if (m_pGrid) OnSolved();
        return 0;
    case ui::WM_COMMAND:
        // For a control's WM_COMMAND the high word is the notice and the low word the control's
        // id, which tells the two lists apart.
        if (ui::HIWORD(wParam) == ui::LBN_SELCHANGE && m_pGrid) {
            if (ui::LOWORD(wParam) == kCrosswordAcrossId) OnClueSelect(true);
            if (ui::LOWORD(wParam) == kCrosswordDownId) OnClueSelect(false);
            return 0;
        }
        break;
    case ui::WM_WINDOWPOSCHANGED: {
        // The base class goes first, so the panel is centred after the move or resize has been
        // handled.
        const LRESULT result = TCanvas::WindowProc(message, wParam, lParam);
        CentrePanel();
        return result;
    }
    default:
        break;
    }
    return TCanvas::WindowProc(message, wParam, lParam);
}

/*
 * Shows a crossword in a child window and lets the learner fill it in with mouse and keyboard.
 * Once the window exists, AddWord collects words and clues, and NewPuzzle runs the generator,
 * whose callback writes positions into the entries before they are numbered. Solution and typed
 * letters are kept apart, so either can be painted at any time. The caret marks the current cell
 * and m_pCurrent the entry being typed, which together steer typing, deleting and hints. The owner
 * learns of selections, Enter, Tab and a solved puzzle through messages.
 */
#include "exercises/games/CrosswordGrid.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/core/TextCase.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

constexpr char kBlock = '*';
constexpr char kClassName[] = "PLVCrossWordGrid";
const ui::COLORREF kWhite = ui::PALETTERGB(255, 255, 255);
const ui::COLORREF kBlack = ui::RGB(0, 0, 0);
const ui::COLORREF kLetter = ui::PALETTERGB(74, 8, 206);
// Wrong letters: a darker red than pure red (which reads on the white cells at only 4.0:1), one that
// every course palette holds.
const ui::COLORREF kWrong = ui::PALETTERGB(204, 0, 0);
const ui::COLORREF kNumber = ui::PALETTERGB(128, 0, 0);
const ui::COLORREF kCaretFrame = ui::PALETTERGB(255, 64, 0);
constexpr ui::UINT kLetterFormat = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE | ui::DT_NOPREFIX;
constexpr ui::UINT kNumberFormat = ui::DT_LEFT | ui::DT_TOP | ui::DT_SINGLELINE | ui::DT_NOPREFIX;

ui::FontPtr MakeFont(const char* face, int height, int weight) {
    ui::LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfFaceName = face;
    return ui::Font::create(lf);
}

// Compares without regard to case, accented letters included. The casts keep codes above 127 from
// turning negative: é (0xE9) must be looked up as 233.
bool SameLetter(char a, char b) {
    return platform::cp1252::toUpper(static_cast<unsigned char>(a)) ==
           platform::cp1252::toUpper(static_cast<unsigned char>(b));
}

} // namespace

// The generator receives `this` as its user value, which OnWordPlaced casts back.
CCrosswordGrid::CCrosswordGrid()
    : m_indexFont(MakeFont("IndexFont", 10, 200)), m_textFont(MakeFont("TextFont", kCell * 4 / 5, ui::FW_BOLD)),
      m_generator(&CCrosswordGrid::OnWordPlaced, this) {}

// The window goes while this class is still whole; in a base destructor, virtual calls would no
// longer reach the WindowProc below.
CCrosswordGrid::~CCrosswordGrid() {
    if (HasWindow()) DestroyWindow();
}

bool CCrosswordGrid::CreateCrosswordWindow(HWND owner, ui::Point topLeft, UINT id, int n) {
    // The generator's own limit is applied here too, so both sides always agree on N and on the
    // size of the buffer passed between them.
    m_nSize = std::clamp(n, 1, CCrosswordGenerator::kMaxSide);
    m_owner = owner;
    m_nId = id;
    ui::WindowClass cls;
    cls.name = kClassName;
    cls.style = ui::CS_OWNDC;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls); // a class registered before stays as it was
    // N cells have N + 1 lines, hence the extra pixel for the closing line at the right and
    // bottom.
    const int side = m_nSize * kCell + 1;
    return CreateBound(ui::WS_EX_CONTROLPARENT | ui::WS_EX_TOOLWINDOW, kClassName, "PLVCrossWord",
                       ui::WS_CHILD | ui::WS_VISIBLE,
                       ui::Rect{topLeft.x, topLeft.y, topLeft.x + side, topLeft.y + side},
                       owner, id);
}

int CCrosswordGrid::AddWord(const std::string& word, const std::string& clue) {
    const int added = m_generator.AddWord(word.c_str());
    // An entry is kept only if the generator took the word; a refused word would otherwise stay in
    // the list without ever being placed.
    if (added) {
        auto entry = std::make_unique<CrosswordEntry>();
        entry->word = word;
        entry->clue = clue;
        m_allWords.push_back(std::move(entry));
    }
    return added;
}

int CCrosswordGrid::OnWordPlaced(void* user, int x, int y, const char* word, int across) {
    auto* self = static_cast<CCrosswordGrid*>(user);
    // The first entry of that word not yet placed: a word listed twice fills both of its entries.
    for (const auto& e : self->m_allWords) {
        if (e->placed || e->word != word) continue;
        e->placed = 1;
        e->x = x;
        e->y = y;
        e->direction = across;
        // The end cell is inclusive: a three-letter word across from (3, 5) ends at (5, 5).
        const int last = static_cast<int>(e->word.size()) - 1;
        e->endX = across ? x + last : x;
        e->endY = across ? y : y + last;
        break;
    }
    return 0;
}

// Must run after the generator, since only entries marked as placed are numbered. Words that found
// no room stay in m_allWords but get no number and appear in neither direction list.
void CCrosswordGrid::NumberEntries() {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < m_allWords.size(); ++i)
        if (m_allWords[i]->placed) order.push_back(i);
    // Top to bottom, left to right; of two sharing a start cell the one added later comes first.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const CrosswordEntry& ea = *m_allWords[a];
        const CrosswordEntry& eb = *m_allWords[b];
        if (ea.y != eb.y) return ea.y < eb.y;
        if (ea.x != eb.x) return ea.x < eb.x;
        return a > b;
    });
    m_numbers.clear();
    m_across.clear();
    m_down.clear();
    int number = 0;
    const CrosswordEntry* previous = nullptr;
    for (std::size_t i : order) {
        // The direction lists borrow this pointer; m_allWords owns the entry, so they have to be
        // emptied whenever it is.
        CrosswordEntry* e = m_allWords[i].get();
        // The number rises only when the start cell changes: starts at (0, 0), (0, 0) and (2, 0)
        // get 1, 1 and 2.
        if (!previous || previous->x != e->x || previous->y != e->y) ++number;
        e->number = number;
        previous = e;
        m_numbers.push_back({number, e->x, e->y, e->direction});
        (e->direction ? m_across : m_down).push_back(e);
    }
}

ui::DeviceContext CCrosswordGrid::DC() { return ui::desktop().clientDC(m_hWnd); }

void CCrosswordGrid::DrawGrid(ui::DeviceContext& dc) {
    const int side = m_nSize * kCell;
    for (int i = 0; i <= m_nSize; ++i) {
        dc.fillSolidRect({i * kCell, 0, i * kCell + 1, side + 1}, kBlack);
        dc.fillSolidRect({0, i * kCell, side + 1, i * kCell + 1}, kBlack);
    }
    for (int x = 0; x < m_nSize; ++x)
        for (int y = 0; y < m_nSize; ++y) {
            // Without a puzzle there is no solution to read, and all cells are painted white.
            const bool block = HasPuzzle() && Solution(x, y) == kBlock;
            dc.fillSolidRect({x * kCell + 1, y * kCell + 1, x * kCell + kCell, y * kCell + kCell},
                             block ? kBlack : kWhite);
        }
}

// Fills the cell before drawing, which also wipes the entry number in its corner, so callers draw
// the numbers again afterwards. A '\0' just clears the cell, as Backspace needs.
void CCrosswordGrid::DrawLetter(ui::DeviceContext& dc, int x, int y, char letter, ui::COLORREF colour) {
    dc.fillSolidRect({x * kCell + 1, y * kCell + 1, x * kCell + kCell, y * kCell + kCell}, kWhite);
    if (letter == kBlock || letter == '\0') return;
    ui::DcStateSaver saver(dc);
    dc.selectFont(m_textFont);
    dc.setTextColor(colour);
    dc.setBkMode(ui::TRANSPARENT);
    ui::Rect box = LetterBox(x, y);
    dc.drawText(std::string_view(&letter, 1), box, kLetterFormat);
}

// Painting and ReportShownTexts both use this box, so the reported position of a letter is the one
// it is drawn at.
ui::Rect CCrosswordGrid::LetterBox(int x, int y) {
    return {x * kCell + 1, y * kCell + 1, x * kCell + kCell + 1, y * kCell + kCell + 1};
}

ui::Rect CCrosswordGrid::NumberBox(const CrosswordNumber& label) {
    return {label.x * kCell + 1, label.y * kCell, label.x * kCell + kCell, label.y * kCell + kCell};
}

void CCrosswordGrid::DrawNumber(ui::DeviceContext& dc, const CrosswordNumber& label) {
    ui::DcStateSaver saver(dc);
    dc.selectFont(m_indexFont);
    dc.setTextColor(kNumber);
    dc.setBkMode(ui::TRANSPARENT);
    ui::Rect box = NumberBox(label);
    dc.drawText(std::to_string(label.number), box, kNumberFormat);
}

void CCrosswordGrid::ReportShownTexts(std::vector<ui::ShownText>& texts) {
    if (!HasWindow() || !HasPuzzle()) return;
    // The letters as the learner typed them (or the solution once shown) and the entries' numbers,
    // each in its cell, as the painting draws them.
    ui::DeviceContext dc = DC();
    ui::DcStateSaver saver(dc);
    dc.selectFont(m_textFont);
    dc.setTextColor(kLetter);
    for (int x = 0; x < m_nSize; ++x)
        for (int y = 0; y < m_nSize; ++y) {
            // Follows the same flag as OnPaint, so the report matches what is on screen.
            const char letter = m_bSolutionShown ? Solution(x, y) : Entered(x, y);
            if (letter != kBlock && letter != '\0')
                texts.push_back(ui::drawnText(dc, std::string_view(&letter, 1), LetterBox(x, y), kLetterFormat));
        }
    dc.selectFont(m_indexFont);
    dc.setTextColor(kNumber);
    // An across and a down entry starting on one cell share its number: it shows once.
    const CrosswordNumber* previous = nullptr;
    // NumberEntries leaves equal numbers next to each other, so comparing with the previous label
    // is enough.
    for (const CrosswordNumber& label : m_numbers) {
        if (!previous || previous->number != label.number)
            texts.push_back(ui::drawnText(dc, std::to_string(label.number), NumberBox(label), kNumberFormat));
        previous = &label;
    }
}

void CCrosswordGrid::DrawNumbers(ui::DeviceContext& dc) {
    for (const CrosswordNumber& label : m_numbers) DrawNumber(dc, label);
}

void CCrosswordGrid::DrawNumberAt(ui::DeviceContext& dc, int x, int y) {
    // Labels sharing a cell carry the same number, so the first match suffices.
    for (const CrosswordNumber& label : m_numbers)
        if (label.x == x && label.y == y) {
            DrawNumber(dc, label);
            return;
        }
}

// The position is kept in pixels, not cells, and is remembered so that OnSetFocus can put a newly
// made caret back where it was.
void CCrosswordGrid::MoveCaret(ui::Point p) {
    m_ptCaret = p;
    ui::setCaretPos(m_hWnd, p);
}

void CCrosswordGrid::NewPuzzle() {
    m_bSolutionShown = false;
    ui::hideCaret(m_hWnd);
    MoveCaret({0, 0});
    // Starts as all blocks because the generator writes nothing when its word list is empty.
    m_solution.assign(static_cast<std::size_t>(m_nSize * m_nSize), kBlock);
    m_generator.GenerateCrossword(m_solution.data(), m_nSize);
    // The callback has filled in the positions by now; numbering any earlier would find no placed
    // entry.
    NumberEntries();
    ui::DeviceContext dc = DC();
    DrawGrid(dc);
    DrawNumbers(dc);
    // '\0' stands for a cell not yet filled. Blocks are copied over from the solution, so the
    // typed letters can be tested for blocks on their own.
    m_entered.assign(m_solution.size(), '\0');
    for (std::size_t i = 0; i < m_solution.size(); ++i)
        if (m_solution[i] == kBlock) m_entered[i] = kBlock;
    ui::showCaret(m_hWnd);
}

void CCrosswordGrid::ClearPuzzle() {
    m_bSolutionShown = false;
    // Frees the entries. Pointers the owner received with MSG_CROSSWORD_SELECT are invalid from
    // here on, as are those in the lists below.
    m_allWords.clear();
    m_solution.clear();
    m_across.clear();
    m_down.clear();
    m_numbers.clear();
    m_generator.ClearWords();
    // Would otherwise point to a freed entry that the next key press uses.
    m_pCurrent = nullptr;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void CCrosswordGrid::ResizeGrid(int x, int y, int n) {
    ui::hideCaret(m_hWnd);
    m_nSize = std::clamp(n, 1, CCrosswordGenerator::kMaxSide);
    // A layout is indexed by the side it was made for, so it cannot survive a change of size. The
    // words go as well and must be added again before NewPuzzle.
    ClearPuzzle();
    const int side = m_nSize * kCell + 1;
    ui::moveWindow(m_hWnd, {x, y, x + side, y + side});
    ui::invalidateRect(m_hWnd, nullptr, true);
    ui::showCaret(m_hWnd);
}

// Meant for calls from outside the grid: unlike a click, it sends the owner no selection message.
void CCrosswordGrid::SelectEntry(CrosswordEntry* entry) {
    if (m_bSolutionShown || !entry) return;
    // Focus comes first, because gaining it creates the caret and puts it at the old cell; the
    // move below then takes it to the entry's start.
    ui::setFocus(m_hWnd);
    m_pCurrent = entry;
    MoveCaret({entry->x * kCell, entry->y * kCell});
}

void CCrosswordGrid::ShowSolution() {
    if (!HasPuzzle()) return;
    ui::hideCaret(m_hWnd);
    DrawSolution();
    // From here painting shows the solution, and clicks, checks and hints are ignored. The typed
    // letters are untouched, so RedrawEntries can bring them back.
    m_bSolutionShown = true;
}

void CCrosswordGrid::DrawSolution() {
    ui::DeviceContext dc = DC();
    for (int x = 0; x < m_nSize; ++x)
        for (int y = 0; y < m_nSize; ++y)
            if (Solution(x, y) != kBlock) DrawLetter(dc, x, y, Solution(x, y), kLetter);
    DrawNumbers(dc);
}

// Returns from the shown solution to the learner's letters, and also serves as the normal repaint.
// Besides drawing it picks a current entry if there is none, tells the owner about it and takes
// the focus.
void CCrosswordGrid::RedrawEntries() {
    if (!HasPuzzle() || !ui::isWindowEnabled(m_hWnd)) return;
    {
        ui::DeviceContext dc = DC();
        for (int x = 0; x < m_nSize; ++x)
            for (int y = 0; y < m_nSize; ++y)
                if (Solution(x, y) != kBlock) DrawLetter(dc, x, y, Entered(x, y), kLetter);
        DrawNumbers(dc);
    }
    // Falls back to an entry through the top left cell, across before down; if neither exists,
    // nothing is selected.
    if (!m_pCurrent) m_pCurrent = EntryThrough(m_across, 0, 0);
    if (!m_pCurrent) m_pCurrent = EntryThrough(m_down, 0, 0);
    if (m_pCurrent) {
        // The message is handled before sendMessage returns, and the owner may destroy this grid
        // meanwhile. The token shows that, and no member may be touched once it has expired.
        const auto life = GetLifeToken();
        ui::sendMessage(m_owner, MSG_CROSSWORD_SELECT, reinterpret_cast<WPARAM>(m_pCurrent), 0);
        if (life.expired()) return;
    }
    m_bSolutionShown = false;
    ui::setFocus(m_hWnd);
    ui::showCaret(m_hWnd);
}

void CCrosswordGrid::CheckEntries() {
    if (!HasPuzzle() || m_bSolutionShown) return;
    ui::hideCaret(m_hWnd);
    ui::DeviceContext dc = DC();
    for (int x = 0; x < m_nSize; ++x)
        for (int y = 0; y < m_nSize; ++y) {
            const char entered = Entered(x, y);
            // Empty cells are not counted as wrong, and right letters keep their colour.
            if (entered == kBlock || entered == '\0' || SameLetter(entered, Solution(x, y))) continue;
            // The red is only painted, not stored: the next RedrawEntries shows the letter in the
            // normal colour again.
            DrawLetter(dc, x, y, entered, kWrong);
        }
    DrawNumbers(dc);
    ui::showCaret(m_hWnd);
}

void CCrosswordGrid::GiveHint() {
    if (!HasPuzzle() || !m_pCurrent || m_bSolutionShown) return;
    ui::setFocus(m_hWnd);
    const ui::Point cell = GetCaretCell();
    // Goes through the typing path, so a hint advances the caret and can complete the puzzle like
    // a typed letter.
    TypeChar(Solution(cell.x, cell.y));
}

CrosswordEntry* CCrosswordGrid::EntryThrough(const std::vector<CrosswordEntry*>& list, int x, int y) const {
    for (CrosswordEntry* e : list)
        if (e->Covers(x, y)) return e;
    return nullptr;
}

// Writes the letter at the caret, moves on within the current entry and tests whether the puzzle
// is complete. The letter is stored in the case typed, since the comparison ignores case.
void CCrosswordGrid::TypeChar(char c) {
    if (c == kBlock || !HasPuzzle() || !m_pCurrent) return;
    const ui::Point cell = GetCaretCell();
    if (cell.x >= m_nSize || cell.y >= m_nSize) return;
    {
        ui::DeviceContext dc = DC();
        DrawLetter(dc, cell.x, cell.y, c, kLetter);
        DrawNumberAt(dc, cell.x, cell.y);
    }
    Entered(cell.x, cell.y) = c;
    // The caret stops at the entry's last cell: with endX 5 it moves on from 3 and 4 but stays at
    // 5, where another letter overwrites.
    if (m_pCurrent->direction == 1 && cell.x < m_pCurrent->endX) MoveCaret({m_ptCaret.x + kCell, m_ptCaret.y});
    if (m_pCurrent->direction == 0 && cell.y < m_pCurrent->endY) MoveCaret({m_ptCaret.x, m_ptCaret.y + kCell});
    // Starting from false when the solution is shown keeps the solved sequence from running again.
    bool solved = !m_bSolutionShown;
    // Every cell that is not a block must match; the first empty or wrong one ends the test.
    for (std::size_t i = 0; i < m_solution.size() && solved; ++i)
        if (m_solution[i] != kBlock) solved = m_entered[i] != '\0' && SameLetter(m_entered[i], m_solution[i]);
    if (solved)
        RunSolvedSequence();
    else
        ui::showCaret(m_hWnd);
}

void CCrosswordGrid::Backspace() {
    if (!HasPuzzle() || !m_pCurrent) return;
    ui::hideCaret(m_hWnd);
    const ui::Point cell = GetCaretCell();
    {
        ui::DeviceContext dc = DC();
        DrawLetter(dc, cell.x, cell.y, '\0', kLetter);
        DrawNumberAt(dc, cell.x, cell.y);
    }
    Entered(cell.x, cell.y) = '\0';
    // The cell under the caret is cleared first, then the caret steps back, but not past the
    // entry's start: with x 3, deleting at 5 moves to 4, and deleting at 3 stays there.
    if (m_pCurrent->direction == 1 && m_pCurrent->x < cell.x) MoveCaret({m_ptCaret.x - kCell, m_ptCaret.y});
    if (m_pCurrent->direction == 0 && m_pCurrent->y < cell.y) MoveCaret({m_ptCaret.x, m_ptCaret.y - kCell});
    ui::showCaret(m_hWnd);
}

void CCrosswordGrid::RunSolvedSequence() {
    m_bSolutionShown = true;
    // Posted rather than sent, so the owner does not handle it before the flashing below has
    // begun.
    ui::postMessage(m_owner, MSG_CROSSWORD_SOLVED, 0, 0);
    const ui::Rect client = ui::getClientRect(m_hWnd);
    // Eight inversions, an even number, leave the picture as it was, after about 800 ms during
    // which this thread is blocked.
    for (int i = 0; i < 8; ++i) {
        {
            ui::DeviceContext dc = DC();
            dc.invertRect(client);
        }
        // No message loop runs during the sequence, so each step has to be brought to the screen
        // explicitly.
        ui::desktop().present();
        platform::sleepMs(100);
    }
}

// The paint DC is opened and closed merely to validate the window, which stops further WM_PAINT
// messages. Drawing then uses the client DC, which is not limited to the invalid area.
void CCrosswordGrid::OnPaint() {
    { ui::PaintDC validate(m_hWnd); }
    ui::DeviceContext dc = DC();
    // Lines and blocks too, so a grid that was covered comes back whole.
    DrawGrid(dc);
    if (!HasPuzzle()) return;
    if (m_bSolutionShown)
        DrawSolution(); // the caret stays as it is
    else
        RedrawEntries();
}

void CCrosswordGrid::OnLButtonDown(ui::Point p) {
    if (!HasPuzzle() || m_bSolutionShown) return;
    const int x = p.x / kCell, y = p.y / kCell;
    // The signs are tested on p itself, because division truncates towards zero and a slightly
    // negative position would count as cell 0.
    if (p.x < 0 || p.y < 0 || x >= m_nSize || y >= m_nSize || Solution(x, y) == kBlock) return;
    CrosswordEntry* a = EntryThrough(m_across, x, y);
    CrosswordEntry* d = EntryThrough(m_down, x, y);
    if (!a && !d) return; // a cell of no entry changes nothing
    // Where two entries cross, one starting at the clicked cell is preferred, across winning if
    // both do or neither does. If the preferred one is already current, the other is taken, so
    // repeated clicks on a crossing alternate between across and down.
    CrosswordEntry* pick;
    if (!a || !d)
        pick = a ? a : d;
    else if (a->x == x && a->y == y)
        pick = m_pCurrent == a ? d : a;
    else if (d->x == x && d->y == y)
        pick = m_pCurrent == d ? a : d;
    else
        pick = m_pCurrent == a ? d : a;
    m_pCurrent = pick;
    // The owner's handler may destroy the grid, so this is checked before any member is used
    // again.
    const auto life = GetLifeToken();
    ui::sendMessage(m_owner, MSG_CROSSWORD_SELECT, reinterpret_cast<WPARAM>(pick), 0);
    if (life.expired()) return;
    if (ui::getFocus() != m_hWnd) ui::setFocus(m_hWnd);
    // Placed after the message, so the caret ends on the clicked cell even if the owner's handler
    // called SelectEntry, which moves it to the entry's start.
    MoveCaret({x * kCell, y * kCell});
    ui::showCaret(m_hWnd);
}

void CCrosswordGrid::OnSetFocus() {
    // One pixel larger than a cell, so the frame covers the grid lines on all four sides.
    ui::Bitmap caret(kCell + 1, kCell + 1, ui::pixelFromRgb(0, 0, 0));
    const ui::Pixel frame = ui::pixelFromRgb(255, 64, 0);
    for (int i = 0; i <= kCell; ++i) {
        caret.set(i, 0, frame);
        caret.set(i, kCell, frame);
        caret.set(0, i, frame);
        caret.set(kCell, i, frame);
    }
    ui::createCaret(m_hWnd, std::move(caret));
    // Snaps to a cell corner: 2 * kCell stays put, while a position one pixel short of a line
    // moves up to it.
    MoveCaret({(m_ptCaret.x + 1) / kCell * kCell, (m_ptCaret.y + 1) / kCell * kCell});
    ui::showCaret(m_hWnd);
}

bool CCrosswordGrid::PreTranslateMessage(const ui::MSG& message) {
    if (message.hwnd != m_hWnd) return false;
    if (message.message == ui::WM_CHAR) {
        const char c = static_cast<char>(message.wParam & 0xFF);
        // Enter and Tab are handled as key presses below; their characters are swallowed so that
        // they do not land in a cell.
        if (c != '\r' && c != '\t') TypeChar(c);
        return true;
    }
    if (message.message == ui::WM_KEYDOWN) {
        switch (message.wParam) {
        case ui::VK_BACK:
            Backspace();
            // Reported as handled, since a backspace character arriving as WM_CHAR would be typed
            // into the cell.
            return true;
        // Enter and Tab are passed to the owner and reported as not handled. No member is used
        // after the message, so the owner may destroy the grid in response.
        case ui::VK_RETURN:
            ui::sendMessage(m_owner, MSG_CROSSWORD_ENTER, 0, 0);
            break;
        case ui::VK_TAB:
            ui::sendMessage(m_owner, MSG_CROSSWORD_TAB, 0, 0);
            break;
        default:
            break;
        }
    }
    return false;
}

ui::LRESULT CCrosswordGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    // Claims the background is erased: DrawGrid covers the whole client area, and erasing first
    // would only flicker.
    case ui::WM_ERASEBKGND:
        return 1;
    case ui::WM_LBUTTONDOWN:
        OnLButtonDown(ui::lParamToPoint(lParam));
        return 0;
    case ui::WM_SETFOCUS:
        OnSetFocus();
        return 0;
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}

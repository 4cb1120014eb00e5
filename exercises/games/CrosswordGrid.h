#pragma once
// The window in which the learner solves a crossword: it asks its generator for a layout, numbers
// the entries, draws blocks, letters and numbers, selects entries by mouse, takes typing through a
// caret, checks the letters, gives hints, shows the solution, and tells its owner when an entry is
// selected, the puzzle is solved, or Enter or Tab goes down.
#include <memory>
#include <string>
#include <vector>

#include "exercises/games/CrosswordGenerator.h"
#include "framework/Wnd.h"
#include "platform/ui/Font.h"

inline constexpr unsigned MSG_CROSSWORD_SELECT = 0x803C; // wParam: the current CrosswordEntry*
inline constexpr unsigned MSG_CROSSWORD_SOLVED = 0x803D; // posted
inline constexpr unsigned MSG_CROSSWORD_ENTER = 0x8044;
inline constexpr unsigned MSG_CROSSWORD_TAB = 0x8045;

struct CrosswordEntry {
    int number = 0;
    int x = 0, y = 0;       // start cell (column, row)
    int endX = 0, endY = 0; // last cell
    int placed = 0;
    int direction = 0; // 1 across, 0 down
    std::string word;
    std::string clue;
    // Whether the entry runs through cell (x, y).
    bool Covers(int cx, int cy) const {
        return direction ? cy == y && cx >= x && cx <= endX : cx == x && cy >= y && cy <= endY;
    }
};

struct CrosswordNumber {
    int number = 0;
    int x = 0, y = 0;
    int direction = 0;
};

class CCrosswordGrid : public TWnd {
public:
    static constexpr int kCell = 20;

    CCrosswordGrid();
    ~CCrosswordGrid() override;

    // A visible child of `owner` at `topLeft`, N x 20 + 1 pixels square.
    bool CreateCrosswordWindow(HWND owner, platform::ui::Point topLeft, UINT id, int n);
    int AddWord(const std::string& word, const std::string& clue);
    void NewPuzzle();
    void ClearPuzzle();
    void ResizeGrid(int x, int y, int n);
    void SelectEntry(CrosswordEntry* entry);
    void ShowSolution();
    void RedrawEntries();
    void CheckEntries();
    void GiveHint();

    const std::vector<CrosswordEntry*>& GetAcrossList() const { return m_across; }
    const std::vector<CrosswordEntry*>& GetDownList() const { return m_down; }
    const std::vector<std::unique_ptr<CrosswordEntry>>& GetAllWords() const { return m_allWords; }
    CrosswordEntry* GetCurrentEntry() const { return m_pCurrent; }
    bool HasPuzzle() const { return !m_solution.empty(); }
    bool IsSolutionShown() const { return m_bSolutionShown; }
    int GetSize() const { return m_nSize; }
    // Solution and entered letters, cell (x, y) at x * N + y ('*' blocks; 0 an empty entered cell).
    const std::string& GetSolution() const { return m_solution; }
    const std::string& GetEntered() const { return m_entered; }
    platform::ui::Point GetCaretCell() const { return {m_ptCaret.x / kCell, m_ptCaret.y / kCell}; }

    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    void ReportShownTexts(std::vector<platform::ui::ShownText>& texts) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static int OnWordPlaced(void* user, int x, int y, const char* word, int across);
    void NumberEntries();
    platform::ui::DeviceContext DC();
    void DrawGrid(platform::ui::DeviceContext& dc);
    void DrawLetter(platform::ui::DeviceContext& dc, int x, int y, char letter, platform::ui::COLORREF colour);
    void DrawNumber(platform::ui::DeviceContext& dc, const CrosswordNumber& label);
    // The cell's room for a letter, and for the number of an entry starting there.
    static platform::ui::Rect LetterBox(int x, int y);
    static platform::ui::Rect NumberBox(const CrosswordNumber& label);
    void DrawNumbers(platform::ui::DeviceContext& dc);
    void DrawNumberAt(platform::ui::DeviceContext& dc, int x, int y);
    void DrawSolution();
    void OnPaint();
    void OnLButtonDown(platform::ui::Point p);
    void OnSetFocus();
    void TypeChar(char c);
    void Backspace();
    void RunSolvedSequence();
    void MoveCaret(platform::ui::Point p);
    char& Entered(int x, int y) { return m_entered[static_cast<std::size_t>(x * m_nSize + y)]; }
    char Solution(int x, int y) const { return m_solution[static_cast<std::size_t>(x * m_nSize + y)]; }
    CrosswordEntry* EntryThrough(const std::vector<CrosswordEntry*>& list, int x, int y) const;

    int m_nSize = 15;
    HWND m_owner;
    UINT m_nId = 0;
    platform::ui::FontPtr m_indexFont;
    platform::ui::FontPtr m_textFont;
    std::string m_solution;
    std::string m_entered;
    std::vector<std::unique_ptr<CrosswordEntry>> m_allWords;
    std::vector<CrosswordEntry*> m_across;
    std::vector<CrosswordEntry*> m_down;
    std::vector<CrosswordNumber> m_numbers;
    CrosswordEntry* m_pCurrent = nullptr;
    bool m_bSolutionShown = false;
    platform::ui::Point m_ptCaret;
    CCrosswordGenerator m_generator;
};

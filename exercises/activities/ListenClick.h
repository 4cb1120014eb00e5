#pragma once
// The picture grid of the listen-and-click activity: four pictures in a 2 x 2 grid, a ring around
// the picture under the mouse, one click per question, then the right picture ringed light green,
// the others red, and the parent told whether the click was right. The parent fills the grid with
// four picture names per question (from the library it made current) and names the right cell.
#include <array>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"

class TResourceAnimation;
class TResourceManager;
namespace platform::ui {
class DeviceContext;
}

// Posted to the parent after a click: wParam 1 when the right picture was clicked, else 0.
inline constexpr unsigned MSG_PICTURE_CHOSEN = 0x8028;

class CListenClick : public TWnd {
public:
    using COLORREF = framework::COLORREF;
    static constexpr const char* kWindowClass = "PLVButton";

    CListenClick();
    ~CListenClick() override;
    CListenClick(const CListenClick&) = delete;
    CListenClick& operator=(const CListenClick&) = delete;

    // A visible child of `parent` at the rectangle (parent client coordinates).
    bool Create(TWnd* parent, int left, int top, int right, int bottom, int controlId);
    // New cells for the new size; the window moves there and is repainted.
    void SetGridRect(int left, int top, int right, int bottom);
    // The picture of that name in the current library, appended; a box names one that is missing.
    void AddPicture(const std::string& name);
    void LoadPicture(int resourceId);
    void ClearPictures();
    // Arms the grid for a question whose right picture is in `cell`.
    void SetCorrect(int cell);
    void RevealAnswer(platform::ui::DeviceContext& dc);
    // A 2-pixel ring just outside the cell; nothing for cell -1.
    void DrawCellFrame(platform::ui::DeviceContext& dc, int cell, COLORREF colour);
    void DrawPicture(platform::ui::DeviceContext& dc, const framework::Rect& rect, TResourceAnimation& picture, bool stretch);

    bool PreTranslateMessage(const platform::ui::MSG& message) override;

    // The cells for a client area of `width` x `height`: top left, top right, bottom left, bottom right.
    static std::array<framework::Rect, 4> CellsFor(int width, int height);

    const std::array<framework::Rect, 4>& GetCells() const { return m_rcCells; }
    int GetPictureCount() const { return static_cast<int>(m_pictures.size()); }
    int GetCorrect() const { return m_nCorrect; }
    int GetHover() const { return m_nHover; }
    bool IsRevealed() const { return m_bRevealed; }
    bool IsCaptured() const { return m_bCaptured; }
    int GetControlId() const { return m_nControlId; }

    COLORREF m_crBackground;
    COLORREF m_crHover;
    COLORREF m_crRight;
    COLORREF m_crWrong;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(platform::ui::Point point);
    // True when the release was taken (the default handling is skipped once revealed).
    bool OnLButtonUp();
    void OnPaint();

private:
    TResourceManager* m_pResourceManager; // the application's
    int m_nCorrect = 0;
    int m_nHover = -1;
    std::array<framework::Rect, 4> m_rcCells{};
    std::vector<TResourceAnimation*> m_pictures; // each holds a reference in the resource manager
    bool m_bCaptured = false;
    bool m_bRevealed = false;
    int m_nControlId = 0;
};

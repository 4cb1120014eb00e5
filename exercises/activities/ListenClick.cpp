/*
 * Shows four pictures in a grid, rings the one under the mouse and turns a click into a right or
 * wrong message for the parent. Pictures collect in m_pictures, and neither hovering nor picture
 * drawing starts until there are exactly four. SetCorrect arms the question, mouse moves keep
 * m_nHover up to date, and the button release judges that cell and reveals the answer. Rings are
 * drawn directly as things change, while OnPaint rebuilds them from m_nHover and m_bRevealed, so
 * both paths must agree. The parent calls ClearPictures before filling the grid for another
 * question.
 */
#include "exercises/activities/ListenClick.h"

#include "framework/Animation.h"
#include "framework/FrameworkApp.h"
#include "framework/StringTable.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TLibrary.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;
using framework::Rect;

namespace {

// The margin around the grid and the gap between its cells.
constexpr int kMargin = 2;
// Two facing rings take 2 pixels each, leaving 9 clear between them, so erasing one never touches
// its neighbour.
constexpr int kGap = 13;
// The rings' width, drawn within margin and gap.
constexpr int kRing = 2;
constexpr std::int32_t kAnimationType = 1;

void noLoadArt(ui::HWND owner, const std::string& what) {
    ui::messageBox(owner, GetAppString("NO_LOAD_ART") + what, GetAppString("TITLE"), ui::MB_OK);
}

} // namespace

CListenClick::CListenClick()
    : m_crBackground(ui::RGB(255, 255, 255)), m_crHover(ui::RGB(0, 255, 0)), m_crRight(ui::RGB(128, 255, 128)),
      m_crWrong(ui::RGB(255, 0, 0)), m_pResourceManager(::GetResourceManager()) {}

CListenClick::~CListenClick() {
    // Hands the pictures back to the resource manager while the list still exists.
    ClearPictures();
    if (HasWindow()) ui::destroyWindow(m_hWnd);
}

// For 317 x 217 the cells are (317 - 4 - 13) / 2 = 150 wide and 100 high; the second column starts
// at 2 + 150 + 13 = 165 and the second row at 115. An odd pixel left by the halving widens the
// right or bottom margin.
std::array<Rect, 4> CListenClick::CellsFor(int width, int height) {
    const int cw = (width - 2 * kMargin - kGap) / 2;
    const int ch = (height - 2 * kMargin - kGap) / 2;
    const int second = kMargin + cw + kGap;
    return {Rect::fromSize(kMargin, kMargin, cw, ch), Rect::fromSize(second, kMargin, cw, ch),
            Rect::fromSize(kMargin, kMargin + ch + kGap, cw, ch), Rect::fromSize(second, kMargin + ch + kGap, cw, ch)};
}

bool CListenClick::Create(TWnd* parent, int left, int top, int right, int bottom, int controlId) {
    m_nControlId = controlId;
    // Cells are relative to the client area, so only the size counts. They are set before the
    // window exists, so its first messages already find them.
    m_rcCells = CellsFor(right - left, bottom - top);
    ui::WindowClass cls;
    cls.name = kWindowClass;
    cls.style = ui::CS_GLOBALCLASS;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls);
    return CreateBound(ui::WS_EX_CONTROLPARENT, kWindowClass, "", ui::WS_CHILD | ui::WS_VISIBLE,
                       Rect{left, top, right, bottom}, parent ? parent->GetSafeHwnd() : HWND{}, 0);
}

void CListenClick::SetGridRect(int left, int top, int right, int bottom) {
    // Before the move, whose repaint uses the new cells.
    m_rcCells = CellsFor(right - left, bottom - top);
    if (HasWindow()) ui::moveWindow(m_hWnd, Rect{left, top, right, bottom}, true);
}

// A missing name appends nothing, so the count stays short of four and the grid shows no pictures
// and ignores mouse moves. Without a library it returns with no message.
void CListenClick::AddPicture(const std::string& name) {
    TLibrary* library = m_pResourceManager ? m_pResourceManager->GetLibrary(0) : nullptr;
    if (!library) return;
    std::int32_t id = 0;
    if (!library->FindName(name, id)) {
        noLoadArt(m_hWnd, name);
        return;
    }
    LoadPicture(id);
}

void CListenClick::LoadPicture(int resourceId) {
    auto* picture = dynamic_cast<TResourceAnimation*>(
        m_pResourceManager ? m_pResourceManager->FindResourceById(kAnimationType, resourceId, 0, 1, 1) : nullptr);
    // A resource that was not found and one of another class both end here, because the cast gives
    // null for either.
    if (!picture) {
        noLoadArt(m_hWnd, std::to_string(resourceId));
        return;
    }
    picture->LoadFrames(1, 1, 1);
    m_pictures.push_back(picture);
    // Earlier pictures need no repaint, as OnPaint draws none before the fourth. A fifth would
    // make the count wrong and blank the grid.
    if (m_pictures.size() == 4 && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void CListenClick::ClearPictures() {
    // One release per entry, matching the reference each entry holds, even if a picture appears
    // twice.
    for (TResourceAnimation* picture : m_pictures)
        if (m_pResourceManager) m_pResourceManager->ReleaseResource(picture);
    m_pictures.clear();
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

// Forgetting the old hover keeps a click from being judged on the previous question's cell. It
// does not repaint; old rings go with the invalidation from ClearPictures or the fourth picture.
void CListenClick::SetCorrect(int cell) {
    m_nCorrect = cell;
    m_nHover = -1;
    m_bRevealed = false;
    m_bCaptured = false;
}

void CListenClick::RevealAnswer(ui::DeviceContext& dc) {
    m_bRevealed = true;
    for (int cell = 0; cell < 4; ++cell) DrawCellFrame(dc, cell, cell == m_nCorrect ? m_crRight : m_crWrong);
}

void CListenClick::DrawCellFrame(ui::DeviceContext& dc, int cell, COLORREF colour) {
    // Lets callers pass m_nHover without testing for -1.
    if (cell < 0 || cell > 3) return;
    const Rect& r = m_rcCells[static_cast<std::size_t>(cell)];
    // A cell at 2, 2, 152, 102 gets the outer edge 0, 0, 154, 104. Four strips fill the space
    // between, so the picture itself is not painted over.
    const Rect outer{r.left - kRing, r.top - kRing, r.right + kRing, r.bottom + kRing};
    dc.fillSolidRect({outer.left, outer.top, outer.right, r.top}, colour);
    dc.fillSolidRect({outer.left, r.bottom, outer.right, outer.bottom}, colour);
    dc.fillSolidRect({outer.left, r.top, r.left, r.bottom}, colour);
    dc.fillSolidRect({r.right, r.top, outer.right, r.bottom}, colour);
}

void CListenClick::DrawPicture(ui::DeviceContext& dc, const Rect& rect, TResourceAnimation& picture, bool stretch) {
    const auto& frames = picture.GetFrames(1);
    // Without decoded pixels the cell just keeps the background.
    if (frames.empty() || frames.front().m_pixels.empty()) return;
    DrawDibPictureKeyed(dc, frames.front(), picture, rect, stretch);
}

bool CListenClick::PreTranslateMessage(const ui::MSG& message) {
    // Returning true marks the key press as handled, so it goes no further.
    if (message.message == ui::WM_KEYDOWN) return true;
    return TWnd::PreTranslateMessage(message);
}

void CListenClick::OnMouseMove(ui::Point point) {
    if (m_bRevealed || m_pictures.size() != 4) return;
    int hover = -1;
    // Capture keeps moves coming after the mouse leaves the window, which is how leaving is
    // noticed and the last ring erased. Over a gap or margin, hover is -1 but the capture stays.
    if (ui::getClientRect(m_hWnd).contains(point)) {
        if (!m_bCaptured) {
            ui::setCapture(m_hWnd);
            m_bCaptured = true;
        }
        for (int cell = 0; cell < 4; ++cell)
            if (m_rcCells[static_cast<std::size_t>(cell)].contains(point)) {
                hover = cell;
                break;
            }
    } else {
        ui::releaseCapture();
        m_bCaptured = false;
    }
    // Draws only when the cell changes, not on each move.
    if (hover == m_nHover) return;
    ui::DeviceContext dc = ui::desktop().windowDC(m_hWnd);
    DrawCellFrame(dc, m_nHover, m_crBackground);
    DrawCellFrame(dc, hover, m_crHover);
    m_nHover = hover;
}

bool CListenClick::OnLButtonUp() {
    if (m_bRevealed) return true;
    // A click between the cells is not an answer, and the question stays open.
    if (m_nHover != -1) {
        ui::releaseCapture();
        m_bCaptured = false;
        const bool right = m_nHover == m_nCorrect;
        {
            // The block ends the device context's life before the parent is told.
            ui::DeviceContext dc = ui::desktop().windowDC(m_hWnd);
            RevealAnswer(dc);
        }
        if (const HWND parent = ui::getParent(m_hWnd)) ui::postMessage(parent, MSG_PICTURE_CHOSEN, right ? 1 : 0, 0);
    }
    return false;
}

void CListenClick::OnPaint() {
    ui::PaintDC paint(m_hWnd);
    ui::DeviceContext& dc = paint.dc();
    if (ui::Palette* palette = GetActivePalette()) {
        // The shared_ptr has an empty owner, so it points to the palette but never deletes it.
        dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc.realizePalette();
    }
    dc.fillSolidRect(ui::getClientRect(m_hWnd), m_crBackground);
    if (m_pictures.size() != 4) return;
    // Rings come after the pictures; for hover -1 none is drawn.
    for (std::size_t i = 0; i < 4; ++i) DrawPicture(dc, m_rcCells[i], *m_pictures[i], true);
    if (m_bRevealed)
        RevealAnswer(dc);
    else
        DrawCellFrame(dc, m_nHover, m_crHover);
}

ui::LRESULT CListenClick::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_MOUSEMOVE: OnMouseMove(ui::lParamToPoint(lParam)); break;
    case ui::WM_LBUTTONUP:
        if (OnLButtonUp()) return 0;
        break;
    // PaintDC has already dealt with the paint request, so the base class is not called.
    case ui::WM_PAINT: OnPaint(); return 0;
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

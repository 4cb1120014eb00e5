/*
 * Turns the mouse messages of one child window into hover, press and click, and shows the result
 * by asking the subclass for state frames. WindowProc feeds OnMouseMove, OnPress and OnRelease;
 * entering takes the mouse capture, which is what makes leaving noticeable. A release only marks
 * the click as pending and invalidates the window, and the next Paint copies the surface to the
 * screen and then runs FireClick. Callbacks may destroy the button, so code that runs them holds a
 * life token and stops once it has expired.
 */
#include "framework/ButtonBase.h"

#include <chrono>

#include "framework/FrameWindow.h"
#include "framework/ProgramCursors.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {
// Posted to the button itself by a release: a click still pending when it arrives at a hidden button
// is dropped, so that it cannot fire when the button is shown again.
constexpr ui::UINT kDropHiddenClick = ui::WM_USER + 0x3F0;
} // namespace

// A steady clock does not jump when the system time is set, so the difference of two readings is a
// true duration; a single reading means nothing by itself.
std::uint64_t ButtonTimings::Now() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

ButtonTimings& GetButtonTimings() {
    static ButtonTimings timings;
    return timings;
}

TButtonBase::TButtonBase() { m_blitSettings = TBackDrop::DefaultSettings(); }

// The window goes here, while this class's members and message handler still exist; once this
// destructor has finished, a message would no longer reach this WindowProc.
TButtonBase::~TButtonBase() { DestroyWindow(); }

std::unique_ptr<TBackDrop> TButtonBase::MakePicture(int width, int height, std::uint8_t fill) {
    return std::make_unique<TBackDrop>(std::max(width, 0), std::max(height, 0), fill, 8);
}

// The owner is stored before the window is made, so messages arriving during creation already find
// it. The rectangle is in the owner's client coordinates with right and bottom exclusive: x 10 and
// width 80 give 10 to 90.
TButtonBase::BOOL TButtonBase::Create(int x, int y, int width, int height, TWnd* owner) {
    m_rcButton = {x, y, x + width, y + height};
    m_pOwner = owner;
    ui::WindowClass cls;
    cls.name = "CorvaneTButton";
    cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls); // a class registered before stays as it was
    m_hHandCursor = framework::LoadProgramCursor(framework::kHandCursorId);
    m_hArrowCursor = ui::loadCursor(ui::SystemCursor::Arrow);
    return CreateBound(0, cls.name, "TButton", ui::WS_CHILD | ui::WS_CLIPSIBLINGS, m_rcButton,
                       owner ? owner->GetSafeHwnd() : HWND{}, 0)
               ? 1
               : 0;
}

// Released only when this window holds the capture, so that a capture held by another window is
// not taken away.
void TButtonBase::ReleaseMouse() {
    if (HasWindow() && ui::getCapture() == m_hWnd) ui::releaseCapture();
}

// Works in two phases: while not tracking it waits for a point that passes HitTest, and while
// tracking it looks for the pointer leaving. A disabled button drops capture, tracking and a
// half-made press.
void TButtonBase::OnMouseMove(int x, int y) {
    if (!m_bEnabled) {
        ui::setCursor(m_hArrowCursor);
        ReleaseMouse();
        m_bTracking = 0;
        m_bPressed = 0;
        return;
    }
    if (!m_bTracking) {
        if (HitTest(x, y)) {
            // With the capture, moves outside the window arrive here too; without it the pointer
            // could leave unnoticed and the hover frame would stay.
            ui::setCapture(m_hWnd);
            m_bTracking = 1;
            OnEnter(x, y);
        }
        return;
    }
    // The point is relative to the button and the rectangle to the owner, so the corner is added
    // first: on a button spanning 100 to 180, x = 85 becomes 185 and is outside.
    if (!m_rcButton.contains({x + m_rcButton.left, y + m_rcButton.top})) {
        ReleaseMouse();
        m_bTracking = 0;
        m_bPressed = 0;
        OnLeave(x, y);
        return;
    }
    if (m_pHoverCallback) {
        // A copy: the callback may replace the button's callbacks, or destroy the button.
        const auto callback = m_pHoverCallback->Clone();
        ButtonEvent event{this, m_nCommandId, m_nUserValue};
        // Taken before the call, because afterwards the button itself may be gone and only the
        // token can still be asked.
        const auto alive = GetLifeToken();
        callback->Invoke(&event);
        if (alive.expired()) return;
    }
    // Inside the rectangle but outside the subclass's shape. The press is kept here, unlike above,
    // so coming back with the button still held shows the pressed frame again through OnEnter.
    if (!HitTest(x, y)) {
        ReleaseMouse();
        m_bTracking = 0;
        OnLeave(x, y);
    }
}

// The kind limits the frames: kind 1 keeps its normal look, kind 2 adds hover, kind 3 and above
// add pressed. For a selected toggle the base is 3, so hover is frame 4.
void TButtonBase::OnEnter(int x, int y) {
    m_bHover = 1;
    if (m_nKind >= 3 && m_bPressed)
        SetFrame(m_nFrameBase + 2, 0);
    else if (m_nKind >= 2)
        SetFrame(m_nFrameBase + 1, 0);
    if (m_bSetCursor) ui::setCursor(m_hHandCursor);
}

void TButtonBase::OnLeave(int x, int y) {
    m_bHover = 0;
    SetFrame(m_nFrameBase, 0);
    if (m_bSetCursor) ui::setCursor(m_hArrowCursor);
}

// Needs a preceding OnEnter: a press on a point that failed HitTest leaves the hover flag clear
// and is ignored.
void TButtonBase::OnPress(int x, int y, UINT flags) {
    if (!m_bHover) return;
    m_bPressed = 1;
    if (m_nKind >= 3) SetFrame(m_nFrameBase + 2, 0);
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::desktop().setActiveWindow(frame->GetSafeHwnd());
}

// Without hover the release does nothing, so dragging off the button before letting go cancels the
// click.
void TButtonBase::OnRelease(int x, int y, UINT flags) {
    if (!m_bHover) return;
    if (m_nKind == 6) {
        // The toggle flips before SetFrame, so the picture shown is already that of the new
        // selection, and the click handler sees the new value too.
        m_bSelected = !m_bSelected;
        m_nFrameBase = m_bSelected ? 3 : 0;
    }
    SetFrame(m_nFrameBase, 0);
    // The click waits for the paint that follows, so the released look is on the screen before the
    // handler runs. A hidden button may get no such paint; the message posted below clears the
    // mark in that case.
    m_bClickPending = 1;
    ReleaseMouse();
    m_bTracking = 0;
    m_bPressed = 0;
    ui::invalidateRect(m_hWnd, nullptr, true);
    ui::postMessage(m_hWnd, kDropHiddenClick, 0, 0);
}

// In message mode the owner handles the click later from its queue; in callback mode it runs here,
// inside the paint. A click in message mode is dropped when the owner has no window.
void TButtonBase::FireClick() {
    // Cleared first: whatever the click runs may paint this button again.
    m_bClickPending = 0;
    if (m_nClickMode == CLICK_MESSAGE && m_pOwner && m_pOwner->HasWindow()) {
        ui::postMessage(m_pOwner->GetSafeHwnd(), MSG_FLEXBUTTON_UP, static_cast<WPARAM>(m_nCommandId),
                        static_cast<LPARAM>(m_nUserValue));
        SetFrame(m_nFrameBase, 0);
    } else if (m_nClickMode == CLICK_CALLBACK && m_pClickCallback) {
        const auto callback = m_pClickCallback->Clone();
        ButtonEvent event{this, m_nCommandId, m_nUserValue};
        const auto alive = GetLifeToken();
        callback->Invoke(&event);
        // After a callback that destroyed the button, the SetFrame below would touch freed
        // members.
        if (alive.expired()) return;
        SetFrame(m_nFrameBase, 0);
    }
}

// Kinds below 4 only store the flag. For kind 4 with base 0, disabling shows frame 3 and enabling
// returns to frame 0.
void TButtonBase::Enable(BOOL enabled) {
    m_bEnabled = enabled != 0;
    if (m_nKind < 4) return;
    int frame = m_bEnabled ? m_nFrameBase : m_nFrameBase + 3;
    // A selected toggle has no disabled look (frame 6): it keeps its selected look.
    if (m_nKind == 6 && frame > 5) frame = m_nFrameBase;
    SetFrame(frame, 0);
}

// Sets the toggle from code without raising a click. The frame is forced so that it is drawn again
// even if its number is already current.
TButtonBase::BOOL TButtonBase::SetSelected(BOOL selected) {
    if (m_nKind != 6) return 0;
    m_bSelected = selected != 0;
    m_nFrameBase = m_bSelected ? 3 : 0;
    SetFrame(m_nFrameBase, 1);
    return 1;
}

// The button keeps its own clone, so the caller's object stays the caller's; null removes the
// callback.
void TButtonBase::SetClickCallback(const TCallback* callback) {
    m_pClickCallback = callback ? callback->Clone() : nullptr;
}

void TButtonBase::SetHoverCallback(const TCallback* callback) {
    m_pHoverCallback = callback ? callback->Clone() : nullptr;
}

// Switching either way ends capture, tracking and a half-made press, so the next move over the
// button starts afresh with OnEnter.
void TButtonBase::SetMouseInput(BOOL on) {
    m_bMouseInput = on;
    ReleaseMouse();
    m_bTracking = 0;
    m_bPressed = 0;
}

void TButtonBase::SetTextAlignment(int code) {
    m_nTextAlignment = code;
    // The frame number stays the same, so only a forced call gets past a subclass that skips the
    // current frame.
    SetFrame(m_nCurrentFrame, 1);
}

void TButtonBase::SetLampPlacement(int code) {
    m_nLampPlacement = code;
    SetFrame(m_nCurrentFrame, 1);
}

void TButtonBase::CreateSurface(int width, int height, BOOL force) {
    const TBackDrop* surface = GetSurface();
    if (!force && surface && surface->GetWidth() == width && surface->GetHeight() == height) return;
    m_pSurface.reset();
    if (HasWindow()) {
        const HWND parent = ui::getParent(m_hWnd);
        // Screen coordinates become the parent's, the form in which OnMouseMove and CopyBackground
        // read this rectangle.
        m_rcButton = ui::mapWindowRect({}, parent, ui::getWindowRect(m_hWnd));
    }
    m_nSurfaceWidth = width;
    m_nSurfaceHeight = height;
    m_pSurface = MakePicture(width, height, m_nSurfaceFill);
}

void TButtonBase::CopyBackground() {
    TBackDrop* surface = GetSurface();
    TBackDrop* background = m_pOwner ? m_pOwner->GetSurface() : nullptr;
    if (!surface || !background) return;
    Rect source = m_rcButton;
    // A button reaching below the owner's background copies only the rows that exist: rows 40 to
    // 60 over a background 50 high give 40 to 50.
    source.bottom = std::min(source.bottom, background->GetHeight());
    const int offset = m_pOwner->GetBarOffset();
    if (offset > 0) source = source.offset(0, offset);
    surface->Blit(0, 0, background, source, m_blitSettings);
}

// Needs a surface, which is used without a test; WindowProc sends a window without one to the
// default handling.
void TButtonBase::Paint() {
    ui::PaintDC paint(m_hWnd);
    const TBackDrop* surface = GetSurface();
    ui::DeviceContext& dc = paint.dc();
    // The owner's palette gives the surface's indices their colours.
    ui::Palette* palette = m_pOwner ? m_pOwner->GetPalette() : nullptr;
    std::shared_ptr<const ui::Palette> previous;
    if (palette) {
        // The shared pointer has no owner behind it, so letting it go does not delete the palette,
        // which stays the owner's.
        previous = dc.selectPalette(std::shared_ptr<const ui::Palette>(std::shared_ptr<void>(), palette));
        dc.realizePalette();
    }
    const int w = surface->GetWidth(), h = surface->GetHeight();
    ui::ColourTable colours{};
    // A palette with fewer entries than the table cannot colour each index, so the surface's own
    // colours are used instead.
    if (palette && palette->size() >= colours.size()) {
        colours = palette->colourTable();
    } else {
        const auto& own = surface->GetColourTable();
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = ui::pixelFromRgb(own[i].red, own[i].green, own[i].blue);
    }
    dc.stretchDIBits({0, 0, w, h}, ui::IndexedImage{surface->GetBits(), w, h, surface->GetPitch(), false},
                     {0, 0, w, h}, colours);
    if (palette) dc.selectPalette(previous);
    // Comes last because the click may destroy the button; no member is used after it.
    if (m_bClickPending) FireClick();
}

ui::LRESULT TButtonBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = ui::GET_X_LPARAM(lParam), y = ui::GET_Y_LPARAM(lParam);
    switch (message) {
    case ui::WM_MOUSEMOVE:
    case ui::WM_LBUTTONDOWN:
    case ui::WM_LBUTTONUP: {
        // Covers a hover callback or subclass handler that destroys the button; the default
        // handling below must then not run.
        const auto alive = GetLifeToken();
        if (message == ui::WM_MOUSEMOVE) {
            if (m_bMouseInput) OnMouseMove(x, y);
        } else if (message == ui::WM_LBUTTONDOWN) {
            if (m_bEnabled && m_bMouseInput) OnPress(x, y, 0);
        } else if (m_bEnabled && m_bMouseInput && m_bPressed) {
            // A release counts only after a press on this button, and the flag is cleared first so
            // that one press gives at most one release.
            m_bPressed = 0;
            OnRelease(x, y, 1);
        }
        if (alive.expired()) return 0;
        return Default(message, wParam, lParam);
    }
    case ui::WM_SIZE: {
        const LRESULT r = Default(message, wParam, lParam);
        CreateSurface(ui::LOWORD(static_cast<std::uintptr_t>(lParam)), ui::HIWORD(static_cast<std::uintptr_t>(lParam)), 0);
        // Skipped for sizes arriving before the subclass has drawn its first pictures, as during
        // creation.
        if (m_bRendered) OnSized();
        SetFrame(m_nCurrentFrame, 0);
        return r;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = Default(message, wParam, lParam);
        // Read again after each move, since hit testing and the background copy depend on where
        // the button now lies.
        m_rcButton = ui::mapWindowRect({}, ui::getParent(m_hWnd), ui::getWindowRect(m_hWnd));
        OnMoved();
        SetFrame(m_nCurrentFrame, 0);
        return r;
    }
    case ui::WM_PAINT:
        if (!GetSurface()) return Default(message, wParam, lParam);
        Paint();
        return 0;
    case ui::WM_SHOWWINDOW:
        if (wParam == 0) m_bClickPending = 0; // a hidden button delivers no click later
        break;
    case kDropHiddenClick:
        if (!ui::isWindowVisible(m_hWnd)) m_bClickPending = 0;
        return 0;
    case ui::WM_SETCURSOR:
        if (m_bTracking) return 1; // the button set its own cursor on entering
        break;
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

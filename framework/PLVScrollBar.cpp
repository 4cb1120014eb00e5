/*
 * Turns mouse input on the bar into scrolling of another control and keeps the thumb in step with
 * it. A press goes through Press to Step, which moves the painter's position, passes it on with
 * ScrollControl and repeats in a loop of its own until the button is released or the pointer
 * leaves the part. For line steps on a rich edit control the direction is reversed: the control
 * scrolls first and SyncFromControl copies its state back. m_nPressedPart ties press, repeat, move
 * and release together, and the mouse capture must stay with the bar while a part is held.
 */
#include "framework/PLVScrollBar.h"

#include <algorithm>

#include "platform/core/Clock.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlSupport.h"
#include "platform/ui/controls/Controls.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kScrollBarClassName = "PLVScrollBarClass";
constexpr std::uint32_t kPollMs = 50;
// Ten polls of 50 ms give a pause of about half a second between the first step and the repeats,
// so a short click moves one step.
constexpr int kInitialPolls = 10;
constexpr int kTwipsPerInch = 1440;
constexpr int kPixelsPerInch = 96;

} // namespace

// Destroyed here, while the painter and the other members that WindowProc uses still exist.
PLVScrollBar::~PLVScrollBar() { DestroyWindow(); }

// Returns 0 if the window could not be made, and the painter is then left without an owner. The
// painter works in client coordinates, so it gets the client rectangle and not the one passed in.
PLVScrollBar::BOOL PLVScrollBar::Create(HWND parent, int left, int top, int right, int bottom) {
    ui::WindowClass cls;
    cls.name = kScrollBarClassName;
    cls.style = ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW;
    cls.proc = &TWnd::BoundProc;
    ui::registerClass(cls); // a class already registered stays as it was
    const bool made = CreateBound(ui::WS_EX_CONTROLPARENT, kScrollBarClassName, "PLVScrollBar",
                                  ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_CLIPSIBLINGS,
                                  Rect{left, top, right, bottom}, parent, 0);
    if (!made) return 0;
    m_painter.SetOwner(m_hWnd);
    const Rect client = ui::getClientRect(m_hWnd);
    m_painter.SetBarRect(client.left, client.top, client.right, client.bottom, nullptr);
    m_painter.Draw();
    return 1;
}

// Gives an empty handle if there is neither an owner nor a window; callers have to expect that.
ui::HWND PLVScrollBar::GetControl() const {
    if (m_owner) return m_owner;
    return HasWindow() ? ui::getParent(m_hWnd) : HWND{};
}

// Writes `rich` just for Kind::RichEdit, and it may be null. A rich edit is known by its C++
// interface rather than its class name, but the edit class is tested first and wins. A dead handle
// gives Kind::Other, which ScrollControl ignores.
PLVScrollBar::Kind PLVScrollBar::ControlKind(HWND control, RichEditLines** rich) const {
    if (!control || !ui::isWindow(control)) return Kind::Other;
    const std::string cls = ui::desktop().getClassName(control);
    if (ui::controls::equalNoCase(cls, ui::WC_EDIT)) return Kind::Edit;
    if (auto* lines = dynamic_cast<RichEditLines*>(TWnd::FromHandle(control))) {
        if (rich) *rich = lines;
        return Kind::RichEdit;
    }
    if (ui::controls::equalNoCase(cls, ui::WC_LISTBOX)) return Kind::ListBox;
    return Kind::Other;
}

bool PLVScrollBar::ReadControlInfo(SCROLLINFO& info) const {
    info = {};
    info.fMask = ui::SIF_ALL;
    return ui::getScrollInfo(GetControl(), ui::SB_VERT, &info);
}

void PLVScrollBar::SyncFromControl() {
    SCROLLINFO info;
    // A control with nothing to report leaves the bar showing what it had.
    if (ReadControlInfo(info))
        SyncScrollInfo(&info, 1);
    else if (HasWindow())
        m_painter.Draw();
}

void PLVScrollBar::Reposition() {
    if (!HasWindow()) return;
    const HWND control = GetControl();
    if (!control || !ui::isWindow(control)) return;
    // In screen coordinates, as the control and the bar may have different parents. The client
    // area ends where the standard bar begins, so its right edge is the left edge of this bar: a
    // client area from 100 to 283 puts the bar at 283.
    const Rect client = ui::mapWindowRect(control, {}, ui::getClientRect(control));
    const int width = ui::getSystemMetrics(ui::SM_CXVSCROLL);
    // Without the scroll style, or with a client area narrower than a bar, there is nothing to
    // cover.
    if (client.width() < width || !(ui::getStyle(control) & ui::WS_VSCROLL)) {
        ui::showWindow(m_hWnd, ui::SW_HIDE);
        return;
    }
    const HWND parent = ui::getParent(m_hWnd);
    const ui::Point at = parent && ui::isWindow(parent) ? ui::screenToClient(parent, {client.right, client.top})
                                                        : ui::Point{client.right, client.top};
    ui::moveWindow(m_hWnd, Rect::fromSize(at.x, at.y, width, client.height()), true);
    m_painter.SetBarRect(0, 0, width, client.height(), nullptr);
    // A hidden control does not bring the bar up; the next Reposition after it is shown does.
    if (ui::isWindowVisible(control)) ui::showWindow(m_hWnd, ui::SW_SHOW);
    SyncFromControl();
}

PLVScrollBar::BOOL PLVScrollBar::SyncScrollInfo(const SCROLLINFO* info, BOOL redraw) {
    m_painter.SetScrollInfo(info);
    if (redraw && HasWindow()) m_painter.Draw();
    return 1;
}

void PLVScrollBar::Press(int x, int y) {
    // Set before any step, because PollEndsHold compares the pointer's part with it. Arrow and
    // page presses return after the hold has ended; a press on the thumb returns at once and
    // leaves the work to OnMouseMove.
    m_nPressedPart = m_painter.HitTest(x, y);
    switch (m_nPressedPart) {
    case ScrollBarPainter::PART_UP: Step(STEP_LINE, true); break;
    case ScrollBarPainter::PART_DOWN: Step(STEP_LINE, false); break;
    case ScrollBarPainter::PART_THUMB: m_bDragging = true; break;
    case ScrollBarPainter::PART_PAGE_UP: Step(STEP_PAGE, true); break;
    case ScrollBarPainter::PART_PAGE_DOWN: Step(STEP_PAGE, false); break;
    default: break;
    }
}

// The first 1 means pressed, where OnLButtonUp passes 0 to let the part go. A result of 0 tells
// Step that the position did not move, which ends the repeating.
int PLVScrollBar::PressStep(int unit, bool up) {
    if (unit == STEP_LINE) return up ? m_painter.LineUp(1, 1) : m_painter.LineDown(1, 1);
    return up ? m_painter.PageUp(1, 1) : m_painter.PageDown(1, 1);
}

bool PLVScrollBar::PollEndsHold() {
    if (!HasWindow()) return true;
    ui::MSG m;
    // The message is looked at and left in the queue, so that WindowProc still gets the release
    // and OnLButtonUp can redraw the part.
    if (ui::peekMessage(m, m_hWnd, ui::WM_LBUTTONUP, ui::WM_LBUTTONUP, ui::PM_NOREMOVE)) return true;
    if (ui::peekMessage(m, m_hWnd, ui::WM_MOUSEMOVE, ui::WM_MOUSEMOVE, ui::PM_NOREMOVE)) {
        const ui::Point p = ui::lParamToPoint(m.lParam);
        // The pointer has left the held part. m_nPressedPart stays set, so OnMouseMove can start
        // the repeat again when the pointer comes back.
        if (m_painter.HitTest(p.x, p.y) != m_nPressedPart) return true;
    }
    // A release that went elsewhere (the capture was lost) ends the hold too: it never reaches the bar.
    return ui::getKeyState(ui::VK_LBUTTON) >= 0 || ui::getCapture() != m_hWnd;
}

bool PLVScrollBar::WaitAndPoll() {
    platform::sleepMs(kPollMs);
    return PollEndsHold();
}

void PLVScrollBar::Step(int unit, bool up) {
    // A rich edit control has done the whole hold by itself when this returns 1. Its page steps go
    // on below like those of other controls.
    if (unit == STEP_LINE && StepRichEditLine(up) == 1) return;
    int moved = PressStep(unit, up);
    ScrollControl();
    if (!moved) return;
    for (int i = 0; i < kInitialPolls; ++i)
        if (WaitAndPoll()) return;
    // The window is checked on each round, since messages sent while scrolling may lead to its
    // end.
    while (HasWindow()) {
        moved = PressStep(unit, up);
        ScrollControl();
        if (!moved || WaitAndPoll()) return;
    }
}

bool PLVScrollBar::RichEditAtLimit(HWND control, RichEditLines& rich, bool up) {
    const int first = rich.GetFirstVisibleLine();
    return up ? first == 0 : TextFitsFromLine(control, rich, first);
}

int PLVScrollBar::StepRichEditLine(bool up) {
    RichEditLines* rich = nullptr;
    const HWND control = GetControl();
    if (ControlKind(control, &rich) != Kind::RichEdit) return 0;
    // The control leads here and the bar follows its scroll information.
    SyncFromControl();
    // 1 even though nothing moved: the step counts as done, and Step must not move the thumb by
    // itself.
    if (RichEditAtLimit(control, *rich, up)) return 1;
    rich->LineScroll(up ? -1 : 1);
    bool ended = false;
    for (int i = 0; i < kInitialPolls && !ended; ++i) ended = WaitAndPoll();
    // The first line was scrolled before the pause, but the thumb follows here, after it.
    SyncFromControl();
    if (ended || RichEditAtLimit(control, *rich, up)) return 1;
    while (HasWindow()) {
        rich->LineScroll(up ? -1 : 1);
        SyncFromControl();
        if (RichEditAtLimit(control, *rich, up) || WaitAndPoll()) break;
    }
    return 1;
}

// FormatRange gives the first character that no longer fits, so a result at or past the text
// length means that all the rest is visible. It measures in twips, 15 to a pixel at 96 per inch:
// 200 pixels become 3000.
bool PLVScrollBar::TextFitsFromLine(HWND control, RichEditLines& rich, int line) {
    const int first = rich.LineIndex(line);
    const int length = rich.GetTextLength();
    const Rect client = ui::isWindow(control) ? ui::getClientRect(control) : Rect{};
    const int width = client.width() * kTwipsPerInch / kPixelsPerInch;
    const int height = client.height() * kTwipsPerInch / kPixelsPerInch;
    return rich.FormatRange(first, width, height) >= length;
}

void PLVScrollBar::ScrollControl() {
    const HWND control = GetControl();
    RichEditLines* rich = nullptr;
    SCROLLINFO mine;
    m_painter.GetScrollInfo(mine);
    switch (ControlKind(control, &rich)) {
    case Kind::Edit: {
        SCROLLINFO theirs;
        if (!ReadControlInfo(theirs)) theirs.nPos = 0;
        // The edit control scrolls by a number of lines and not to a position, so it gets the
        // difference: with the bar at 12 and the control at 5 it moves 7 lines down.
        ui::sendMessage(control, ui::EM_LINESCROLL, 0, mine.nPos - theirs.nPos);
        break;
    }
    case Kind::RichEdit: {
        const int lines = rich->GetLineCount();
        const int range = mine.nMax - mine.nMin;
        const int travel = mine.nMax - static_cast<int>(mine.nPage) - mine.nMin;
        // Without a range or a travel there is nothing to map: the first line is the target.
        int target = 0;
        if (range > 0 && travel > 0) {
            const int last = lines - lines * static_cast<int>(mine.nPage) / range;
            target = (mine.nPos - mine.nMin) * last / travel;
            // Down to the line from which the rest of the text fits, and never past the last line.
            if (target == last)
                while (target < lines - 1 && !TextFitsFromLine(control, *rich, target)) ++target;
        }
        // LineScroll is relative as well, so the line already on top is subtracted.
        rich->LineScroll(target - rich->GetFirstVisibleLine());
        break;
    }
    // A list box takes the absolute index of its top item, so the bar's position is used as it is.
    case Kind::ListBox: ui::sendMessage(control, ui::LB_SETTOPINDEX, static_cast<WPARAM>(mine.nPos), 0); break;
    case Kind::Other: break;
    }
}

// ---- messages ----

void PLVScrollBar::OnPaint() {
    {
        // Beginning and ending the paint marks the window as valid; without it WM_PAINT would keep
        // coming. The bar itself is drawn afterwards, through the painter.
        ui::PaintDC paint(m_hWnd);
    }
    SyncFromControl();
}

ui::LRESULT PLVScrollBar::OnMouseMove(WPARAM flags, ui::Point p) {
    const bool overBar = ui::windowFromPoint(ui::clientToScreen(m_hWnd, p)) == m_hWnd;
    const bool buttonUp = !(flags & ui::MK_LBUTTON);
    if (overBar) {
        // Captures the mouse for mere hovering, so that the bar also hears of the pointer leaving
        // it and can drop the highlight. With the button down the capture was already taken by
        // WM_LBUTTONDOWN.
        if (!m_bHoverCapture && buttonUp) {
            ui::setCapture(m_hWnd);
            m_bHoverCapture = true;
        }
    } else if (buttonUp) {
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        m_bHoverCapture = false;
    }
    // Runs wherever the pointer is, so a drag goes on beside the bar for as long as the capture
    // sends the moves here.
    if (m_bDragging) {
        m_painter.DragThumbTo(p.y);
        ScrollControl();
    } else {
        const int hit = m_painter.HitTest(p.x, p.y);
        if (m_nPressedPart == ScrollBarPainter::PART_NONE) {
            m_painter.Hover(p.x, p.y, 1);
        } else if (m_nPressedPart == hit) {
            m_painter.Hover(p.x, p.y, 1);
            // The held pointer is on the pressed part again, so the steps resume, with the same
            // first pause.
            Press(p.x, p.y);
        } else {
            m_painter.Hover(p.x, p.y, 0);
        }
    }
    // Press may have run a long loop in which the window was destroyed, so the default handling is
    // called just for a live one.
    return HasWindow() ? Default(ui::WM_MOUSEMOVE, flags, ui::pointToLParam(p)) : 0;
}

ui::LRESULT PLVScrollBar::OnLButtonUp(ui::Point p) {
    m_bDragging = false;
    if (ui::windowFromPoint(ui::clientToScreen(m_hWnd, p)) != m_hWnd) {
        if (ui::getCapture() == m_hWnd) ui::releaseCapture();
        m_bHoverCapture = false;
        m_painter.Hover(p.x, p.y, 0);
    } else {
        const int hit = m_painter.HitTest(p.x, p.y);
        // The part is let go in either case, but stays highlighted if the pointer is still on it.
        const int over = hit == m_nPressedPart ? 1 : 0;
        switch (m_nPressedPart) {
        case ScrollBarPainter::PART_UP: m_painter.LineUp(0, over); break;
        case ScrollBarPainter::PART_DOWN: m_painter.LineDown(0, over); break;
        case ScrollBarPainter::PART_PAGE_UP: m_painter.PageUp(0, over); break;
        case ScrollBarPainter::PART_PAGE_DOWN: m_painter.PageDown(0, over); break;
        default: break;
        }
        if (hit != m_nPressedPart) m_painter.Hover(p.x, p.y, 1);
    }
    // Cleared last, as the switch above needs to know which part was held.
    m_nPressedPart = ScrollBarPainter::PART_NONE;
    return Default(ui::WM_LBUTTONUP, 0, ui::pointToLParam(p));
}

ui::LRESULT PLVScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT: OnPaint(); return 0;
    case ui::WM_SETCURSOR: ui::setCursor(ui::loadCursor(ui::SystemCursor::Arrow)); return 1;
    case ui::WM_LBUTTONDOWN: {
        // Has to come before Press: without the capture PollEndsHold would end the hold at its
        // first look.
        ui::setCapture(m_hWnd);
        const ui::Point p = ui::lParamToPoint(lParam);
        Press(p.x, p.y);
        return 0;
    }
    case ui::WM_MOUSEMOVE: return OnMouseMove(wParam, ui::lParamToPoint(lParam));
    case ui::WM_LBUTTONUP: return OnLButtonUp(ui::lParamToPoint(lParam));
    case ui::WM_PALETTECHANGED: {
        const LRESULT r = Default(message, wParam, lParam);
        // The colours shown may have changed with the palette, so the bar is drawn again after the
        // default handling.
        m_painter.Draw();
        return r;
    }
    default: return TWnd::WindowProc(message, wParam, lParam);
    }
}

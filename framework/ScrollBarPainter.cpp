/*
 * Keeps the geometry, scroll position and looks of a vertical scroll bar and paints them into the
 * owner window. Placement runs both ways: PlaceThumb turns a position into a thumb rectangle, and
 * PositionFromThumb turns a dragged thumb back into a position. The step and page methods change
 * the position, then repaint through Moved; dragging starts from the grab offset that HitTest
 * stored. Hot and pressed parts are held as state that the DRAW_BY_STATE calls read, while hover
 * changes draw single parts with explicit looks. Without a live owner window the state still
 * changes but nothing is painted.
 */
#include "framework/ScrollBarPainter.h"

#include <algorithm>
#include <array>
#include <optional>

#include "framework/ControlPalette.h"
#include "framework/FrameworkApp.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace {

// Without a desktop every metric falls back to the same standard size, so the geometry can be
// computed before any window exists.
int metric(int index) {
    return ui::Desktop::current() ? ui::getSystemMetrics(index) : ui::kStandardScrollBarSize;
}

// A client device context of the owner with the active palette realised as a background palette.
std::optional<ui::DeviceContext> drawDC(ui::HWND owner) {
    // An empty result means there is nothing to paint on: no owner, no desktop, or a window
    // already destroyed. Callers must test it before drawing.
    if (!owner || !ui::Desktop::current() || !ui::isWindow(owner)) return std::nullopt;
    std::optional<ui::DeviceContext> dc(ui::desktop().clientDC(owner));
    framework::SelectPalette(*dc, framework::CopyActivePalette());
    return dc;
}

} // namespace

// Returns everything to defaults, the bar rectangle included, so a bar placed earlier by
// SetBarRect must be placed again afterwards. The collapsed flag has to be cleared before the
// closing PlaceThumb, which does nothing while it is set.
void ScrollBarPainter::Reset() {
    m_nHotPart = PART_NONE;
    m_nPressedLook = PART_NONE;
    m_bCollapsed = false;
    m_nGrabOffset = 0;
    m_nArrowHeight = metric(ui::SM_CYVSCROLL);
    m_nThumbHeight = metric(ui::SM_CYVTHUMB);
    // The colours are matched by position, so their order here must follow the order of the
    // members they fill.
    m_colours = {GetAppColor("WHITE"), GetAppColor("BLACK"), GetAppColor("TAN"),   GetAppColor("WHITE"),
                 GetAppColor("WHITE"), GetAppColor("WHITE"), GetAppColor("WHITE"), GetAppColor("WHITE"),
                 framework::PALETTERGB(224, 224, 128)};
    m_nTrackLength = m_nThumbHeight;
    const int width = metric(ui::SM_CXVSCROLL);
    m_rcBar = {0, 0, width, 2 * (m_nArrowHeight + m_nThumbHeight)};
    m_rcUp = {0, 0, width, m_nArrowHeight};
    m_rcDown = m_rcUp.offset(0, m_rcBar.bottom - m_nArrowHeight);
    m_rcThumb = m_rcUp;
    m_info = {};
    m_info.fMask = ui::SIF_ALL;
    m_info.nMin = 0;
    m_info.nMax = 100;
    // A page of 101 over 0 to 100 holds the whole range: PlaceThumb gets 100 - 101 - 0 + 1 = 0
    // steps and leaves the thumb empty, and Limit is 0.
    m_info.nPage = 101;
    PlaceThumb(m_info);
}

// The highest position that still shows a full page: a range of 0 to 100 with a page of 10 gives
// 91.
int ScrollBarPainter::Limit() const { return m_info.nMax - static_cast<int>(m_info.nPage) + 1; }

// Chooses one of three layouts by height. With arrows and thumb of 16 each, a height above 48
// shows all parts, 32 to 48 shows the arrows alone, and less than 32 shows no part. In the last
// two the collapsed flag stops PlaceThumb from bringing the thumb back until the bar is made
// taller.
void ScrollBarPainter::SetBarRect(int left, int top, int right, int bottom, const SCROLLINFO* info) {
    const int height = bottom - top;
    m_rcBar = {left, top, right, bottom};
    m_rcUp = {left, top, right, m_nArrowHeight};
    m_rcDown = {left, bottom - m_nArrowHeight, right, bottom};
    m_rcThumb.left = left;
    m_rcThumb.right = right;
    if (height > 2 * m_nArrowHeight + m_nThumbHeight) {
        // Tall enough again: the thumb follows the information once more.
        m_bCollapsed = false;
        // The information passed here only places the thumb; it is not stored, so later moves
        // still work from m_info.
        if (info)
            PlaceThumb(*info);
        else
            m_rcThumb.top = m_nArrowHeight;
    } else if (height >= 2 * m_nArrowHeight) {
        m_rcThumb.top = m_rcThumb.bottom = m_nArrowHeight;
        m_bCollapsed = true;
    } else {
        // Arrows and thumb all get zero height, which the drawing methods take as nothing to draw.
        m_rcUp.bottom = top;
        m_rcDown.top = bottom;
        m_rcThumb.bottom = m_rcThumb.top;
        m_bCollapsed = true;
    }
}

// Takes over the whole structure without looking at its mask, so every field must be filled in.
// Null means a full Reset, bar rectangle included.
void ScrollBarPainter::SetScrollInfo(const SCROLLINFO* info) {
    if (!info) {
        Reset();
        return;
    }
    PlaceThumb(*info);
    m_info = *info;
}

// Scales the position to the track, the free run left when arrows and thumb are taken off the bar.
// For 0 to 100 with a page of 10 there are 91 steps; on a track of 200, position 45 puts the thumb
// 45 * 200 / 91 = 98 below the up arrow, and position 91 puts it 200 below, touching the down
// arrow.
void ScrollBarPainter::PlaceThumb(const SCROLLINFO& info) {
    if (m_bCollapsed) return;
    m_nTrackLength = m_rcBar.height() - 2 * m_nArrowHeight - m_nThumbHeight;
    const int n = info.nMax - static_cast<int>(info.nPage) - info.nMin + 1;
    // The page covers the whole range, so there is nothing to scroll; this also keeps the division
    // below from dividing by zero.
    if (n <= 0) {
        m_rcThumb.top = m_rcThumb.bottom = m_rcUp.bottom;
        return;
    }
    m_rcThumb.top = m_rcUp.bottom + info.nPos * m_nTrackLength / n;
    m_rcThumb.bottom = m_rcThumb.top + m_nThumbHeight;
    // A position beyond the limit would push the thumb over the down arrow; it is emptied instead.
    if (m_rcThumb.bottom > m_rcDown.top) m_rcThumb.bottom = m_rcThumb.top;
}

// The reverse of PlaceThumb, used while dragging. It multiplies by one more than the number of
// steps, so that rounding down still finds the position: with 91 steps on a track of 200, an
// offset of 98 gives 98 * 92 / 200 = 45. The far end gives 92, which the clamp brings back to 91.
void ScrollBarPainter::PositionFromThumb() {
    m_nTrackLength = m_rcBar.height() - 2 * m_nArrowHeight - m_nThumbHeight;
    int p = m_info.nMin;
    if (m_nTrackLength > 0)
        p = (m_rcThumb.top - m_rcUp.bottom) * (m_info.nMax - static_cast<int>(m_info.nPage) - m_info.nMin + 2) /
            m_nTrackLength;
    p = std::max(p, m_info.nMin);
    p = std::min(p, Limit());
    m_info.nPos = m_info.nTrackPos = p;
}

// Not a pure query: a hit on the thumb also records where it was grabbed, so it must run before
// DragThumbTo. With an empty thumb the track between the arrows counts as no part, since there is
// no page to turn.
int ScrollBarPainter::HitTest(int x, int y) {
    const ui::Point p{x, y};
    if (!m_rcBar.contains(p)) return PART_NONE;
    if (m_rcUp.contains(p)) return PART_UP;
    if (m_rcDown.contains(p)) return PART_DOWN;
    if (m_rcThumb.contains(p)) {
        m_nGrabOffset = y - m_rcThumb.top;
        return PART_THUMB;
    }
    if (m_rcThumb.empty()) return PART_NONE;
    if (Rect{0, m_nArrowHeight, m_rcBar.right, m_rcThumb.top}.contains(p)) return PART_PAGE_UP;
    if (Rect{0, m_rcThumb.bottom, m_rcBar.right, m_rcDown.top}.contains(p)) return PART_PAGE_DOWN;
    return PART_NONE;
}

// Keeps the grabbed point of the thumb under the pointer: with a grab offset of 5, a pointer at 60
// puts the top at 55, held between the arrows. The thumb stays where it was dragged and is not
// snapped to its position by PlaceThumb, so it moves smoothly even when few positions share a long
// track.
void ScrollBarPainter::DragThumbTo(int y) {
    const int g = m_nGrabOffset;
    if (y <= m_rcUp.bottom + g)
        m_rcThumb.top = m_rcUp.bottom;
    else if (y >= m_rcDown.top - m_nThumbHeight + g)
        m_rcThumb.top = m_rcDown.top - m_nThumbHeight;
    else
        m_rcThumb.top = y - g;
    m_rcThumb.bottom = m_rcThumb.top + m_nThumbHeight;
    PositionFromThumb();
    Draw();
}

// Shared end of each step or page move. The pressed part is set before Draw, because Draw takes
// every look from the state.
void ScrollBarPainter::Moved(int part) {
    m_info.nTrackPos = m_info.nPos;
    PlaceThumb(m_info);
    m_nPressedLook = part;
    Draw();
}

// Repaints one arrow or page area from the current state, on a context of the owner. The thumb
// falls to the default and is not drawn.
void ScrollBarPainter::Redraw(int part) {
    switch (part) {
    case PART_UP: DrawUpArrow(nullptr, DRAW_BY_STATE, 0, 0); break;
    case PART_DOWN: DrawDownArrow(nullptr, DRAW_BY_STATE, 0, 0); break;
    case PART_PAGE_UP: DrawPageUpArea(nullptr, DRAW_BY_STATE, 0, 0); break;
    case PART_PAGE_DOWN: DrawPageDownArea(nullptr, DRAW_BY_STATE, 0, 0); break;
    default: break;
    }
}

// With `press` set it moves one step up; otherwise it only updates the look, hot when `over` is
// set. It answers 0 only when the position was already at the minimum, so the step from 1 to 0
// still answers 1 and the next call 0. At the minimum the arrow turns hot whatever `over` says.
int ScrollBarPainter::LineUp(int press, int over) {
    if (m_info.nPos <= m_info.nMin) {
        m_nHotPart = PART_UP;
        m_nPressedLook = PART_NONE;
        Redraw(PART_UP);
        return 0;
    }
    if (press) {
        --m_info.nPos;
        Moved(PART_UP);
        return 1;
    }
    m_nPressedLook = PART_NONE;
    m_nHotPart = over ? PART_UP : PART_NONE;
    Redraw(PART_UP);
    return 1;
}

// Mirrors LineUp at the other end, with Limit as the last position instead of the range's maximum.
int ScrollBarPainter::LineDown(int press, int over) {
    if (m_info.nPos >= Limit()) {
        m_nHotPart = PART_DOWN;
        m_nPressedLook = PART_NONE;
        Redraw(PART_DOWN);
        return 0;
    }
    if (press) {
        ++m_info.nPos;
        Moved(PART_DOWN);
        return 1;
    }
    m_nPressedLook = PART_NONE;
    m_nHotPart = over ? PART_DOWN : PART_NONE;
    Redraw(PART_DOWN);
    return 1;
}

// Unlike LineUp, it answers 0 as soon as a page is cut short: with a page of 10, position 5 goes
// to 0 and answers 0, while position 10 also goes to 0 but answers 1. Already at the minimum, it
// returns without touching the looks.
int ScrollBarPainter::PageUp(int press, int over) {
    if (m_info.nPos <= m_info.nMin) return 0;
    if (press) {
        int to = m_info.nPos - static_cast<int>(m_info.nPage);
        const bool raised = to < m_info.nMin;
        if (raised) to = m_info.nMin;
        m_info.nPos = to;
        Moved(PART_PAGE_UP);
        return raised ? 0 : 1;
    }
    m_nPressedLook = PART_NONE;
    m_nHotPart = over ? PART_PAGE_UP : PART_NONE;
    Redraw(PART_PAGE_UP);
    return 1;
}

// The same rule downwards: with a limit of 91 and a page of 10, position 85 is lowered from 95 to
// 91 and answers 0, while 81 lands on 91 exactly and answers 1.
int ScrollBarPainter::PageDown(int press, int over) {
    if (m_info.nPos >= Limit()) return 0;
    if (press) {
        int to = m_info.nPos + static_cast<int>(m_info.nPage);
        const bool lowered = to > Limit();
        if (lowered) to = Limit();
        m_info.nPos = to;
        Moved(PART_PAGE_DOWN);
        return lowered ? 0 : 1;
    }
    m_nPressedLook = PART_NONE;
    m_nHotPart = over ? PART_PAGE_DOWN : PART_NONE;
    Redraw(PART_PAGE_DOWN);
    return 1;
}

void ScrollBarPainter::Hover(int x, int y, int show) {
    m_nPressedLook = PART_NONE;
    UpdateHotPart(x, y, show);
}

// Repaints only when the pointer enters another part: the old one plain, then the new one hot.
// With `show` at 0 the new part is remembered but not drawn hot. The parts are drawn with explicit
// looks, so m_nHotPart can be updated last.
void ScrollBarPainter::UpdateHotPart(int x, int y, int show) {
    const ui::Point p{x, y};
    int part = PART_NONE;
    if (!m_rcBar.contains(p))
        part = PART_NONE;
    else if (m_rcUp.contains(p))
        part = PART_UP;
    else if (m_rcDown.contains(p))
        part = PART_DOWN;
    else if (m_rcThumb.contains(p))
        part = PART_THUMB;
    else
        part = (y < m_rcUp.bottom || y > m_rcThumb.top) ? PART_PAGE_DOWN : PART_PAGE_UP;
    if (part == m_nHotPart) return;
    DrawPart(m_nHotPart, 0, 0);
    if (show) DrawPart(part, 1, 0);
    m_nHotPart = part;
}

// ---- drawing ----

void ScrollBarPainter::Looks(int part, int mode, int hot, int pressed, bool& isHot, bool& isPressed) const {
    // Pressed wins over hot in both modes. By state, the hot and pressed arguments are ignored; in
    // explicit mode only the value 1 turns a look on.
    if (mode == DRAW_BY_STATE) {
        isPressed = m_nPressedLook == part;
        isHot = !isPressed && m_nHotPart == part;
    } else {
        isPressed = pressed == 1;
        isHot = !isPressed && hot == 1;
    }
}

void ScrollBarPainter::DrawFace(DeviceContext* dc, const Rect& r, COLORREF fill, bool hot) {
    dc->fillSolidRect(r, fill);
    if (hot) dc->draw3dRect(r, m_colours.highlight, m_colours.shadow);
}

void ScrollBarPainter::DrawArrow(DeviceContext* dc, const Rect& r, bool up, bool hot, bool pressed) {
    if (pressed) {
        dc->fillSolidRect(r, m_colours.pressedArrowFace);
        // Highlight and shadow change places against the hot face, so the arrow looks sunken.
        dc->draw3dRect(r, m_colours.shadow, m_colours.highlight);
    } else {
        DrawFace(dc, r, m_colours.arrowFace, hot);
    }
    // The fourth point repeats the first to close the outline. For an up arrow in a 16 by 16
    // rectangle at 0,0 the points are 8,6, then 5,9, then 11,9, and back to 8,6.
    const int mid = (r.left + r.right) / 2;
    const std::array<ui::Point, 4> chevron =
        up ? std::array<ui::Point, 4>{{{mid, r.top + 6}, {r.left + 5, r.bottom - 7}, {r.right - 5, r.bottom - 7}, {mid, r.top + 6}}}
           : std::array<ui::Point, 4>{{{mid, r.bottom - 6}, {r.left + 5, r.top + 7}, {r.right - 5, r.top + 7}, {mid, r.bottom - 6}}};
    dc->setPen(pressed ? m_colours.pressedChevron : m_colours.chevron, 1);
    dc->polyline(chevron);
}

namespace {
// Runs `draw` on `dc`, or on a device context of the owner taken for it.
template <class F>
void onContext(ui::DeviceContext* dc, ui::HWND owner, F&& draw) {
    if (dc) {
        draw(dc);
        return;
    }
    // The context taken here lives until `draw` returns; without a usable owner the drawing is
    // skipped.
    if (auto own = drawDC(owner)) draw(&*own);
}
} // namespace

void ScrollBarPainter::DrawUpArrow(DeviceContext* dc, int mode, int hot, int pressed) {
    if (m_rcUp.empty()) return;
    bool isHot = false, isPressed = false;
    Looks(PART_UP, mode, hot, pressed, isHot, isPressed);
    onContext(dc, m_owner, [&](DeviceContext* d) { DrawArrow(d, m_rcUp, true, isHot, isPressed); });
}

void ScrollBarPainter::DrawDownArrow(DeviceContext* dc, int mode, int hot, int pressed) {
    if (m_rcDown.empty()) return;
    bool isHot = false, isPressed = false;
    Looks(PART_DOWN, mode, hot, pressed, isHot, isPressed);
    onContext(dc, m_owner, [&](DeviceContext* d) { DrawArrow(d, m_rcDown, false, isHot, isPressed); });
}

void ScrollBarPainter::DrawThumb(DeviceContext* dc, int mode, int hot, int pressed) {
    if (m_rcThumb.empty()) return;
    // The thumb has no pressed look: only the hot rule.
    const bool isHot = mode == DRAW_BY_STATE ? m_nHotPart == PART_THUMB : hot == 1;
    onContext(dc, m_owner, [&](DeviceContext* d) { DrawFace(d, m_rcThumb, m_colours.thumbFace, isHot); });
}

void ScrollBarPainter::DrawPageUpArea(DeviceContext* dc, int mode, int hot, int pressed) {
    const Rect r = GetPageUpRect();
    if (r.empty()) return;
    bool isHot = false, isPressed = false;
    Looks(PART_PAGE_UP, mode, hot, pressed, isHot, isPressed);
    onContext(dc, m_owner, [&](DeviceContext* d) { d->fillSolidRect(r, isPressed ? m_colours.pressedTrack : m_colours.track); });
}

void ScrollBarPainter::DrawPageDownArea(DeviceContext* dc, int mode, int hot, int pressed) {
    const Rect r = GetPageDownRect();
    if (r.empty()) return;
    bool isHot = false, isPressed = false;
    Looks(PART_PAGE_DOWN, mode, hot, pressed, isHot, isPressed);
    onContext(dc, m_owner, [&](DeviceContext* d) { d->fillSolidRect(r, isPressed ? m_colours.pressedTrack : m_colours.track); });
}

void ScrollBarPainter::DrawPart(int part, int hot, int pressed) {
    if (part == PART_NONE) return;
    // One context serves the part drawn, handed on so that the draw method does not take its own.
    auto dc = drawDC(m_owner);
    if (!dc) return;
    switch (part) {
    case PART_UP: DrawUpArrow(&*dc, DRAW_EXPLICIT, hot, pressed); break;
    case PART_DOWN: DrawDownArrow(&*dc, DRAW_EXPLICIT, hot, pressed); break;
    case PART_THUMB: DrawThumb(&*dc, DRAW_EXPLICIT, hot, pressed); break;
    case PART_PAGE_UP: DrawPageUpArea(&*dc, DRAW_EXPLICIT, hot, pressed); break;
    case PART_PAGE_DOWN: DrawPageDownArea(&*dc, DRAW_EXPLICIT, hot, pressed); break;
    default: break;
    }
}

void ScrollBarPainter::Draw() {
    auto window = drawDC(m_owner);
    if (!window || m_rcBar.empty()) return;
    // Composed off screen at the bar's size, then one block copy, so the bar does not flicker. The
    // parts lie in bar coordinates; the image starts at the bar's corner.
    ui::Bitmap image(m_rcBar.width(), m_rcBar.height());
    // The origin is shifted by the bar's corner: with the bar's left at 100, a part at 100 lands
    // in column 0 of the image.
    DeviceContext composed(image, {-m_rcBar.left, -m_rcBar.top}, ui::Region(image.bounds()));
    // The image's context needs the palette selected as well, since drawDC did so only for the
    // window's.
    framework::SelectPalette(composed, framework::CopyActivePalette());
    DrawUpArrow(&composed, DRAW_BY_STATE, 0, 0);
    DrawDownArrow(&composed, DRAW_BY_STATE, 0, 0);
    DrawThumb(&composed, DRAW_BY_STATE, 0, 0);
    DrawPageUpArea(&composed, DRAW_BY_STATE, 0, 0);
    DrawPageDownArea(&composed, DRAW_BY_STATE, 0, 0);
    window->bitBlt(m_rcBar.left, m_rcBar.top, m_rcBar.width(), m_rcBar.height(), image, 0, 0, ui::SRCCOPY);
}

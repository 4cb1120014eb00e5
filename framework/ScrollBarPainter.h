#pragma once
// What a custom vertical scroll bar knows and draws: its geometry (two arrows, a thumb and the two
// page areas between them), its own copy of the scroll information, the part under the mouse (drawn
// raised) and the part held (drawn pressed), and the steps that move its position. It draws into its
// owner window; without one it keeps its state and draws nothing.
#include <cstdint>

#include "framework/FrameworkTypes.h"
#include "platform/ui/Messages.h"
#include "platform/ui/controls/ControlMessages.h"

namespace platform::ui {
class DeviceContext;
}

class ScrollBarPainter {
public:
    using HWND = platform::ui::HWND;
    using Rect = framework::Rect;
    using SCROLLINFO = platform::ui::SCROLLINFO;
    using COLORREF = framework::COLORREF;
    using DeviceContext = platform::ui::DeviceContext;

    // Part codes: hit tests, the hot part and the pressed part.
    enum Part : int { PART_NONE = 0, PART_UP = 1, PART_DOWN = 2, PART_THUMB = 3, PART_PAGE_UP = 4, PART_PAGE_DOWN = 5 };
    // How a part drawer picks its look: from the flags it is given, or from the painter's state.
    enum DrawMode : int { DRAW_EXPLICIT = 0, DRAW_BY_STATE = 1 };

    ScrollBarPainter() { Reset(); }

    // No hot or pressed part, the system metrics and application colours, a bar of two arrows and a
    // thumb, and the scroll information (0, 100, page 101, position 0), which places no thumb.
    void Reset();
    void SetOwner(HWND owner) { m_owner = owner; }
    HWND GetOwner() const { return m_owner; }
    // Lays the parts out in the bar; a bar too short for a thumb (or for arrows) collapses.
    void SetBarRect(int left, int top, int right, int bottom, const SCROLLINFO* info);
    // With information the thumb follows it; without, the reset state.
    void SetScrollInfo(const SCROLLINFO* info);
    void GetScrollInfo(SCROLLINFO& out) const { out = m_info; }
    void PlaceThumb(const SCROLLINFO& info);
    void PositionFromThumb();
    // The part at a point of the bar; a point on the thumb also remembers where the thumb was grabbed.
    int HitTest(int x, int y);
    void DragThumbTo(int y);

    // One step each; answers 0 at the limit (and for a page step cut short by it), else 1.
    int LineUp(int press, int over);
    int LineDown(int press, int over);
    int PageUp(int press, int over);
    int PageDown(int press, int over);

    // The pressed look goes and the hot part follows the point.
    void Hover(int x, int y, int show);
    void UpdateHotPart(int x, int y, int show);

    // The whole bar, composed off screen and copied in one block.
    void Draw();
    void DrawUpArrow(DeviceContext* dc, int mode, int hot, int pressed);
    void DrawDownArrow(DeviceContext* dc, int mode, int hot, int pressed);
    void DrawThumb(DeviceContext* dc, int mode, int hot, int pressed);
    void DrawPageUpArea(DeviceContext* dc, int mode, int hot, int pressed);
    void DrawPageDownArea(DeviceContext* dc, int mode, int hot, int pressed);
    void DrawPart(int part, int hot, int pressed);

    int GetHotPart() const { return m_nHotPart; }
    int GetPressedLook() const { return m_nPressedLook; }
    bool IsCollapsed() const { return m_bCollapsed; }
    int GetGrabOffset() const { return m_nGrabOffset; }
    int GetTrackLength() const { return m_nTrackLength; }
    int GetArrowHeight() const { return m_nArrowHeight; }
    int GetThumbHeight() const { return m_nThumbHeight; }
    const Rect& GetBarRect() const { return m_rcBar; }
    const Rect& GetUpArrowRect() const { return m_rcUp; }
    const Rect& GetDownArrowRect() const { return m_rcDown; }
    const Rect& GetThumbRect() const { return m_rcThumb; }
    Rect GetPageUpRect() const { return {m_rcUp.left, m_rcUp.bottom, m_rcUp.right, m_rcThumb.top}; }
    Rect GetPageDownRect() const { return {m_rcThumb.left, m_rcThumb.bottom, m_rcThumb.right, m_rcDown.top}; }

    struct Colours {
        COLORREF highlight, shadow, track, arrowFace, pressedArrowFace, chevron, pressedChevron, thumbFace, pressedTrack;
    };
    const Colours& GetColours() const { return m_colours; }

private:
    int Limit() const; // the largest position: maximum - page + 1
    // After a step moved the position: the thumb follows, the part shows pressed, the bar is drawn.
    void Moved(int part);
    // A part drawn again in the look its state gives it.
    void Redraw(int part);
    void DrawArrow(DeviceContext* dc, const Rect& r, bool up, bool hot, bool pressed);
    void DrawFace(DeviceContext* dc, const Rect& r, COLORREF fill, bool hot);
    void Looks(int part, int mode, int hot, int pressed, bool& isHot, bool& isPressed) const;

    SCROLLINFO m_info;
    HWND m_owner;
    int m_nHotPart = 0;
    int m_nPressedLook = 0;
    bool m_bCollapsed = false;
    int m_nGrabOffset = 0;
    int m_nArrowHeight = 16;
    int m_nThumbHeight = 16;
    int m_nTrackLength = 16;
    Rect m_rcBar, m_rcUp, m_rcDown, m_rcThumb;
    Colours m_colours{};
};

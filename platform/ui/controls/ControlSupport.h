#pragma once
// What the standard controls share: the shape of their window procedure and class, their font, the
// notifications to the parent, the colour request, the standard vertical scroll bar drawn in a
// control's frame, and the hand-off of dialog keys.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"

namespace platform::ui::controls {

// ---- the procedure and class of a control ----

// A control keeps its state as the window's extra, made on WM_NCCREATE.
template <class State>
State* controlState(HWND h) {
    return dynamic_cast<State*>(desktop().getExtra(h));
}

// What a control does with one message once its state exists: a switch that names one handler a
// message and passes the rest to the default procedure.
template <class State>
using ControlHandler = LRESULT (*)(HWND, State&, UINT, WPARAM, LPARAM);

// The window procedure of a control: WM_NCCREATE makes the state (from the creation record when the
// state takes one), messages with no state go to the default procedure, the rest to `Handle`.
template <class State, ControlHandler<State> Handle>
LRESULT controlProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (State* s = controlState<State>(h)) return Handle(h, *s, msg, wParam, lParam);
    if (msg != WM_NCCREATE) return defWindowProc(h, msg, wParam, lParam);
    const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
    if constexpr (std::is_constructible_v<State, const CREATESTRUCT*>)
        desktop().setExtra(h, std::make_unique<State>(cs));
    else
        desktop().setExtra(h, std::make_unique<State>());
    return 1;
}

struct ControlClass {
    const char* name;
    UINT style = CS_DBLCLKS;
    SystemCursor cursor = SystemCursor::Arrow;
};

template <class State, ControlHandler<State> Handle>
bool registerControl(const ControlClass& c) {
    WindowClass cls;
    cls.name = c.name;
    cls.style = c.style;
    cls.proc = controlProc<State, Handle>;
    cls.cursor = loadCursor(c.cursor);
    return registerClass(cls);
}

// A press takes the focus first. Answers the control's state again, or null when taking the focus
// destroyed the control.
template <class State>
State* focusOnPress(HWND h) {
    if (getFocus() != h) setFocus(h);
    return isWindow(h) ? controlState<State>(h) : nullptr;
}

// The font a control draws with: the one WM_SETFONT gave it, the default GUI font until then.
template <class State>
const FontPtr& fontOf(State& s) {
    if (!s.font) s.font = Font::defaultGui();
    return s.font;
}

// The end of a press: a control that holds the capture lets it go.
LRESULT releaseOwnCapture(HWND ctl);

// WM_COMMAND to the parent: (id, code) and the control.
void notifyParent(HWND ctl, WORD code);
// WM_NOTIFY to the parent with a record whose first member is an NMHDR filled here.
LRESULT notifyParent(HWND ctl, NMHDR& header, UINT code);

// Asks the parent for colours (WM_CTLCOLOR*); sets the DC's text and background colours and answers
// the fill colour.
COLORREF requestColours(HWND ctl, UINT ctlColorMessage, DeviceContext& dc);

// Case-insensitive comparison in cp1252.
bool equalNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);

// ---- the standard vertical scroll bar ----
// A control with WS_VSCROLL has it in its frame, right of the client area. `ScrollRange` is what the
// control scrolls: first visible unit, visible units, total units. The control scrolls itself, told
// the new first unit through its `ScrollTo`.
constexpr int kScrollBarWidth = kStandardScrollBarSize;
struct ScrollRange {
    int pos = 0;
    int page = 1;
    int total = 0;
};
using ScrollTo = std::function<void(int firstUnit)>;
// A thumb being dragged with the mouse.
struct ThumbDrag {
    bool active = false;
    int grabOffset = 0; // from the thumb's top
};

// WM_NCCALCSIZE and WM_NCPAINT of a control that may have the bar: the default frame, then the bar.
LRESULT scrollBarNcCalcSize(HWND ctl, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarNcPaint(HWND ctl, WPARAM wParam, LPARAM lParam, const ScrollRange& range);
// SBM_GETSCROLLINFO as a control with the bar answers it (wParam the bar, lParam the SCROLLINFO to fill
// by its mask): the vertical range in units, 0 to total - 1, the visible units as the page. Answers 0
// for another bar or a control without WS_VSCROLL.
LRESULT answerScrollInfo(HWND ctl, WPARAM bar, LPARAM info, const ScrollRange& range);
// Repaints the client area, and the bar with it.
void invalidateWithBar(HWND ctl, bool erase);
// A press at a client point at or past the client width belongs to the bar: it scrolls a line or a
// page, or with `drag` grabs the thumb (taking the capture). Answers whether the bar had the press.
bool pressScrollBar(HWND ctl, Point client, const ScrollRange& range, ThumbDrag* drag, const ScrollTo& scrollTo);
// A mouse move while the thumb is dragged scrolls along; answers whether the move was the drag's.
bool dragThumb(HWND ctl, const ThumbDrag& drag, LPARAM lParam, const ScrollRange& range, const ScrollTo& scrollTo);
// The units a WM_MOUSEWHEEL asks to scroll (positive: towards the start).
int wheelUnits(WPARAM wParam);

// A key that a control does not use (Tab, Enter, Escape) goes to the dialog that holds it; answers
// true when a dialog took it.
bool passDialogKey(HWND ctl, int vk);

} // namespace platform::ui::controls

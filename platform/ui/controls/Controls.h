#pragma once
// The standard controls: registers their window classes on the current desktop. Controls are made
// with createWindowEx(class name, ...) as children of a parent that receives their notifications
// (WM_COMMAND with the control id and notification code, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM,
// WM_CTLCOLOR*). Dialog templates register them on their own.

#include "platform/ui/controls/ControlMessages.h"

namespace platform::ui {

// Idempotent; answers false when a class could not be registered.
bool registerStandardControls();

// What a control's own scroll bar shows (`bar` SB_VERT; the edit and the list box answer), filled by
// the mask of `info`. False when the control has no such bar.
bool getScrollInfo(HWND control, int bar, SCROLLINFO* info);

} // namespace platform::ui

#pragma once
// Dialogs built from templates: a caption, a size in dialog units, a font, and the controls with
// their class, id, text, style and position. Modal dialogs run their own loop until endDialog; modeless
// ones live until destroyed. Tab and Shift+Tab move between WS_TABSTOP controls, arrows within a
// WS_GROUP group, Enter clicks the focused push button or the default one (IDOK without one), Escape
// sends IDCANCEL. Unless the dialog procedure handles them, IDOK and IDCANCEL end the dialog.
//
// A modal loop never blocks a headless run: with a hook set, the hook drives the dialog; headless
// without one, the dialog ends with IDCANCEL once what is pending has run.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"

namespace platform::ui {

struct DialogItemTemplate {
    std::string className; // WC_BUTTON, WC_EDIT, ... or any registered class
    UINT id = 0;
    std::string text;
    DWORD style = 0; // WS_CHILD and WS_VISIBLE are added
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD exStyle = 0;
};

struct DialogTemplate {
    std::string caption;
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units; the client area's size
    std::string fontFace = "MS Sans Serif";
    int fontPoints = 8;
    std::vector<DialogItemTemplate> items;
    DWORD exStyle = 0;
};

// Answers nonzero when it handled the message. WM_INITDIALOG gets the control to focus in wParam and
// the caller's value in lParam; answering nonzero there lets the dialog focus the first tab stop.
// For WM_CTLCOLOR* the answer is the brushResult itself; for other messages the result is set with
// setDialogResult.
using DLGPROC = std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>;

// Calls `hook(dialog)` once each modal dialog shows; it may inject input, pump, or end the dialog.
using ModalDialogHook = std::function<void(HWND)>;
void setModalDialogHook(ModalDialogHook hook);

// Modal: answers the value given to endDialog, or -1 when the dialog could not be made.
INT_PTR dialogBoxIndirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM initParam = 0);
// Modeless: answers the dialog, shown when the template's style has WS_VISIBLE.
HWND createDialogIndirect(const DialogTemplate& tmpl, HWND owner, DLGPROC proc, LPARAM initParam = 0);
bool endDialog(HWND dialog, INT_PTR result);
// What a dialog does with a message its procedure leaves unhandled (DefDlgProc without the procedure).
LRESULT defDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Sees each dialog key (Tab, Enter, Escape, arrows) before the dialog acts on it; answering true drops
// the key. An empty filter removes it.
void setDialogKeyFilter(HWND dialog, std::function<bool(int vk)> filter);
void setDialogResult(HWND dialog, LRESULT result); // DWLP_MSGRESULT

// Runs the dialog keys (Tab, Enter, Escape, arrows) of a message meant for a dialog's controls;
// answers true when it took the message. Controls of this module pass those keys on by themselves.
bool isDialogMessage(HWND dialog, const MSG& msg);
bool dialogKey(HWND dialog, HWND from, int vk);

Size getDialogBaseUnits(HWND dialog);
Rect mapDialogRect(HWND dialog, const Rect& dialogUnits);
HWND getNextDlgTabItem(HWND dialog, HWND control, bool previous);
HWND getNextDlgGroupItem(HWND dialog, HWND control, bool previous);

inline LRESULT sendDlgItemMessage(HWND dialog, UINT id, UINT msg, WPARAM w, LPARAM l) {
    const HWND item = getDlgItem(dialog, id);
    return item ? sendMessage(item, msg, w, l) : 0;
}
bool setDlgItemText(HWND dialog, UINT id, const std::string& text);
std::string getDlgItemText(HWND dialog, UINT id);
bool setDlgItemInt(HWND dialog, UINT id, int value);
// Answers nullopt when the text is not a whole number in range.
std::optional<int> getDlgItemInt(HWND dialog, UINT id);
bool checkDlgButton(HWND dialog, UINT id, UINT check);
UINT isDlgButtonChecked(HWND dialog, UINT id);
bool checkRadioButton(HWND dialog, UINT first, UINT last, UINT check);

} // namespace platform::ui

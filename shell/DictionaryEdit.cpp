/*
 * Lets the base edit box handle each message first, then posts MSG_BUTTON_UP with the field's id
 * to the parent when the left button came up and the window still exists.
 */
#include "shell/DictionaryEdit.h"

#include "framework/Button.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

CDictionaryEdit::CDictionaryEdit(COLORREF text, COLORREF back) : TEditBox(0, text, back, 0) {}

ui::LRESULT CDictionaryEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = m_hWnd;
    const LRESULT result = TEditBox::WindowProc(message, wParam, lParam);
    if (message == ui::WM_LBUTTONUP && window && ui::isWindow(window))
        ui::postMessage(ui::getParent(window), MSG_BUTTON_UP, kId, 0);
    return result;
}

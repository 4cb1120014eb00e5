/*
 * Collects a window's own account of its texts through one message, and builds such an entry from
 * a device context.
 */
#include "platform/ui/ShownText.h"

#include "platform/ui/WindowSystem.h"

namespace platform::ui {

std::vector<ShownText> shownTexts(HWND window) {
    std::vector<ShownText> texts;
    // The window fills this local list, so it must not keep the pointer after answering.
    if (isWindow(window)) sendMessage(window, WM_GETSHOWNTEXTS, 0, reinterpret_cast<LPARAM>(&texts));
    return texts;
}

ShownText drawnText(const DeviceContext& dc, std::string_view text, const Rect& box, UINT format) {
    ShownText shown;
    shown.text = std::string(text);
    shown.needed = dc.textBounds(text, box, format);
    shown.room = box;
    shown.ink = dc.resolve(dc.getTextColor());
    return shown;
}

} // namespace platform::ui

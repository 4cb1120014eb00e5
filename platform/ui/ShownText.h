#pragma once
// What a window says of the texts it shows, for a program that checks its own screens: each text
// with the rectangle it lays out in at the font and wrap it is drawn with, the room the window gives
// it there, and its colour as shown. A window answers WM_GETSHOWNTEXTS by adding its texts, worked
// out by the same layout its painting uses, so that the check and the drawing cannot disagree.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

struct ShownText {
    std::string text;  // cp1252, as drawn
    Rect needed;       // client coordinates of the window that shows it
    Rect room;         // where the window lets it show
    Pixel ink = 0;     // its colour on the screen (through the palette in use)
    bool scrolls = false; // the room scrolls up and down: only its width counts
    // Parts drawn in other colours than `ink` on a ground of their own (a selection), in client
    // coordinates: each is read in its own colours, and the rest of the text in `ink`.
    struct Run {
        Rect area;
        Pixel ink = 0;
    };
    std::vector<Run> runs;
    // The colours the whole text takes, on the same ground, in the looks the learner meets by
    // pointing at the window (its hover look): each must read there too.
    struct Look {
        const char* name;
        Pixel ink = 0;
    };
    std::vector<Look> looks;
};

// The layer's own message: lParam is a std::vector<ShownText>* the window adds its texts to. A
// window that shows no text leaves it alone (the default procedure does).
constexpr UINT WM_GETSHOWNTEXTS = 0x03F0;

// The texts `window` shows, by asking it.
std::vector<ShownText> shownTexts(HWND window);

// A text as `dc` draws it with drawText(text, box, format): laid out by the context's own font, wrap
// and alignment, in the room `box`, in the context's text colour.
ShownText drawnText(const DeviceContext& dc, std::string_view text, const Rect& box, UINT format);

} // namespace platform::ui

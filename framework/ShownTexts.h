#pragma once
// What the framework's own controls need to say of the texts they show (WM_GETSHOWNTEXTS): where
// the text's ink lies in a rendered text picture, and the colour a text style's text takes on the
// screen once reduced to the palette and shown through a window's palette.
#include <cstdint>

#include "framework/FrameworkTypes.h"
#include "platform/ui/ShownText.h"

class TBackDrop;
class TWnd;

namespace framework {

// The smallest rectangle holding every pixel of `picture` that is not `ground`; empty when none is.
Rect InkBounds(const TBackDrop& picture, std::uint8_t ground);

// The colour smooth text drawn in `colour` shows on the screen inside `shownBy`: the palette index
// the text manager reduces it to, through the window's palette (the text manager's without one).
platform::ui::Pixel SmoothTextInk(COLORREF colour, TWnd* shownBy);

} // namespace framework

/*
 * Finds where text ink lies in a rendered picture and which colour a text ends up with on the
 * screen. The two functions share no state.
 */
#include "framework/ShownTexts.h"

#include <algorithm>

#include "framework/BackDrop.h"
#include "framework/FrameworkApp.h"
#include "framework/TextManager.h"
#include "framework/Wnd.h"

namespace ui = platform::ui;

namespace framework {

Rect InkBounds(const TBackDrop& picture, std::uint8_t ground) {
    if (!picture.GetBits()) return {};
    // The bounds start inside out, so the first ink pixel sets all four sides. Right and bottom
    // are exclusive: a lone pixel at (3, 5) gives {3, 5, 4, 6}.
    Rect bounds{picture.GetWidth(), picture.GetHeight(), 0, 0};
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            if (picture.Pixel(x, y) == ground) continue;
            bounds.left = std::min(bounds.left, x);
            bounds.top = std::min(bounds.top, y);
            bounds.right = std::max(bounds.right, x + 1);
            bounds.bottom = std::max(bounds.bottom, y + 1);
        }
    return bounds.right > bounds.left ? bounds : Rect{};
}

ui::Pixel SmoothTextInk(COLORREF colour, TWnd* shownBy) {
    TTextManager* text = GetTextManager();
    if (!text) return ui::pixelFromRgb(ui::GetRValue(colour), ui::GetGValue(colour), ui::GetBValue(colour));
    const std::uint8_t index = text->InkIndex(colour);
    // A missing window or palette, or an index past the palette's end, falls through to the text
    // manager's own table.
    if (const ui::Palette* palette = shownBy ? shownBy->GetPalette() : nullptr; palette && index < palette->size())
        return palette->pixel(index);
    const std::uint32_t rgb = text->GetFilter().GetPalette()[index];
    return ui::pixelFromRgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
}

} // namespace framework

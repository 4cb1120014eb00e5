#pragma once
// The one owner of the text styles and of smooth text in 8-bit surfaces: text is rendered at twice
// its size into a true-colour bitmap (over a doubled copy of the surface for transparent styles),
// then halved by averaging 2x2 blocks and mapped to palette indices by the colour filter, whose
// palette comes from a backdrop ("BCK_MEDIA" at start-up).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/ColorFilter.h"
#include "framework/TextStyle.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"

class TBackDrop;
namespace platform::ui {
class Palette;
}

// Flags of TTextManager::DrawText that place the text; other bits only reach the measuring.
inline constexpr unsigned TM_CENTER = 0x1;
inline constexpr unsigned TM_RIGHT = 0x2;
inline constexpr unsigned TM_WORDBREAK = 0x10;

class TTextManager {
public:
    // Registers the default styles 1 to 8.
    TTextManager();
    virtual ~TTextManager();
    TTextManager(const TTextManager&) = delete;
    TTextManager& operator=(const TTextManager&) = delete;

    // The style registered under `id`, or null.
    virtual TTextStyle* GetStyle(std::uint16_t id);
    // Sets the style's palette indices from the lookup table as it is now, then enters it under
    // `id`, replacing (and deleting) a style already there.
    virtual void AddStyle(std::unique_ptr<TTextStyle> style, std::uint16_t id);

    // The filter's palette from the backdrop resource `name` (type 10) of the application's resource
    // manager, then lookup table 0. False when the backdrop cannot be found or has no frames.
    bool InitializeFilter(const std::string& name);
    // 0 and 1 load the two lookup tables; other values do nothing. This build has no table data of
    // its own: both are the nearest-colour table of the filter's palette.
    void SelectLookupTable(int which);

    // The size the text takes with the style (double-size styles: measured with the double font
    // and halved), each extent first raised to an even number.
    platform::ui::Size MeasureText(const TTextStyle* style, std::string_view text, unsigned format);
    // The same inside `box`; for a double-size style `box` becomes (0, 0, width, height) of the
    // text at its final size.
    platform::ui::Size MeasureTextInBox(const TTextStyle* style, std::string_view text, platform::ui::Rect& box,
                                        unsigned format);
    // Draws smooth text into the 8-bit surface inside the box; TM_CENTER centres, TM_RIGHT aligns to
    // the right edge, TM_WORDBREAK wraps at the box width. Nothing outside the box changes. Callable
    // from any thread: drawing is serialised.
    void DrawText(TBackDrop* surface, const TTextStyle* style, std::string_view text, int left, int top, int right,
                  int bottom, unsigned flags);
    // Where DrawText puts the text in a box from `left` to `right` with its top at `top`: the whole
    // text, which may reach past the box; empty for a text that shows nothing.
    platform::ui::Rect TextBounds(const TTextStyle* style, std::string_view text, int left, int top, int right,
                                  unsigned flags);

    // The palette index a pixel of solid text in `colour` is reduced to, as DrawText reduces it.
    std::uint8_t InkIndex(framework::COLORREF colour) const {
        return m_filter.Lookup((colour & 0xFF) >> 3, ((colour >> 8) & 0xFF) >> 3, ((colour >> 16) & 0xFF) >> 3);
    }

    // The palette the current screen realised; the nearest-colour stretch uses it.
    void SetScreenPalette(const platform::ui::Palette* palette) { m_filter.SetScreenPalette(palette); }
    ColourReductionFilter& GetFilter() { return m_filter; }

private:
    platform::ui::Size measure(const TTextStyle* style, std::string_view text, platform::ui::Rect& rect,
                               unsigned format, bool useDoubleFont);

    // Serialises DrawText between the user-interface thread and the timer thread; guards the
    // rendering bitmap and the filter's clip rectangle.
    std::mutex m_mutex;
    ColourReductionFilter m_filter;
    platform::ui::Bitmap m_rendering;
    std::map<std::uint16_t, std::unique_ptr<TTextStyle>> m_styles;
};

/*
 * Keeps the text styles and draws smoothed text into 8-bit surfaces. DrawText asks TextBounds
 * where the whole text goes, cuts that to the part that can show, renders the part at twice its
 * size into a shared bitmap and has the filter reduce it into the surface. The measuring methods
 * use scratch contexts of their own and touch no shared state. A style gets its palette indices
 * when it is added, so a palette loaded later by InitializeFilter does not change the indices of
 * styles already there.
 */
#include "framework/TextManager.h"

#include <algorithm>
#include <array>
#include <vector>

#include "framework/BackDrop.h"
#include "framework/FrameworkApp.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {

// Makes the halving exact: 7 becomes 8, and 8 stays 8.
int evenUp(int v) { return v + (v & 1); }

// The surface's pixels in `area` in true colour, each one doubled across and down into `to` (twice
// the area's size), as the palette gives them.
void doubleFromPalette(const std::array<std::uint32_t, 256>& palette, const ui::Rect& area, const IndexedPixels& from,
                       const TrueColourPixels& to) {
    // `area` must lie inside the source surface, as nothing is checked here. The source is stepped
    // by its pitch in bytes, the target by its width in pixels. Source pixel (3, 1) of the area
    // fills columns 6 and 7 of rows 2 and 3.
    for (int y = 0; y < area.height(); ++y) {
        const std::uint8_t* in = from.pixels + static_cast<std::ptrdiff_t>(area.top + y) * from.pitch + area.left;
        std::uint32_t* upper = to.pixels + static_cast<std::ptrdiff_t>(2 * y) * to.width;
        for (int x = 0; x < area.width(); ++x) upper[2 * x] = upper[2 * x + 1] = palette[in[x]];
        std::copy_n(upper, 2 * area.width(), upper + to.width);
    }
}

struct DefaultStyle {
    std::uint16_t id;
    const char* face;
    int points;
    int weight;
    bool doubleSize;
    const char* textColour;
    const char* backColour; // null: the style keeps its default background and indices
};

constexpr DefaultStyle kDefaultStyles[] = {
    {7, "Arial", 14, 800, true, "BLACK_TEXT", nullptr},
    {8, "Arial", 16, 400, false, "BLACK_TEXT", nullptr},
    {1, "Times New Roman", 12, 400, true, "LB_NORMAL_TEXT", "LB_NORMAL_BACK"},
    {2, "Times New Roman", 12, 400, true, "LB_FLY_TEXT", "LB_FLY_BACK"},
    {3, "Times New Roman", 14, 400, true, "LB_HEADING_TEXT", "LB_HEADING_BACK"},
    {4, "Times New Roman", 12, 400, true, "LB_SELECTED_TEXT", "LB_SELECTED_BACK"},
    {5, "Times New Roman", 14, 400, true, "EDIT_TEXT", "EDIT_BACK"},
    {6, "Times New Roman", 14, 400, true, "STATIC_TEXT", "STATIC_BACK"},
};

} // namespace

TTextManager::TTextManager() {
    for (const DefaultStyle& d : kDefaultStyles) {
        auto style = std::make_unique<TTextStyle>(d.points, d.face, d.weight, d.doubleSize, true);
        style->SetTextColor(GetAppColor(d.textColour));
        if (!d.backColour) {
            m_styles[d.id] = std::move(style);
            continue;
        }
        style->SetBackColor(GetAppColor(d.backColour));
        // Called from the constructor, this is TTextManager's own AddStyle even when a derived
        // class overrides it. The indices come from the filter as it stands before
        // InitializeFilter.
        AddStyle(std::move(style), d.id);
    }
}

TTextManager::~TTextManager() = default;

// The manager keeps ownership; the pointer dies when AddStyle replaces that id. AddStyle takes no
// lock, so a style must not be replaced while another thread draws with it.
TTextStyle* TTextManager::GetStyle(std::uint16_t id) {
    const auto it = m_styles.find(id);
    return it == m_styles.end() ? nullptr : it->second.get();
}

void TTextManager::AddStyle(std::unique_ptr<TTextStyle> style, std::uint16_t id) {
    if (!style) return;
    // Colours hold red in the low byte.
    const auto indexOf = [this](framework::COLORREF c) {
        // The lookup takes five bits a channel, so 0 to 255 becomes 0 to 31: pure red, 0x0000FF,
        // is looked up as (31, 0, 0).
        return m_filter.Lookup((c & 0xFF) >> 3, ((c >> 8) & 0xFF) >> 3, ((c >> 16) & 0xFF) >> 3);
    };
    style->SetIndices(indexOf(style->GetTextColor()), indexOf(style->GetBackColor()));
    m_styles[id] = std::move(style);
}

bool TTextManager::InitializeFilter(const std::string& name) {
    TResourceManager* manager = GetResourceManager();
    if (!manager) return false;
    auto* backdrop = dynamic_cast<TResourceAnimation*>(manager->FindResourceByName(RES_BACKDROP, name, 1, 1, 0));
    if (!backdrop) return false;
    // A failed load only clears this flag, so the backdrop is still released below. A palette
    // without entries counts as success and leaves the filter unchanged.
    bool ok = true;
    if (!backdrop->LoadPalette()) {
        LogError("TTextManager::InitializeFilter() failed, Could not Load Frames");
        ok = false;
    } else if (backdrop->GetPaletteCount() > 0) {
        // The filter takes red in the high byte, the reverse of COLORREF: red 255, green 128, blue
        // 0 is 0xFF8000 here and 0x0080FF there.
        std::vector<std::uint32_t> entries;
        for (const TPaletteEntry& e : backdrop->GetPaletteColours())
            entries.push_back((std::uint32_t{e.red} << 16) | (std::uint32_t{e.green} << 8) | e.blue);
        m_filter.SetPalette(entries);
        // Has to follow SetPalette, because the table is worked out from the filter's palette.
        SelectLookupTable(0);
    }
    // Only the palette is needed from here on; the exclusive copy goes back now rather than at exit,
    // when the resource manager may already be gone.
    manager->ReleaseResource(backdrop);
    return ok;
}

void TTextManager::SelectLookupTable(int which) {
    if (which != 0 && which != 1) return;
    m_filter.UseNearestColours();
}

// DT_CALCRECT draws nothing and only adjusts `rect`, which is both input and result: its width is
// the limit for word wrapping. The extra character spacing must be set first, as it widens the
// text.
ui::Size TTextManager::measure(const TTextStyle* style, std::string_view text, ui::Rect& rect, unsigned format,
                               bool useDoubleFont) {
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(useDoubleFont ? style->GetDoubleFont() : style->GetFont());
    dc.setTextCharacterExtra(style->GetCharacterExtra());
    dc.drawText(text, rect, format | ui::DT_CALCRECT);
    return {rect.width(), rect.height()};
}

ui::Size TTextManager::MeasureText(const TTextStyle* style, std::string_view text, unsigned format) {
    if (!style) return {};
    const bool twice = style->GetDoubleFont() != nullptr;
    ui::Rect rect{};
    ui::Size size = measure(style, text, rect, format, twice);
    size = {evenUp(size.cx), evenUp(size.cy)};
    // A double font extent of 45 by 31 is raised to 46 by 32 and gives 23 by 16.
    if (twice) size = {size.cx / 2, size.cy / 2};
    return size;
}

ui::Size TTextManager::MeasureTextInBox(const TTextStyle* style, std::string_view text, ui::Rect& box, unsigned format) {
    if (!style) return {};
    const bool twice = style->GetDoubleFont() != nullptr;
    // The double font needs a box of twice the size to wrap at the same words. For other styles
    // this is a copy, and the caller's box stays as it was.
    ui::Rect rect = twice ? ui::Rect{0, 0, 2 * box.width(), 2 * box.height()} : box;
    ui::Size size = measure(style, text, rect, format, twice);
    // Taken before the extents are made even, so an odd width of 45 gives a box of 22 while the
    // returned width is 23.
    if (twice) box = {0, 0, size.cx / 2, size.cy / 2};
    size = {evenUp(size.cx), evenUp(size.cy)};
    if (twice) size = {size.cx / 2, size.cy / 2};
    return size;
}

ui::Rect TTextManager::TextBounds(const TTextStyle* style, std::string_view text, int left, int top, int right,
                                  unsigned flags) {
    if (text.empty() || !style) return {};
    const ui::FontPtr& font = style->GetSmoothFont();
    if (!font) return {};
    // Twice the box width, because the smooth font is measured at the rendering's doubled size;
    // the height is filled in by the measuring.
    ui::Rect measured{0, 0, 2 * (right - left), 0};
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    dc.selectFont(font);
    dc.setTextCharacterExtra(style->GetCharacterExtra());
    dc.drawText(text, measured, flags | ui::DT_CALCRECT);
    const int W = evenUp(measured.width()), H = evenUp(measured.height());
    if (W <= 0 || H <= 0) return {};
    int x = left;
    if (flags & TM_CENTER) {
        // With a box from 10 to 110 and W = 60, centring gives 10 + (100 - 30) / 2 = 45, and right
        // alignment gives 110 - 30 = 80. A text wider than the box starts left of it. Centring
        // wins when both flags are set.
        x = left + ((right - left) - W / 2) / 2;
    } else if (flags & TM_RIGHT) {
        x = right - W / 2;
    }
    return {x, top, x + W / 2, top + H / 2};
}

void TTextManager::DrawText(TBackDrop* surface, const TTextStyle* style, std::string_view text, int left, int top,
                            int right, int bottom, unsigned flags) {
    if (text.empty() || !surface || !style || !surface->GetBits()) return;
    // Held to the end, since the clip rectangle and the rendering bitmap set below are used up to
    // the final Reduce.
    std::lock_guard lock(m_mutex);
    const ui::FontPtr& font = style->GetSmoothFont();
    if (!font) return;
    const ui::Rect output = TextBounds(style, text, left, top, right, flags);
    if (output.empty()) return;
    const int W = 2 * output.width(), H = 2 * output.height();
    const ui::Rect box{left, top, right, bottom};
    m_filter.SetClipRect(box);
    // Only the part that can show is rendered: a long text outside its box costs nothing more.
    const ui::Rect visible = output.intersect(box).intersect({0, 0, surface->GetWidth(), surface->GetHeight()});
    if (visible.empty()) return;
    const int RW = 2 * visible.width(), RH = 2 * visible.height();
    // How much of the doubled text lies before the visible part: if the text starts at 10 and
    // shows from 25, dx is 30. Both offsets are even, so each 2x2 block still belongs to one
    // surface pixel.
    const int dx = 2 * (visible.left - output.left), dy = 2 * (visible.top - output.top);

    // Written whole below, by the copy of what lies under the text or by the background's fill.
    m_rendering.resizeForOverwrite(RW, RH);
    const IndexedPixels target{surface->GetBits(), surface->GetWidth(), surface->GetHeight(), surface->GetPitch()};
    const TrueColourPixels rendering{m_rendering.pixels().data(), RW, RH};

    ui::DeviceContext dc(m_rendering);
    if (style->IsTransparent()) {
        // What lies under the text, at the rendering's doubled size: `visible` is inside the clip.
        doubleFromPalette(m_filter.GetPalette(), visible, target, rendering);
        dc.setBkMode(ui::TRANSPARENT);
    } else {
        dc.fillSolidRect({0, 0, RW, RH}, style->GetBackColor());
        dc.setBkMode(ui::OPAQUE);
    }
    dc.selectFont(font);
    dc.setTextCharacterExtra(style->GetCharacterExtra());
    dc.setTextColor(style->GetTextColor());
    dc.setBkColor(style->GetBackColor());
    // The rectangle keeps the size of the whole text and is only shifted, so lines wrap and align
    // as they would without clipping, and the visible part lands at (0, 0).
    ui::Rect all{-dx, -dy, W - dx, H - dy};
    // These three flags have the values of the Win32 DT_ flags and pass through unchanged; the
    // mask keeps out bits that were meant for measuring only.
    dc.drawText(text, all, flags & (TM_CENTER | TM_RIGHT | TM_WORDBREAK));

    // Both sides start at the visible part: its top-left pixel comes from the rendering's block at
    // (0, 0).
    m_filter.Reduce(visible, {0, 0}, target, rendering);
}

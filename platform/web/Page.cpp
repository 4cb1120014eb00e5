/*
 * Puts an HTML page through litehtml: parsing, layout, drawing, mouse input and link clicks. Page
 * passes its calls to the litehtml document, which calls back into Container for fonts, pictures,
 * style sheets and drawing. What the callbacks learn, such as the title, the base address, the
 * cursor and a clicked link, stays in Container until Page's getters ask for it. layout has to
 * come before draw, since it sets the view size and places the boxes. Text is UTF-8 on litehtml's
 * side and code page 1252 on the program's, so it is converted at that border.
 */
#include "platform/web/Page.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/core/Cp1252.h"
#include "platform/core/TextCase.h"
#include "platform/web/Charset.h"
#include "platform/web/DefaultStyle.h"

namespace platform::web {

namespace lh = litehtml;

namespace {

// Font sizes a page may ask for; beyond them every glyph would be rasterised at a size no screen
// of the program can show.
constexpr int kMinFontPx = 1;
constexpr int kMaxFontPx = 200;

// Built for the first page and shared by the later ones, so the default style sheet is parsed
// once.
lh::context& sharedContext() {
    static lh::context context = [] {
        lh::context c;
        c.load_master_stylesheet(defaultStyleSheet());
        return c;
    }();
    return context;
}

ui::COLORREF rgbOf(const lh::web_color& c) { return ui::RGB(c.red, c.green, c.blue); }

// litehtml gives a corner and a size, ui::Rect holds edges, with right and bottom just outside: x
// 10 and width 5 give 10 to 15.
ui::Rect rectOf(const lh::position& p) { return {p.x, p.y, p.x + p.width, p.y + p.height}; }

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The face to ask the font layer for: the first of a CSS family list, generic families by the
// platform's faces (which the font layer maps to metric-compatible ones).
std::string faceFor(std::string_view families) {
    std::string first(families.substr(0, families.find(',')));
    std::erase_if(first, [](char c) { return c == '"' || c == '\''; });
    const auto a = first.find_first_not_of(' '), b = first.find_last_not_of(' ');
    first = a == std::string::npos ? std::string() : first.substr(a, b - a + 1);
    // The list "Helvetica", Verdana is cut at the comma, loses its quotes and becomes Arial here.
    // A name not listed below is passed on as written.
    const std::string key = lowerAscii(first);
    if (key.empty() || key == "serif" || key == "times") return "Times New Roman";
    if (key == "sans-serif" || key == "helvetica") return "Arial";
    if (key == "monospace" || key == "courier") return "Courier New";
    return first;
}

// Every rectangle of the device context's clip within `r`, in target pixels.
std::vector<ui::Rect> visibleTargetRects(const ui::DeviceContext& dc, const ui::Rect& r) {
    std::vector<ui::Rect> out;
    // The clip is in the context's own coordinates; adding the origin makes target pixels. The cut
    // to the bitmap's bounds lets callers write into rows without checks of their own.
    const ui::Point o = dc.origin();
    const ui::Rect bounds = dc.target().bounds();
    for (const ui::Rect& c : dc.getClipRegion().intersect(ui::Region(r)).rects()) {
        const ui::Rect t = c.offset(o).intersect(bounds);
        if (!t.empty()) out.push_back(t);
    }
    return out;
}

// Mixes the colour channels by alpha, from 0 (under stays) to 255 (over replaces it). Adding 127
// rounds to the nearest value: 255 over 0 at alpha 64 is (16320 + 127) / 255 = 64.
ui::Pixel blend(ui::Pixel under, ui::Pixel over, unsigned alpha) {
    auto mix = [&](int shift) {
        const unsigned a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
        return static_cast<int>((a * alpha + b * (255 - alpha) + 127) / 255);
    };
    return ui::pixelFromRgb(mix(16), mix(8), mix(0));
}

// Opaque colours go through the device context. Translucent ones are mixed into the target's
// pixels directly, since a COLORREF carries no alpha.
void fillBlended(ui::DeviceContext& dc, const ui::Rect& r, const lh::web_color& c) {
    if (c.alpha == 0 || r.empty()) return;
    if (c.alpha == 255) {
        dc.fillSolidRect(r, rgbOf(c));
        return;
    }
    const ui::Pixel p = ui::pixelFromRgb(c.red, c.green, c.blue);
    for (const ui::Rect& t : visibleTargetRects(dc, r))
        for (int y = t.top; y < t.bottom; ++y) {
            ui::Pixel* row = dc.target().row(y);
            for (int x = t.left; x < t.right; ++x) row[x] = blend(row[x], p, c.alpha);
        }
}

// A picture scaled (nearest pixel) into `dst`, drawn only within `clip`.
void drawPicture(ui::DeviceContext& dc, const Picture& pic, const ui::Rect& dst, const ui::Rect& clip) {
    const int pw = pic.pixels.width(), ph = pic.pixels.height();
    if (dst.empty() || pw <= 0 || ph <= 0) return;
    const ui::Point o = dc.origin();
    for (const ui::Rect& t : visibleTargetRects(dc, dst.intersect(clip))) {
        for (int y = t.top; y < t.bottom; ++y) {
            // Maps the target row back to a picture row: a picture 10 high drawn 20 high shows its
            // row 7 * 10 / 20 = 3 in row 7. The target row lies inside dst, so the result stays
            // below ph, and the 64-bit product cannot overflow.
            const int sy = static_cast<int>(static_cast<std::int64_t>(y - o.y - dst.top) * ph / dst.height());
            const ui::Pixel* src = pic.pixels.row(sy);
            // An empty alpha plane means the whole picture is opaque.
            const std::uint8_t* alpha = pic.alpha.empty() ? nullptr : pic.alpha.data() + static_cast<std::size_t>(sy) * pw;
            ui::Pixel* row = dc.target().row(y);
            for (int x = t.left; x < t.right; ++x) {
                const int sx = static_cast<int>(static_cast<std::int64_t>(x - o.x - dst.left) * pw / dst.width());
                if (!alpha || alpha[sx] == 255) row[x] = src[sx];
                else if (alpha[sx] != 0) row[x] = blend(row[x], src[sx], alpha[sx]);
            }
        }
    }
}

// Darker takes two thirds of a channel, lighter goes half way to white: 192 becomes 128 or 223.
ui::COLORREF shaded(const lh::web_color& c, bool darker) {
    auto f = [&](int v) { return darker ? v * 2 / 3 : v + (255 - v) / 2; };
    return ui::RGB(f(c.red), f(c.green), f(c.blue));
}

// One side of a box's border. `along` is the side's length direction (true: horizontal).
void drawBorderSide(ui::DeviceContext& dc, const ui::Rect& r, const lh::border& b, bool horizontal, bool outerTopLeft) {
    if (b.width <= 0 || r.empty() || b.color.alpha == 0) return;
    ui::COLORREF colour = rgbOf(b.color);
    switch (b.style) {
    case lh::border_style_none:
    case lh::border_style_hidden: return;
    // Light falls from the top left: an inset box has dark top and left sides, an outset one has
    // light ones. Groove and ridge are simplified to a flat inset and outset.
    case lh::border_style_inset:
    case lh::border_style_groove: colour = shaded(b.color, outerTopLeft); break;
    case lh::border_style_outset:
    case lh::border_style_ridge: colour = shaded(b.color, !outerTopLeft); break;
    case lh::border_style_double:
        // Two lines and a gap need at least three pixels; a narrower double border is drawn solid.
        // A width of 5 gives two lines of 1 pixel with 3 between them.
        if (b.width >= 3) {
            const int third = b.width / 3;
            if (horizontal) {
                dc.fillSolidRect({r.left, r.top, r.right, r.top + third}, colour);
                dc.fillSolidRect({r.left, r.bottom - third, r.right, r.bottom}, colour);
            } else {
                dc.fillSolidRect({r.left, r.top, r.left + third, r.bottom}, colour);
                dc.fillSolidRect({r.right - third, r.top, r.right, r.bottom}, colour);
            }
            return;
        }
        break;
    case lh::border_style_dotted:
    case lh::border_style_dashed: {
        // A dot is as long as the border is wide, a dash three times that, and the gaps match:
        // width 2 dashed gives 6 on and 6 off. The width is above 0 here, so the loop below moves
        // on.
        const int dash = b.style == lh::border_style_dotted ? b.width : 3 * b.width;
        const int length = horizontal ? r.width() : r.height();
        for (int at = 0; at < length; at += 2 * dash) {
            const int end = std::min(length, at + dash);
            dc.fillSolidRect(horizontal ? ui::Rect{r.left + at, r.top, r.left + end, r.bottom}
                                        : ui::Rect{r.left, r.top + at, r.right, r.top + end},
                             colour);
        }
        return;
    }
    default: break;
    }
    dc.fillSolidRect(r, colour);
}

std::string markerText(lh::list_style_type type, int index) {
    if (index < 1) index = 1;
    auto alpha = [&](char first) {
        std::string s;
        // Letters have no zero, hence n - 1 at each step: 28 gives b, then (28 - 1) / 26 = 1 puts
        // a in front, which makes ab.
        for (int n = index; n > 0; n = (n - 1) / 26) s.insert(s.begin(), static_cast<char>(first + (n - 1) % 26));
        return s;
    };
    auto roman = [&](bool upper) {
        static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                             {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                             {5, "v"},    {4, "iv"},   {1, "i"}};
        std::string s;
        // Larger numbers would need four m in a row or more, so they are shown as 3999.
        int n = std::min(index, 3999);
        // The pairs run from large to small and include the subtractive ones, so taking each as
        // often as it fits is enough: 14 gives x, then iv.
        for (const auto& [value, text] : parts)
            for (; n >= value; n -= value) s += text;
        return upper ? cp1252::toUpper(s) : s;
    };
    switch (type) {
    case lh::list_style_type_lower_alpha:
    case lh::list_style_type_lower_latin: return alpha('a');
    case lh::list_style_type_upper_alpha:
    case lh::list_style_type_upper_latin: return alpha('A');
    case lh::list_style_type_lower_roman: return roman(false);
    case lh::list_style_type_upper_roman: return roman(true);
    case lh::list_style_type_decimal_leading_zero: return (index < 10 ? "0" : "") + std::to_string(index);
    default: return std::to_string(index);
    }
}

} // namespace

// The document's host: answers litehtml's questions and keeps what it reports. The document holds
// a plain pointer to it, so it must stay at one address; Page keeps it on the heap.
class Page::Container final : public lh::document_container {
public:
    Container(const Address& address, Resources* resources) : address_(address), base_(address), resources_(resources) {}

    lh::document::ptr doc;
    Address address_;
    // Starts as the page's own address and changes when the page names a base.
    Address base_;
    Resources* resources_;
    std::string title_;
    std::optional<std::string> clicked_;
    bool hand_ = false;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    ui::DeviceContext* drawing_ = nullptr; // during draw only: where set_clip applies
    std::vector<ui::ShownText>* shown_ = nullptr; // while the words are gathered in place of drawing them
    // Counts the clip states saved by set_clip that del_clip has not yet taken back.
    int clipDepth_ = 0;

    // The absolute address of `src` as litehtml hands it over, with the base it names.
    std::string resolve(const lh::tchar_t* src, const lh::tchar_t* baseUrl) const {
        // A base handed over, such as the address of an imported style sheet, goes before the
        // page's base.
        const Address from = baseUrl && *baseUrl ? parseAddress(addressFromUtf8(baseUrl)) : base_;
        return resolveReference(from, addressFromUtf8(src ? src : ""));
    }
    std::shared_ptr<const Picture> picture(const lh::tchar_t* src, const lh::tchar_t* baseUrl) const {
        if (!resources_ || !src || !*src) return nullptr;
        return resources_->picture(resolve(src, baseUrl));
    }
    // Handles are positions in fonts_ plus 1, so 0 can mean no font. A null entry, left by a font
    // that could not be created, answers nullptr too. The pointer leads into the vector, so it
    // holds only until the next create_font.
    const ui::FontPtr* fontOf(lh::uint_ptr handle) const {
        return handle >= 1 && handle <= fonts_.size() && fonts_[handle - 1] ? &fonts_[handle - 1] : nullptr;
    }

    // ---- litehtml's questions ----
    lh::uint_ptr create_font(const lh::tchar_t* faceName, int size, int weight, lh::font_style italic,
                             unsigned int decoration, lh::font_metrics* fm) override {
        ui::LOGFONT lf;
        // A negative lfHeight asks, as in GDI, for the height of the characters rather than of the
        // cell, which is what a CSS size means.
        lf.lfHeight = -std::clamp(size, kMinFontPx, kMaxFontPx);
        lf.lfWeight = std::clamp(weight, 100, 900);
        lf.lfItalic = italic == lh::fontStyleItalic;
        lf.lfUnderline = (decoration & lh::font_decoration_underline) != 0;
        lf.lfStrikeOut = (decoration & lh::font_decoration_linethrough) != 0;
        lf.lfFaceName = faceFor(faceName ? faceName : "");
        ui::FontPtr font = ui::Font::create(lf);
        // Pushed even when null, so that the handle returned below matches its position.
        fonts_.push_back(font);
        if (fm && !font) {
            // No face at all to draw with (see Font::create): the words take their room, unseen.
            const int height = -lf.lfHeight;
            *fm = lh::font_metrics{};
            fm->height = height;
            // A size of 16 gives ascent 12 and descent 4. Taking the descent as the rest keeps the
            // sum equal to the height.
            fm->ascent = height * 4 / 5;
            fm->descent = height - fm->ascent;
            fm->x_height = std::max(1, height / 2);
        } else if (fm) {
            fm->ascent = font->ascent();
            fm->descent = font->descent();
            fm->height = font->height();
            fm->x_height = std::max(1, font->glyph('x').height);
            // Underlines run on under the spaces too.
            fm->draw_spaces = lf.lfItalic || decoration != 0;
        }
        return fonts_.size();
    }
    void delete_font(lh::uint_ptr) override {} // fonts are shared and live with the page
    int text_width(const lh::tchar_t* text, lh::uint_ptr font) override {
        // Measured through the same conversion to code page 1252 that draw_text uses, so a word
        // gets the room it is drawn in.
        const ui::FontPtr* f = fontOf(font);
        return f && text ? (*f)->textExtent(cp1252::fromUtf8(text)).cx : 0;
    }
    void draw_text(lh::uint_ptr hdc, const lh::tchar_t* text, lh::uint_ptr font, lh::web_color color,
                   const lh::position& pos) override {
        const ui::FontPtr* f = fontOf(font);
        if (!f || !text || color.alpha == 0) return;
        // The handle is the DeviceContext pointer that Page::draw passed to litehtml.
        auto& dc = *reinterpret_cast<ui::DeviceContext*>(hdc);
        // While shownTexts runs, the word is recorded with the room it needs and its resolved
        // colour, and is not drawn.
        if (shown_) {
            ui::ShownText word;
            word.text = cp1252::fromUtf8(text);
            word.needed = ui::Rect::fromSize(pos.x, pos.y, (*f)->textExtent(word.text).cx, (*f)->height());
            word.ink = dc.resolve(rgbOf(color));
            shown_->push_back(std::move(word));
            return;
        }
        dc.selectFont(*f);
        dc.setTextColor(rgbOf(color));
        dc.setBkMode(ui::TRANSPARENT);
        dc.textOut(pos.x, pos.y, cp1252::fromUtf8(text));
    }
    // CSS counts 72 points and 96 pixels to the inch: 12 pt gives 16 px.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 16; }
    const lh::tchar_t* get_default_font_name() const override { return "Times New Roman"; }
    void draw_list_marker(lh::uint_ptr hdc, const lh::list_marker& marker) override {
        auto& dc = *reinterpret_cast<ui::DeviceContext*>(hdc);
        const ui::Rect r = rectOf(marker.pos);
        // An image comes before the marker type; when the picture is not to be had, the plain
        // marker below is drawn.
        if (!marker.image.empty()) {
            if (auto pic = picture(marker.image.c_str(), marker.baseurl)) {
                drawPicture(dc, *pic, ui::Rect::fromSize(r.left, r.top, pic->pixels.width(), pic->pixels.height()),
                            dc.getClipBox());
                return;
            }
        }
        const ui::COLORREF c = rgbOf(marker.color);
        switch (marker.marker_type) {
        case lh::list_style_type_none: return;
        case lh::list_style_type_circle:
            dc.setPen(c);
            dc.setNullBrush();
            dc.ellipse(r);
            return;
        case lh::list_style_type_disc:
            dc.setPen(c);
            dc.setBrush(c);
            dc.ellipse(r);
            return;
        case lh::list_style_type_square: dc.fillSolidRect(r, c); return;
        default: {
            const ui::FontPtr* f = fontOf(marker.font);
            if (!f) return;
            const std::string text = markerText(marker.marker_type, marker.index) + ".";
            dc.selectFont(*f);
            dc.setTextColor(c);
            dc.setBkMode(ui::TRANSPARENT);
            // The text ends at the right edge of the marker's box, so longer numbers grow to the
            // left, away from the item.
            dc.textOut(r.right - (*f)->textExtent(text).cx, r.top, text);
        }
        }
    }
    // Asks the resources for the picture and drops the answer; get_image_size and the drawing
    // callbacks ask again and use what they get then.
    void load_image(const lh::tchar_t* src, const lh::tchar_t* baseUrl, bool) override { picture(src, baseUrl); }
    void get_image_size(const lh::tchar_t* src, const lh::tchar_t* baseUrl, lh::size& sz) override {
        if (auto pic = picture(src, baseUrl)) {
            sz.width = pic->pixels.width();
            sz.height = pic->pixels.height();
        } else {
            sz.width = sz.height = 0;
        }
    }
    void draw_background(lh::uint_ptr hdc, const lh::background_paint& bg) override {
        auto& dc = *reinterpret_cast<ui::DeviceContext*>(hdc);
        // The root's background covers the whole view, not only the page's height.
        const ui::Rect clip = bg.is_root ? dc.getClipBox() : rectOf(bg.clip_box);
        fillBlended(dc, clip, bg.color);
        if (bg.image.empty()) return;
        auto pic = picture(bg.image.c_str(), bg.baseurl.c_str());
        if (!pic) return;
        const int w = bg.image_size.width > 0 ? bg.image_size.width : pic->pixels.width();
        const int h = bg.image_size.height > 0 ? bg.image_size.height : pic->pixels.height();
        // Also guards firstTile, which divides by the size.
        if (w <= 0 || h <= 0) return;
        const bool repeatX = bg.repeat == lh::background_repeat_repeat || bg.repeat == lh::background_repeat_repeat_x;
        const bool repeatY = bg.repeat == lh::background_repeat_repeat || bg.repeat == lh::background_repeat_repeat_y;
        // Shifts a tile's start by whole tiles to the last start at or before the area's edge.
        // With size 20 and edge 5, position 30 becomes 30 - 2 * 20 = -10, and position -50 becomes
        // -50 + 2 * 20 = -10.
        auto firstTile = [](int pos, int size, int from) {
            return pos > from ? pos - ((pos - from + size - 1) / size) * size : pos + ((from - pos) / size) * size;
        };
        // Tiles are laid over the visible part alone, so a small tile on a long page costs no more
        // than the view.
        const ui::Rect area = clip.intersect(dc.getClipBox());
        if (area.empty()) return;
        const int x0 = repeatX ? firstTile(bg.position_x, w, area.left) : bg.position_x;
        const int y0 = repeatY ? firstTile(bg.position_y, h, area.top) : bg.position_y;
        // An axis without repeat stops after its first tile, through the comparison with the
        // start.
        for (int y = y0; y < area.bottom && (repeatY || y == y0); y += h)
            for (int x = x0; x < area.right && (repeatX || x == x0); x += w)
                drawPicture(dc, *pic, ui::Rect::fromSize(x, y, w, h), area);
    }
    void draw_borders(lh::uint_ptr hdc, const lh::borders& b, const lh::position& p, bool) override {
        auto& dc = *reinterpret_cast<ui::DeviceContext*>(hdc);
        const ui::Rect r = rectOf(p);
        drawBorderSide(dc, {r.left, r.top, r.left + b.left.width, r.bottom}, b.left, false, true);
        drawBorderSide(dc, {r.right - b.right.width, r.top, r.right, r.bottom}, b.right, false, false);
        // Top and bottom are drawn after left and right and run the full width, so the corners are
        // theirs.
        drawBorderSide(dc, {r.left, r.top, r.right, r.top + b.top.width}, b.top, true, true);
        drawBorderSide(dc, {r.left, r.bottom - b.bottom.width, r.right, r.bottom}, b.bottom, true, false);
    }
    void set_caption(const lh::tchar_t* caption) override { title_ = cp1252::fromUtf8(caption ? caption : ""); }
    void set_base_url(const lh::tchar_t* baseUrl) override {
        // Resolved against the page's own address, not the current base: a relative base works,
        // and a second one does not build on the first.
        if (baseUrl && *baseUrl) base_ = parseAddress(resolveReference(address_, addressFromUtf8(baseUrl)));
    }
    void link(const std::shared_ptr<lh::document>&, const lh::element::ptr&) override {}
    void on_anchor_click(const lh::tchar_t* url, const lh::element::ptr&) override {
        // The click is only noted here, because litehtml is still inside its mouse handling;
        // loading another page at this point could destroy the document under it.
        if (url) clicked_ = resolveReference(base_, addressFromUtf8(url));
    }
    void set_cursor(const lh::tchar_t* cursor) override { hand_ = cursor && std::string_view(cursor) == "pointer"; }
    void transform_text(lh::tstring& text, lh::text_transform tt) override {
        if (tt == lh::text_transform_none) return;
        // The code page holds every letter with two cases that the course's languages use.
        std::string s = cp1252::fromUtf8(text);
        // Text with characters outside the code page does not survive the round trip, so it is
        // left as it is.
        if (cp1252::toUtf8(s) != text) return;
        // The last of the three cases capitalises: the first letter and those after a space are
        // raised, and the others keep their case.
        if (tt == lh::text_transform_uppercase) s = cp1252::toUpper(s);
        else if (tt == lh::text_transform_lowercase) s = cp1252::toLower(s);
        else
            for (std::size_t i = 0; i < s.size(); ++i)
                if (i == 0 || s[i - 1] == ' ') s[i] = static_cast<char>(cp1252::toUpper(static_cast<unsigned char>(s[i])));
        text = cp1252::toUtf8(s);
    }
    void import_css(lh::tstring& text, const lh::tstring& url, lh::tstring& baseUrl) override {
        // Cleared first, so that without resources or without the sheet the import adds nothing.
        text.clear();
        if (!resources_) return;
        const std::string address = resolve(url.c_str(), baseUrl.c_str());
        if (auto css = resources_->styleSheet(address)) text = pageTextUtf8(*css);
        // The sheet's own address becomes the base for what the sheet refers to. This must follow
        // resolve, which still needs the old base.
        baseUrl = cp1252::toUtf8(address);
    }
    void set_clip(const lh::position& pos, const lh::border_radiuses&, bool validX, bool validY) override {
        if (!drawing_) return;
        // Far enough out to act as no limit, while adding offsets to it stays well within an int.
        constexpr int kFar = 1 << 24;
        ui::Rect r = rectOf(pos);
        // An axis that litehtml marks as not valid is left open, and the other one still clips.
        if (!validX) r.left = -kFar, r.right = kFar;
        if (!validY) r.top = -kFar, r.bottom = kFar;
        drawing_->saveDC();
        drawing_->intersectClipRect(r);
        ++clipDepth_;
    }
    void del_clip() override {
        // Undoes the latest set_clip. The count keeps a surplus call from restoring a state that
        // was saved outside the page's own clips.
        if (!drawing_ || clipDepth_ == 0) return;
        drawing_->restoreDC(-1);
        --clipDepth_;
    }
    void get_client_rect(lh::position& client) const override { client = lh::position(0, 0, viewWidth_, viewHeight_); }
    std::shared_ptr<lh::element> create_element(const lh::tchar_t*, const lh::string_map&,
                                                const std::shared_ptr<lh::document>&) override {
        return nullptr;
    }
    void get_media_features(lh::media_features& media) const override {
        media.type = lh::media_type_screen;
        media.width = viewWidth_;
        media.height = viewHeight_;
        // Screen size, colour depth and resolution are fixed values; the view's width and height
        // follow the latest layout.
        media.device_width = 1024;
        media.device_height = 768;
        media.color = 8;
        media.color_index = 256;
        media.monochrome = 0;
        media.resolution = 96;
    }
    void get_language(lh::tstring& language, lh::tstring& culture) const override {
        language = "en";
        culture.clear();
    }

private:
    // Grows with each create_font call and is released with the Container; entries are not removed
    // earlier, since that would shift the handles.
    std::vector<ui::FontPtr> fonts_;
};

namespace {

// The element whose id is `name`, or the <a> whose name is.
lh::element::ptr findAnchor(const lh::element::ptr& el, const std::string& name) {
    // The search goes depth first, parent before children, so the first match in document order
    // wins. Tag names are compared without regard to case, ids and names exactly.
    if (!el) return nullptr;
    if (const char* id = el->get_attr("id"); id && name == id) return el;
    if (const char* tag = el->get_tagName(); tag && lowerAscii(tag) == "a")
        if (const char* n = el->get_attr("name"); n && name == n) return el;
    for (std::size_t i = 0; i < el->get_children_count(); ++i)
        if (auto hit = findAnchor(el->get_child(static_cast<int>(i)), name)) return hit;
    return nullptr;
}

// An inline anchor has no box of its own: its top is its first child's.
int topOf(const lh::element::ptr& el) {
    const lh::position p = el->get_placement();
    // Goes down through first children until one has a height or has no children; the y of that
    // element is the answer.
    if (p.height > 0 || el->get_children_count() == 0) return p.y;
    return topOf(el->get_child(0));
}

} // namespace

// Parses at once. litehtml calls back into the container while it does, so the container is built
// first. The string copy gives the zero-terminated text that a string_view does not promise.
Page::Page(std::string_view utf8Html, const Address& address, Resources* resources)
    : container_(std::make_unique<Container>(address, resources)) {
    const std::string text(utf8Html);
    try {
        container_->doc = lh::document::createFromUTF8(text.c_str(), container_.get(), &sharedContext());
    } catch (...) {
        // An exception while parsing must not leave the page without a document: the other methods
        // use doc unchecked, so an empty page takes its place below.
        container_->doc = nullptr;
    }
    if (!container_->doc) container_->doc = lh::document::createFromUTF8("<html></html>", container_.get(), &sharedContext());
}

// Defined here, where Container is a complete type, as its unique_ptr needs.
Page::~Page() = default;

void Page::layout(int width, int viewHeight) {
    // Sizes of 0 or less are raised to 1, so litehtml does not get an empty view.
    container_->viewWidth_ = std::max(1, width);
    container_->viewHeight_ = std::max(1, viewHeight);
    // media_changed first picks the style rules that hold for the new view size; render then
    // places the boxes by them.
    container_->doc->media_changed();
    container_->doc->render(container_->viewWidth_);
}

int Page::width() const { return container_->doc->width(); }
int Page::height() const { return container_->doc->height(); }

void Page::draw(ui::DeviceContext& dc, ui::Point origin, const ui::Rect& clip) {
    // Gives the caller's clip and drawing state back when draw ends.
    ui::DcStateSaver saver(dc);
    dc.intersectClipRect(clip);
    container_->drawing_ = &dc;
    container_->clipDepth_ = 0;
    const lh::position c(clip.left, clip.top, clip.width(), clip.height());
    // The clip goes in twice: the device context cuts pixels, and litehtml uses c to pass over
    // elements out of view. Clips still open afterwards are taken back before drawing_ is cleared,
    // because del_clip does nothing without it.
    container_->doc->draw(reinterpret_cast<lh::uint_ptr>(&dc), origin.x, origin.y, &c);
    while (container_->clipDepth_ > 0) container_->del_clip();
    container_->drawing_ = nullptr;
}

std::vector<ui::ShownText> Page::shownTexts(ui::Point origin, const ui::Rect& view) {
    std::vector<ui::ShownText> words;
    // The words are gathered by a normal drawing pass into a bitmap of one pixel: draw_text
    // records them while shown_ is set, and other drawing is cut to that pixel.
    ui::Bitmap scratch(1, 1);
    ui::DeviceContext dc(scratch);
    container_->shown_ = &words;
    draw(dc, origin, view);
    container_->shown_ = nullptr;
    // A word the view's top or bottom edge cuts is read once the page is scrolled to it.
    std::erase_if(words, [&](const ui::ShownText& w) { return w.needed.top < view.top || w.needed.bottom > view.bottom; });
    for (ui::ShownText& w : words) {
        w.room = view;
        w.scrolls = true;
    }
    return words;
}

const Address& Page::address() const { return container_->address_; }
const Address& Page::base() const { return container_->base_; }
const std::string& Page::title() const { return container_->title_; }

std::string Page::text() const {
    lh::tstring text;
    if (auto root = container_->doc->root()) root->get_text(text);
    // Converted because the program's own strings are in code page 1252.
    return cp1252::fromUtf8(text);
}

// page is the point within the document, view the point within the window. litehtml may call
// set_cursor meanwhile, which changes hand_. The boxes it fills with areas to redraw are dropped;
// the answer tells just whether a redraw is needed.
bool Page::mouseMove(ui::Point page, ui::Point view) {
    lh::position::vector boxes;
    return container_->doc->on_mouse_over(page.x, page.y, view.x, view.y, boxes);
}

bool Page::mouseLeave() {
    lh::position::vector boxes;
    // Reset directly, so that the hand cursor does not outlast the pointer's stay on the page.
    container_->hand_ = false;
    return container_->doc->on_mouse_leave(boxes);
}

bool Page::mouseDown(ui::Point page, ui::Point view) {
    lh::position::vector boxes;
    return container_->doc->on_lbutton_down(page.x, page.y, view.x, view.y, boxes);
}

// A click on a link reaches on_anchor_click during this call, so takeClickedLink is worth asking
// afterwards.
bool Page::mouseUp(ui::Point page, ui::Point view) {
    lh::position::vector boxes;
    return container_->doc->on_lbutton_up(page.x, page.y, view.x, view.y, boxes);
}

// Empties clicked_ as it answers, so one click is followed once.
std::optional<std::string> Page::takeClickedLink() { return std::exchange(container_->clicked_, std::nullopt); }

bool Page::wantsHandCursor() const { return container_->hand_; }

// The answer counts from the top of the document, as laid out last. 0 is a real position; an
// unknown or empty name gives nullopt.
std::optional<int> Page::anchorTop(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    // The name comes in code page 1252, while litehtml holds attributes in UTF-8; unconverted, a
    // name with an accented letter would not match.
    const auto el = findAnchor(container_->doc->root(), cp1252::toUtf8(name));
    if (!el) return std::nullopt;
    return topOf(el);
}

} // namespace platform::web

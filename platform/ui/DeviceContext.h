#pragma once
// A device context: a painter bound to one 32-bit surface (a window's part of the frame, or a memory
// bitmap). It holds a small state (clip, colours, background mode, font, palette, pen and brush,
// current position) that is saved and restored explicitly; `DcStateSaver` does it for a scope.
// Coordinates are logical: (0, 0) is the context's origin (a window's client corner).

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Region.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Ternary raster operations, by the platform's codes (only the middle byte selects the function).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// The result of one raster operation on pattern, source and destination pixels.
Pixel applyRop3(DWORD rop, Pixel pattern, Pixel source, Pixel dest);
// `colour` (0x00RRGGBB) laid over `count` pixels of a row by each one's coverage: 0 keeps the pixel,
// 255 gives the colour, and between the two each channel is mixed, rounded to the nearest (a
// mixed pixel's top byte is 0).
void inkRow(Pixel* row, const std::uint8_t* coverage, int count, Pixel colour);

// DrawText flags.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004; // with DT_SINGLELINE only
constexpr UINT DT_BOTTOM = 0x0008;  // with DT_SINGLELINE only
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

class DeviceContext {
public:
    // Draws on `target`, logical (0, 0) at `origin`; nothing outside `deviceClip` (target
    // coordinates) is ever written.
    DeviceContext(Bitmap& target, Point origin, Region deviceClip);
    // A memory device context on the whole bitmap.
    explicit DeviceContext(Bitmap& memory);

    Bitmap& target() { return *target_; }
    const Bitmap& target() const { return *target_; }
    Point origin() const { return origin_; }

    // State.
    int saveDC();
    bool restoreDC(int saved); // saved < 0: relative (-1 = the last saved)
    COLORREF setTextColor(COLORREF c);
    COLORREF getTextColor() const { return state_.textColour; }
    COLORREF setBkColor(COLORREF c);
    COLORREF getBkColor() const { return state_.bkColour; }
    int setBkMode(int mode);
    int getBkMode() const { return state_.bkMode; }
    int setTextCharacterExtra(int extra);
    FontPtr selectFont(FontPtr font);
    FontPtr font() const { return state_.font; }
    std::shared_ptr<const Palette> selectPalette(std::shared_ptr<const Palette> palette);
    UINT realizePalette();
    void setPen(COLORREF colour, int width = 1);
    void setNullPen();
    void setBrush(COLORREF colour);
    void setNullBrush();
    COLORREF brushColour() const { return state_.brush; }

    // Clipping, in logical coordinates; always within the device clip.
    int selectClipRgn(const Region* region); // null: no clip beyond the device's
    int intersectClipRect(const Rect& r);
    int excludeClipRect(const Rect& r);
    Region getClipRegion() const; // logical
    Rect getClipBox() const;

    Pixel resolve(COLORREF c) const;

    // Drawing.
    void fillSolidRect(const Rect& r, COLORREF c);
    void fillRect(const Rect& r, COLORREF c) { fillSolidRect(r, c); }
    void frameRect(const Rect& r, COLORREF c);
    void draw3dRect(const Rect& r, COLORREF topLeft, COLORREF bottomRight);
    void invertRect(const Rect& r);
    void fillRgn(const Region& rgn, COLORREF c);
    void frameRgn(const Region& rgn, COLORREF c, int width, int height);
    void invertRgn(const Region& rgn);
    void patBlt(const Rect& r, DWORD rop); // the brush is the pattern
    Point moveTo(Point p);
    void lineTo(Point p); // the end point is not drawn
    void polyline(std::span<const Point> points);
    void polygon(std::span<const Point> points, PolyFill fill = PolyFill::Alternate);
    void rectangle(const Rect& r);
    void ellipse(const Rect& r);
    void setPixel(Point p, COLORREF c);
    COLORREF getPixel(Point p) const;

    bool bitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, DWORD rop);
    bool stretchBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, int sw, int sh,
                    DWORD rop);
    // Bitmaps are addressed in their own pixels (no origin).
    bool bitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, DWORD rop);
    bool stretchBlt(const Rect& dst, const Bitmap& src, const Rect& srcRect, DWORD rop);
    // An 8-bit image through its colour table, stretched from `srcRect` (rows counted from the top)
    // to `dst`; answers the number of rows drawn.
    int stretchDIBits(const Rect& dst, const IndexedImage& image, const Rect& srcRect,
                      const ColourTable& colours, DWORD rop = SRCCOPY);
    // Only the pixels whose index differs from `key`.
    int drawIndexedKeyed(Point dst, const IndexedImage& image, const Rect& srcRect, const ColourTable& colours,
                         std::uint8_t key);

    // Text (cp1252).
    bool textOut(int x, int y, std::string_view text);
    Size getTextExtent(std::string_view text) const;
    std::vector<int> getCharWidths(unsigned first, unsigned last) const;
    TEXTMETRIC getTextMetrics() const;
    // Answers the height of the text; with DT_CALCRECT it only measures and sets `rect`'s right and
    // bottom.
    int drawText(std::string_view text, Rect& rect, UINT format);
    // Where drawText(text, rect, format) puts its lines: the rectangle they cover, placed by the
    // format's alignment, which may reach past `rect` (a word wider than a wrapped box, a text wider
    // or taller than its box); empty for a text that shows nothing.
    Rect textBounds(std::string_view text, const Rect& rect, UINT format) const;

private:
    struct TextLines;
    // The lines drawText draws, split and measured as it does.
    TextLines layoutText(std::string_view text, const Rect& rect, UINT format) const;
    int runWidth(std::string_view run, UINT format) const;
    int tabWidth() const;
    static int lineLeft(const Rect& rect, int width, UINT format);
    static int firstLineTop(const Rect& rect, int lineHeight, UINT format);
    struct State {
        COLORREF textColour = RGB(0, 0, 0);
        COLORREF bkColour = RGB(255, 255, 255);
        int bkMode = OPAQUE;
        int charExtra = 0;
        FontPtr font;
        std::shared_ptr<const Palette> palette;
        COLORREF pen = RGB(0, 0, 0);
        int penWidth = 1;
        bool nullPen = false;
        COLORREF brush = RGB(255, 255, 255);
        bool nullBrush = false;
        Point position;
        std::optional<Region> userClip; // device coordinates
    };

    void updateClip();
    void fillDeviceRect(const Rect& deviceRect, Pixel p);
    void fillDeviceRegion(const Region& deviceRegion, Pixel p);
    template <typename F>
    void forEachClipped(const Rect& deviceRect, F&& f); // f(row pointer, x0, x1, y)
    void plot(int dx, int dy, Pixel p);
    void drawLine(Point a, Point b, bool lastPixel);
    void drawGlyphs(int x, int y, std::string_view text, const std::vector<int>& underlined);
    const FontPtr& activeFont() const;

    Bitmap* target_;
    Point origin_;
    Region deviceClip_;
    Region clip_; // effective: device clip and the user clip
    std::vector<Rect> clipRects_;
    State state_;
    std::vector<State> saved_;
};

// Saves a context's state for a scope and restores it at the end.
class DcStateSaver {
public:
    explicit DcStateSaver(DeviceContext& dc) : dc_(dc), id_(dc.saveDC()) {}
    ~DcStateSaver() { dc_.restoreDC(id_); }
    DcStateSaver(const DcStateSaver&) = delete;
    DcStateSaver& operator=(const DcStateSaver&) = delete;

private:
    DeviceContext& dc_;
    int id_;
};

} // namespace platform::ui

#include "platform/ui/DeviceContext.h"

#include <algorithm>
#include <utility>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::ui {
namespace {

// Conversions of at least this many bytes (a button's image, say) store around the cache: what they
// write is read once, by the present, and a screen change writes most of the frame, more than the
// cache keeps. Stored through the cache, each line of the frame would be read in before it is
// overwritten.
constexpr std::size_t kStreamingBytes = 32 << 10;

// One row of 8-bit pixels through the colour table, eight at a time: the table's loads bound it,
// so the stores go as two wide ones, around the cache for the large conversions.
void lookUpRow(Pixel* out, const std::uint8_t* in, int count, const ColourTable& colours, bool streaming) {
    int x = 0;
#if defined(__SSE2__)
    const auto four = [&colours](const std::uint8_t* p) {
        return _mm_setr_epi32(static_cast<int>(colours[p[0]]), static_cast<int>(colours[p[1]]),
                              static_cast<int>(colours[p[2]]), static_cast<int>(colours[p[3]]));
    };
    if (streaming) {
        for (; x < count && (reinterpret_cast<std::uintptr_t>(out + x) & 15) != 0; ++x) out[x] = colours[in[x]];
        for (; x + 8 <= count; x += 8) {
            const __m128i a = four(in + x), b = four(in + x + 4);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x), a);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + x + 4), b);
        }
    } else {
        for (; x + 8 <= count; x += 8) {
            const __m128i a = four(in + x), b = four(in + x + 4);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 4), b);
        }
    }
#else
    (void)streaming;
#endif
    for (; x < count; ++x) out[x] = colours[in[x]];
}

} // namespace

void inkRow(Pixel* row, const std::uint8_t* coverage, int count, Pixel colour) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, their channels as 16-bit lanes: c a + d (255 - a) + 127 stays below
    // 2^16, and its quotient by 255 is its product with 0x8081 shifted down by 23, exactly. A pixel
    // the colour does not cover mixes with coverage 0 to itself; the top byte of a covered one mixes
    // with coverage 255 to the colour's, 0.
    const __m128i zero = _mm_setzero_si128();
    const __m128i ink = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(127);
    const __m128i byFull = _mm_set1_epi16(static_cast<short>(0x8081));
    const __m128i topBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const auto mix = [&](__m128i d, __m128i a) {
        const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(ink, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half);
        return _mm_srli_epi16(_mm_mulhi_epu16(sum, byFull), 7);
    };
    for (; x + 4 <= count; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, coverage + x, sizeof four);
        if (four == 0) continue; // between the strokes
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        if (four == 0xFFFFFFFFu) {
            _mm_storeu_si128(at, _mm_set1_epi32(static_cast<int>(colour)));
            continue;
        }
        __m128i a = _mm_cvtsi32_si128(static_cast<int>(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a); // each pixel's coverage in its four bytes
        const __m128i covered = _mm_andnot_si128(_mm_cmpeq_epi8(a, zero), topBytes);
        a = _mm_or_si128(_mm_andnot_si128(topBytes, a), covered);
        const __m128i d = _mm_loadu_si128(at);
        _mm_storeu_si128(at, _mm_packus_epi16(mix(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(a, zero)),
                                              mix(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(a, zero))));
    }
#endif
    const unsigned cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
    for (; x < count; ++x) {
        const unsigned a = coverage[x];
        if (a == 0) continue;
        if (a == 255) {
            row[x] = colour;
            continue;
        }
        const Pixel d = row[x];
        const unsigned dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
        row[x] = pixelFromRgb(static_cast<int>((cr * a + dr * (255 - a) + 127) / 255),
                              static_cast<int>((cg * a + dg * (255 - a) + 127) / 255),
                              static_cast<int>((cb * a + db * (255 - a) + 127) / 255));
    }
}

Pixel applyRop3(DWORD rop, Pixel p, Pixel s, Pixel d) {
    const unsigned code = (rop >> 16) & 0xFF;
    switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    default: break;
    }
    // Bit i of the code is the result for pattern, source, destination bits (i>>2, i>>1, i) & 1.
    Pixel out = 0;
    for (unsigned i = 0; i < 8; ++i) {
        if (!((code >> i) & 1)) continue;
        const Pixel pm = (i & 4) ? p : ~p;
        const Pixel sm = (i & 2) ? s : ~s;
        const Pixel dm = (i & 1) ? d : ~d;
        out |= pm & sm & dm;
    }
    return out & 0xFFFFFF;
}

DeviceContext::DeviceContext(Bitmap& target, Point origin, Region deviceClip)
    : target_(&target), origin_(origin), deviceClip_(deviceClip.intersect(Region(target.bounds()))) {
    updateClip();
}

DeviceContext::DeviceContext(Bitmap& memory) : DeviceContext(memory, {0, 0}, Region(memory.bounds())) {}

void DeviceContext::updateClip() {
    clip_ = state_.userClip ? deviceClip_.intersect(*state_.userClip) : deviceClip_;
    clipRects_ = clip_.rects();
}

int DeviceContext::saveDC() {
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

bool DeviceContext::restoreDC(int saved) {
    const int index = saved < 0 ? static_cast<int>(saved_.size()) + saved + 1 : saved;
    if (index < 1 || index > static_cast<int>(saved_.size())) return false;
    state_ = saved_[index - 1];
    saved_.resize(index - 1);
    updateClip();
    return true;
}

COLORREF DeviceContext::setTextColor(COLORREF c) { return std::exchange(state_.textColour, c); }
COLORREF DeviceContext::setBkColor(COLORREF c) { return std::exchange(state_.bkColour, c); }
int DeviceContext::setBkMode(int mode) { return std::exchange(state_.bkMode, mode); }
int DeviceContext::setTextCharacterExtra(int extra) { return std::exchange(state_.charExtra, extra); }
FontPtr DeviceContext::selectFont(FontPtr font) { return std::exchange(state_.font, std::move(font)); }
std::shared_ptr<const Palette> DeviceContext::selectPalette(std::shared_ptr<const Palette> palette) {
    return std::exchange(state_.palette, std::move(palette));
}
UINT DeviceContext::realizePalette() { return state_.palette ? realizeIntoSystemPalette(*state_.palette) : 0; }
void DeviceContext::setPen(COLORREF colour, int width) {
    state_.pen = colour;
    state_.penWidth = std::max(1, width);
    state_.nullPen = false;
}
void DeviceContext::setNullPen() { state_.nullPen = true; }
void DeviceContext::setBrush(COLORREF colour) {
    state_.brush = colour;
    state_.nullBrush = false;
}
void DeviceContext::setNullBrush() { state_.nullBrush = true; }

int DeviceContext::selectClipRgn(const Region* region) {
    if (region)
        state_.userClip = region->offset(origin_);
    else
        state_.userClip.reset();
    updateClip();
    return clip_.kind();
}

int DeviceContext::intersectClipRect(const Rect& r) {
    Region base = state_.userClip ? *state_.userClip : deviceClip_;
    state_.userClip = base.intersect(Region(r.offset(origin_)));
    updateClip();
    return clip_.kind();
}

int DeviceContext::excludeClipRect(const Rect& r) {
    Region base = state_.userClip ? *state_.userClip : deviceClip_;
    state_.userClip = base.subtract(Region(r.offset(origin_)));
    updateClip();
    return clip_.kind();
}

Region DeviceContext::getClipRegion() const { return clip_.offset(-origin_.x, -origin_.y); }
Rect DeviceContext::getClipBox() const { return clip_.bounds().offset(-origin_.x, -origin_.y); }

Pixel DeviceContext::resolve(COLORREF c) const {
    if ((c >> 24) == 0x01) {
        const std::size_t index = c & 0xFFFF;
        if (state_.palette && index < state_.palette->size()) return state_.palette->pixel(index);
        static const Palette system = Palette::systemDefault();
        return system.pixel(index & 0xFF);
    }
    return pixelFromRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

template <typename F>
void DeviceContext::forEachClipped(const Rect& deviceRect, F&& f) {
    if (deviceRect.empty()) return;
    for (const Rect& c : clipRects_) {
        if (c.top >= deviceRect.bottom) break;
        const Rect r = c.intersect(deviceRect);
        if (r.empty()) continue;
        for (int y = r.top; y < r.bottom; ++y) f(target_->row(y), r.left, r.right, y);
    }
}

void DeviceContext::fillDeviceRect(const Rect& deviceRect, Pixel p) {
    forEachClipped(deviceRect, [p](Pixel* row, int x0, int x1, int) { std::fill(row + x0, row + x1, p); });
}

void DeviceContext::fillDeviceRegion(const Region& rgn, Pixel p) {
    for (const Rect& r : rgn.intersect(clip_).rects())
        for (int y = r.top; y < r.bottom; ++y) std::fill(target_->row(y) + r.left, target_->row(y) + r.right, p);
}

void DeviceContext::fillSolidRect(const Rect& r, COLORREF c) { fillDeviceRect(r.offset(origin_), resolve(c)); }

void DeviceContext::frameRect(const Rect& r, COLORREF c) {
    if (r.empty()) return;
    const Pixel p = resolve(c);
    const Rect d = r.offset(origin_);
    fillDeviceRect({d.left, d.top, d.right, d.top + 1}, p);
    fillDeviceRect({d.left, d.bottom - 1, d.right, d.bottom}, p);
    fillDeviceRect({d.left, d.top + 1, d.left + 1, d.bottom - 1}, p);
    fillDeviceRect({d.right - 1, d.top + 1, d.right, d.bottom - 1}, p);
}

void DeviceContext::draw3dRect(const Rect& r, COLORREF topLeft, COLORREF bottomRight) {
    if (r.empty()) return;
    // Top and left edges in the first colour, right and bottom edges (corners included) in the second.
    fillSolidRect({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fillSolidRect({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fillSolidRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    fillSolidRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

void DeviceContext::invertRect(const Rect& r) {
    forEachClipped(r.offset(origin_), [](Pixel* row, int x0, int x1, int) {
        for (int x = x0; x < x1; ++x) row[x] ^= 0xFFFFFF;
    });
}

void DeviceContext::fillRgn(const Region& rgn, COLORREF c) { fillDeviceRegion(rgn.offset(origin_), resolve(c)); }

void DeviceContext::frameRgn(const Region& rgn, COLORREF c, int w, int h) {
    // The frame is the region minus the region shrunk by w horizontally and h vertically.
    const Region d = rgn.offset(origin_);
    Region inner = d;
    for (int i = 1; i <= w; ++i) inner = inner.intersect(d.offset(i, 0)).intersect(d.offset(-i, 0));
    for (int i = 1; i <= h; ++i) inner = inner.intersect(d.offset(0, i)).intersect(d.offset(0, -i));
    fillDeviceRegion(d.subtract(inner), resolve(c));
}

void DeviceContext::invertRgn(const Region& rgn) {
    for (const Rect& r : rgn.offset(origin_).intersect(clip_).rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) target_->row(y)[x] ^= 0xFFFFFF;
}

void DeviceContext::patBlt(const Rect& r, DWORD rop) {
    const Pixel pat = resolve(state_.brush);
    forEachClipped(r.offset(origin_), [&](Pixel* row, int x0, int x1, int) {
        for (int x = x0; x < x1; ++x) row[x] = applyRop3(rop, pat, 0, row[x]);
    });
}

Point DeviceContext::moveTo(Point p) { return std::exchange(state_.position, p); }

void DeviceContext::plot(int dx, int dy, Pixel p) {
    if (!clip_.contains({dx, dy})) return;
    target_->row(dy)[dx] = p;
}

void DeviceContext::drawLine(Point a, Point b, bool lastPixel) {
    if (state_.nullPen) return;
    const Pixel p = resolve(state_.pen);
    const int w = state_.penWidth;
    int x0 = a.x + origin_.x, y0 = a.y + origin_.y;
    const int x1 = b.x + origin_.x, y1 = b.y + origin_.y;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    auto put = [&](int x, int y) {
        if (w == 1)
            plot(x, y, p);
        else
            fillDeviceRect(Rect::fromSize(x - w / 2, y - w / 2, w, w), p);
    };
    while (true) {
        if (x0 == x1 && y0 == y1) {
            if (lastPixel) put(x0, y0);
            break;
        }
        put(x0, y0);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void DeviceContext::lineTo(Point p) {
    drawLine(state_.position, p, false);
    state_.position = p;
}

void DeviceContext::polyline(std::span<const Point> pts) {
    for (std::size_t i = 1; i < pts.size(); ++i) drawLine(pts[i - 1], pts[i], false);
}

void DeviceContext::polygon(std::span<const Point> pts, PolyFill fill) {
    if (pts.size() < 2) return;
    if (!state_.nullBrush) fillRgn(Region::polygon(pts, fill), state_.brush);
    for (std::size_t i = 0; i < pts.size(); ++i) drawLine(pts[i], pts[(i + 1) % pts.size()], false);
}

void DeviceContext::rectangle(const Rect& r) {
    if (r.empty()) return;
    const int inset = state_.nullPen ? 0 : 1;
    if (!state_.nullBrush) fillSolidRect(r.inflate(-inset, -inset), state_.brush);
    if (!state_.nullPen) frameRect(r, state_.pen);
}

void DeviceContext::ellipse(const Rect& r) {
    const Region outer = Region::ellipse(r);
    if (state_.nullPen) {
        if (!state_.nullBrush) fillRgn(outer, state_.brush);
        return;
    }
    const Region inner = Region::ellipse(r.inflate(-state_.penWidth, -state_.penWidth));
    if (!state_.nullBrush) fillRgn(inner, state_.brush);
    fillRgn(outer.subtract(inner), state_.pen);
}

void DeviceContext::setPixel(Point p, COLORREF c) { plot(p.x + origin_.x, p.y + origin_.y, resolve(c)); }

COLORREF DeviceContext::getPixel(Point p) const {
    const Point d = p + origin_;
    if (!target_->bounds().contains(d)) return CLR_INVALID;
    const Pixel px = target_->at(d.x, d.y);
    return RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
}

bool DeviceContext::bitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, DWORD rop) {
    return bitBlt(x, y, w, h, src.target(), sx + src.origin_.x, sy + src.origin_.y, rop);
}

bool DeviceContext::stretchBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, int sw,
                               int sh, DWORD rop) {
    return stretchBlt(Rect{x, y, x + w, y + h}, src.target(),
                      Rect{sx, sy, sx + sw, sy + sh}.offset(src.origin_), rop);
}

bool DeviceContext::bitBlt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy, DWORD rop) {
    return stretchBlt(Rect{x, y, x + w, y + h}, src, Rect{sx, sy, sx + w, sy + h}, rop);
}

bool DeviceContext::stretchBlt(const Rect& dst, const Bitmap& src, const Rect& srcRect, DWORD rop) {
    // Negative extents mirror; the sign is folded into the stepping below.
    const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
    const int sw = srcRect.right - srcRect.left, sh = srcRect.bottom - srcRect.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return false;
    const bool mirrorX = (dw < 0) != (sw < 0), mirrorY = (dh < 0) != (sh < 0);
    const Rect d = Rect{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom),
                        std::max(dst.left, dst.right), std::max(dst.top, dst.bottom)}
                       .offset(origin_);
    const Rect s{std::min(srcRect.left, srcRect.right), std::min(srcRect.top, srcRect.bottom),
                 std::max(srcRect.left, srcRect.right), std::max(srcRect.top, srcRect.bottom)};
    const int adw = d.width(), adh = d.height(), asw = s.width(), ash = s.height();
    const Pixel pat = resolve(state_.brush);
    const bool same = (&src == target_);
    // A blit within one bitmap reads from a copy so that overlapping moves stay correct.
    std::optional<Bitmap> copy;
    if (same) copy = src;
    const Bitmap& from = same ? *copy : src;
    forEachClipped(d, [&](Pixel* row, int x0, int x1, int y) {
        int ry = y - d.top;
        if (mirrorY) ry = adh - 1 - ry;
        const int syy = s.top + static_cast<int>(static_cast<long long>(ry) * ash / adh);
        const bool rowInside = syy >= 0 && syy < from.height();
        const Pixel* srow = rowInside ? from.row(syy) : nullptr;
        for (int x = x0; x < x1; ++x) {
            int rx = x - d.left;
            if (mirrorX) rx = adw - 1 - rx;
            const int sxx = s.left + static_cast<int>(static_cast<long long>(rx) * asw / adw);
            const Pixel sp = (srow && sxx >= 0 && sxx < from.width()) ? srow[sxx] : 0;
            row[x] = rop == SRCCOPY ? sp : applyRop3(rop, pat, sp, row[x]);
        }
    });
    return true;
}

int DeviceContext::stretchDIBits(const Rect& dst, const IndexedImage& image, const Rect& srcRect,
                                 const ColourTable& colours, DWORD rop) {
    const Rect s = srcRect.intersect(Rect{0, 0, image.width, image.height});
    if (dst.empty() || srcRect.empty() || s.empty() || !image.bits) return 0;
    const Rect d = dst.offset(origin_);
    const int dw = d.width(), dh = d.height(), sw = srcRect.width(), sh = srcRect.height();
    const Pixel pat = resolve(state_.brush);
    const bool oneToOne = dw == sw && dh == sh;
    const bool streaming = oneToOne && static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * sizeof(Pixel) >= kStreamingBytes;
    // Source column of every destination column of a stretched image, computed once per call.
    const bool direct = oneToOne && rop == SRCCOPY;
    std::vector<int> xmap(direct ? 0 : static_cast<std::size_t>(dw));
    for (std::size_t i = 0; i < xmap.size(); ++i)
        xmap[i] = srcRect.left + static_cast<int>(static_cast<long long>(i) * sw / dw);
    forEachClipped(d, [&](Pixel* row, int x0, int x1, int y) {
        const int sy = srcRect.top + (oneToOne ? y - d.top : static_cast<int>(static_cast<long long>(y - d.top) * sh / dh));
        if (sy < s.top || sy >= s.bottom) return;
        const std::uint8_t* srow = image.rowAt(sy);
        if (direct) {
            const int sx0 = srcRect.left + (x0 - d.left);
            const int lo = std::max(x0, x0 + (s.left - sx0));
            const int hi = std::min(x1, x0 + (s.right - sx0));
            if (lo < hi) lookUpRow(row + lo, srow + sx0 + (lo - x0), hi - lo, colours, streaming);
            return;
        }
        const int* map = xmap.data() - d.left;
        if (rop == SRCCOPY && s.left <= srcRect.left && s.right >= srcRect.right) {
            for (int x = x0; x < x1; ++x) row[x] = colours[srow[map[x]]];
            return;
        }
        for (int x = x0; x < x1; ++x) {
            const int sx = map[x];
            if (sx < s.left || sx >= s.right) continue;
            const Pixel sp = colours[srow[sx]];
            row[x] = rop == SRCCOPY ? sp : applyRop3(rop, pat, sp, row[x]);
        }
    });
#if defined(__SSE2__)
    // The streamed stores are seen by whoever reads the frame next.
    if (streaming) _mm_sfence();
#endif
    return s.height();
}

int DeviceContext::drawIndexedKeyed(Point dst, const IndexedImage& image, const Rect& srcRect,
                                    const ColourTable& colours, std::uint8_t key) {
    const Rect s = srcRect.intersect(Rect{0, 0, image.width, image.height});
    if (s.empty() || !image.bits) return 0;
    const Rect d = Rect::fromSize(dst.x + (s.left - srcRect.left), dst.y + (s.top - srcRect.top), s.width(),
                                  s.height())
                       .offset(origin_);
    forEachClipped(d, [&](Pixel* row, int x0, int x1, int y) {
        const std::uint8_t* srow = image.rowAt(s.top + (y - d.top)) + s.left + (x0 - d.left);
        for (int x = x0; x < x1; ++x, ++srow)
            if (*srow != key) row[x] = colours[*srow];
    });
    return s.height();
}

const FontPtr& DeviceContext::activeFont() const {
    static const FontPtr fallback = Font::defaultGui();
    return state_.font ? state_.font : fallback;
}

Size DeviceContext::getTextExtent(std::string_view text) const {
    const FontPtr& f = activeFont();
    return f ? f->textExtent(text, state_.charExtra) : Size{};
}

std::vector<int> DeviceContext::getCharWidths(unsigned first, unsigned last) const {
    std::vector<int> out;
    const FontPtr& f = activeFont();
    for (unsigned c = first; c <= last && c < 256; ++c) out.push_back(f ? f->charWidth(static_cast<unsigned char>(c)) : 0);
    return out;
}

TEXTMETRIC DeviceContext::getTextMetrics() const {
    const FontPtr& f = activeFont();
    return f ? f->metrics() : TEXTMETRIC{};
}

void DeviceContext::drawGlyphs(int x, int y, std::string_view text, const std::vector<int>& underlined) {
    const FontPtr& f = activeFont();
    if (!f) return;
    const Size extent = f->textExtent(text, state_.charExtra);
    const Rect box = Rect::fromSize(x, y, extent.cx, f->height()).offset(origin_);
    if (state_.bkMode == OPAQUE) fillDeviceRect(box, resolve(state_.bkColour));
    const Pixel colour = resolve(state_.textColour);
    const Rect clipBounds = clip_.bounds();
    int penX = box.left;
    const int baseline = box.top + f->ascent();
    std::size_t index = 0;
    for (unsigned char c : text) {
        const Font::Glyph& g = f->glyph(c);
        const Rect gr = Rect::fromSize(penX + g.left, baseline - g.top, g.width, g.height);
        if (g.width > 0 && gr.intersects(clipBounds)) {
            for (const Rect& cl : clipRects_) {
                const Rect r = cl.intersect(gr);
                if (r.empty()) continue;
                for (int yy = r.top; yy < r.bottom; ++yy) {
                    const std::uint8_t* cov = g.coverage.data() + static_cast<std::size_t>(yy - gr.top) * g.width;
                    inkRow(target_->row(yy) + r.left, cov + (r.left - gr.left), r.width(), colour);
                }
            }
        }
        const int advance = g.advance + state_.charExtra;
        const bool under = f->logFont().lfUnderline ||
                           std::find(underlined.begin(), underlined.end(), static_cast<int>(index)) != underlined.end();
        if (under)
            fillDeviceRect(Rect::fromSize(penX, baseline + f->underlinePosition(), advance, f->underlineThickness()),
                           colour);
        if (f->logFont().lfStrikeOut)
            fillDeviceRect(Rect::fromSize(penX, baseline - f->ascent() / 3, advance, f->underlineThickness()), colour);
        penX += advance;
        ++index;
    }
}

bool DeviceContext::textOut(int x, int y, std::string_view text) {
    drawGlyphs(x, y, text, {});
    return true;
}

int DeviceContext::tabWidth() const {
    // Only text with tabs needs the average width, which measures every character of the font.
    const FontPtr& f = activeFont();
    return f ? 8 * f->metrics().tmAveCharWidth : 0;
}

int DeviceContext::runWidth(std::string_view s, UINT format) const {
    const FontPtr& f = activeFont();
    if (!f) return 0;
    int w = 0;
    for (unsigned char c : s) {
        if (c == '\t' && (format & DT_EXPANDTABS))
            w = (w / tabWidth() + 1) * tabWidth();
        else if (c == '\t')
            w += f->charWidth(' ') + state_.charExtra;
        else
            w += f->charWidth(c) + state_.charExtra;
    }
    return w;
}

struct DeviceContext::TextLines {
    struct Line {
        std::string text;
        std::vector<int> underlined; // byte positions of prefix-underlined characters
        int width = 0;
    };
    std::vector<Line> lines;
    int lineHeight = 0;
    int widest = 0;
};

DeviceContext::TextLines DeviceContext::layoutText(std::string_view input, const Rect& rect, UINT format) const {
    TextLines laid;
    const FontPtr& f = activeFont();
    if (!f) return laid;
    const int lineHeight = f->height() + ((format & DT_EXTERNALLEADING) ? f->externalLeading() : 0);
    laid.lineHeight = lineHeight;
    // Prefix characters: "&x" underlines x, "&&" is one "&".
    std::string text;
    std::vector<int> marks;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '&' && !(format & DT_NOPREFIX)) {
            if (i + 1 < input.size() && input[i + 1] == '&') {
                text += '&';
                ++i;
            } else if (i + 1 < input.size()) {
                marks.push_back(static_cast<int>(text.size()));
            }
            continue;
        }
        text += c;
    }

    const auto widthOf = [&](std::string_view s) { return runWidth(s, format); };

    // Split into lines: hard breaks, then (with DT_WORDBREAK) wrapping at spaces.
    std::vector<TextLines::Line>& lines = laid.lines;
    std::vector<std::pair<std::size_t, std::size_t>> paragraphs; // [begin, end) in `text`
    if (format & DT_SINGLELINE) {
        paragraphs.push_back({0, text.size()});
    } else {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
                paragraphs.push_back({start, i});
                if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                start = i + 1;
            }
        }
    }
    auto makeLine = [&](std::size_t b, std::size_t e) {
        TextLines::Line l;
        for (std::size_t i = b; i < e; ++i) {
            const char c = text[i];
            if ((format & DT_SINGLELINE) && (c == '\r' || c == '\n')) continue;
            if (std::find(marks.begin(), marks.end(), static_cast<int>(i)) != marks.end())
                l.underlined.push_back(static_cast<int>(l.text.size()));
            l.text += c;
        }
        lines.push_back(std::move(l));
    };
    const int maxWidth = rect.width();
    for (auto [b, e] : paragraphs) {
        if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) {
            makeLine(b, e);
            continue;
        }
        std::size_t lineStart = b;
        while (true) {
            // Take words while they fit; a word wider than the box stands alone on its line.
            std::size_t pos = lineStart, lastFit = std::string::npos;
            while (pos < e) {
                std::size_t wordEnd = pos;
                while (wordEnd < e && text[wordEnd] == ' ') ++wordEnd;
                while (wordEnd < e && text[wordEnd] != ' ') ++wordEnd;
                if (lastFit != std::string::npos &&
                    widthOf(std::string_view(text).substr(lineStart, wordEnd - lineStart)) > maxWidth)
                    break;
                lastFit = wordEnd;
                pos = wordEnd;
            }
            if (lastFit == std::string::npos) lastFit = e;
            std::size_t end = lastFit;
            makeLine(lineStart, end);
            std::size_t next = end;
            while (next < e && text[next] == ' ') ++next; // spaces at a break are dropped
            if (next >= e) break;
            lineStart = next;
        }
    }
    for (TextLines::Line& l : lines) // trailing spaces never count towards a wrapped line's width
        if (format & DT_WORDBREAK)
            while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();

    for (TextLines::Line& l : lines) {
        l.width = widthOf(l.text);
        laid.widest = std::max(laid.widest, l.width);
    }
    return laid;
}

int DeviceContext::lineLeft(const Rect& rect, int width, UINT format) {
    if (format & DT_CENTER) return rect.left + (rect.width() - width) / 2;
    if (format & DT_RIGHT) return rect.right - width;
    return rect.left;
}

int DeviceContext::firstLineTop(const Rect& rect, int lineHeight, UINT format) {
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) return rect.top + (rect.height() - lineHeight) / 2;
        if (format & DT_BOTTOM) return rect.bottom - lineHeight;
    }
    return rect.top;
}

Rect DeviceContext::textBounds(std::string_view text, const Rect& rect, UINT format) const {
    const TextLines laid = layoutText(text, rect, format);
    if (laid.lines.empty() || laid.widest == 0) return {};
    const int top = firstLineTop(rect, laid.lineHeight, format);
    Rect bounds{lineLeft(rect, laid.lines.front().width, format), top, 0, top + static_cast<int>(laid.lines.size()) * laid.lineHeight};
    bounds.right = bounds.left + laid.lines.front().width;
    for (const TextLines::Line& l : laid.lines) {
        if (l.width == 0) continue;
        const int x = lineLeft(rect, l.width, format);
        bounds.left = std::min(bounds.left, x);
        bounds.right = std::max(bounds.right, x + l.width);
    }
    return bounds;
}

int DeviceContext::drawText(std::string_view input, Rect& rect, UINT format) {
    const FontPtr& f = activeFont();
    if (!f) return 0;
    const TextLines laid = layoutText(input, rect, format);
    const int lineHeight = laid.lineHeight;
    const int total = static_cast<int>(laid.lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        rect.right = rect.left + laid.widest;
        rect.bottom = rect.top + total;
        return total;
    }
    int y = firstLineTop(rect, lineHeight, format);
    DcStateSaver saver(*this);
    if (!(format & DT_NOCLIP)) intersectClipRect(rect);
    for (const TextLines::Line& l : laid.lines) {
        const int x = lineLeft(rect, l.width, format);
        if (l.text.find('\t') == std::string::npos) {
            drawGlyphs(x, y, l.text, l.underlined);
        } else {
            // Tabs: draw each run at its expanded position.
            std::size_t start = 0;
            int px = 0;
            for (std::size_t i = 0; i <= l.text.size(); ++i) {
                if (i < l.text.size() && l.text[i] != '\t') continue;
                const std::string_view run = std::string_view(l.text).substr(start, i - start);
                drawGlyphs(x + px, y, run, {});
                px += runWidth(run, format);
                if (i < l.text.size())
                    px = (format & DT_EXPANDTABS) ? (px / tabWidth() + 1) * tabWidth() : px + f->charWidth(' ');
                start = i + 1;
            }
        }
        y += lineHeight;
    }
    return (y - rect.top);
}

} // namespace platform::ui

#include "platform/ui/Region.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {
namespace {

bool inSpans(const std::vector<Region::Span>& spans, int x) {
    auto it = std::upper_bound(spans.begin(), spans.end(), x,
                               [](int v, const Region::Span& s) { return v < s.right; });
    return it != spans.end() && it->left <= x;
}

} // namespace

Region::Region(const Rect& rect) {
    if (!rect.empty()) bands_.push_back({rect.top, rect.bottom, {{rect.left, rect.right}}});
}

void Region::appendBand(int top, int bottom, std::vector<Span>&& spans) {
    if (spans.empty() || bottom <= top) return;
    if (!bands_.empty() && bands_.back().bottom == top && bands_.back().spans == spans) {
        bands_.back().bottom = bottom;
        return;
    }
    bands_.push_back({top, bottom, std::move(spans)});
}

Region Region::ellipse(const Rect& b) {
    Region r;
    if (b.empty()) return r;
    const double cx = (b.left + b.right) / 2.0;
    const double cy = (b.top + b.bottom) / 2.0;
    const double rx = b.width() / 2.0;
    const double ry = b.height() / 2.0;
    for (int y = b.top; y < b.bottom; ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (std::abs(dy) >= 1.0) continue;
        const double hw = rx * std::sqrt(1.0 - dy * dy);
        int left = static_cast<int>(std::lround(cx - hw));
        int right = static_cast<int>(std::lround(cx + hw));
        left = std::max(left, b.left);
        right = std::min(right, b.right);
        if (right > left) r.appendBand(y, y + 1, {{left, right}});
    }
    return r;
}

Region Region::polygon(std::span<const Point> pts, PolyFill fill) {
    Region r;
    if (pts.size() < 3) return r;
    int minY = pts[0].y, maxY = pts[0].y;
    for (const Point& p : pts) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int y = minY; y < maxY; ++y) {
        const double sy = y + 0.5; // sample at pixel centres
        xs.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const Point a = pts[i];
            const Point c = pts[(i + 1) % pts.size()];
            if (a.y == c.y) continue;
            const bool down = c.y > a.y;
            const double y0 = down ? a.y : c.y, y1 = down ? c.y : a.y;
            if (sy < y0 || sy >= y1) continue;
            const double t = (sy - a.y) / static_cast<double>(c.y - a.y);
            xs.push_back({a.x + t * (c.x - a.x), down ? 1 : -1});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& m) { return l.x < m.x; });
        std::vector<Span> spans;
        int winding = 0;
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += (fill == PolyFill::Alternate) ? 1 : xs[i].dir;
            const bool inside = (fill == PolyFill::Alternate) ? (winding % 2) != 0 : winding != 0;
            if (!inside) continue;
            const int left = static_cast<int>(std::ceil(xs[i].x - 0.5));
            const int right = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
            if (right <= left) continue;
            if (!spans.empty() && spans.back().right >= left)
                spans.back().right = std::max(spans.back().right, right);
            else
                spans.push_back({left, right});
        }
        r.appendBand(y, y + 1, std::move(spans));
    }
    return r;
}

Region Region::fromMask(int width, int height, const std::function<bool(int, int)>& inside) {
    if (width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = inside(x, y) ? 1 : 0;
    return fromMask(width, height, std::span<const std::uint8_t>(mask));
}

Region Region::fromMask(int width, int height, std::span<const std::uint8_t> inside) {
    Region r;
    if (width <= 0 || height <= 0 || inside.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return r;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = inside.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // A row as the one above it (a picture's straight sides) lengthens that row's band, if any.
        if (y > 0 && std::equal(row, row + width, row - width)) {
            if (!r.bands_.empty() && r.bands_.back().bottom == y) r.bands_.back().bottom = y + 1;
            continue;
        }
        std::vector<Span> spans;
        int x = 0;
        while (x < width) {
            while (x < width && !row[x]) ++x;
            if (x == width) break;
            const int start = x;
            while (x < width && row[x]) ++x;
            spans.push_back({start, x});
        }
        r.appendBand(y, y + 1, std::move(spans));
    }
    return r;
}

int Region::kind() const {
    if (bands_.empty()) return NULLREGION;
    return (bands_.size() == 1 && bands_[0].spans.size() == 1) ? SIMPLEREGION : COMPLEXREGION;
}

Rect Region::bounds() const {
    if (bands_.empty()) return {};
    Rect b{bands_.front().spans.front().left, bands_.front().top, bands_.front().spans.back().right,
           bands_.back().bottom};
    for (const Band& band : bands_) {
        b.left = std::min(b.left, band.spans.front().left);
        b.right = std::max(b.right, band.spans.back().right);
    }
    return b;
}

bool Region::contains(Point p) const {
    auto it = std::upper_bound(bands_.begin(), bands_.end(), p.y,
                               [](int v, const Band& b) { return v < b.bottom; });
    return it != bands_.end() && it->top <= p.y && inSpans(it->spans, p.x);
}

bool Region::intersects(const Rect& r) const { return !intersect(Region(r)).empty(); }

std::vector<Rect> Region::rects() const {
    std::vector<Rect> out;
    for (const Band& b : bands_)
        for (const Span& s : b.spans) out.push_back({s.left, b.top, s.right, b.bottom});
    return out;
}

Region Region::offset(int dx, int dy) const {
    Region r = *this;
    for (Band& b : r.bands_) {
        b.top += dy;
        b.bottom += dy;
        for (Span& s : b.spans) {
            s.left += dx;
            s.right += dx;
        }
    }
    return r;
}

Region Region::unite(const Region& o) const { return combine(o, Op::Union); }
Region Region::subtract(const Region& o) const { return combine(o, Op::Subtract); }
Region Region::intersect(const Region& o) const { return combine(o, Op::Intersect); }
Region Region::exclusiveOr(const Region& o) const { return combine(o, Op::Xor); }

Region Region::combine(const Region& o, Op op) const {
    if (op == Op::Intersect && (empty() || o.empty())) return {};
    if (o.empty() && op != Op::Intersect) return *this;
    if (empty()) return op == Op::Subtract ? Region{} : o;
    // The common cases of clipping, without building the bands again: regions apart, and a region
    // cut by a rectangle that holds it whole.
    if (op == Op::Intersect || op == Op::Subtract) {
        const Rect mine = bounds(), theirs = o.bounds();
        if (!mine.intersects(theirs)) return op == Op::Intersect ? Region{} : *this;
        if (op == Op::Intersect) {
            const auto holds = [](const Region& r, const Rect& inner) {
                const Rect& outer = r.bounds();
                return r.bands_.size() == 1 && r.bands_.front().spans.size() == 1 && outer.left <= inner.left &&
                       outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
            };
            if (holds(o, mine)) return *this;
            if (holds(*this, theirs)) return o;
        }
    }

    std::vector<int> ys;
    ys.reserve(2 * (bands_.size() + o.bands_.size()));
    for (const Band& b : bands_) ys.insert(ys.end(), {b.top, b.bottom});
    for (const Band& b : o.bands_) ys.insert(ys.end(), {b.top, b.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    static const std::vector<Span> none;
    Region out;
    std::size_t ia = 0, ib = 0;
    std::vector<int> xs;
    for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k], y1 = ys[k + 1];
        while (ia < bands_.size() && bands_[ia].bottom <= y0) ++ia;
        while (ib < o.bands_.size() && o.bands_[ib].bottom <= y0) ++ib;
        const auto& sa = (ia < bands_.size() && bands_[ia].top <= y0) ? bands_[ia].spans : none;
        const auto& sb = (ib < o.bands_.size() && o.bands_[ib].top <= y0) ? o.bands_[ib].spans : none;
        if (sa.empty() && sb.empty()) continue;

        xs.clear();
        for (const Span& s : sa) xs.insert(xs.end(), {s.left, s.right});
        for (const Span& s : sb) xs.insert(xs.end(), {s.left, s.right});
        std::sort(xs.begin(), xs.end());
        xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
        std::vector<Span> spans;
        std::size_t pa = 0, pb = 0;
        for (std::size_t j = 0; j + 1 < xs.size(); ++j) {
            const int x = xs[j];
            while (pa < sa.size() && sa[pa].right <= x) ++pa;
            while (pb < sb.size() && sb[pb].right <= x) ++pb;
            const bool a = pa < sa.size() && sa[pa].left <= x;
            const bool b = pb < sb.size() && sb[pb].left <= x;
            bool in = false;
            switch (op) {
            case Op::Union: in = a || b; break;
            case Op::Subtract: in = a && !b; break;
            case Op::Intersect: in = a && b; break;
            case Op::Xor: in = a != b; break;
            }
            if (!in) continue;
            if (!spans.empty() && spans.back().right == x)
                spans.back().right = xs[j + 1];
            else
                spans.push_back({x, xs[j + 1]});
        }
        out.appendBand(y0, y1, std::move(spans));
    }
    return out;
}

} // namespace platform::ui

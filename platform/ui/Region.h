#pragma once
// A region: a set of pixels kept as horizontal bands of disjoint spans. Windows use regions for their
// shape (clipping and hit testing), device contexts for clipping, and the update logic for what to
// repaint.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::ui {

enum class PolyFill { Alternate = 1, Winding = 2 };

// Kind of a region, as the platform's region calls answer it.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

class Region {
public:
    Region() = default;
    explicit Region(const Rect& rect);

    // The ellipse inscribed in `bounds`.
    static Region ellipse(const Rect& bounds);
    static Region polygon(std::span<const Point> points, PolyFill fill = PolyFill::Alternate);
    // The pixels of a width x height image for which `inside(x, y)` holds (e.g. "not the key colour").
    static Region fromMask(int width, int height, const std::function<bool(int, int)>& inside);
    // The same from a width x height mask, row after row, non-zero inside.
    static Region fromMask(int width, int height, std::span<const std::uint8_t> inside);

    bool empty() const { return bands_.empty(); }
    int kind() const;
    Rect bounds() const;
    bool contains(Point p) const;
    bool intersects(const Rect& r) const;
    std::vector<Rect> rects() const;

    Region unite(const Region& o) const;
    Region subtract(const Region& o) const;
    Region intersect(const Region& o) const;
    Region exclusiveOr(const Region& o) const;
    Region offset(int dx, int dy) const;
    Region offset(Point d) const { return offset(d.x, d.y); }

    friend bool operator==(const Region&, const Region&) = default;

    struct Span {
        int left;
        int right;
        friend bool operator==(const Span&, const Span&) = default;
    };
    struct Band {
        int top;
        int bottom;
        std::vector<Span> spans;
        friend bool operator==(const Band&, const Band&) = default;
    };
    const std::vector<Band>& bands() const { return bands_; }

private:
    enum class Op { Union, Subtract, Intersect, Xor };
    Region combine(const Region& o, Op op) const;
    void appendBand(int top, int bottom, std::vector<Span>&& spans);

    std::vector<Band> bands_; // sorted by top, disjoint, no empty band, adjacent equal bands merged
};

} // namespace platform::ui

#include "platform/ui/Region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {

int area(const Region& r) {
    int a = 0;
    for (const Rect& x : r.rects()) a += x.width() * x.height();
    return a;
}

} // namespace

TEST(Region, CombinesRectangles) {
    const Region a(Rect{0, 0, 10, 10});
    const Region b(Rect{5, 5, 15, 15});
    struct Case {
        const char* name;
        Region result;
        int area;
        Point inside;
        Point outside;
    };
    const Case cases[] = {
        {"union", a.unite(b), 175, {12, 12}, {12, 2}},
        {"intersection", a.intersect(b), 25, {6, 6}, {2, 2}},
        {"difference", a.subtract(b), 75, {2, 2}, {6, 6}},
        {"xor", a.exclusiveOr(b), 150, {12, 12}, {6, 6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(area(c.result), c.area) << c.name;
        EXPECT_TRUE(c.result.contains(c.inside)) << c.name;
        EXPECT_FALSE(c.result.contains(c.outside)) << c.name;
    }
    EXPECT_EQ(a.unite(b).bounds(), (Rect{0, 0, 15, 15}));
    EXPECT_EQ(a.subtract(a).kind(), NULLREGION);
    EXPECT_EQ(a.kind(), SIMPLEREGION);
    EXPECT_EQ(a.unite(b).kind(), COMPLEXREGION);
    // Bands with equal spans merge, so equal sets compare equal however they were built.
    EXPECT_EQ(Region(Rect{0, 0, 10, 5}).unite(Region(Rect{0, 5, 10, 10})), a);
}

TEST(Region, EdgesAreExclusiveAndOffsetMoves) {
    const Region r(Rect{2, 3, 6, 8});
    EXPECT_TRUE(r.contains({2, 3}));
    EXPECT_FALSE(r.contains({6, 3}));
    EXPECT_FALSE(r.contains({2, 8}));
    const Region moved = r.offset(10, -3);
    EXPECT_EQ(moved.bounds(), (Rect{12, 0, 16, 5}));
    EXPECT_TRUE(Region(Rect{5, 5, 5, 9}).empty());
}

TEST(Region, EllipseIsInscribedAndSymmetric) {
    const Region e = Region::ellipse({0, 0, 100, 60});
    EXPECT_EQ(e.bounds(), (Rect{0, 0, 100, 60}));
    EXPECT_TRUE(e.contains({50, 30}));
    EXPECT_FALSE(e.contains({1, 1}));
    EXPECT_FALSE(e.contains({98, 58}));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(e.contains({x, y}), e.contains({99 - x, 59 - y})) << x << "," << y;
    // Close to the true area (pi * 50 * 30).
    EXPECT_NEAR(area(e), 4712, 100);
}

TEST(Region, PolygonFillModes) {
    const Point triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    const Region t = Region::polygon(triangle);
    EXPECT_TRUE(t.contains({1, 1}));
    EXPECT_FALSE(t.contains({9, 9}));
    EXPECT_EQ(area(t), 45); // pixel centres on or below the diagonal are outside
    // A pentagram: the centre is a hole under alternate filling, filled under winding.
    const Point star[] = {{50, 0}, {79, 90}, {2, 35}, {98, 35}, {21, 90}};
    EXPECT_FALSE(Region::polygon(star, PolyFill::Alternate).contains({50, 50}));
    EXPECT_TRUE(Region::polygon(star, PolyFill::Winding).contains({50, 50}));
    const Point line[] = {{0, 0}, {10, 0}};
    EXPECT_TRUE(Region::polygon(line).empty());
}

TEST(Region, MaskKeepsExactlyTheMarkedPixels) {
    // A ring: the marked pixels are those at distance 3..6 from (8, 8).
    auto inside = [](int x, int y) {
        const int d = (x - 8) * (x - 8) + (y - 8) * (y - 8);
        return d >= 9 && d < 36;
    };
    const Region ring = Region::fromMask(17, 17, inside);
    for (int y = -1; y < 18; ++y)
        for (int x = -1; x < 18; ++x) {
            const bool expected = x >= 0 && y >= 0 && x < 17 && y < 17 && inside(x, y);
            ASSERT_EQ(ring.contains({x, y}), expected) << x << "," << y;
        }
    EXPECT_TRUE(Region::fromMask(4, 4, [](int, int) { return false; }).empty());
    EXPECT_EQ(Region::fromMask(4, 4, [](int, int) { return true; }), Region(Rect{0, 0, 4, 4}));
    // Rows alike the one above: after a marked row, after an empty one, and a row as the one two
    // above but not the one just above. Each gives what uniting its marked pixels gives.
    const std::vector<std::string> masks[] = {
        {"..##..", "..##..", "..##..", ".####."},
        {"#....#", "......", "......", "#....#", "#....#"},
        {"##..##", ".####.", "##..##", "##..##", "......"},
        {"......", "......", ".#.#.#"},
    };
    for (const auto& rows : masks) {
        const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
        std::vector<std::uint8_t> bytes;
        Region united;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bytes.push_back(rows[y][x] == '#');
                if (rows[y][x] == '#') united = united.unite(Region(Rect{x, y, x + 1, y + 1}));
            }
        EXPECT_EQ(Region::fromMask(w, h, std::span<const std::uint8_t>(bytes)), united) << rows[0] << " / " << rows[1];
    }
}

// Intersections and differences give exactly the pixels of both, of one less the other, whichever
// of the two is a rectangle holding the other, lies apart from it or crosses it.
TEST(Region, IntersectAndSubtractKeepExactlyTheirPixels) {
    const Region ring = Region::ellipse({10, 10, 50, 40}).subtract(Region::ellipse({20, 18, 40, 32}));
    const Region shapes[] = {ring, Region(Rect{10, 10, 50, 40})};
    const Region others[] = {Region(Rect{0, 0, 60, 50}), Region(Rect{10, 10, 50, 40}), Region(Rect{70, 0, 90, 20}),
                             Region(Rect{30, 0, 80, 25}), Region::ellipse({5, 5, 30, 30})};
    for (const Region& a : shapes)
        for (const Region& b : others)
            for (bool swap : {false, true}) {
                const Region& x = swap ? b : a;
                const Region& y = swap ? a : b;
                const Region both = x.intersect(y), less = x.subtract(y);
                int wrong = 0;
                for (int py = 0; py < 60; ++py)
                    for (int px = 0; px < 100; ++px) {
                        const bool inX = x.contains({px, py}), inY = y.contains({px, py});
                        wrong += both.contains({px, py}) != (inX && inY);
                        wrong += less.contains({px, py}) != (inX && !inY);
                    }
                EXPECT_EQ(wrong, 0);
                EXPECT_EQ(both, y.intersect(x)) << "the same bands either way";
            }
}

#pragma once
// What walk tests read from the program's shots: counts of pixels of a rectangle by colour, by a
// test of their own, or where two shots differ. Colours are compared without their alpha.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"

namespace testsupport {

namespace ui = platform::ui;

inline bool is(ui::Pixel p, ui::Pixel colour) { return (p & 0xFFFFFF) == (colour & 0xFFFFFF); }
inline int red(ui::Pixel p) { return (p >> 16) & 0xFF; }
inline int green(ui::Pixel p) { return (p >> 8) & 0xFF; }
inline int blue(ui::Pixel p) { return p & 0xFF; }

// The pixels of `r` (every `step`-th in both directions) for which `test(pixel)` holds.
template <class Test>
int countWhere(const ui::Bitmap& b, const ui::Rect& r, Test test, int step = 1) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y += step)
        for (int x = r.left; x < r.right; x += step) n += test(b.at(x, y)) ? 1 : 0;
    return n;
}

inline int countColour(const ui::Bitmap& b, ui::Pixel colour, const ui::Rect& r) {
    return countWhere(b, r, [colour](ui::Pixel p) { return is(p, colour); });
}
// Pixels that differ from `ground`.
inline int countNot(const ui::Bitmap& b, ui::Pixel ground, const ui::Rect& r) {
    return countWhere(b, r, [ground](ui::Pixel p) { return !is(p, ground); });
}
// Near white (titles on the bars), dark (text on a light ground), red well above green and blue.
inline int countWhite(const ui::Bitmap& b, const ui::Rect& r) {
    return countWhere(b, r, [](ui::Pixel p) { return red(p) > 230 && green(p) > 230 && blue(p) > 230; });
}
inline int countDark(const ui::Bitmap& b, const ui::Rect& r) {
    return countWhere(b, r, [](ui::Pixel p) { return red(p) < 60 && green(p) < 60 && blue(p) < 90; });
}
inline int countRed(const ui::Bitmap& b, const ui::Rect& r) {
    return countWhere(b, r, [](ui::Pixel p) { return red(p) > 150 && red(p) > green(p) + 100 && red(p) > blue(p) + 100; });
}
// Dark red: the course's hover and feedback red (102, 0, 0) and its smoothed edges on a light ground.
inline int countDarkRed(const ui::Bitmap& b, const ui::Rect& r) {
    return countWhere(b, r, [](ui::Pixel p) { return red(p) > 80 && red(p) > green(p) + 60 && red(p) > blue(p) + 60; });
}
// Yellow: red and green well above blue (the lit cells of the simulations' bars).
inline int countYellow(const ui::Bitmap& b, const ui::Rect& r) {
    return countWhere(b, r, [](ui::Pixel p) { return red(p) > 150 && green(p) > 120 && green(p) > blue(p) + 100; });
}

// The key colour of the course's artwork (magenta), which the program leaves transparent: a pixel
// of it in a shot is artwork drawn without its key.
inline constexpr ui::Pixel kKeyColour = 0xFF00FF;
inline int countKeyColour(const ui::Bitmap& b) { return countColour(b, kKeyColour, b.bounds()); }

// The round corners of the frames a shot shows that do not show their ground: the frames are found
// by their edges, a straight run of one colour at least `edge` long along the top or bottom with
// one down the side a little further out, the corner between them cut away about as far each way
// along an arc of the frame's colour (a grid's lines have no arc; a picture's own smoothed shapes
// cut in less than a frame). The cut's outer row and column, from the frame's outer corner, must
// show a colour of the ground outside it (the ground may be dithered, and is read from the second
// pixel out: a window's border of a pixel beside a corner that shows black is no ground); each
// corner that does not is answered with its place and colour.
struct UnkeyedCorner {
    ui::Point at;
    ui::Pixel colour;
};
inline std::vector<UnkeyedCorner> unkeyedCorners(const ui::Bitmap& b, int edge = 48) {
    constexpr int kRound = 32; // how far a round corner cuts in at most (a stretched picture's too)
    constexpr int kCut = 7;    // and at least (a picture's own smoothed shapes cut in a pixel or two, stretched)
    constexpr int kOut = 6;    // how far out the ground is sampled (from the second pixel out)
    std::vector<UnkeyedCorner> found;
    const int w = b.width(), h = b.height();
    // The four corners as one: (sx, sy) turns "down and right" into the direction of each.
    for (const auto& direction : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        const int sx = direction.first, sy = direction.second;
        const auto px = [&](int x, int y) { return b.at(sx > 0 ? x : w - 1 - x, sy > 0 ? y : h - 1 - y) & 0xFFFFFF; };
        for (int y = kOut + 1; y + edge < h; ++y) {
            for (int x = kOut + 1 + kRound; x + edge < w; ++x) {
                const ui::Pixel c = px(x, y);
                // A straight edge starts at x: nothing of its colour just before it or above it.
                if (px(x - 1, y) == c) continue;
                int run = 0;
                while (x + run < w && px(x + run, y) == c && px(x + run, y - 1) != c) ++run;
                if (run < edge) continue;
                // The side: a column a few pixels out whose run of the colour starts a few rows down.
                for (int dx = kCut; dx <= kRound; ++dx) {
                    const int side = x - dx;
                    int top = -1;
                    for (int dy = kCut; dy <= kRound && top < 0; ++dy)
                        if (px(side, y + dy) == c && px(side, y + dy - 1) != c) top = y + dy;
                    if (top < 0) continue;
                    int down = 0;
                    while (top + down < h && px(side, top + down) == c && px(side - 1, top + down) != c) ++down;
                    if (down < edge) continue;
                    // A round corner cuts in as far along the edge as down the side, near enough.
                    if (2 * std::abs(dx - (top - y)) > std::max(dx, top - y)) continue;
                    // The arc crosses the corner's diagonal well before the edges meet it.
                    bool arc = false;
                    for (int t = 1; t <= std::min(dx, top - y) / 2 + 1 && !arc; ++t) arc = px(side + t, y + t) == c;
                    if (!arc) break;
                    // The ground beyond the corner (side, y), left of it and above it, against the
                    // cut's outer pixels along its top row and its side: one of them at least
                    // shows the ground.
                    std::vector<ui::Pixel> ground;
                    for (int o = 2; o <= kOut; ++o)
                        for (int k = 0; k < kOut; ++k) ground.insert(ground.end(), {px(side - o, y + k), px(side + k, y - o)});
                    const auto isGround = [&](ui::Pixel p) { return std::find(ground.begin(), ground.end(), p) != ground.end(); };
                    bool shown = false;
                    for (int t = 0; t <= std::min(dx, top - y) / 2 && !shown; ++t)
                        shown = isGround(px(side + t, y)) || isGround(px(side, y + t));
                    if (!shown) found.push_back({{sx > 0 ? side : w - 1 - side, sy > 0 ? y : h - 1 - y}, px(side, y)});
                    break;
                }
                x += run - 1;
            }
        }
    }
    return found;
}

// The groups of touching pixels of `colour` inside `r` that have at most `most` pixels and lie
// beside a pixel of `beside`, each answered with one of its places: a stub of a picture's edge
// (`colour`) left beside its ground (`beside`) where an outline cuts the picture. A group within
// the bounds of a larger one is a hole in it (a letter's in a caption band), no stub.
inline std::vector<ui::Point> smallPatches(const ui::Bitmap& b, ui::Pixel colour, ui::Pixel beside, const ui::Rect& r,
                                           int most) {
    struct Group {
        ui::Point at;
        ui::Rect bounds;
        int size = 0;
        bool besideIt = false;
    };
    std::vector<Group> groups;
    std::vector<char> seen(static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()), 0);
    const auto index = [&](int x, int y) { return static_cast<std::size_t>(y - r.top) * r.width() + (x - r.left); };
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (seen[index(x, y)] || (b.at(x, y) & 0xFFFFFF) != colour) continue;
            Group g{{x, y}, {x, y, x + 1, y + 1}};
            std::vector<ui::Point> todo{{x, y}};
            seen[index(x, y)] = 1;
            while (!todo.empty()) {
                const ui::Point p = todo.back();
                todo.pop_back();
                ++g.size;
                g.bounds = {std::min(g.bounds.left, p.x), std::min(g.bounds.top, p.y), std::max(g.bounds.right, p.x + 1),
                            std::max(g.bounds.bottom, p.y + 1)};
                for (const ui::Point n : {ui::Point{p.x + 1, p.y}, ui::Point{p.x - 1, p.y}, ui::Point{p.x, p.y + 1},
                                          ui::Point{p.x, p.y - 1}}) {
                    if (n.x < r.left || n.x >= r.right || n.y < r.top || n.y >= r.bottom || seen[index(n.x, n.y)]) continue;
                    const ui::Pixel there = b.at(n.x, n.y) & 0xFFFFFF;
                    g.besideIt = g.besideIt || there == beside;
                    if (there != colour) continue;
                    seen[index(n.x, n.y)] = 1;
                    todo.push_back(n);
                }
            }
            groups.push_back(g);
        }
    }
    std::vector<ui::Point> found;
    for (const Group& g : groups) {
        if (g.size > most || !g.besideIt) continue;
        const bool hole = std::any_of(groups.begin(), groups.end(), [&](const Group& big) {
            return big.size > most && big.bounds.left <= g.bounds.left && big.bounds.top <= g.bounds.top &&
                   big.bounds.right >= g.bounds.right && big.bounds.bottom >= g.bounds.bottom;
        });
        if (!hole) found.push_back(g.at);
    }
    return found;
}

// Where two shots of the same size differ inside `r` (every `step`-th pixel).
inline int countDiffering(const ui::Bitmap& a, const ui::Bitmap& b, const ui::Rect& r, int step = 1) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y += step)
        for (int x = r.left; x < r.right; x += step) n += !is(a.at(x, y), b.at(x, y));
    return n;
}

} // namespace testsupport

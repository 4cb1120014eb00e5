#pragma once
// What walk tests read from the program's shots: counts of pixels of a rectangle by colour, by a
// test of their own, or where two shots differ. Colours are compared without their alpha.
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
// one down the side a few pixels further out, the corner between them cut away. The pixel at
// the frame's outer corner must have a colour of the ground just outside it (the ground may be
// dithered); each one that does not is answered with its place and colour.
struct UnkeyedCorner {
    ui::Point at;
    ui::Pixel colour;
};
inline std::vector<UnkeyedCorner> unkeyedCorners(const ui::Bitmap& b, int edge = 48) {
    constexpr int kRound = 12; // how far a round corner cuts in at most
    constexpr int kCut = 3;    // and at least (artwork's own smoothed shapes cut in a pixel or two)
    constexpr int kOut = 4;    // how far out the ground is sampled
    std::vector<UnkeyedCorner> found;
    const int w = b.width(), h = b.height();
    // The four corners as one: (sx, sy) turns "down and right" into the direction of each.
    for (const auto& [sx, sy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{1, -1}, std::pair{-1, -1}}) {
        const auto px = [&](int x, int y) { return b.at(sx > 0 ? x : w - 1 - x, sy > 0 ? y : h - 1 - y) & 0xFFFFFF; };
        for (int y = kOut; y + edge < h; ++y) {
            for (int x = kOut + kRound; x + edge < w; ++x) {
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
                    // The corner (side, y) against the ground beyond it: left of it and above it.
                    const ui::Pixel corner = px(side, y);
                    bool ground = false;
                    for (int o = 1; o <= kOut && !ground; ++o)
                        for (int k = 0; k < kOut && !ground; ++k)
                            ground = px(side - o, y + k) == corner || px(side + k, y - o) == corner;
                    if (!ground)
                        found.push_back({{sx > 0 ? side : w - 1 - side, sy > 0 ? y : h - 1 - y}, corner});
                    break;
                }
                x += run - 1;
            }
        }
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

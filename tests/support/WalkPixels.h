#pragma once
// What walk tests read from the program's shots: counts of pixels of a rectangle by colour, by a
// test of their own, or where two shots differ. Colours are compared without their alpha.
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

// Where two shots of the same size differ inside `r` (every `step`-th pixel).
inline int countDiffering(const ui::Bitmap& a, const ui::Bitmap& b, const ui::Rect& r, int step = 1) {
    int n = 0;
    for (int y = r.top; y < r.bottom; y += step)
        for (int x = r.left; x < r.right; x += step) n += !is(a.at(x, y), b.at(x, y));
    return n;
}

} // namespace testsupport

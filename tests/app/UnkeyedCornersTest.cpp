// The walks' check of round frame corners (unkeyedCorners) on drawn shots: a frame's round corner
// that shows its ground passes, one filled with another colour (the blue-grey stubs of a ground
// read in the wrong colours, a stretched picture's larger cut, the black of a bordered window) is
// found at each corner; a picture's own smoothed corner and a grid's lines are no frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ui/Bitmap.h"
#include "tests/support/WalkPixels.h"

namespace {

namespace ui = platform::ui;

constexpr ui::Pixel kGround = 0x99C2A9, kDot = 0xABD4B8; // a dithered ground
constexpr ui::Pixel kTeal = 0x006666, kWhite = 0xFFFFFF, kBlack = 0x000000;
constexpr ui::Pixel kStub = 0xA0B0C6, kStubDot = 0xB4C4D9, kCream = 0xF0E6CD, kBrown = 0x9C6B3C;

ui::Pixel ditheredGround(int x, int y) { return (x % 4 == 0 && y % 4 == 0) ? kDot : kGround; }

struct Frame {
    ui::Rect box;
    int radius;
    int width;         // the outline's; as wide as the radius, a filled shape
    ui::Pixel outline;
    ui::Pixel inside;
};

// Draws `frame` on `shot`: what lies outside its round corners inside its box is `cut`'s.
template <typename Cut>
void draw(ui::Bitmap& shot, const Frame& frame, Cut cut) {
    const ui::Rect& b = frame.box;
    const int r = frame.radius;
    for (int y = b.top; y < b.bottom; ++y) {
        for (int x = b.left; x < b.right; ++x) {
            // Distance beyond the corner's circle, or from the box's edge inwards.
            const int cx = x < b.left + r ? b.left + r : x >= b.right - r ? b.right - 1 - r : x;
            const int cy = y < b.top + r ? b.top + r : y >= b.bottom - r ? b.bottom - 1 - r : y;
            const double out = std::hypot(x - cx, y - cy);
            const bool corner = cx != x && cy != y;
            if (corner && out > r + 0.5) {
                shot.set(x, y, cut(x, y));
                continue;
            }
            const int inward = corner ? static_cast<int>(r - out)
                                      : std::min({x - b.left, b.right - 1 - x, y - b.top, b.bottom - 1 - y});
            shot.set(x, y, inward < frame.width ? frame.outline : frame.inside);
        }
    }
}

ui::Bitmap onDitheredGround(int w, int h) {
    ui::Bitmap shot(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) shot.set(x, y, ditheredGround(x, y));
    return shot;
}

TEST(UnkeyedCorners, FoundAtEachCornerThatDoesNotShowItsGround) {
    const Frame picture{{60, 40, 260, 200}, 12, 3, kTeal, kWhite};
    const Frame stretched{{60, 40, 260, 200}, 24, 5, kTeal, kWhite};
    const auto ground = [](int x, int y) { return ditheredGround(x, y); };
    const auto stub = [](int x, int y) { return (x + y) % 3 ? kStub : kStubDot; };
    struct Case {
        std::string name;
        Frame frame;
        bool keyed;
        std::size_t found;
    };
    for (const Case& c : {Case{"keyed", picture, true, 0}, Case{"stubs", picture, false, 4},
                          Case{"stretched, keyed", stretched, true, 0}, Case{"stretched stubs", stretched, false, 4}}) {
        ui::Bitmap shot = onDitheredGround(320, 240);
        if (c.keyed) draw(shot, c.frame, ground);
        else draw(shot, c.frame, stub);
        const auto corners = testsupport::unkeyedCorners(shot);
        EXPECT_EQ(corners.size(), c.found) << c.name;
        for (const auto& corner : corners) {
            EXPECT_TRUE(corner.at.x == c.frame.box.left || corner.at.x == c.frame.box.right - 1) << c.name << " " << corner.at.x;
            EXPECT_TRUE(corner.at.y == c.frame.box.top || corner.at.y == c.frame.box.bottom - 1) << c.name << " " << corner.at.y;
        }
    }
}

// A bordered window whose corners show black: the border's line of black beside the corner is
// not its ground. Cut to the artwork, the border follows the round corner and the ground shows.
TEST(UnkeyedCorners, AWindowBorderBesideABlackCornerIsNoGround) {
    const Frame picture{{60, 40, 260, 200}, 12, 3, kTeal, kWhite};
    ui::Bitmap shot = onDitheredGround(320, 240);
    draw(shot, Frame{{59, 39, 261, 201}, 0, 1, kBlack, kBlack}, [](int, int) { return kBlack; });
    draw(shot, picture, [](int, int) { return kBlack; });
    EXPECT_EQ(testsupport::unkeyedCorners(shot).size(), 4u);

    ui::Bitmap cut = onDitheredGround(320, 240);
    draw(cut, Frame{{59, 39, 261, 201}, 13, 1, kBlack, kBlack}, [](int x, int y) { return ditheredGround(x, y); });
    draw(cut, picture, [](int x, int y) { return ditheredGround(x, y); });
    EXPECT_TRUE(testsupport::unkeyedCorners(cut).empty());
}

// A picture's own shapes: a door's corner smoothed over a pixel or two (stretched), a grid's
// lines round a highlighted cell. Neither is a frame's round corner.
TEST(UnkeyedCorners, APicturesOwnShapesAreNoFrames) {
    ui::Bitmap door(200, 300, kWhite);
    draw(door, Frame{{50, 40, 146, 250}, 7, 7, kBrown, kBrown}, [](int, int) { return kCream; });
    EXPECT_TRUE(testsupport::unkeyedCorners(door).empty());

    ui::Bitmap grid(300, 300, 0xEEE6D0);
    for (int y = 40; y < 280; ++y)
        for (int x = 40; x < 280; ++x) {
            const bool line = (x - 40) % 60 < 3 || (y - 40) % 60 < 3;
            grid.set(x, y, line ? kBlack : kWhite);
        }
    for (int y = 40; y < 103; ++y)
        for (int x = 40; x < 103; ++x)
            if (x < 43 || x >= 100 || y < 43 || y >= 100) grid.set(x, y, 0xFF4000);
    EXPECT_TRUE(testsupport::unkeyedCorners(grid).empty());
}

} // namespace

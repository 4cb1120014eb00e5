// A window's bitmap caret: exclusive-ored over the window when the frame is shown, never into its pixels,
// clipped to what of the window shows, nesting hides, gone with its window.
#include <gtest/gtest.h>

#include "platform/ui/WindowSystem.h"

using namespace platform::ui;

namespace {

constexpr Pixel kPaper = pixelFromRgb(255, 255, 255);
// A caret of (255, 64, 0) over white paper: exclusive-or of the two.
constexpr Pixel kCaretColour = pixelFromRgb(0, 191, 255);

struct CaretFixture : ::testing::Test {
    Desktop desk{DesktopOptions{BackendKind::Headless, {200, 200}}};
    HWND win;
    HWND cover;
    void SetUp() override {
        registerClass(WindowClass{"CaretTestWindow", 0, nullptr, {}, RGB(255, 255, 255), nullptr});
        win = createWindowEx(0, "CaretTestWindow", "", WS_POPUP | WS_VISIBLE, Rect{10, 10, 110, 110}, {}, 0, nullptr);
        desk.pumpPending();
        createCaret(win, Bitmap(4, 4, pixelFromRgb(255, 64, 0)));
        setCaretPos(win, {20, 30});
    }
    Pixel Shown(int x, int y) { return desk.composedFrame().at(x, y); }
};

TEST_F(CaretFixture, ShowsOverTheWindowWithoutTouchingItsPixels) {
    EXPECT_EQ(Shown(30, 40), kPaper) << "a caret starts hidden";
    ASSERT_TRUE(showCaret(win));
    EXPECT_EQ(Shown(30, 40), kCaretColour);
    EXPECT_EQ(Shown(33, 43), kCaretColour);
    EXPECT_EQ(Shown(34, 44), kPaper);
    EXPECT_EQ(desk.frame().at(30, 40), kPaper);
    desk.present();
    EXPECT_EQ(desk.frame().at(30, 40), kPaper) << "presenting leaves the window's pixels as they were";

    setCaretPos(win, {0, 0});
    EXPECT_EQ(Shown(30, 40), kPaper);
    EXPECT_EQ(Shown(10, 10), kCaretColour);
    EXPECT_EQ(getCaretPos(win), (Point{0, 0}));
}

TEST_F(CaretFixture, HidesNestAndAShowUndoesOne) {
    showCaret(win);
    hideCaret(win);
    hideCaret(win);
    showCaret(win);
    EXPECT_EQ(Shown(30, 40), kPaper);
    showCaret(win);
    showCaret(win); // one show too many is harmless
    EXPECT_EQ(Shown(30, 40), kCaretColour);
    hideCaret(win);
    EXPECT_EQ(Shown(30, 40), kPaper);
}

TEST_F(CaretFixture, ClippedToTheWindowAndGoneWithIt) {
    showCaret(win);
    setCaretPos(win, {98, 98});
    EXPECT_EQ(Shown(109, 109), kCaretColour);
    EXPECT_EQ(Shown(110, 110), 0u) << "past the window's edge";
    // A window above hides the caret where it covers it.
    cover = createWindowEx(0, "CaretTestWindow", "", WS_POPUP | WS_VISIBLE, Rect{109, 109, 150, 150}, {}, 0, nullptr);
    desk.pumpPending();
    EXPECT_EQ(Shown(109, 109), kPaper);
    EXPECT_EQ(Shown(108, 108), kCaretColour);
    showWindow(win, SW_HIDE);
    EXPECT_NE(Shown(108, 108), kCaretColour);
    showWindow(win, SW_SHOW);
    destroyWindow(win);
    desk.pumpPending();
    EXPECT_NE(Shown(108, 108), kCaretColour);
    EXPECT_FALSE(showCaret(win));
}

} // namespace

// Three screens registered by id, each with its backdrop and palette from a folder library, shown
// one after another by the frame: headless, and through the SDL back end under a private Xvfb.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "tests/support/Xvfb.h"
#include "DemoScreens.h"
#include "platform/ui/Desktop.h"
#include "resources/TResourceCtrlInfo.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

// Every 37th pixel of the screen's window, outside the picture and the text, against the backdrop.
int countWrongBackdropPixels(const ui::Bitmap& frame, ui::Point origin, ui::Size size, int n) {
    const ui::Rect picture{40 * n, 60, 40 * n + 120, 140};
    int wrong = 0;
    for (int y = 0; y < size.cy; y += 37)
        for (int x = 0; x < size.cx; x += 37) {
            if (picture.contains({x, y}) || demo::kLabelRect.contains({x, y})) continue;
            wrong += frame.at(origin.x + x, origin.y + y) != demo::ExpectedPixel(n, x, y);
        }
    return wrong;
}

std::uint32_t paletteColour(int n, int index) {
    std::uint8_t r, g, b;
    demo::PaletteEntryOf(n, index, r, g, b);
    return ui::pixelFromRgb(r, g, b);
}

// The picture fills the rectangle of its control layout; each text line shows its style's colour
// (indices no backdrop uses), and the text's surroundings keep the backdrop.
// The first screen of the run is built while no screen is current, so nothing copies the backdrop
// under its text: there the text lies on the fill colour for as long as the screen lives.
void checkPictureAndText(const ui::Bitmap& frame, ui::Point origin, int n, bool firstOfRun) {
    const ui::Rect picture{40 * n, 60, 40 * n + 120, 140};
    int off = 0;
    for (int y = picture.top; y < picture.bottom; y += 7)
        for (int x = picture.left; x < picture.right; x += 7) off += frame.at(origin.x + x, origin.y + y) != demo::kPictureColour;
    EXPECT_EQ(off, 0) << "picture of screen " << n;

    const ui::Rect& label = demo::kLabelRect;
    for (const auto& [line, index] : {std::pair{0, demo::kTitleIndex}, std::pair{1, demo::kNoteIndex}}) {
        const int top = label.top + line * demo::kLabelLineHeight;
        int inColour = 0, otherText = 0;
        for (int y = top; y < top + demo::kLabelLineHeight; ++y)
            for (int x = label.left; x < label.right; ++x) {
                const std::uint32_t p = frame.at(origin.x + x, origin.y + y);
                inColour += p == paletteColour(n, index);
                otherText += p == paletteColour(n, index == demo::kTitleIndex ? demo::kNoteIndex : demo::kTitleIndex);
            }
        EXPECT_GT(inColour, 40) << "line " << line << " of screen " << n;
        EXPECT_EQ(otherText, 0) << "line " << line << " of screen " << n;
    }
    // The corners of the label show the backdrop behind it.
    for (const ui::Point p : {ui::Point{label.left, label.top}, ui::Point{label.right - 1, label.bottom - 1}}) {
        EXPECT_EQ(frame.at(origin.x + p.x, origin.y + p.y), firstOfRun ? paletteColour(n, 0) : demo::ExpectedPixel(n, p.x, p.y))
            << "label corner of screen " << n;
    }
}

TEST(FrameDemo, SwitchesBetweenThreeScreensWithTheirBackdropsAndPalettes) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "demo-headless";
    fs::remove_all(dir);
    fs::create_directories(dir);
    demo::WriteLibrary(dir / "lib");
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    demo::DemoApp app(dir / "lib");
    ASSERT_TRUE(app.InitFramework());
    app.InitTextStyles();
    TFrameWindow frame;
    ASSERT_TRUE(frame.CreateFrame(0));
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    demo::RegisterScreens(frame);

    const int order[] = {1, 2, 3, 1, 3};
    std::map<int, const TBackDrop*> backdrops;
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const int n = order[i];
        ASSERT_TRUE(frame.ActivateCanvasById(static_cast<std::uint16_t>(n)));
        // A later visit tiles the backdrop the screen already holds again: nothing is loaded anew.
        const TBackDrop* backdrop = frame.GetCurrentCanvas()->GetBackdrop();
        ASSERT_NE(backdrop, nullptr);
        if (!backdrops.contains(n)) backdrops[n] = backdrop;
        EXPECT_EQ(backdrop, backdrops[n]);
        desk.pumpPending();
        ASSERT_TRUE(desk.saveFrame(dir / ("screen-" + std::to_string(i) + ".png")));
        TCanvas* screen = frame.GetCurrentCanvas();
        ASSERT_EQ(screen->GetName(), "DemoScreen" + std::to_string(n));
        const ui::Rect client = ui::getClientRect(screen->GetSafeHwnd());
        const ui::Point origin = ui::clientToScreen(screen->GetSafeHwnd(), {0, 0});
        EXPECT_EQ(countWrongBackdropPixels(desk.frame(), origin, {client.width(), client.height()}, n), 0)
            << "screen " << n;
        checkPictureAndText(desk.frame(), origin, n, n == order[0]);

        // The palette: system colours at both ends, the backdrop's colours between.
        const ui::Palette* palette = screen->GetPalette();
        ASSERT_EQ(palette->size(), 256u);
        for (int k : {10, 100, 245}) {
            std::uint8_t r, g, b;
            demo::PaletteEntryOf(n, k, r, g, b);
            EXPECT_EQ(palette->entry(k), (ui::PALETTEENTRY{r, g, b, ui::PC_NOCOLLAPSE})) << k;
        }
        EXPECT_EQ(palette->entry(0), ui::Palette::systemDefault().entry(0));
        EXPECT_EQ(palette->entry(255), ui::Palette::systemDefault().entry(255));
        // The control layout "CTL_" + name, found without regard to case.
        const TCtrlInfo* picture = screen->GetCtrlInfo("PICTURE");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->m_left, 40 * n);
        EXPECT_EQ(screen->GetCtrlInfo("Missing"), nullptr);
        // Only the shown screen answers to the active id.
        EXPECT_EQ(ui::getDlgItem(frame.GetSafeHwnd(), kActiveCanvasId), screen->GetSafeHwnd());
        for (const TCanvas* other : frame.GetCanvasList()) {
            if (other != screen && other->HasWindow()) {
                EXPECT_EQ(ui::getDlgCtrlID(other->GetSafeHwnd()), kIdleCanvasId);
            }
        }
    }
    EXPECT_EQ(frame.GetCanvasList().size(), 3u); // all three stay cached
}

// A private X server on a display number it picks itself (-displayfd), so that tests starting
// servers side by side never race for the same number.

TEST(FrameDemo, TheSameSwitchesOnARealDisplay) {
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import")) GTEST_SKIP() << "Xvfb or ImageMagick missing";
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "demo-display";
    fs::remove_all(dir);
    fs::create_directories(dir);
    testsupport::Xvfb xvfb("800x600x24");
    ASSERT_TRUE(xvfb.ready());
    const std::string cmd = xvfb.programEnvironment() + testsupport::shellQuote(FRAMEWORK_DEMO_SHOW) + " '" +
                            (dir / "lib").string() + "' '" + dir.string() + "' >'" + (dir / "log.txt").string() +
                            "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    // The frame fills the 800x600 screen; its screen window starts where the headless one does.
    ui::Point origin;
    ui::Size size;
    {
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
        demo::DemoApp app(dir / "lib");
        ASSERT_TRUE(app.InitFramework());
        TFrameWindow frame;
        ASSERT_TRUE(frame.CreateFrame(0));
        demo::RegisterScreens(frame);
        ASSERT_TRUE(frame.ActivateCanvasById(1));
        const ui::HWND h = frame.GetCurrentCanvas()->GetSafeHwnd();
        origin = ui::clientToScreen(h, {0, 0});
        const ui::Rect client = ui::getClientRect(h);
        size = {client.width(), client.height()};
    }
    const int order[] = {1, 2, 3, 1};
    for (std::size_t i = 0; i < std::size(order); ++i) {
        const auto shot = ui::loadPng(dir / ("frame-" + std::to_string(i) + ".png"));
        ASSERT_TRUE(shot) << i;
        EXPECT_EQ(countWrongBackdropPixels(*shot, origin, size, order[i]), 0) << "switch " << i;
        checkPictureAndText(*shot, origin, order[i], order[i] == order[0]);
    }
    // What the X server shows is the last frame.
    const auto screen = ui::loadPng(dir / "screen.png");
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->width(), 800);
    EXPECT_EQ(countWrongBackdropPixels(*screen, origin, size, 1), 0);
    checkPictureAndText(*screen, origin, 1, true);
}

} // namespace

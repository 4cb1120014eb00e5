// The tool bar: its background tiled from 8 x 8 artwork pieces, its heights, an outside background,
// its place in the frame's list of bars, and artwork it cannot use.
#include "ControlsFixture.h"

#include "framework/FrameWindow.h"
#include "framework/ToolBar.h"

namespace controls_test {
namespace {

// 24 x 24 in nine 8 x 8 pieces: top left 60, top 61, top right 62, left 63, fill 64, right 65,
// bottom left 66, bottom 67, bottom right 68.
void toolBarArtwork(resources::LibraryWriter& w) {
    // Each pixel holds the number of its piece: (17, 9) lies in column 2 of row 1 and gets 60 + 3
    // + 2 = 65, the right edge. A single pixel read back from a bar thus names the piece that was
    // drawn there.
    AddArtwork(w, "ANI_TOOLBARCRACK", 500,
               {Frame(24, 24, [](int x, int y) { return static_cast<std::uint8_t>(60 + (y / 8) * 3 + x / 8); })});
    // At 12 x 12 this picture cannot supply three rows and columns of 8 x 8 pieces.
    AddArtwork(w, "ANI_TINYBAR", 501, {Solid(12, 12, 70)});
}

class BarFrame : public TFrameWindow {
public:
    // Makes the size of the frame's own list readable, so a bar that stays behind shows up as a
    // number.
    std::size_t BarCount() const { return m_bars.size(); }
};

// Paints its surface, as the bars of the program do in their drawing hook.
class ShownBar : public TToolBar {
public:
    int draws = 0;
    void Draw(platform::ui::DeviceContext& dc, const Rect& rect) override {
        ++draws;
        // Copies the surface at its own size from the top left corner, with no scaling.
        GetSurface()->Draw(dc, 0, 0, rect.width(), rect.height(), 0, 0, rect.width(), rect.height());
    }
};

class ToolBars : public ControlsTest {
protected:
    ToolBars() : ControlsTest(toolBarArtwork) {}
    void SetUp() override {
        ControlsTest::SetUp();
        app.ReadDisplayCaps();
        // The frame's width of 320 is also the width expected of the bars' surfaces.
        ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "bars"));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    }
    BarFrame frame;
};

TEST_F(ToolBars, TheBorderIsTiledAndItsCornersComeLast) {
    TToolBar bar, named;
    ASSERT_TRUE(bar.Create(&frame, "DEFAULT"));
    ASSERT_TRUE(named.Create(&frame, "ANI_TOOLBARCRACK"));
    EXPECT_EQ(bar.GetFillColour(), 64);
    bar.SetHeight(30);
    named.SetHeight(30);
    const TBackDrop& b = *bar.GetBackgroundSurface(0);
    const TBackDrop& n = *named.GetBackgroundSurface(0);
    ASSERT_EQ(b.GetWidth(), 320);
    EXPECT_TRUE(std::equal(b.GetBits(), b.GetBits() + b.GetPitch() * 30, n.GetBits())) << "DEFAULT is the same bar";
    // 30 high: edge pieces at 0, 8 and 16, the bottom corners over the rest.
    EXPECT_EQ(b.Pixel(2, 20), 63);
    EXPECT_EQ(b.Pixel(2, 23), 66);
    EXPECT_EQ(b.Pixel(318, 20), 65);
    EXPECT_EQ(b.Pixel(150, 25), 67);
    EXPECT_EQ(b.Pixel(150, 15), 64);

    // 100 wide: top pieces up to x = 88, the right corner from 92.
    bar.CreateSurface(100, 30, bar.GetFillColour(), true);
    const TBackDrop& narrow = *bar.GetBackgroundSurface(0);
    EXPECT_EQ(bar.GetBarRect(), (ui::Rect{0, 0, 100, 30}));
    // The last top piece covers 88 to 95 and the corner is drawn over it from 92, so x = 90 keeps
    // 61 while x = 93 shows 62.
    EXPECT_EQ(narrow.Pixel(90, 2), 61);
    EXPECT_EQ(narrow.Pixel(93, 2), 62);
    EXPECT_EQ(narrow.Pixel(93, 26), 68);
}

TEST_F(ToolBars, HeightsRebuildOnlyWhatChanged) {
    TToolBar bar;
    ASSERT_TRUE(bar.Create(&frame, "DEFAULT"));
    bar.SetHeight(30);
    // 250 occurs nowhere in the artwork, so it is found again only if the surface was not rebuilt.
    bar.GetBackgroundSurface(0)->GetBits()[0] = 250;
    bar.SetHeight(30);
    EXPECT_EQ(bar.GetBackgroundSurface(0)->Pixel(0, 0), 250) << "the same height keeps the surfaces";
    bar.SetHeight(40);
    EXPECT_EQ(bar.GetBackgroundSurface(0)->Pixel(0, 0), 60);
    for (const auto& [mode, height] : {std::pair{0, 24}, std::pair{1, 32}, std::pair{2, 48}}) {
        // The three modes pick the first, second and third height in turn: mode 1 must give 32.
        app.SetLayoutModeValue(mode);
        bar.SetHeights(24, 32, 48);
        EXPECT_EQ(bar.GetHeight(), height) << mode;
    }
}

TEST_F(ToolBars, AnOutsideBackgroundIsWhatThePaintShows) {
    ShownBar bar;
    ASSERT_TRUE(bar.Create(&frame, "DEFAULT"));
    bar.SetHeight(24);
    ui::moveWindow(bar.GetSafeHwnd(), {0, 20, 320, 44});
    ui::showWindow(bar.GetSafeHwnd(), ui::SW_SHOW);
    // As large as the bar itself, in a colour its artwork lacks, so 90 can only come from here.
    TBackDrop outside(320, 24, 90);
    bar.SetBackground(&outside);
    Pump();
    EXPECT_GT(bar.draws, 0);
    EXPECT_EQ(bar.GetSurface()->Pixel(0, 0), 90);
    EXPECT_EQ(bar.GetSurface()->Pixel(160, 12), 90);
    bar.SetBackground(nullptr);
    // The surface is judged by what a paint puts on it, so a fresh paint is requested before
    // pumping.
    ui::invalidateRect(bar.GetSafeHwnd(), nullptr, false);
    Pump();
    EXPECT_EQ(bar.GetSurface()->Pixel(0, 0), 60) << "its own border again";
}

TEST_F(ToolBars, ABarLeavesTheFramesListWithItsWindow) {
    const std::size_t before = frame.BarCount();
    {
        TToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, "DEFAULT"));
        EXPECT_EQ(frame.BarCount(), before + 1);
    }
    EXPECT_EQ(frame.BarCount(), before);
    // Goes through the bars once more after one was destroyed, which would reach a dead object if
    // the list still held it.
    frame.RecalcBars();
}

TEST_F(ToolBars, ArtworkItCannotUseLeavesTheFillColour) {
    // The capture has to exist before the bars are created, since both messages are logged during
    // Create.
    LogCapture log;
    TToolBar tiny, missing;
    ASSERT_TRUE(tiny.Create(&frame, "ANI_TINYBAR"));
    ASSERT_TRUE(missing.Create(&frame, "ANI_NOWHERE"));
    EXPECT_TRUE(log.Contains("TToolBar: Artwork is smaller than its pieces"));
    EXPECT_TRUE(log.Contains("TToolBar::Create Failed.  No Animation Resource"));
    for (TToolBar* bar : {&tiny, &missing}) {
        bar->SetHeight(20);
        const TBackDrop& b = *bar->GetBackgroundSurface(0);
        // With no usable artwork the fill is 0, and the corner pixel shows that no border was
        // drawn either. Create succeeds all the same, so the bar remains usable.
        EXPECT_EQ(b.Pixel(0, 0), 0);
        EXPECT_EQ(b.Pixel(100, 10), 0);
    }
}

} // namespace
} // namespace controls_test

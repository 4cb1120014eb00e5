// The screen base on its own: palette sources, libraries by kind, the bar offset and anchors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DemoScreens.h"
#include "platform/ui/Desktop.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

class PaletteScreen : public TCanvas {
public:
    explicit PaletteScreen(std::string paletteName) : paletteName_(std::move(paletteName)) {}
    std::string GetPaletteName() override { return paletteName_; }
    std::string GetLibraryName() override { return library; }
    std::string library;

private:
    std::string paletteName_;
};

class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test: CTest runs them side by side.
        dir_ = fs::path(PARLAVO_TEST_TMP) / "canvas" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        demo::WriteLibrary(dir_ / "lib");
        app_ = std::make_unique<demo::DemoApp>(dir_ / "lib");
        ASSERT_TRUE(app_->InitFramework());
        ASSERT_TRUE(frame_.CreateFrame(0));
        ui::showWindow(frame_.GetSafeHwnd(), ui::SW_SHOW);
    }
    void TearDown() override { TCanvas::FreeSharedSurfaces(); }
    // Entry k of the screen's palette against entry k of demo palette n.
    static bool holdsPalette(const TCanvas& screen, int n) {
        for (int k = 10; k < 246; ++k) {
            std::uint8_t r, g, b;
            demo::PaletteEntryOf(n, k, r, g, b);
            if (const_cast<TCanvas&>(screen).GetPalette()->entry(k) != ui::PALETTEENTRY{r, g, b, ui::PC_NOCOLLAPSE})
                return false;
        }
        return true;
    }

    ui::Desktop desk_{ui::DesktopOptions{ui::BackendKind::Headless, {800, 600}}};
    fs::path dir_;
    std::unique_ptr<demo::DemoApp> app_;
    TFrameWindow frame_;
};

TEST_F(Canvas, PaletteFromTheNamedArtworkElseTheBackdrop) {
    struct Case {
        const char* paletteName;
        const char* backdrop;
        int wantPalette; // 0: the system palette stays
    };
    for (const Case c : {Case{"", "BCK_DEMO1", 1}, Case{"ANI_DEMO_PALETTE", "BCK_DEMO1", 3},
                         Case{"ANI_MISSING", "BCK_DEMO2", 2}, Case{"", "", 0}, Case{"", "BCK_MISSING", 0}}) {
        PaletteScreen screen(c.paletteName);
        ASSERT_TRUE(screen.Create("PaletteScreen", c.backdrop));
        screen.LoadPalette();
        if (c.wantPalette)
            EXPECT_TRUE(holdsPalette(screen, c.wantPalette)) << c.paletteName << " " << c.backdrop;
        else
            EXPECT_EQ(*screen.GetPalette(), ui::Palette::systemDefault()) << c.backdrop;
    }
}

TEST_F(Canvas, LibrariesByKind) {
    PaletteScreen screen("");
    ASSERT_TRUE(screen.Create("Screen", ""));
    const std::string lib = (dir_ / "lib").string();
    EXPECT_FALSE(screen.OpenLibrary(0)); // no chapter open
    frame_.SetChapterLibraryName(lib);
    EXPECT_TRUE(screen.OpenLibrary(0));
    EXPECT_FALSE(screen.OpenLibrary(1)); // the screen names none
    screen.library = lib;
    EXPECT_TRUE(screen.OpenLibrary(1));
    EXPECT_FALSE(screen.OpenLibrary(2)); // "global.trl" is not open here
    EXPECT_FALSE(screen.OpenLibrary(7));
}

TEST_F(Canvas, BarOffsetDrawsTheBackdropAsSeenFromTheOffset) {
    PaletteScreen screen("");
    ASSERT_TRUE(screen.Create("Screen", "BCK_DEMO2"));
    frame_.ShowCanvas(&screen);
    screen.SetBarOffset(10);
    ui::invalidateRect(screen.GetSafeHwnd(), nullptr, true);
    desk_.pumpPending();
    const ui::Point origin = ui::clientToScreen(screen.GetSafeHwnd(), {0, 0});
    int wrong = 0;
    for (int y = 0; y < 500; y += 23)
        for (int x = 0; x < 700; x += 31) wrong += desk_.frame().at(origin.x + x, origin.y + y) != demo::ExpectedPixel(2, x, y + 10);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(screen.IsErased());
}

TEST_F(Canvas, AnchorsKeepChildrenPlacedWhileActive) {
    PaletteScreen screen("");
    ASSERT_TRUE(screen.Create("Screen", ""));
    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 400, 300});
    TWnd child, other;
    ASSERT_TRUE(child.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {40, 30, 80, 60}, &screen));
    ASSERT_TRUE(other.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 20, 20}, &screen));
    LayoutAnchor* anchor = screen.AddAnchor(child.GetSafeHwnd(), std::make_unique<LayoutAnchor>(&screen));
    ASSERT_NE(anchor, nullptr);
    // A second anchor for the same child is refused: the first one is answered.
    EXPECT_EQ(screen.AddAnchor(child.GetSafeHwnd(), std::make_unique<LayoutAnchor>(&screen)), anchor);
    screen.AddAnchor(other.GetSafeHwnd(), std::make_unique<LayoutAnchor>(&screen));
    EXPECT_EQ(screen.GetAnchorCount(), 2u);

    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 800, 600}); // twice the size: in proportion
    EXPECT_EQ(ui::mapWindowRect({}, screen.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd())),
              (ui::Rect{80, 60, 160, 120}));

    screen.ActivateCanvas(false); // anchors off while the screen is not shown
    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 400, 300});
    EXPECT_EQ(ui::mapWindowRect({}, screen.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd())),
              (ui::Rect{80, 60, 160, 120}));

    EXPECT_EQ(screen.RemoveAnchor(child.GetSafeHwnd()), 1u);
    other.DestroyWindow();
    EXPECT_EQ(screen.RemoveAnchor(other.GetSafeHwnd()), 0u); // not a live window
}

// Screens set their anchors against the design rectangle and add them once the child sits at its
// place for the current size: the ratios follow the current client area, the edge distances stay.
TEST_F(Canvas, AnchoringKeepsTheDistancesOfTheDesignRectangle) {
    PaletteScreen screen("");
    ASSERT_TRUE(screen.Create("Screen", ""));
    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 400, 300});
    TWnd child;
    ASSERT_TRUE(child.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {20, 20, 380, 280}, &screen));
    auto anchor = std::make_unique<LayoutAnchor>(&screen);
    anchor->SetReference({0, 0, 632, 426}, {32, 26, 600, 400}); // 32 from the right, 26 from the bottom
    anchor->m_nSizeMode = 10;
    anchor->m_nPositionMode = 0;
    LayoutAnchor* added = screen.AddAnchor(child.GetSafeHwnd(), std::move(anchor));
    EXPECT_EQ(added->GetReference(), (ui::Rect{20, 20, 380, 280})); // the child's place now
    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 800, 600});
    EXPECT_EQ(ui::mapWindowRect({}, screen.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd())),
              (ui::Rect{20, 20, 768, 574}));
    // The ratios were taken again against the current client area: 360 of 400 wide, 260 of 300 high.
    added->m_nSizeMode = 3;
    ui::moveWindow(screen.GetSafeHwnd(), {0, 0, 400, 300});
    EXPECT_EQ(ui::mapWindowRect({}, screen.GetSafeHwnd(), ui::getWindowRect(child.GetSafeHwnd())),
              (ui::Rect{20, 20, 380, 280}));
}

// The screens' shared drawing surfaces follow the screen of the desktop they are drawn on: a later
// desktop of another size in the same process gets surfaces of its own size, not the first one's.
TEST(SharedSurfaces, FollowTheSizeOfTheCurrentScreen) {
    const fs::path dir = fs::path(PARLAVO_TEST_TMP) / "canvas" / "SharedSurfaces";
    fs::remove_all(dir);
    demo::WriteLibrary(dir / "lib");
    for (const ui::Size size : {ui::Size{320, 240}, ui::Size{800, 600}, ui::Size{640, 480}}) {
        ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, size}};
        demo::DemoApp app(dir / "lib");
        ASSERT_TRUE(app.InitFramework());
        TFrameWindow frame;
        ASSERT_TRUE(frame.CreateFrame(0));
        PaletteScreen screen("");
        ASSERT_TRUE(screen.Create("Screen", "BCK_DEMO1"));
        ASSERT_NE(TCanvas::GetSharedSurface(), nullptr);
        EXPECT_EQ(TCanvas::GetSharedSurface()->GetWidth(), size.cx);
        EXPECT_EQ(TCanvas::GetSharedSurface()->GetHeight(), size.cy);
        // The offset surface comes with the first bar offset, at the same size.
        EXPECT_EQ(TCanvas::GetSharedOffsetSurface(), nullptr);
        screen.SetBarOffset(10);
        ASSERT_NE(TCanvas::GetSharedOffsetSurface(), nullptr);
        EXPECT_EQ(TCanvas::GetSharedOffsetSurface()->GetWidth(), size.cx);
        EXPECT_EQ(TCanvas::GetSharedOffsetSurface()->GetHeight(), size.cy);
    }
    TCanvas::FreeSharedSurfaces();
}

} // namespace

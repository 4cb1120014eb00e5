/*
 * Checks how pictures are loaded, keyed, stretched and drawn over a backdrop, using small artworks
 * with known palette indices. buildLibrary() writes them to disk, ResourceApp opens the library,
 * and the fixture sets up a frame and a screen on a 320 x 240 headless desktop. The tests then
 * look at a picture on two levels: palette indices on its own surface, and colours or the window's
 * region as composed on the desktop. The backdrop, the log sink and the palette-indexed flag are
 * shared beyond one picture, so tests that touch them set them up or put them back. The later
 * tests cover a plain window's surface and class, and compare KeyedShape with a slow
 * pixel-by-pixel reference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/FrameWindow.h"
#include "framework/KeyedShape.h"
#include "framework/LayoutAnchor.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace {

namespace ui = platform::ui;
using resources::FrameSource;

// Palette indices of the test artwork.
constexpr std::uint8_t kBlack = 0, kRed = 1, kGreen = 2, kBlue = 3, kWhite = 4, kKey = 9;

// Indices without an entry here, 0 among them, stay black through the zero initialisation. From 10
// on, red equals the index, so a colour on the screen tells which index it came from: index 100 is
// (100, 10, 20).
std::array<resources::Rgb, 256> testPalette() {
    std::array<resources::Rgb, 256> p{};
    p[kRed] = {255, 0, 0};
    p[kGreen] = {0, 255, 0};
    p[kBlue] = {0, 0, 255};
    p[kWhite] = {255, 255, 255};
    p[kKey] = {255, 0, 255};
    for (int i = 10; i < 256; ++i) p[i] = {static_cast<std::uint8_t>(i), 10, 20}; // backdrop rows
    return p;
}

ui::Pixel colourOf(std::uint8_t index) {
    const auto c = testPalette()[index];
    return ui::pixelFromRgb(c.red, c.green, c.blue);
}

// A w x h frame of `fill` with the key colour in its top-left pixel.
FrameSource frame(int w, int h, std::uint8_t fill, bool keyCorner = true) {
    FrameSource f;
    f.width = w;
    f.height = h;
    // Rows are rowLength(w) bytes long, so pixel (x, y) sits at y * rowLength(w) + x. Anything
    // beyond the width gets the fill too.
    const int row = static_cast<int>(resources::rowLength(w));
    f.pixels.assign(static_cast<std::size_t>(row * h), fill);
    if (keyCorner) f.pixels[0] = kKey;
    return f;
}

// Values 6 and 7: the key pixel's column and row.
std::array<std::int32_t, 16> keyAt(int x, int y) {
    std::array<std::int32_t, 16> v{};
    v[6] = x;
    v[7] = y;
    return v;
}

// Joins the logged pieces into one text. The tests keep it as a local variable, so they must reset
// the sink to null before it goes out of scope.
struct LogLines : platform::LogSink {
    void write(std::string_view piece) override { text += piece; }
    std::string text;
};

// Opens the library while it is being constructed, so the files must be complete by then; the
// fixture passes buildLibrary()'s result straight in.
class ResourceApp : public TFrameworkApp {
public:
    explicit ResourceApp(const std::filesystem::path& library) {
        m_pResourceManager = std::make_unique<TResourceManager>();
        m_pResourceManager->OpenLibrary(library.string(), 1, 0x40, 1);
    }
    NamedValueTable* GetAppVariables() override { return &table; }
    NamedValueTable table;
};

class MainFrame : public TFrameWindow {
public:
    // Sets the current canvas directly. The tests that copy the backdrop under a picture call this
    // first.
    void show(TCanvas* screen) { m_pCurrentCanvas = screen; }
};

// Writes the artworks into a folder named after the running test, removed beforehand so that
// nothing from an earlier run is read. finish() has to come before the path is handed on.
std::filesystem::path buildLibrary(const std::string& name) {
    const auto root = std::filesystem::path(PARLAVO_TEST_TMP) / ("pictures_" + name);
    std::filesystem::remove_all(root);
    resources::LibraryWriter w(root);
    const auto palette = testPalette();
    const auto corner = keyAt(0, 0);
    // Lies outside the 4 x 3 and 2 x 2 frames that use it. With no key pixel to read, the artwork
    // is opaque and its kKey pixel is drawn like any other.
    const auto outside = keyAt(50, 50);
    w.addAnimation(RES_ANIMATION, "ANI_KEYED", 101, "Keyed", palette, {frame(4, 3, kRed), frame(4, 3, kGreen)},
                   resources::TafCompression::None, {}, &corner);
    FrameSource corners = frame(4, 3, kRed);
    // The other three corners of a 4 x 3 frame: (3, 0), (0, 2) and (3, 2). frame() has already set
    // (0, 0).
    for (const std::size_t at : {std::size_t{3}, resources::rowLength(4) * 2, resources::rowLength(4) * 2 + 3})
        corners.pixels[at] = kKey;
    w.addAnimation(RES_ANIMATION, "ANI_CORNERS", 105, "Corners", palette, {corners}, resources::TafCompression::None, {},
                   &corner);
    // The artworks differ in compression as well (none, Rle8, Lzw), so the tests that load them
    // also cover the decoders.
    w.addAnimation(RES_ANIMATION, "ANI_OPAQUE", 102, "Opaque", palette, {frame(4, 3, kBlue)},
                   resources::TafCompression::Rle8, {}, &outside);
    w.addAnimation(RES_ANIMATION, "ANI_WIDE", 103, "Wide", palette, {frame(200, 50, kWhite, false)},
                   resources::TafCompression::Lzw, {}, &corner);
    // The picture that takes the place of a missing artwork. Its size of 2 x 2 differs from the
    // others, which lets a test recognise it.
    w.addAnimation(RES_ANIMATION, "ANI_ERROR", 104, "Error", palette, {frame(2, 2, kWhite, false)},
                   resources::TafCompression::None, {}, &outside);
    w.finish();
    return root;
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.CreateFrame({0, 0, 320, 240}, "frame"));
        // They belong to the class and not to one screen, so rows painted by an earlier test would
        // otherwise still be there.
        TCanvas::FreeSharedSurfaces(); // made again at this desktop's size by the screen below
        ASSERT_TRUE(screen.CreateChildWindow(0, ui::WS_CHILD | ui::WS_VISIBLE, {0, 0, 320, 240}, &frame));
        ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    }
    // Pixel (x, y) of the picture's client area as composed on the screen.
    ui::Pixel shown(const TPicture& p, int x, int y) {
        // Pending messages are handled first, so that the paints they carry are in the frame that
        // is read.
        desk.pumpPending();
        const ui::Point at = ui::clientToScreen(p.GetSafeHwnd(), {x, y});
        return desk.frame().at(at.x, at.y);
    }

    // The order of these members matters: the desktop must exist before the windows and outlive
    // them, and members are destroyed in reverse order.
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {320, 240}}};
    ResourceApp app{buildLibrary(::testing::UnitTest::GetInstance()->current_test_info()->name())};
    MainFrame frame;
    TCanvas screen;
};

TEST_F(Pictures, DrawnWithTheirPaletteKeyedOrOpaque) {
    struct Case {
        const char* artwork;
        bool keyed;
        std::uint8_t body;
    };
    for (const Case& c : {Case{"ANI_KEYED", true, kRed}, Case{"ANI_OPAQUE", false, kBlue}}) {
        SCOPED_TRACE(c.artwork);
        TPicture picture;
        ASSERT_TRUE(picture.CreateAt(c.artwork, 10, 20, &screen));
        ui::showWindow(picture.GetSafeHwnd(), ui::SW_SHOW);
        // CreateAt() gets a position only; the size of 4 x 3 is the artwork's.
        EXPECT_EQ(ui::getWindowRect(picture.GetSafeHwnd()), ui::Rect::fromSize(10, 20, 4, 3));
        const TBackDrop* surface = picture.GetSurface();
        ASSERT_NE(surface, nullptr);
        // The key pixel leaves the surface's fill (index 0) when keyed, itself when opaque; keyed,
        // the window is cut there and the screen behind shows, as it does left of the picture.
        EXPECT_EQ(surface->Pixel(0, 0), c.keyed ? kBlack : kKey);
        EXPECT_EQ(surface->Pixel(3, 2), c.body);
        EXPECT_EQ(shown(picture, 3, 2), colourOf(c.body));
        EXPECT_EQ(shown(picture, 0, 0), c.keyed ? desk.frame().at(9, 20) : colourOf(kKey));
        // An opaque picture gets no region at all, rather than one covering the whole window.
        EXPECT_EQ(desk.getWindowRgn(picture.GetSafeHwnd()).has_value(), c.keyed);
    }
}

// Stretched, the cut follows the key pixel over the window pixels that show it; a bordered picture
// is cut too, its border following what the artwork shows.
TEST_F(Pictures, StretchedKeyCutsItsShareOfTheWindow) {
    TPicture picture;
    ASSERT_TRUE(picture.Create("ANI_KEYED", {0, 0, 40, 30}, &screen));
    ui::showWindow(picture.GetSafeHwnd(), ui::SW_SHOW);
    const auto shape = desk.getWindowRgn(picture.GetSafeHwnd());
    ASSERT_TRUE(shape);
    // Stretched from 4 x 3 to 40 x 30, each frame pixel covers 10 x 10 window pixels, so key pixel
    // (0, 0) takes away columns and rows 0 to 9.
    EXPECT_EQ(*shape, ui::Region(ui::Rect{0, 0, 40, 30}).subtract(ui::Region(ui::Rect{0, 0, 10, 10})));
    EXPECT_EQ(shown(picture, 10, 0), colourOf(kRed));
    // Made larger, the cut grows with it.
    ui::setWindowPos(picture.GetSafeHwnd(), {}, 0, 0, 80, 60, ui::SWP_NOMOVE | ui::SWP_NOZORDER);
    EXPECT_EQ(*desk.getWindowRgn(picture.GetSafeHwnd()),
              ui::Region(ui::Rect{0, 0, 80, 60}).subtract(ui::Region(ui::Rect{0, 0, 20, 20})));

    // Bordered, the cut (in window pixels, the border's one included) keeps the border beside what
    // the artwork shows: the client's cut of 10 x 10 at (1, 1) grown by the border's width.
    TPicture framed;
    ASSERT_TRUE(framed.Create("ANI_KEYED", {50, 0, 90, 30}, &screen, nullptr, true));
    const auto framedShape = desk.getWindowRgn(framed.GetSafeHwnd());
    ASSERT_TRUE(framedShape);
    // The client inside the border is 38 x 28. Columns 0 to 9 read frame column 0 (9 * 4 / 38 = 0,
    // 10 * 4 / 38 = 1) and rows 0 to 9 read row 0 (9 * 3 / 28 = 0). That cut is 1 to 10 in window
    // pixels; the border takes in the outer pixel and keeps the one beside the artwork, which
    // leaves 0 to 9.
    EXPECT_EQ(*framedShape, ui::Region(ui::Rect{0, 0, 40, 30}).subtract(ui::Region(ui::Rect{0, 0, 10, 10})));
}

TEST_F(Pictures, StretchedToTheirRectangle) {
    TPicture picture;
    ASSERT_TRUE(picture.Create("ANI_OPAQUE", {0, 0, 40, 30}, &screen));
    ui::showWindow(picture.GetSafeHwnd(), ui::SW_SHOW);
    // The surface keeps the artwork's size; the stretching happens when it is drawn to the window.
    EXPECT_EQ(picture.GetSurface()->GetWidth(), 4);
    EXPECT_EQ(shown(picture, 39, 29), colourOf(kBlue));
    // Window pixel (5, 5) still belongs to frame pixel (0, 0), which shows its key colour since
    // this artwork is opaque.
    EXPECT_EQ(shown(picture, 5, 5), colourOf(kKey));
}

TEST_F(Pictures, FramesReplaceEachOtherWithoutRemnants) {
    TPicture picture;
    ASSERT_TRUE(picture.CreateAt("ANI_KEYED", 0, 0, &screen));
    picture.SetFrame(1);
    EXPECT_EQ(picture.GetFrameIndex(), 1);
    EXPECT_EQ(picture.GetSurface()->Pixel(0, 0), kBlack) << "the red frame must not show under the key";
    EXPECT_EQ(picture.GetSurface()->Pixel(2, 1), kGreen);
    // The animation has frames 0 and 1, so 2 is just past the end and -1 just before the start.
    picture.SetFrame(2);
    picture.SetFrame(-1);
    EXPECT_EQ(picture.GetFrameIndex(), 1) << "indices outside the animation are ignored";
}

TEST_F(Pictures, BackgroundCopiedFromTheScreenBelowTheBar) {
    // Row y of the screens' backdrop holds index 10 + y, so the copied rows tell where they came from.
    TBackDrop* backdrop = TCanvas::GetSharedSurface();
    ASSERT_NE(backdrop, nullptr);
    for (int y = 0; y < backdrop->GetHeight(); ++y) {
        // With 240 rows the highest index is 10 + 239 = 249, which still fits a byte.
        const TBackDrop row(backdrop->GetWidth(), 1, static_cast<std::uint8_t>(10 + y));
        backdrop->Blit(0, y, &row, {0, 0, row.GetWidth(), 1}, TBackDrop::DefaultSettings());
    }
    screen.SetBarOffset(40);
    frame.show(&screen);
    TPicture picture(true);
    ASSERT_TRUE(picture.CreateAt("ANI_KEYED", 30, 50, &screen));
    const TBackDrop* surface = picture.GetSurface();
    // The picture's first row is screen row 50. With the bar offset of 40 it reads backdrop row
    // 90, which holds index 100.
    EXPECT_EQ(surface->Pixel(0, 0), 10 + 50 + 40) << "the key pixel shows the backdrop 40 rows lower";
    EXPECT_EQ(surface->Pixel(1, 0), kRed);

    // A blank picture has no artwork over the copied ground, so the backdrop replaces its white
    // fill completely. Its row 9 is screen row 16 and reads backdrop row 56, index 66.
    TPicture blank(true);
    ASSERT_TRUE(blank.CreateBlank(kWhite, {5, 7, 15, 17}, &screen));
    EXPECT_EQ(blank.GetSurface()->Pixel(0, 0), 10 + 7 + 40);
    EXPECT_EQ(blank.GetSurface()->Pixel(9, 9), 10 + 16 + 40);

    // Without the constructor's flag nothing is copied and the fill stays, although the screen and
    // its offset are the same.
    TPicture plain;
    ASSERT_TRUE(plain.CreateBlank(kWhite, {5, 7, 15, 17}, &screen));
    EXPECT_EQ(plain.GetSurface()->Pixel(9, 9), kWhite);
}

// Stretched over a screen whose colours differ from the artwork's, the ground under each keyed
// corner is the screen's, in the screen's colours, read at the picture's stretch.
TEST_F(Pictures, KeyedCornersShowTheGroundUnderThemInTheScreensColours) {
    TBackDrop* backdrop = TCanvas::GetSharedSurface();
    ASSERT_NE(backdrop, nullptr);
    std::array<PaletteEntry, 256> colours{};
    for (int y = 0; y < backdrop->GetHeight(); ++y) {
        const TBackDrop row(backdrop->GetWidth(), 1, static_cast<std::uint8_t>(10 + y));
        backdrop->Blit(0, y, &row, {0, 0, row.GetWidth(), 1}, TBackDrop::DefaultSettings());
    }
    // Red still gives the index, but green and blue differ from the artwork palette's 10 and 20. A
    // ground pixel coloured through the wrong palette is therefore noticed.
    for (int i = 10; i < 256; ++i) colours[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), 99, 7, 0};
    backdrop->SetPalette(colours);
    frame.show(&screen);
    TPicture picture(true);
    ASSERT_TRUE(picture.Create("ANI_CORNERS", {30, 50, 70, 80}, &screen)); // 4 x 3 stretched ten times
    ui::showWindow(picture.GetSafeHwnd(), ui::SW_SHOW);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 0}, std::pair{0, 29}, std::pair{39, 29}}) {
        // Integer division finds the first window row of the frame pixel: y = 29 gives 20, so the
        // ground comes from screen row 70 and its red is 80. For y = 0 the row is 50 and the red
        // 60.
        const int row = 50 + y / 10 * 10; // the screen row under the corner's frame pixel
        EXPECT_EQ(shown(picture, x, y), ui::pixelFromRgb(static_cast<std::uint8_t>(10 + row), 99, 7)) << x << "," << y;
    }
    // Window pixel (20, 15) reads frame pixel (2, 1), which is not keyed, so it keeps the
    // artwork's own red.
    EXPECT_EQ(shown(picture, 20, 15), colourOf(kRed));
}

TEST_F(Pictures, BackgroundCopyStopsAtTheBackdropsEdge) {
    TBackDrop* backdrop = TCanvas::GetSharedSurface();
    ASSERT_NE(backdrop, nullptr);
    const TBackDrop grey(backdrop->GetWidth(), backdrop->GetHeight(), 200);
    backdrop->Blit(0, 0, &grey, {0, 0, grey.GetWidth(), grey.GetHeight()}, TBackDrop::DefaultSettings());
    screen.SetBarOffset(40);
    frame.show(&screen);
    // 20 rows tall at 10 rows from the bottom: with the bar offset every row lies below the backdrop.
    const int h = backdrop->GetHeight();
    TPicture low(true);
    // The top row is h - 10, and the offset of 40 moves it to h + 30, past the backdrop's last
    // row. Nothing is copied and the white fill remains.
    ASSERT_TRUE(low.CreateBlank(kWhite, {300, h - 10, 330, h + 10}, &screen));
    EXPECT_EQ(low.GetSurface()->Pixel(0, 0), kWhite);
    TPicture edge(true);
    // This one straddles the corner. From x = 290 the 320 columns of the backdrop leave 30 to copy
    // (0 to 29), and the top row reads h - 50 + 40 = h - 10, which leaves 10 rows (0 to 9).
    ASSERT_TRUE(edge.CreateBlank(kWhite, {290, h - 50, 330, h - 30}, &screen));
    EXPECT_EQ(edge.GetSurface()->Pixel(29, 0), 200);
    EXPECT_EQ(edge.GetSurface()->Pixel(30, 0), kWhite) << "columns past the backdrop keep the fill";
    EXPECT_EQ(edge.GetSurface()->Pixel(29, 9), 200);
    EXPECT_EQ(edge.GetSurface()->Pixel(29, 10), kWhite) << "rows past the backdrop keep the fill";
}

TEST_F(Pictures, PaletteIndexedDisplayDrawsThroughTheOwnersPalette) {
    // Another palette for the same indices: on a palette-indexed display it decides the colours.
    class Owner : public TWnd {
    public:
        // All entries are black except kRed, which gets a colour found nowhere in the artwork's
        // palette.
        Owner() {
            std::vector<ui::PALETTEENTRY> entries(256);
            entries[kRed] = {1, 2, 3, 0};
            palette = ui::Palette(entries);
            SetPalette(&palette);
        }
        ui::Palette palette;
    } owner;
    framework::SetPaletteIndexedDisplay(true);
    // Declared after the owner, so it is destroyed while the owner and its palette still exist.
    TPicture picture;
    const bool created = picture.Create("ANI_KEYED", {0, 0, 4, 3}, &screen, &owner);
    ui::showWindow(picture.GetSafeHwnd(), ui::SW_SHOW);
    const ui::Pixel body = shown(picture, 2, 2);
    // The flag is global. It is put back before the first ASSERT, as a failure there would leave
    // the test with the flag still on for the tests after it.
    framework::SetPaletteIndexedDisplay(false);
    ASSERT_TRUE(created);
    EXPECT_EQ(picture.GetPalette(), &owner.palette);
    EXPECT_EQ(body, ui::pixelFromRgb(1, 2, 3));
}

TEST_F(Pictures, SetResourceWithTheSameNameDoesNothingUnlessForced) {
    TPicture picture;
    ASSERT_TRUE(picture.CreateAt("ANI_KEYED", 0, 0, &screen));
    // Frame 1 serves as a marker: a reload goes back to frame 0, so an index still at 1 shows that
    // nothing was loaded.
    picture.SetFrame(1);
    LogLines log;
    platform::setLogSink(&log);
    EXPECT_TRUE(picture.SetResource("ANI_KEYED"));
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(picture.GetFrameIndex(), 1);
    EXPECT_TRUE(picture.SetResource("ANI_KEYED", true));
    platform::setLogSink(nullptr);
    EXPECT_NE(log.text.find(">>> TPicture::SetResource [ANI_KEYED]"), std::string::npos);
    EXPECT_EQ(picture.GetFrameIndex(), 0) << "a forced reload shows frame 0 again";
    EXPECT_EQ(picture.GetSurface()->Pixel(1, 1), kRed);
}

TEST_F(Pictures, MissingArtworkShowsTheErrorPicture) {
    TPicture picture;
    LogLines log;
    platform::setLogSink(&log);
    // The answer is false although a window is made; it tells whether the named artwork was found,
    // not whether the picture can be shown.
    EXPECT_FALSE(picture.CreateAt("ANI_NOWHERE", 0, 0, &screen));
    platform::setLogSink(nullptr);
    EXPECT_NE(log.text.find("TPicture:: No Animation Resource"), std::string::npos);
    ASSERT_TRUE(picture.HasWindow());
    EXPECT_EQ(ui::getWindowRect(picture.GetSafeHwnd()).width(), 2);
    EXPECT_EQ(picture.GetSurface()->Pixel(1, 1), kWhite);
    // A later good artwork replaces it.
    EXPECT_TRUE(picture.SetResource("ANI_OPAQUE"));
    EXPECT_EQ(picture.GetSurface()->Pixel(1, 1), kBlue);
    // An empty name is refused and leaves the artwork and its name as they were.
    EXPECT_FALSE(picture.SetResource(""));
    EXPECT_EQ(picture.GetResourceName(), "ANI_OPAQUE");
}

TEST_F(Pictures, FitAspectKeepsTheHeightAndTellsTheAnchor) {
    TPicture picture;
    // No name loads nothing and answers false, yet the window is there to take an artwork later.
    EXPECT_FALSE(picture.Create("", {10, 10, 60, 110}, &screen, nullptr, false, true));
    ASSERT_TRUE(picture.HasWindow());
    // The anchor has to be there before the artwork is loaded, since the test wants to see its
    // reference follow the change of width.
    LayoutAnchor* anchor = screen.AddAnchor(picture.GetSafeHwnd(), std::make_unique<LayoutAnchor>(&screen));
    EXPECT_TRUE(picture.SetResource("ANI_WIDE"));
    // The height of 100 stays and the width follows the 200 x 50 artwork: 200 * 100 / 50 = 400, in
    // place of the 50 asked for.
    EXPECT_EQ(ui::getWindowRect(picture.GetSafeHwnd()), ui::Rect::fromSize(10, 10, 400, 100));
    EXPECT_EQ(anchor->GetReference().width(), 400);
}

TEST(Window, SurfaceIsKeptForTheSameSizeUnlessForced) {
    // A surface needs neither a desktop nor a window handle. CreateSurface() answers whether it
    // made a new one, so a second call with the same size returns false and its fill of 9 is not
    // applied.
    TWnd w;
    EXPECT_TRUE(w.CreateSurface(8, 4, 7, false));
    const TBackDrop* first = w.GetSurface();
    EXPECT_FALSE(w.CreateSurface(8, 4, 9, false));
    EXPECT_EQ(w.GetSurface(), first);
    EXPECT_EQ(w.GetSurface()->Pixel(0, 0), 7);
    EXPECT_TRUE(w.CreateSurface(8, 4, 9, true));
    EXPECT_EQ(w.GetSurface()->Pixel(0, 0), 9);
    // Another size makes a new surface without force.
    EXPECT_TRUE(w.CreateSurface(2, 4, 1, false));
    EXPECT_EQ(w.GetWidth(), 2);
}

// A window whose class style differs from the first window's.
class OtherStyleWindow : public TWnd {
public:
    OtherStyleWindow() { m_nClassStyle = 0; }
};

TEST(Window, TheFirstWindowFixesTheClassForTheRun) {
    ui::Desktop desk{ui::DesktopOptions{ui::BackendKind::Headless, {200, 100}}};
    TWnd first;
    OtherStyleWindow second;
    ASSERT_TRUE(first.CreateChildWindow(0, ui::WS_POPUP, {0, 0, 20, 10}, nullptr));
    ASSERT_TRUE(second.CreateChildWindow(0, ui::WS_CHILD, {0, 0, 5, 5}, &first));
    // The second window asked for style 0 but shares the class registered with the first one's
    // style.
    EXPECT_EQ(desk.getClassStyle(second.GetSafeHwnd()), ui::CS_DBLCLKS);
    EXPECT_EQ(desk.getWindowText(first.GetSafeHwnd()), "CorvaneWindow");
    EXPECT_EQ(first.GetWidth(), 20);
    EXPECT_EQ(first.GetHeight(), 10);
    ui::showWindow(first.GetSafeHwnd(), ui::SW_SHOW);
    EXPECT_TRUE(first.IsVisible());
}

} // namespace

namespace {

// The window less every pixel that reads a transparent frame pixel, one pixel at a time.
std::optional<ui::Region> shapeByPixels(int fw, int fh, int ww, int wh, bool stretch,
                                        const std::function<bool(int, int)>& transparent) {
    // The reference for KeyedShape(): it adds up single pixels, which is slow but easy to check by
    // eye.
    ui::Region r;
    bool cut = false;
    for (int y = 0; y < wh; ++y)
        for (int x = 0; x < ww; ++x) {
            // Integer division picks the frame pixel. For a frame of 7 shown 15 wide, x = 2 gives
            // 14 / 15 = 0 and x = 3 gives 21 / 15 = 1. Unstretched, window pixels beyond the frame
            // read nothing and are kept.
            const int fx = stretch ? x * fw / ww : x, fy = stretch ? y * fh / wh : y;
            if (fx < fw && fy < fh && transparent(fx, fy)) cut = true;
            else r = r.unite(ui::Region(ui::Rect{x, y, x + 1, y + 1}));
        }
    // No region is returned in two cases: nothing was cut, or nothing would be left.
    if (!cut || r.empty()) return std::nullopt;
    return r;
}

TEST(KeyedShapes, MatchThePixelByPixelCut) {
    // A ring of corners and a hole in a 7 x 5 frame.
    const auto corners = [](int x, int y) { return (x == 0 || x == 6) && (y == 0 || y == 4); };
    const auto hole = [&](int x, int y) { return corners(x, y) || (x == 3 && y == 2); };
    const auto none = [](int, int) { return false; };
    const auto all = [](int, int) { return true; };
    struct Case {
        int ww, wh;
        bool stretch;
        std::function<bool(int, int)> transparent;
    };
    // The window equals the frame, exceeds it, clips it, then stretches it by uneven factors,
    // shrinks it and widens one axis. At 3 x 2 the columns read are 0, 2 and 4 and the rows 0 and
    // 2, so the hole at (3, 2) is skipped and only corner (0, 0) is cut. The last two cases are
    // the ones without a region.
    const Case cases[] = {{7, 5, false, hole},  {10, 8, false, hole}, {4, 3, false, corners}, {15, 11, true, hole},
                          {3, 2, true, hole},   {14, 5, true, corners}, {7, 5, false, none}, {9, 9, true, all}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ww) + "x" + std::to_string(c.wh) + (c.stretch ? " stretched" : ""));
        EXPECT_EQ(framework::KeyedShape(7, 5, c.ww, c.wh, c.stretch, c.transparent),
                  shapeByPixels(7, 5, c.ww, c.wh, c.stretch, c.transparent));
    }
}

} // namespace

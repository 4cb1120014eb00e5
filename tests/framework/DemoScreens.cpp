/*
 * Generates a small resource library and the screens that display it, so that a pixel on screen
 * can be checked against plain arithmetic. One index formula and one palette formula feed both the
 * library writer and the expected colour, so the two sides agree as long as both keep using them.
 * The library has to be written before the application opens it, and the text styles have to be
 * added before a screen is built, because each screen fetches them while constructing its objects.
 */
#include "DemoScreens.h"

#include <array>
#include <vector>

#include "framework/Picture.h"
#include "framework/TextManager.h"
#include "platform/ui/Types.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace demo {
namespace {

namespace ui = platform::ui;

struct TileSize {
    int width, height;
};
// Sizes that do not divide the screen, so that every screen ends with part tiles.
constexpr std::array<TileSize, kScreens> kTiles{{{50, 40}, {64, 48}, {33, 77}}};

// The remainder is 0 to 235, so for non-negative coordinates the result stays within 10 to 245.
// That leaves index 7 free for the picture and 250 and 252 for the text colours; widening the
// range would break that separation.
std::uint8_t indexAt(int n, int x, int y) { return static_cast<std::uint8_t>(10 + (x * 3 + y * 5 + n * 17) % 236); }

// A screen with a picture placed by its control layout and two lines of smooth text over its
// backdrop.
template <int N>
class DemoScreen : public TCanvas {
public:
    std::string GetLibraryName() override {
        // With no application, or one of another type, the cast gives null and the name is empty.
        auto* app = dynamic_cast<DemoApp*>(GetFrameworkApp());
        return app ? app->LibraryPath() : std::string();
    }
    void ConstructObjects() override {
        // The label first: a new blank surface takes the colour table set last, which the
        // picture's own palette replaces once it is drawn.
        label_ = std::make_unique<TPicture>(true);
        label_->CreateBlank(0, kLabelRect, this);
        ui::showWindow(label_->GetSafeHwnd(), ui::SW_SHOW);
        if (const TCtrlInfo* at = GetCtrlInfo("Picture")) {
            picture_ = std::make_unique<TPicture>();
            picture_->Create("ANI_DEMO_PICTURE", {at->m_left, at->m_top, at->m_right, at->m_bottom}, this);
            ui::showWindow(picture_->GetSafeHwnd(), ui::SW_SHOW);
        }
        TTextManager* text = GetTextManager();
        // Without a text manager or a label surface the screen keeps its picture and merely lacks
        // the text.
        if (!text || !label_->GetSurface()) return;
        const int w = kLabelRect.width();
        // Coordinates are the label's own: the lines take 0 to 45 and 45 to 90, which together
        // fill the 90 pixel height of kLabelRect.
        text->DrawText(label_->GetSurface(), text->GetStyle(kTitleStyle), "Screen " + std::to_string(N), 0, 0, w,
                       kLabelLineHeight, TM_CENTER);
        text->DrawText(label_->GetSurface(), text->GetStyle(kNoteStyle), "smooth text, second style", 0,
                       kLabelLineHeight, w, 2 * kLabelLineHeight, TM_CENTER);
        // The text went straight into the surface, so the window must be told to repaint.
        ui::invalidateRect(label_->GetSafeHwnd(), nullptr, false);
    }
    void DestroyObjects() override {
        picture_.reset();
        label_.reset();
    }

private:
    std::unique_ptr<TPicture> picture_;
    std::unique_ptr<TPicture> label_;
};

std::array<resources::Rgb, 256> paletteOf(int n) {
    std::array<resources::Rgb, 256> palette{};
    for (int i = 0; i < 256; ++i) PaletteEntryOf(n, i, palette[i].red, palette[i].green, palette[i].blue);
    return palette;
}

resources::FrameSource solidFrame(int width, int height, std::uint8_t index) {
    resources::FrameSource frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(resources::rowLength(width) * static_cast<std::size_t>(height), index);
    return frame;
}

} // namespace

// The casts keep each sum modulo 256. The multipliers are odd, so within one palette no two
// indices share a value in any channel, and a wrong index always shows as a wrong colour.
void PaletteEntryOf(int n, int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = static_cast<std::uint8_t>(index * 7 + n * 50);
    green = static_cast<std::uint8_t>(index * 13 + n * 90);
    blue = static_cast<std::uint8_t>(index * 29 + n * 20);
}

// Folds the point back into the first tile, then applies the writer's two formulas. For screen 1
// at (53, 41) the 50 x 40 tile gives (3, 1), index 10 + 31 = 41, and red 41 * 7 + 50 = 337, stored
// as 81. It knows the backdrop only, not the picture or label above it, and n must be 1 to
// kScreens.
std::uint32_t ExpectedPixel(int n, int x, int y) {
    const TileSize t = kTiles[static_cast<std::size_t>(n - 1)];
    std::uint8_t r, g, b;
    PaletteEntryOf(n, indexAt(n, x % t.width, y % t.height), r, g, b);
    return platform::ui::pixelFromRgb(r, g, b);
}

void WriteLibrary(const std::filesystem::path& root) {
    resources::LibraryWriter writer(root);
    for (int n = 1; n <= kScreens; ++n) {
        const TileSize t = kTiles[static_cast<std::size_t>(n - 1)];
        std::array<resources::Rgb, 256> palette{};
        for (int i = 0; i < 256; ++i) PaletteEntryOf(n, i, palette[i].red, palette[i].green, palette[i].blue);
        resources::FrameSource frame;
        frame.width = t.width;
        frame.height = t.height;
        const std::size_t row = resources::rowLength(t.width);
        frame.pixels.assign(row * static_cast<std::size_t>(t.height), 0);
        // Rows start `row` bytes apart, not t.width; any bytes beyond the width keep the 0
        // assigned above.
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) frame.pixels[static_cast<std::size_t>(y) * row + x] = indexAt(n, x, y);
        const std::string suffix = std::to_string(n);
        writer.addAnimation(RES_BACKDROP, "BCK_DEMO" + suffix, 100 + n, "Demo" + suffix, palette, {frame},
                            resources::TafCompression::Rle8);
        TCtrlInfo picture;
        // ConstructObjects looks this name up; if the two differ, the screen gets no picture.
        picture.m_strName = "Picture";
        picture.m_left = 40 * n;
        picture.m_top = 60;
        picture.m_right = 40 * n + 120;
        picture.m_bottom = 140;
        writer.addControlLayout("CTL_DEMOSCREEN" + suffix, 200 + n, "Demo" + suffix, {picture});
    }
    // An artwork whose palette a screen may take instead of its backdrop's: the third backdrop's.
    writer.addAnimation(RES_ANIMATION, "ANI_DEMO_PALETTE", 300, "Palette", paletteOf(3), {solidFrame(4, 4, 12)},
                        resources::TafCompression::None);
    // The picture: one colour, drawn opaque (its key pixel lies outside the frame).
    auto pictureColours = paletteOf(1);
    // Index 7 is what the solid frame below is filled with, and the colour has to equal
    // kPictureColour.
    pictureColours[7] = {0xFA, 0x14, 0x14};
    std::array<std::int32_t, 16> opaque{};
    opaque[6] = opaque[7] = 1000;
    writer.addAnimation(RES_ANIMATION, "ANI_DEMO_PICTURE", 301, "Picture", pictureColours, {solidFrame(60, 40, 7)},
                        resources::TafCompression::None, {}, &opaque);
    // The text filter's palette, with the text colours at indices no backdrop pattern uses.
    auto media = paletteOf(1);
    // These two entries repeat the colours set in InitTextStyles; change them together.
    media[kTitleIndex] = {255, 255, 0};
    media[kNoteIndex] = {0, 255, 255};
    writer.addAnimation(RES_BACKDROP, "BCK_MEDIA", 302, "Media", media, {solidFrame(8, 8, 10)},
                        resources::TafCompression::None);
    writer.finish();
}

DemoApp::DemoApp(std::filesystem::path library) : library_(library.string()) {
    framework::ReadAppVariables(table_, "TITLE = \"Parlavo demo\"\nCANVAS_CACHE_COUNT = 8\n");
}

bool DemoApp::OpenLibraries() {
    TResourceManager* manager = GetResourceManager();
    return manager && manager->OpenLibrary(library_, 1, 0x40, 1) != nullptr;
}

// Adds nothing when there is no text manager. The ids are those the screens pass to GetStyle.
void DemoApp::InitTextStyles() {
    TTextManager* text = GetTextManager();
    if (!text) return;
    auto title = std::make_unique<TTextStyle>(18, "Arial", 400, true, true, false, false, false);
    title->SetTextColor(framework::PALETTERGB(255, 255, 0));
    text->AddStyle(std::move(title), kTitleStyle);
    auto note = std::make_unique<TTextStyle>(12, "Arial", 700, true, true, false, false, false);
    note->SetTextColor(framework::PALETTERGB(0, 255, 255));
    text->AddStyle(std::move(note), kNoteStyle);
}

// The template number only reaches the title text, while the backdrop comes from the name given
// here. Keep number, id and backdrop suffix equal, or ExpectedPixel for that id describes another
// screen.
void RegisterScreens(TFrameWindow& frame) {
    frame.RegisterCanvas<DemoScreen<1>>("DemoScreen1", 1, 0, "BCK_DEMO1");
    frame.RegisterCanvas<DemoScreen<2>>("DemoScreen2", 2, 0, "BCK_DEMO2");
    frame.RegisterCanvas<DemoScreen<3>>("DemoScreen3", 3, 0, "BCK_DEMO3");
}

} // namespace demo

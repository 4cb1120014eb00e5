#include "DemoScreens.h"

#include <array>
#include <vector>

#include "platform/ui/Types.h"
#include "resources/LibraryWriter.h"
#include "resources/TResourceManager.h"

namespace demo {
namespace {

struct TileSize {
    int width, height;
};
// Sizes that do not divide the screen, so that every screen ends with part tiles.
constexpr std::array<TileSize, kScreens> kTiles{{{50, 40}, {64, 48}, {33, 77}}};

std::uint8_t indexAt(int n, int x, int y) { return static_cast<std::uint8_t>(10 + (x * 3 + y * 5 + n * 17) % 236); }

template <int N>
class DemoScreen : public TCanvas {
public:
    std::string GetLibraryName() override {
        auto* app = dynamic_cast<DemoApp*>(GetFrameworkApp());
        return app ? app->LibraryPath() : std::string();
    }
};

} // namespace

void PaletteEntryOf(int n, int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = static_cast<std::uint8_t>(index * 7 + n * 50);
    green = static_cast<std::uint8_t>(index * 13 + n * 90);
    blue = static_cast<std::uint8_t>(index * 29 + n * 20);
}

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
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) frame.pixels[static_cast<std::size_t>(y) * row + x] = indexAt(n, x, y);
        const std::string suffix = std::to_string(n);
        writer.addAnimation(RES_BACKDROP, "BCK_DEMO" + suffix, 100 + n, "Demo" + suffix, palette, {frame},
                            resources::TafCompression::Rle8);
        TCtrlInfo picture;
        picture.m_strName = "Picture";
        picture.m_left = 40 * n;
        picture.m_top = 60;
        picture.m_right = 40 * n + 120;
        picture.m_bottom = 140;
        writer.addControlLayout("CTL_DEMOSCREEN" + suffix, 200 + n, "Demo" + suffix, {picture});
    }
    // An artwork whose palette a screen may take instead of its backdrop's: the third backdrop's.
    std::array<resources::Rgb, 256> third{};
    for (int i = 0; i < 256; ++i) PaletteEntryOf(3, i, third[i].red, third[i].green, third[i].blue);
    resources::FrameSource dot;
    dot.width = dot.height = 4;
    dot.pixels.assign(resources::rowLength(4) * 4, 12);
    writer.addAnimation(RES_ANIMATION, "ANI_DEMO_PALETTE", 300, "Palette", third, {dot},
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

void RegisterScreens(TFrameWindow& frame) {
    frame.RegisterCanvas<DemoScreen<1>>("DemoScreen1", 1, 0, "BCK_DEMO1");
    frame.RegisterCanvas<DemoScreen<2>>("DemoScreen2", 2, 0, "BCK_DEMO2");
    frame.RegisterCanvas<DemoScreen<3>>("DemoScreen3", 3, 0, "BCK_DEMO3");
}

} // namespace demo

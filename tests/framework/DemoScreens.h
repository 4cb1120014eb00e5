#pragma once
// The frame demo: three screens registered by id, each with its own backdrop and palette from a
// folder library written here, shown one after another. Shared by the headless test and the
// program that shows the same under a real display.
#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/FrameWindow.h"

namespace demo {

inline constexpr int kScreens = 3;

// Writes the backdrops "BCK_DEMO1".."BCK_DEMO3" and the control layouts "CTL_DEMOSCREEN1".. into a
// folder library at `root`, and the artwork "ANI_DEMO_PALETTE" with the third backdrop's palette.
void WriteLibrary(const std::filesystem::path& root);

// The colour (0x00RRGGBB) that screen `n` (1-based) shows at (x, y) of its own window.
std::uint32_t ExpectedPixel(int n, int x, int y);
// Palette entry `index` of backdrop `n`, as red, green, blue.
void PaletteEntryOf(int n, int index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// The application: the variables it needs and the demo library as the global library.
class DemoApp : public TFrameworkApp {
public:
    explicit DemoApp(std::filesystem::path library);
    NamedValueTable* GetAppVariables() override { return &table_; }
    bool OpenLibraries() override;
    const std::string& LibraryPath() const { return library_; }

private:
    NamedValueTable table_;
    std::string library_;
};

// Registers the three screens under ids 1, 2 and 3.
void RegisterScreens(TFrameWindow& frame);

} // namespace demo

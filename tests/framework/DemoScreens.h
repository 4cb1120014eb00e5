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
// The smooth text's two styles and the palette indices of their colours, which no backdrop uses.
inline constexpr std::uint16_t kTitleStyle = 10;
inline constexpr std::uint16_t kNoteStyle = 11;
inline constexpr int kTitleIndex = 250;
inline constexpr int kNoteIndex = 252;
// The picture's colour and where the text is drawn, in the screen's own coordinates.
inline constexpr std::uint32_t kPictureColour = 0xFA1414;
inline constexpr platform::ui::Rect kLabelRect{20, 200, 420, 290};
inline constexpr int kLabelLineHeight = 45;

// Writes the backdrops "BCK_MEDIA" (the text filter's palette: palette 1 with the two text colours), "BCK_DEMO1".."BCK_DEMO3" and the control layouts "CTL_DEMOSCREEN1".. into a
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
    void InitTextStyles() override;
    const std::string& LibraryPath() const { return library_; }

private:
    NamedValueTable table_;
    std::string library_;
};

// Registers the three screens under ids 1, 2 and 3.
void RegisterScreens(TFrameWindow& frame);

} // namespace demo

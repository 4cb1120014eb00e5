#pragma once
// Small helpers of the browser tests: files written below a test folder, pictures made in memory,
// counting colours in a drawn area.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Bitmap.h"

namespace webtest {

// A fresh folder below the test binary's folder.
std::filesystem::path freshFolder(const std::string& name);
void writeFile(const std::filesystem::path& path, std::string_view bytes);

// A w x h BMP (24 bits) of one colour.
std::string bmpFile(int w, int h, std::uint32_t rgb);
// A 2 x 1 GIF: its left pixel `rgb`, its right pixel transparent.
std::string gifWithTransparency(std::uint32_t rgb);

// Pixels of `rgb` inside `area` of `frame`.
int countColour(const platform::ui::Bitmap& frame, const platform::ui::Rect& area, std::uint32_t rgb);
// The first row (top down) of `area` holding `rgb`, or -1.
int firstRowWith(const platform::ui::Bitmap& frame, const platform::ui::Rect& area, std::uint32_t rgb);

} // namespace webtest

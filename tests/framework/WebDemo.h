#pragma once
// The web demo: a frame with the internet manager and a screen that holds its shared browser,
// showing the sample course's grammar index; a click on its first link, back, and a scroll, with
// the frame saved after each step. Shared by the headless test and the program that shows the
// same under a real display.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/Canvas.h"
#include "framework/FrameworkApp.h"
#include "framework/NamedValueTable.h"
#include "platform/ui/Desktop.h"

namespace webdemo {

// The steps, each saved as NAME.png.
inline const std::vector<std::string> kSteps{"index", "linked", "back", "scrolled"};
// Where the screen holds the browser, in its own coordinates.
inline constexpr platform::ui::Rect kBrowserRect{10, 10, 610, 310};
// Colours of the course's pages (style.css) and picture.
inline constexpr std::uint32_t kHeadingColour = 0x003366;
inline constexpr std::uint32_t kTableHeadColour = 0x183060;
inline constexpr std::uint32_t kTableBorderColour = 0xAA966E;
inline constexpr std::uint32_t kLinkColour = 0x0645AD;
inline constexpr std::uint32_t kGrassColour = 0x2E8B57;

std::filesystem::path CourseFolder(); // the built sample course
std::filesystem::path CourseHtml();   // its DATA/HTML

class DemoApp : public TFrameworkApp {
public:
    NamedValueTable* GetAppVariables() override { return &table_; }

private:
    NamedValueTable table_;
};

// A screen that takes the shared browser when it becomes active, records every navigation it is
// asked about, and refuses those whose address holds "FTP=" (a chapter download, not a page).
class BrowserScreen : public TCanvas {
public:
    void OnCanvasSetActive() override;
    bool OnBeforeNavigate(const std::string& address) override;
    std::vector<std::string> asked;
};

struct DemoResult {
    bool ran = false;
    std::vector<std::string> asked;         // what the screen was asked, in order
    std::vector<std::string> locationNames; // after each step
    std::string indexText;                  // the index page's text (cp1252)
    int scrollTop = 0;                      // after the scroll
    platform::ui::Rect browserOnScreen;     // where the browser lies on the screen
};

// Runs the steps on the desktop, saving the frame into `out` after each; `settle` lets a real
// display catch up (and is called after every step).
DemoResult RunDemo(platform::ui::Desktop& desk, const std::filesystem::path& out, const std::function<void()>& settle);

} // namespace webdemo

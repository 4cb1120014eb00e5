#include "WebDemo.h"

#include "framework/FrameWindow.h"
#include "framework/InternetManager.h"
#include "platform/web/WebSettings.h"

namespace webdemo {

namespace fs = std::filesystem;
namespace ui = platform::ui;

fs::path CourseFolder() { return fs::path(PARLAVO_SOURCE_DIR) / "course" / "built"; }
fs::path CourseHtml() { return CourseFolder() / "DATA" / "HTML"; }

void BrowserScreen::OnCanvasSetActive() {
    if (TInternetManager* internet = GetInternetManager())
        internet->AttachBrowser(this, kBrowserRect.left, kBrowserRect.top, kBrowserRect.right, kBrowserRect.bottom);
}

bool BrowserScreen::OnBeforeNavigate(const std::string& address) {
    asked.push_back(address);
    return address.find("FTP=") != std::string::npos;
}

namespace {

// The first pixel of `rgb` within `area` of the frame, or nothing.
std::optional<ui::Point> findColour(const ui::Bitmap& frame, const ui::Rect& area, std::uint32_t rgb) {
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (frame.at(x, y) == rgb) return ui::Point{x, y};
    return std::nullopt;
}

} // namespace

DemoResult RunDemo(ui::Desktop& desk, const fs::path& out, const std::function<void()>& settle) {
    DemoResult result;
    platform::web::WebSettings settings;
    settings.localRoots = {CourseFolder()};
    platform::web::setWebSettings(settings);

    DemoApp app;
    TFrameWindow frame;
    app.SetMainWindow(&frame);
    if (!frame.CreateFrame(0)) return result;
    ui::showWindow(frame.GetSafeHwnd(), ui::SW_SHOW);
    if (!app.InitInternet() || !app.GetInternetManager()->GetBrowser()) return result;
    BrowserScreen screen;
    if (!screen.Create("WebDemo", "")) return result;
    frame.ShowCanvas(&screen);
    TWebBrowser* browser = app.GetInternetManager()->GetBrowser();
    result.browserOnScreen = ui::getWindowRect(browser->GetSafeHwnd());

    auto step = [&](const std::string& name) {
        settle();
        desk.pumpPending();
        result.locationNames.push_back(browser->GetLocationName());
        desk.saveFrame(out / (name + ".png"));
    };
    browser->Navigate((CourseHtml() / "index.html").string());
    step("index");
    result.indexText = browser->GetBrowser()->pageText();

    const auto link = findColour(desk.frame(), result.browserOnScreen, kLinkColour);
    if (!link) return result;
    desk.injectClick(*link);
    step("linked");

    browser->GoBack();
    step("back");

    const ui::Point middle{(result.browserOnScreen.left + result.browserOnScreen.right) / 2,
                           (result.browserOnScreen.top + result.browserOnScreen.bottom) / 2};
    desk.inject({ui::InputKind::MouseWheel, middle, ui::MouseButton::Left, -240, 0, {}});
    step("scrolled");
    result.scrollTop = browser->GetBrowser()->scrollTop();
    result.asked = screen.asked;
    result.ran = true;
    platform::web::setWebSettings({});
    return result;
}

} // namespace webdemo

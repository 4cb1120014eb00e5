// Arbitrary bytes as a page: read as the browser reads a page, laid out and drawn by litehtml in our
// container. Style sheets and pictures are never read: only the page itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/DeviceContext.h"
#include "platform/web/Charset.h"
#include "platform/web/Page.h"
#include "platform/web/PageLimits.h"
#include "platform/web/WebSettings.h"

namespace {

class NoResources : public platform::web::Page::Resources {
public:
    std::optional<std::string> styleSheet(const std::string&) override { return std::nullopt; }
    std::shared_ptr<const platform::web::Picture> picture(const std::string&) override { return nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace web = platform::web;
    namespace ui = platform::ui;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = web::pageTextUtf8(bytes);
    // As the browser does: a page beyond the limits is not laid out.
    if (!web::pageBeyondLimits(text).empty()) return 0;
    NoResources none;
    web::Page page(text, web::parseAddress("file:///fuzz/page.html"), &none);
    page.layout(320, 240);
    ui::Bitmap target(320, 240);
    ui::DeviceContext dc(target);
    page.draw(dc, {0, 0}, {0, 0, 320, 240});
    page.draw(dc, {0, -page.height() / 2}, {0, 0, 320, 240});
    page.mouseMove({10, 10}, {10, 10});
    page.mouseDown({10, 10}, {10, 10});
    page.mouseUp({10, 10}, {10, 10});
    page.takeClickedLink();
    page.anchorTop("a");
    return 0;
}

#pragma once
// One page: an HTML text laid out by litehtml and drawn into a device context with our fonts (text,
// boxes, borders, backgrounds, pictures, list markers, tables). It knows its title, its links and
// where its anchors lie; it asks its browser for style sheets and pictures. No script runs.
// User-interface thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/ShownText.h"
#include "platform/web/Address.h"
#include "platform/web/Picture.h"

namespace platform::web {

class Page {
public:
    // What a page asks of its browser, by absolute address (cp1252).
    class Resources {
    public:
        // The bytes of a style sheet, or nothing (missing, refused, or not there yet).
        virtual std::optional<std::string> styleSheet(const std::string& address) = 0;
        // A picture, or null (missing, refused, not a picture, or not there yet).
        virtual std::shared_ptr<const Picture> picture(const std::string& address) = 0;

    protected:
        ~Resources() = default;
    };

    // `utf8Html` is the page's text; `resources` may be null (a page without style sheets and
    // pictures) and must outlive the page.
    Page(std::string_view utf8Html, const Address& address, Resources* resources);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Lays the page out for a view this wide (and this high, for the media queries).
    void layout(int width, int viewHeight);
    int width() const;
    int height() const;
    // Draws the part of the page that falls in `clip` (device-context coordinates); the page's
    // origin lands at `origin`.
    void draw(ui::DeviceContext& dc, ui::Point origin, const ui::Rect& clip);
    // The words a draw at `origin` shows whole in `view`, each where it stands and in its colour.
    std::vector<ui::ShownText> shownTexts(ui::Point origin, const ui::Rect& view);

    const Address& address() const;
    // Where the page's links lead from: its address, or the one its <base> names.
    const Address& base() const;
    // The text of <title> (cp1252), empty without one.
    const std::string& title() const;
    // The text of the page's body as a reader sees it (cp1252).
    std::string text() const;

    // The mouse, in page coordinates (and in view coordinates); true when the look changed.
    bool mouseMove(ui::Point page, ui::Point view);
    bool mouseLeave();
    bool mouseDown(ui::Point page, ui::Point view);
    bool mouseUp(ui::Point page, ui::Point view);
    // The address of the link that the last mouseUp clicked, once.
    std::optional<std::string> takeClickedLink();
    // The mouse is over something that asks for the hand cursor (a link).
    bool wantsHandCursor() const;

    // The top of the element with this id, or of the anchor with this name.
    std::optional<int> anchorTop(std::string_view name) const;

private:
    class Container;
    std::unique_ptr<Container> container_;
};

} // namespace platform::web

#pragma once
// The embedded web browser: a child window of our window system that shows pages (local files and
// http), scrolls them (wheel, keys, the standard scroll bar), shows the hand over links and follows
// them on click, keeps a history to go back through, and asks the window that created it before
// every navigation, which may cancel it. A browser moved to another parent keeps its page, its
// history and the window it reports to. User-interface thread only, except where said.
//
// In short:
//   HWND b = Browser::create("browser", WS_CHILD | WS_VISIBLE, rect, parent, 0xE900);
//   Browser::from(b)->navigate("DATA\\HTML\\index.html");
//   the parent gets WM_BROWSER_EVENT (wParam: control id, lParam: BrowserEvent*) and may set cancel.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlSupport.h"
#include "platform/web/Address.h"
#include "platform/web/Page.h"

namespace platform::web {

class HttpFetcher;

// Sent to the window that created a browser; a number of the registered-message range, which no
// private message of the program uses.
constexpr ui::UINT WM_BROWSER_EVENT = 0xC0E9;
// The events, by their numbers in the browser control's event interface.
constexpr int DISPID_BEFORENAVIGATE2 = 250;

struct BrowserEvent {
    int dispatchId = 0;
    ui::HWND browser;
    ui::UINT controlId = 0;
    std::string url;     // cp1252: as given to navigate, or a link resolved against its page
    bool cancel = false; // set by the receiver to stop the navigation; the page stays
};

class Browser final : public ui::WindowExtra, private Page::Resources {
public:
    static constexpr const char* kClassName = "ParlavoWebBrowser";
    // Scroll steps: a line (arrow keys, scroll-bar arrows) and a wheel notch.
    static constexpr int kLineStep = 40;
    static constexpr int kWheelStep = 60;

    // A browser window; `parent` receives its events for as long as it lives.
    static ui::HWND create(const std::string& name, ui::DWORD style, const ui::Rect& rect, ui::HWND parent,
                           ui::UINT id);
    static Browser* from(ui::HWND hwnd);

    ~Browser() override;

    // Goes to an address: "http://...", "file:..." or a path. The creator is asked first; an http
    // page arrives later (the current page stays until then), a local one at once.
    void navigate(const std::string& address);
    // Back to the previous page of the history (the creator is asked first); false when there is none.
    bool goBack();
    // The page's title; without one, a local page's file name or the address.
    std::string locationName() const;
    // The address of the page shown.
    std::string locationUrl() const;
    // The page's text as a reader sees it (cp1252).
    std::string pageText() const;
    bool showsErrorPage() const { return errorPage_; }
    // A page or one of its style sheets or pictures is still on its way.
    bool busy() const;
    std::size_t historyLength() const { return history_.size(); }

    int scrollTop() const { return scroll_; }
    void scrollTo(int y);
    int pageHeight() const;

private:
    struct HistoryEntry {
        std::string address;
        int scroll = 0;
    };
    struct Resource {
        enum class State { Loading, Ready, Failed } state = State::Loading;
        std::string bytes;
        std::shared_ptr<const Picture> picture;
        bool decoded = false;
        bool sheet = false; // asked for as a style sheet
    };
    struct PendingPage {
        std::uint64_t fetch = 0;
        std::string address;
        int backIndex = -1;
    };
    enum class Origin { Program, Page };

    Browser(ui::HWND hwnd, ui::HWND notify, ui::UINT id);
    static ui::LRESULT proc(ui::HWND h, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT handle(ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam);

    // May destroy the browser (through the creator's handler): callers return at once after it.
    void beginNavigation(const std::string& address, Origin origin, int backIndex);
    bool askCreator(const std::string& address);
    void load(const Address& address, Origin origin, int backIndex);
    void showPage(const Address& address, const std::string& bytes, const std::string& contentType, int backIndex);
    void showError(const Address& address, const std::string& reason, int backIndex);
    void install(std::unique_ptr<Page> page, std::string text, int backIndex);
    void enterHistory(const std::string& address, int backIndex);
    void scrollToFragment(const Address& address);
    void onFetched(std::uint64_t id);
    void layoutPage();
    void rebuildPage();
    void setScrollBar(bool on);
    void paint();
    void redraw();
    // The pointer over the browser: busy while a page loads, else a hand over a link, else the arrow.
    ui::Cursor cursorNow() const;
    // Shows it at once when the pointer is over the browser.
    void refreshCursor();
    ui::controls::ScrollRange scrollRange() const;
    ui::Point pagePoint(ui::Point client) const { return {client.x, client.y + scroll_}; }
    HttpFetcher& fetcher();
    void dropResources();

    // Page::Resources
    std::optional<std::string> styleSheet(const std::string& address) override;
    std::shared_ptr<const Picture> picture(const std::string& address) override;
    Resource* resource(const std::string& address, bool sheet);

    ui::HWND hwnd_;
    ui::HWND notify_;
    ui::UINT id_;
    std::unique_ptr<HttpFetcher> fetcher_;
    std::vector<HistoryEntry> history_;
    int current_ = -1;
    std::unique_ptr<Page> page_;
    std::string pageText_; // the shown page's text (UTF-8), parsed again when a style sheet arrives
    bool errorPage_ = false;
    Scheme pageScheme_ = Scheme::About; // of the page shown, or being built
    std::optional<PendingPage> pending_;
    std::map<std::string, Resource> resources_;
    std::map<std::uint64_t, std::string> resourceFetches_;
    std::uint64_t serial_ = 0;
    int scroll_ = 0;
    bool scrollBar_ = false;
    bool layingOut_ = false;
    ui::controls::ThumbDrag thumb_;
    bool pressedInPage_ = false;
};

} // namespace platform::web

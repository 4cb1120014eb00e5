/*
 * Turns addresses into pages inside a child window. Each navigation is first put to the creator,
 * then loaded at once or later through the fetcher, which reports a finished transfer by a window
 * message. showPage and showError end a load by building a Page, installing it and entering its
 * address in the history. The page asks back here for style sheets and pictures, kept by address
 * until another page replaces it; one from the web counts as missing until it arrives, and then
 * the page is read or laid out again. The scroll offset ties drawing, mouse input and history
 * together.
 */
#include "platform/web/Browser.h"

#include <algorithm>

#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/UserLanguage.h"
#include "platform/ui/controls/ControlSupport.h"
#include "platform/web/Charset.h"
#include "platform/web/HttpFetcher.h"
#include "platform/web/LocalFiles.h"
#include "platform/web/PageLimits.h"

namespace platform::web {

using namespace platform::ui;

namespace {

// Posted by the fetcher when a transfer of this browser ended (wParam: its id).
constexpr UINT kMsgFetched = WM_USER + 0x101;

// The error page's own texts in the user's language (cp1252), as the message boxes choose theirs;
// the technical reason stays as the transfer or the file gave it.
struct ErrorTexts {
    const char* language; // ISO 639-1
    const char* title;
    const char* heading;
    const char* failed;
    const char* network; // added for a page from the web
};
// The first row is the fallback of errorTexts, so it has to stay first. Some literals are split,
// as in "charg\xE9" "e.", because a hex escape takes in every hex digit after it: joined, \xE9e
// would be one number too large for a char.
constexpr ErrorTexts kErrorTexts[] = {
    {"en", "Page not available", "This page cannot be shown", "The page could not be loaded.",
     "Check the connection to the Internet and try again later."},
    {"es", "P\xE1gina no disponible", "No se puede mostrar esta p\xE1gina", "No se ha podido cargar la p\xE1gina.",
     "Compruebe la conexi\xF3n a Internet y vuelva a intentarlo m\xE1s tarde."},
    {"fr", "Page non disponible", "Impossible d'afficher cette page", "La page n'a pas pu \xEAtre charg\xE9" "e.",
     "V\xE9rifiez la connexion \xE0 Internet et r\xE9" "essayez plus tard."},
    {"de", "Seite nicht verf\xFCgbar", "Diese Seite kann nicht angezeigt werden", "Die Seite konnte nicht geladen werden.",
     "Pr\xFC" "fen Sie die Verbindung zum Internet und versuchen Sie es sp\xE4ter erneut."},
    {"it", "Pagina non disponibile", "Impossibile visualizzare questa pagina", "Non \xE8 stato possibile caricare la pagina.",
     "Controllare la connessione a Internet e riprovare pi\xF9 tardi."},
    {"pt", "P\xE1gina indispon\xEDvel", "N\xE3o \xE9 poss\xEDvel mostrar esta p\xE1gina", "N\xE3o foi poss\xEDvel carregar a p\xE1gina.",
     "Verifique a liga\xE7\xE3o \xE0 Internet e tente novamente mais tarde."},
};

// The match is on the whole string, so a language without a row gets the English texts. The
// reference points into the constant table and stays valid after the call.
const ErrorTexts& errorTexts() {
    const std::string language = userLanguage();
    for (const ErrorTexts& texts : kErrorTexts)
        if (language == texts.language) return texts;
    return kErrorTexts[0];
}

// Converts to UTF-8 first and then escapes byte by byte. That cannot damage a character, because
// every byte of a multi-byte UTF-8 sequence is 0x80 or above and so never equals one of the four
// ASCII characters handled here.
std::string escapedHtml(std::string_view cp1252Text) {
    std::string out;
    for (char c : cp1252::toUtf8(cp1252Text)) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// An address as the page shows it: escaped, with a place to break the line after each of its
// separators and within a long run without one, so that a long address wraps at the page's edge.
std::string wrappableAddress(std::string_view cp1252Address) {
    constexpr std::size_t kLongestRun = 24;
    std::string out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < cp1252Address.size(); ++i) {
        const bool separator = std::string_view("/?&=.-_:;,").find(cp1252Address[i]) != std::string_view::npos;
        if (separator || i + 1 - start >= kLongestRun) {
            // Each piece is cut while still cp1252, where one byte is one character; cutting after
            // the conversion to UTF-8 could split a character. The break tag is added after
            // escaping, or it would show as text.
            out += escapedHtml(cp1252Address.substr(start, i + 1 - start)) + "<wbr>";
            start = i + 1;
        }
    }
    return out + escapedHtml(cp1252Address.substr(start));
}

// Our own page for an address that could not be shown: what happened in the user's language, the
// address, and the technical reason below.
std::string errorPageHtml(const Address& address, const std::string& reason) {
    const ErrorTexts& t = errorTexts();
    std::string explanation = t.failed;
    if (address.scheme == Scheme::Http) explanation += std::string(" ") + t.network;
    // Whatever goes between the tags passes through escapedHtml, directly or by wrappableAddress,
    // so a '<' in an address or a reason shows as text instead of starting a tag, and the result
    // is UTF-8.
    return "<html><head><title>" + escapedHtml(t.title) +
           "</title></head><body style=\"font-family: Arial; font-size: 14px; margin: 16px\">"
           "<h2 style=\"font-size: 18px; color: #800000\">" + escapedHtml(t.heading) + "</h2>"
           "<p>" + escapedHtml(explanation) + "</p><p><b>" + wrappableAddress(address.text) + "</b></p>"
           "<p style=\"font-size: 12px; color: #606060\">" + escapedHtml(reason) + "</p></body></html>";
}

} // namespace

// Makes only the window. The Browser object comes into being in proc, when the new window gets
// WM_NCCREATE, and from() finds it by the handle.
HWND Browser::create(const std::string& name, DWORD style, const Rect& rect, HWND parent, UINT id) {
    WindowClass cls;
    cls.name = kClassName;
    cls.proc = &Browser::proc;
    cls.cursor = loadCursor(SystemCursor::Arrow);
    registerClass(cls); // a class already registered stays as it was
    return createWindowEx(0, kClassName, name, style, rect, parent, id);
}

// The cast gives null for a window that carries no extra or one of another type, so any handle may
// be passed. beginNavigation relies on this to learn whether its own browser still exists.
Browser* Browser::from(HWND hwnd) {
    if (!Desktop::current() || !isWindow(hwnd)) return nullptr;
    return dynamic_cast<Browser*>(desktop().getExtra(hwnd));
}

Browser::Browser(HWND hwnd, HWND notify, UINT id) : hwnd_(hwnd), notify_(notify), id_(id) {}

// Defined here because the header only declares HttpFetcher, and the unique_ptr needs the complete
// type to delete it.
Browser::~Browser() = default;

// Made on first use, so a browser that shows only local pages never has one. Code that merely
// cleans up tests fetcher_ itself, so as not to create a fetcher just to cancel nothing.
HttpFetcher& Browser::fetcher() {
    if (!fetcher_) fetcher_ = std::make_unique<HttpFetcher>(hwnd_, kMsgFetched);
    return *fetcher_;
}

LRESULT Browser::proc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        // The window takes ownership of the Browser. The parent at this moment becomes notify_ and
        // is not changed later, which is why a browser moved to another parent still reports to
        // its creator.
        desktop().setExtra(h, std::unique_ptr<WindowExtra>(new Browser(h, cs ? cs->hwndParent : HWND{}, cs ? cs->id : 0)));
        return 1;
    }
    Browser* self = dynamic_cast<Browser*>(desktop().getExtra(h));
    // Messages that arrive while no Browser is attached to the window get the default handling.
    if (!self) return defWindowProc(h, msg, wParam, lParam);
    return self->handle(msg, wParam, lParam);
}

LRESULT Browser::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND h = hwnd_;
    switch (msg) {
    case WM_NCCALCSIZE: return controls::scrollBarNcCalcSize(h, wParam, lParam);
    case WM_NCPAINT: return controls::scrollBarNcPaint(h, wParam, lParam, scrollRange());
    case WM_ERASEBKGND: return 1; // the page paints every pixel
    case WM_PAINT: paint(); return 0;
    case WM_GETSHOWNTEXTS:
        if (page_) {
            // The sender passes its own vector in lParam; words are appended, so what it already
            // holds is kept.
            auto& texts = *reinterpret_cast<std::vector<ShownText>*>(lParam);
            for (ShownText& word : page_->shownTexts({0, -scroll_}, getClientRect(h))) texts.push_back(std::move(word));
        }
        return 0;
    case WM_SIZE: layoutPage(); return 0;
    case WM_SETCURSOR:
        // The hit-test code is the low word of lParam, read as signed because some codes are
        // negative. Over the scroll bar or a child window the default handling chooses the
        // pointer.
        if (HWND::fromParam(wParam) != h || static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))) != HTCLIENT)
            return defWindowProc(h, msg, wParam, lParam);
        setCursor(cursorNow());
        return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_MOUSEMOVE: {
        const Point p = lParamToPoint(lParam);
        // A thumb drag takes the move for itself, so the page under the pointer neither hovers nor
        // selects meanwhile.
        if (controls::dragThumb(h, thumb_, lParam, scrollRange(), [this](int y) { scrollTo(y); })) return 0;
        if (!page_) return 0;
        if (page_->mouseMove(pagePoint(p), p)) redraw();
        // Set after mouseMove, since the page may only now have learned that the pointer entered
        // or left a link. During a press that holds the capture the pointer keeps its shape.
        if (getCapture() != h && getClientRect(h).contains(p)) setCursor(cursorNow());
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const Point p = lParamToPoint(lParam);
        if (getFocus() != h) setFocus(h);
        // For example, at offset 200 the up arrow asks for 199, which becomes 160, and the down
        // arrow asks for 201, which becomes 240. Other positions go to scrollTo unchanged.
        const bool onBar = controls::pressScrollBar(h, p, scrollRange(), &thumb_, [this](int y) {
            // The bar counts in pixels: its arrows step a line.
            scrollTo(y == scroll_ - 1 ? scroll_ - kLineStep : y == scroll_ + 1 ? scroll_ + kLineStep : y);
        });
        if (onBar) return 0;
        if (!page_) return 0;
        // Marks that the press began in the page, so that a release after a press on the scroll
        // bar is not passed on as a click. The capture brings the release here even when it
        // happens outside the window.
        pressedInPage_ = true;
        setCapture(h);
        if (page_->mouseDown(pagePoint(p), p)) redraw();
        return 0;
    }
    case WM_LBUTTONUP: {
        const Point p = lParamToPoint(lParam);
        // Copied before releaseCapture, because the WM_CAPTURECHANGED that may follow clears the
        // member.
        const bool pressed = pressedInPage_;
        pressedInPage_ = false;
        thumb_.active = false;
        if (getCapture() == h) releaseCapture();
        if (!pressed || !page_) return 0;
        if (page_->mouseUp(pagePoint(p), p)) redraw();
        // A click on a link starts a navigation once litehtml is done with the event.
        if (auto link = page_->takeClickedLink()) beginNavigation(*link, Origin::Page, -1);
        return 0;
    }
    case WM_CAPTURECHANGED:
        thumb_.active = false;
        pressedInPage_ = false;
        return 0;
    case WM_MOUSEWHEEL:
        // The cast restores the sign: a notch towards the user is 0xFF88, that is -120, and moves
        // the page down by 60 pixels; a notch away moves it up by 60.
        scrollTo(scroll_ - static_cast<std::int16_t>(HIWORD(wParam)) * kWheelStep / 120);
        return 0;
    case WM_KEYDOWN: {
        // A page step leaves one line step of the old view visible: 560 pixels in a view 600 high.
        // In a view lower than 80 pixels it is still 40, so the key always asks for a forward
        // step.
        const int page = std::max(kLineStep, getClientRect(h).height() - kLineStep);
        switch (static_cast<int>(wParam)) {
        case VK_UP: scrollTo(scroll_ - kLineStep); return 0;
        case VK_DOWN: scrollTo(scroll_ + kLineStep); return 0;
        case VK_PRIOR: scrollTo(scroll_ - page); return 0;
        case VK_NEXT:
        case VK_SPACE: scrollTo(scroll_ + page); return 0;
        case VK_HOME: scrollTo(0); return 0;
        // Asks for more than is possible; scrollTo stops at the last full view.
        case VK_END: scrollTo(pageHeight()); return 0;
        default: return defWindowProc(h, msg, wParam, lParam);
        }
    }
    case kMsgFetched: onFetched(static_cast<std::uint64_t>(wParam)); return 0;
    case WM_DESTROY:
        // Transfers stop now; nothing arrives for a window that is gone.
        fetcher_.reset();
        pending_.reset();
        return 0;
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

// ---- navigation ----

void Browser::navigate(const std::string& address) { beginNavigation(address, Origin::Program, -1); }

bool Browser::goBack() {
    // Covers both an empty history, where current_ is -1, and the first entry, where it is 0.
    if (current_ <= 0) return false;
    beginNavigation(history_[current_ - 1].address, Origin::Program, current_ - 1);
    return true;
}

bool Browser::askCreator(const std::string& address) {
    // With the creator gone there is nobody to object, so the navigation goes ahead.
    if (!isWindow(notify_)) return true;
    // The event lives on this stack and sendMessage returns only when the handler is done, so the
    // receiver may use the pointer only during the message. The answer is read from this local,
    // not from a member, and so can be read even if the handler destroyed the browser.
    BrowserEvent event{DISPID_BEFORENAVIGATE2, hwnd_, id_, address, false};
    sendMessage(notify_, WM_BROWSER_EVENT, id_, reinterpret_cast<LPARAM>(&event));
    return !event.cancel;
}

void Browser::beginNavigation(const std::string& address, Origin origin, int backIndex) {
    const HWND self = hwnd_;
    // Gives this request a number. If the handler navigates elsewhere while being asked about
    // request 5, that call becomes 6 and completes, and request 5 then sees the difference and
    // gives way.
    const std::uint64_t serial = ++serial_;
    const bool allowed = askCreator(address);
    // The creator's handler may have destroyed the browser or started another navigation.
    if (from(self) != this || serial_ != serial || !allowed) return;
    // The history may have been cut shorter while the creator was asked, by a page that arrived in
    // the meantime.
    if (backIndex >= static_cast<int>(history_.size())) return;
    load(parseAddress(address), origin, backIndex);
}

void Browser::load(const Address& address, Origin origin, int backIndex) {
    // A new navigation replaces one still loading, even when it only moves within the page shown;
    // otherwise the late page would push the newer choice aside.
    if (pending_) {
        fetcher().cancel(pending_->fetch);
        pending_.reset();
    }
    // Stored before anything moves the view, so that going back to this entry can restore it.
    if (current_ >= 0) history_[current_].scroll = scroll_;
    // Another place in the page shown: only the view moves.
    if (page_ && address.hasFragment && !errorPage_ && sameDocument(address, parseAddress(history_[current_].address))) {
        enterHistory(address.text, backIndex);
        if (backIndex >= 0) scrollTo(history_[current_].scroll);
        else scrollToFragment(address);
        return;
    }
    switch (address.scheme) {
    case Scheme::About: showPage(address, {}, {}, backIndex); return;
    case Scheme::Unsupported: showError(address, "This kind of address cannot be opened here.", backIndex); return;
    case Scheme::File: {
        // Only links followed from a web page are refused; the program itself may go from a web
        // page to a local file, as it also does through goBack.
        if (origin == Origin::Page && page_ && page_->address().scheme == Scheme::Http) {
            showError(address, "A page from the web may not open the files of this computer.", backIndex);
            return;
        }
        const LocalFile file = readLocalFile(address.path);
        if (!file.error.empty()) showError(address, file.error, backIndex);
        else showPage(address, file.bytes, {}, backIndex);
        return;
    }
    case Scheme::Http:
        // The page shown and the history stay untouched until onFetched. backIndex travels with
        // the request, so a page reached by going back still takes its old place and scroll offset
        // on arrival.
        pending_ = PendingPage{fetcher().fetch(requestUrl(address)), address.text, backIndex};
        LogInfo("Browser: %s is loading", address.text.c_str());
        refreshCursor();
        return;
    }
}

void Browser::onFetched(std::uint64_t id) {
    // The message may still be handled after WM_DESTROY has dropped the fetcher.
    if (!fetcher_) return;
    std::optional<HttpResult> result = fetcher_->take(id);
    if (!result) return;
    if (pending_ && pending_->fetch == id) {
        const PendingPage page = *pending_;
        // Cleared before refreshCursor, since cursorNow shows the busy pointer as long as
        // something is pending.
        pending_.reset();
        refreshCursor();
        // A page from the network comes later than asked for: its arrival is logged.
        if (result->ok) LogInfo("Browser: %s arrived", page.address.c_str());
        else LogInfo("Browser: %s failed: %s", page.address.c_str(), result->error.c_str());
        if (result->ok) {
            // After redirects the page lives at its final address: its links start from there.
            const Address at = parseAddress(result->finalUrl.empty() ? page.address : addressFromUtf8(result->finalUrl));
            // A final address that does not parse as http is not used; the page then keeps the
            // address that was asked for.
            showPage(at.scheme == Scheme::Http ? at : parseAddress(page.address), result->body, result->contentType,
                     page.backIndex);
        } else {
            showError(parseAddress(page.address), result->error, page.backIndex);
        }
        return;
    }
    const auto it = resourceFetches_.find(id);
    if (it == resourceFetches_.end()) return;
    const std::string address = it->second;
    resourceFetches_.erase(it);
    const auto r = resources_.find(address);
    if (r == resources_.end()) return;
    r->second.state = result->ok ? Resource::State::Ready : Resource::State::Failed;
    r->second.bytes = std::move(result->body);
    // A style sheet changes how every element looks: the page is read again; a picture only
    // changes sizes.
    if (r->second.sheet && r->second.state == Resource::State::Ready) rebuildPage();
    else layoutPage();
    redraw();
}

void Browser::showPage(const Address& address, const std::string& bytes, const std::string& contentType, int backIndex) {
    std::string text = pageTextUtf8(bytes, contentType);
    // Tested before anything of the current page is given up; a page beyond the limits ends as an
    // error page with the same place in the history.
    if (const std::string why = pageBeyondLimits(text); !why.empty()) {
        showError(address, why, backIndex);
        return;
    }
    // Has to come before the new Page is built: its constructor is given this object to ask for
    // resources, and dropping them afterwards would cancel the new page's own transfers.
    dropResources();
    pageScheme_ = address.scheme; // what the new page may read is settled while it is built
    auto page = std::make_unique<Page>(text, address, static_cast<Page::Resources*>(this));
    errorPage_ = false;
    install(std::move(page), std::move(text), backIndex);
    // Comes after install, so that the page is laid out and its height known when the scroll
    // offset is restored or the fragment looked up.
    enterHistory(address.text, backIndex);
    if (backIndex >= 0) scrollTo(history_[current_].scroll);
    else scrollToFragment(address);
}

void Browser::showError(const Address& address, const std::string& reason, int backIndex) {
    dropResources();
    std::string text = errorPageHtml(address, reason);
    // An error page gets no resource source, so it can read neither files nor the network;
    // rebuildPage keeps to this through errorPage_.
    auto page = std::make_unique<Page>(text, address, nullptr);
    errorPage_ = true;
    install(std::move(page), std::move(text), backIndex);
    enterHistory(address.text, backIndex);
    scrollTo(0);
}

void Browser::install(std::unique_ptr<Page> page, std::string text, int) {
    page_ = std::move(page);
    pageText_ = std::move(text);
    scroll_ = 0;
    layoutPage();
    redraw();
}

void Browser::enterHistory(const std::string& address, int backIndex) {
    if (backIndex >= 0 && backIndex < static_cast<int>(history_.size())) {
        current_ = backIndex;
        return;
    }
    // Going back only moves current_ and keeps the later entries; a new page drops them. With A,
    // B, C and current_ at 1, opening D leaves A, B, D and current_ at 2. At the start current_ is
    // -1 and the list is cut to nothing.
    history_.resize(static_cast<std::size_t>(current_ + 1));
    history_.push_back({address, 0});
    current_ = static_cast<int>(history_.size()) - 1;
}

void Browser::scrollToFragment(const Address& address) {
    if (!page_ || !address.hasFragment) {
        scrollTo(0);
        return;
    }
    // An unknown fragment shows the top of the page.
    scrollTo(page_->anchorTop(address.fragment).value_or(0));
}

// ---- the view ----

int Browser::pageHeight() const { return page_ ? page_->height() : 0; }

void Browser::scrollTo(int y) {
    // A page 1500 high in a view of 600 scrolls to 900 at most; one that fits gives a negative
    // difference, raised to 0, so it stays at the top.
    const int most = std::max(0, pageHeight() - getClientRect(hwnd_).height());
    const int to = std::clamp(y, 0, most);
    if (to == scroll_) return;
    scroll_ = to;
    redraw();
}

void Browser::setScrollBar(bool on) {
    scrollBar_ = on;
    const DWORD style = getStyle(hwnd_);
    desktop().setStyle(hwnd_, on ? style | WS_VSCROLL : style & ~WS_VSCROLL);
    // Moves and resizes nothing; the frame-changed flag has the window work out its client area
    // again, now with or without the bar.
    setWindowPos(hwnd_, {}, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void Browser::layoutPage() {
    // Changing the bar changes the client area, and a WM_SIZE from that would enter here again in
    // the middle of the layout; the flag turns it away, and the second layout below uses the new
    // size.
    if (!page_ || layingOut_) return;
    layingOut_ = true;
    Rect client = getClientRect(hwnd_);
    page_->layout(client.width(), client.height());
    // The bar takes width from the page: with it the page only grows taller, so one pass settles it.
    const bool needBar = page_->height() > client.height();
    if (needBar != scrollBar_) {
        setScrollBar(needBar);
        client = getClientRect(hwnd_);
        page_->layout(client.width(), client.height());
    }
    layingOut_ = false;
    // The page may have become shorter or the view higher, so the old offset may now lie past the
    // end.
    scroll_ = std::clamp(scroll_, 0, std::max(0, page_->height() - client.height()));
}

void Browser::rebuildPage() {
    if (!page_) return;
    const Address address = page_->address();
    const int scroll = scroll_;
    // Parses the kept text instead of loading the address again, so neither the history nor the
    // resources already read are touched.
    page_ = std::make_unique<Page>(pageText_, address, errorPage_ ? nullptr : static_cast<Page::Resources*>(this));
    layoutPage();
    scrollTo(scroll);
}

void Browser::redraw() { controls::invalidateWithBar(hwnd_, false); }

controls::ScrollRange Browser::scrollRange() const { return {scroll_, getClientRect(hwnd_).height(), pageHeight()}; }

void Browser::paint() {
    PaintDC paint(hwnd_);
    DeviceContext& dc = paint.dc();
    // The paint context's clip is what needs painting.
    const Rect area = dc.getClipBox().intersect(getClientRect(hwnd_));
    dc.fillSolidRect(area, RGB(255, 255, 255));
    // The page is drawn shifted up by the offset: at offset 900 its row 1000 appears at row 100 of
    // the view. pagePoint does the reverse for the mouse.
    if (page_) page_->draw(dc, {0, -scroll_}, area);
}

Cursor Browser::cursorNow() const {
    // While a page loads the pointer says so, as the system's browser control shows it.
    if (pending_) return loadCursor(SystemCursor::AppStarting);
    return loadCursor(page_ && page_->wantsHandCursor() ? SystemCursor::Hand : SystemCursor::Arrow);
}

void Browser::refreshCursor() {
    // Without a mouse move no message would update the pointer, so it is set here, but not during
    // a press in this window or when the pointer is over another one.
    if (getCapture() == hwnd_ || windowFromPoint(getCursorPos()) != hwnd_) return;
    setCursor(cursorNow());
}

std::string Browser::locationName() const {
    if (!page_) return {};
    if (!page_->title().empty()) return page_->title();
    const Address& a = page_->address();
    return a.scheme == Scheme::File ? lastComponent(a) : a.text;
}

std::string Browser::locationUrl() const { return page_ ? page_->address().text : std::string(); }

std::string Browser::pageText() const { return page_ ? page_->text() : std::string(); }

bool Browser::busy() const { return pending_.has_value() || !resourceFetches_.empty(); }

// ---- what pages read ----

void Browser::dropResources() {
    // Cancels through the ids before the lists are cleared, as the ids are known only there.
    if (fetcher_)
        for (const auto& [id, address] : resourceFetches_) fetcher_->cancel(id);
    resourceFetches_.clear();
    resources_.clear();
}

Browser::Resource* Browser::resource(const std::string& text, bool sheet) {
    // One entry serves each address while the page stays, whatever its state: a failed resource is
    // not tried again, and one still loading is not fetched a second time. Pointers to entries
    // stay valid as others are added, since a map does not move them.
    if (const auto it = resources_.find(text); it != resources_.end()) return &it->second;
    const Address address = parseAddress(text);
    Resource& r = resources_[text];
    r.sheet = sheet;
    // A page from the web reads nothing of this computer.
    const bool local = address.scheme == Scheme::File && pageScheme_ != Scheme::Http;
    if (local) {
        LocalFile file = readLocalFile(address.path);
        r.state = file.error.empty() ? Resource::State::Ready : Resource::State::Failed;
        r.bytes = std::move(file.bytes);
    } else if (address.scheme == Scheme::Http) {
        // The entry stays Loading; onFetched finds it again through this id.
        resourceFetches_[fetcher().fetch(requestUrl(address))] = text;
    } else {
        r.state = Resource::State::Failed;
    }
    return &r;
}

std::optional<std::string> Browser::styleSheet(const std::string& address) {
    Resource* r = resource(address, true);
    // No value also means "not yet": when the sheet arrives, onFetched rebuilds the page and it is
    // asked for again.
    if (r->state != Resource::State::Ready) return std::nullopt;
    return r->bytes;
}

std::shared_ptr<const Picture> Browser::picture(const std::string& address) {
    Resource* r = resource(address, false);
    if (r->state != Resource::State::Ready) return nullptr;
    if (!r->decoded) {
        // Set whatever the decoding gives, so that bytes which yield no picture are not decoded at
        // each request. The file's bytes are then released, as only the decoded picture is needed.
        r->decoded = true;
        r->picture = decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r->bytes.data()), r->bytes.size()));
        r->bytes.clear();
        r->bytes.shrink_to_fit();
    }
    return r->picture;
}

} // namespace platform::web

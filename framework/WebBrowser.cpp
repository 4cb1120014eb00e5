/*
 * Binds the platform's browser window to a TWnd. Create makes the window; the other calls look the
 * browser up from the handle each time and do nothing, or give an empty string, when there is
 * none.
 */
#include "framework/WebBrowser.h"

namespace ui = platform::ui;
namespace web = platform::web;

bool TWebBrowser::Create(const std::string& windowName, DWORD style, const Rect& rect, HWND parent, UINT id) {
    // A second Create replaces the window: Attach would otherwise overwrite the old handle and
    // leave its map entry behind. If creation then fails, the object has no window.
    DestroyWindow();
    const HWND h = web::Browser::create(windowName, style, rect, parent, id);
    if (!h) return false;
    Attach(h);
    m_nWidth = rect.width();
    m_nHeight = rect.height();
    return true;
}

bool TWebBrowser::Create(const std::string& windowName, DWORD style, const Rect& rect, TWnd* parent, UINT id) {
    return Create(windowName, style, rect, parent ? parent->GetSafeHwnd() : HWND{}, id);
}

void TWebBrowser::Navigate(const std::string& url, long, const std::string&, const std::string&, const std::string&) {
    if (web::Browser* b = GetBrowser()) b->navigate(url);
}

void TWebBrowser::GoBack() {
    if (web::Browser* b = GetBrowser()) b->goBack();
}

std::string TWebBrowser::GetLocationName() const {
    const web::Browser* b = GetBrowser();
    return b ? b->locationName() : std::string();
}

TBrowserEvent* TWebBrowser::BeforeNavigate2(UINT message, WPARAM wParam, LPARAM lParam, UINT controlId) {
    // lParam is read as an event only once message and control id match, since other messages put
    // other things there.
    if (message != web::WM_BROWSER_EVENT || static_cast<UINT>(wParam) != controlId) return nullptr;
    auto* event = reinterpret_cast<TBrowserEvent*>(lParam);
    return event && event->dispatchId == web::DISPID_BEFORENAVIGATE2 ? event : nullptr;
}

#pragma once
// The framework's web browser window: the platform's embedded browser as a TWnd. Its events reach
// the window that created it (the parent given to Create), which keeps receiving them when the
// browser is moved to another window:
//
//   LRESULT MyScreen::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
//       if (auto* e = TWebBrowser::BeforeNavigate2(message, wParam, lParam, 0xE900)) {
//           OnBeforeNavigate2(e->url, e->cancel);   // set cancel to stop the navigation
//           return 0;
//       }
//       ...
#include <string>

#include "framework/Wnd.h"
#include "platform/web/Browser.h"

using TBrowserEvent = platform::web::BrowserEvent;

class TWebBrowser : public TWnd {
public:
    TWebBrowser() = default;
    ~TWebBrowser() override = default;

    // The browser as a child window of `parent` with this control id.
    bool Create(const std::string& windowName, DWORD style, const Rect& rect, HWND parent, UINT id);
    bool Create(const std::string& windowName, DWORD style, const Rect& rect, TWnd* parent, UINT id);

    // The extra arguments (flags, target frame, post data, headers) are never given in this program
    // and are not used.
    void Navigate(const std::string& url, long flags = 0, const std::string& targetFrame = {},
                  const std::string& postData = {}, const std::string& headers = {});
    void GoBack();
    // The page's title, or without one its file name (local pages) or address.
    std::string GetLocationName() const;

    // The platform browser behind the window, or null without a window.
    platform::web::Browser* GetBrowser() const { return platform::web::Browser::from(m_hWnd); }

    // The BeforeNavigate2 event (dispatch id 250) of the child browser `controlId` when `message`
    // carries it, else null.
    static TBrowserEvent* BeforeNavigate2(UINT message, WPARAM wParam, LPARAM lParam, UINT controlId);
};

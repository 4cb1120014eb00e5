#pragma once
// The application's holder of what the online services need. Here: the one shared web browser,
// created with the manager as a child of the main window (hidden, empty) and lent to one screen at
// a time, which shows HTML pages in it. Its events go to the main frame, which asks the screen that
// holds it whether to let a navigation go (TCanvas::OnBeforeNavigate); with no screen holding it
// every navigation is cancelled. User-interface thread only.
#include <memory>

#include "framework/WebBrowser.h"

class TCanvas;

// The control id of the shared browser.
inline constexpr unsigned kSharedBrowserId = 0xE900;

class TInternetManager {
public:
    // Creates the shared browser as a child of the main window; without a main window there is none.
    TInternetManager();
    virtual ~TInternetManager();
    TInternetManager(const TInternetManager&) = delete;
    TInternetManager& operator=(const TInternetManager&) = delete;

    // Moves the shared browser into `screen` at the rectangle (the screen's client coordinates),
    // shows it and remembers both; answers the browser (null when there is none).
    TWebBrowser* AttachBrowser(TCanvas* screen, int left, int top, int right, int bottom);
    // Hides the browser and hands it back to the main window; no screen holds it then.
    void DetachBrowser();
    // Shows the browser at the remembered rectangle and repaints it, or hides it.
    void ShowBrowser(bool show);
    // The screen that holds the browser, or null.
    TCanvas* GetBrowserCanvas() const { return m_pBrowserCanvas; }
    TWebBrowser* GetBrowser() const { return m_pBrowser.get(); }

    // A screen whose window goes while it holds the browser hands it back first, so the browser
    // is not destroyed with it.
    void OnCanvasDestroyed(TCanvas* screen);

private:
    platform::ui::HWND MainWindow() const;

    std::unique_ptr<TWebBrowser> m_pBrowser;
    TCanvas* m_pBrowserCanvas = nullptr; // not owned
    platform::ui::Rect m_rcBrowser;
};

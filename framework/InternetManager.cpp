#include "framework/InternetManager.h"

#include "framework/Canvas.h"
#include "framework/FrameWindow.h"
#include "platform/core/Log.h"

namespace ui = platform::ui;

TInternetManager::TInternetManager() {
    const ui::HWND main = MainWindow();
    if (!main) {
        LogError("TInternetManager: no main window for the web browser");
        return;
    }
    // Empty, it is not seen until a screen attaches it.
    auto browser = std::make_unique<TWebBrowser>();
    if (browser->Create("TWebBrowser", ui::WS_CHILD | ui::WS_VISIBLE, {}, main, kSharedBrowserId))
        m_pBrowser = std::move(browser);
    else
        LogError("TInternetManager: the web browser could not be created");
}

TInternetManager::~TInternetManager() = default;

ui::HWND TInternetManager::MainWindow() const {
    TFrameWindow* frame = TFrameWindow::GetMain();
    return frame && frame->HasWindow() ? frame->GetSafeHwnd() : ui::HWND{};
}

TWebBrowser* TInternetManager::AttachBrowser(TCanvas* screen, int left, int top, int right, int bottom) {
    if (!m_pBrowser || !m_pBrowser->HasWindow() || !screen || !screen->HasWindow()) return m_pBrowser.get();
    const ui::HWND h = m_pBrowser->GetSafeHwnd();
    ui::setParent(h, screen->GetSafeHwnd());
    m_rcBrowser = {left, top, right, bottom};
    m_pBrowserCanvas = screen;
    ShowBrowser(true);
    return m_pBrowser.get();
}

void TInternetManager::DetachBrowser() {
    m_pBrowserCanvas = nullptr;
    if (!m_pBrowser || !m_pBrowser->HasWindow()) return;
    const ui::HWND h = m_pBrowser->GetSafeHwnd();
    ui::showWindow(h, ui::SW_HIDE);
    if (const ui::HWND main = MainWindow()) ui::setParent(h, main);
}

void TInternetManager::ShowBrowser(bool show) {
    if (!m_pBrowser || !m_pBrowser->HasWindow()) return;
    const ui::HWND h = m_pBrowser->GetSafeHwnd();
    if (!show) {
        ui::showWindow(h, ui::SW_HIDE);
        return;
    }
    ui::setWindowPos(h, ui::HWND_TOP, m_rcBrowser.left, m_rcBrowser.top, m_rcBrowser.width(), m_rcBrowser.height(),
                     ui::SWP_SHOWWINDOW | ui::SWP_NOACTIVATE);
    ui::redrawWindow(h, nullptr, nullptr, ui::RDW_INVALIDATE | ui::RDW_ERASE | ui::RDW_FRAME);
}

void TInternetManager::OnCanvasDestroyed(TCanvas* screen) {
    if (screen && screen == m_pBrowserCanvas) DetachBrowser();
}

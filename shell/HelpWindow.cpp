#include "shell/HelpWindow.h"

#include <filesystem>

#include "framework/FrameworkApp.h"
#include "framework/WebBrowser.h"
#include "platform/core/CourseFolders.h"
#include "platform/core/Log.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/Dialog.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {

// The close button's row under the page, in pixels.
constexpr int kButtonRow = 34;

void registerTemplateOnce() {
    if (!framework::FindDialogTemplate(CHelpWindow::kTemplateId))
        framework::RegisterDialogTemplate(CHelpWindow::kTemplateId, CHelpWindow::MakeTemplate());
}

bool pageExists(const fs::path& page) {
    std::error_code ec;
    return fs::is_regular_file(platform::readPath(page.string()), ec);
}

} // namespace

ui::DialogTemplate CHelpWindow::MakeTemplate() {
    ui::DialogTemplate t;
    t.style = ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER;
    // About 540 x 375 pixels: inside the frame's client area in the 640 x 480 layout too.
    t.cx = 360;
    t.cy = 250;
    // The button's text is the course's; the page fills the rest (made at the window's start).
    t.items = {{ui::WC_BUTTON, static_cast<ui::UINT>(ui::IDCANCEL), "Close", ui::BS_PUSHBUTTON | ui::WS_TABSTOP, 300, 232, 54, 14}};
    return t;
}

CHelpWindow::CHelpWindow(TWnd* parent) : CDialog((registerTemplateOnce(), kTemplateId), parent) {}

CHelpWindow::~CHelpWindow() {
    // The browser is a child of the window: it goes first.
    m_pBrowser.reset();
    DestroyWindow();
}

std::string CHelpWindow::PageFor(int context) {
    const fs::path folder = fs::path(::GetDataPath()) / "HTML";
    const fs::path page = folder / ("help" + std::to_string(context) + ".html");
    return (pageExists(page) ? page : folder / "help.html").string();
}

bool CHelpWindow::OnInitDialog() {
    CDialog::OnInitDialog();
    ui::setWindowText(m_hWnd, GetAppString("HELP"));
    const std::string close = GetAppString("HELP_CLOSE");
    if (!close.empty()) ui::setWindowText(ui::getDlgItem(m_hWnd, ui::IDCANCEL), close);
    const Rect client = ui::getClientRect(m_hWnd);
    m_pBrowser = std::make_unique<TWebBrowser>();
    if (!m_pBrowser->Create("Help", ui::WS_CHILD | ui::WS_VISIBLE | ui::WS_BORDER,
                            {4, 4, client.right - 4, client.bottom - kButtonRow}, this, kBrowserId))
        LogError("CHelpWindow: the help's web browser could not be made");
    return true;
}

bool CHelpWindow::PreTranslateMessage(const ui::MSG& message) {
    // The dialog asks here again, as its key filter, before it acts on the key: let it act.
    if (m_bInDialogKeys || !HasWindow()) return false;
    m_bInDialogKeys = true;
    const bool handled = ui::isDialogMessage(m_hWnd, message);
    m_bInDialogKeys = false;
    return handled;
}

void CHelpWindow::OnCancel() {
    if (!HasWindow()) return;
    ui::showWindow(m_hWnd, ui::SW_HIDE);
    // The keys go back to the program's window.
    if (TWnd* owner = GetParentWnd(); owner && owner->HasWindow()) {
        ui::desktop().setActiveWindow(owner->GetSafeHwnd());
        ui::setFocus(owner->GetSafeHwnd());
    }
}

bool CHelpWindow::ShowContext(int context) {
    if (!HasWindow() && !Create()) return false;
    m_strPage = PageFor(context);
    LogInfo("CHelpWindow: context %d shows %s", context, m_strPage.c_str());
    if (m_pBrowser) m_pBrowser->Navigate(m_strPage);
    ui::showWindow(m_hWnd, ui::SW_SHOW);
    ui::desktop().setActiveWindow(m_hWnd);
    // The page takes the keys: arrows and page keys scroll it, Escape closes the window.
    if (m_pBrowser && m_pBrowser->HasWindow()) ui::setFocus(m_pBrowser->GetSafeHwnd());
    return true;
}

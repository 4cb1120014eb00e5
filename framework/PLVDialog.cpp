/*
 * Drives a dialog window by answering its messages in WindowProc. The constructor loads the face
 * artwork before there is a window, WM_CREATE takes a private palette, OnInitDialog adds the round
 * close button, and OnShow sizes the window to the artwork's frame and places it. Erasing and
 * frame painting both end in DrawBackdrop, while OnNcActivate keeps the system from painting a
 * frame of its own. A position change runs the layout anchors again. m_pBackdrop owns the artwork
 * that m_pBackdropFrame points into, so LoadBackdrop changes the two together.
 */
#include "framework/PLVDialog.h"

#include <algorithm>

#include "framework/Animation.h"
#include "framework/ButtonBase.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/PushButton.h"
#include "platform/core/Log.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/controls/ControlMessages.h"
#include "resources/TResourceAnimation.h"

namespace ui = platform::ui;

namespace {

// One of the two bits is enough. A caption style consists of both, so a dialog with a caption
// counts as framed too.
bool hasFrameStyle(ui::DWORD style) { return (style & (ui::WS_BORDER | ui::WS_DLGFRAME)) != 0; }

} // namespace

// Without a backdrop name nothing is loaded: the mode stays 0 and WM_ERASEBKGND goes to the
// default handling.
PLVDialog::PLVDialog(unsigned templateId, TWnd* parent, const std::string& backdropName,
                     const std::string& secondArtworkName, bool border, bool closeButton)
    : CDialog(templateId, parent), m_strBackdrop(backdropName), m_strSecondArtwork(secondArtworkName),
      m_crBack(GetAppColor("BLACK")), m_bBorder(border), m_bCloseButton(closeButton) {
    if (!backdropName.empty()) LoadBackdrop(backdropName);
}

// The button goes before the window that is its parent. The window is destroyed here, while
// messages it still gets can reach this class's WindowProc and the members it uses.
PLVDialog::~PLVDialog() {
    m_pCloseButton.reset();
    DestroyWindow();
}

// Tries the plain name first, then the one for the layout: "FACE", then "FACE_640" in layout mode
// 0 or "FACE_800" in another. The old face is dropped before the attempt, so a failed load leaves
// the dialog with no face and mode 0.
void PLVDialog::LoadBackdrop(const std::string& name) {
    m_pBackdrop.reset();
    m_pBackdropFrame = nullptr;
    m_nBackdropMode = 0;
    auto painter = std::make_unique<CAnimation>(0, CAnimation::DRAW_DIB);
    if (painter->LoadAnimation(name, 1, 0) || painter->LoadAnimation(name + (GetLayoutMode() != 0 ? "_800" : "_640"), 1, 0)) {
        // Points into the animation held by the painter, so it is valid just as long as
        // m_pBackdrop keeps that painter.
        m_pBackdropFrame = &painter->GetAnimation()->GetFrames(1).front();
        m_pBackdrop = std::move(painter);
        m_nBackdropMode = 2;
    }
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void PLVDialog::DrawBackdrop(ui::DeviceContext& dc) {
    if (!m_pBackdrop) return;
    const Rect client = ui::getClientRect(m_hWnd);
    const CAnimation::BOOL stretch = 1;
    m_pBackdrop->DrawFrame(dc, 0, &client, &stretch);
}

bool PLVDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    const DWORD style = ui::getStyle(m_hWnd);
    // The close button needs both constructor flags and a pop-up without a system frame; a child
    // or framed dialog gets none, and GetCloseButton then returns null.
    if (m_bCloseButton && m_bBorder && (style & ui::WS_POPUP) && !hasFrameStyle(style)) {
        // A round button: its artwork is round, and the ellipse keeps its corners off the face.
        m_pCloseButton = std::make_unique<TPushButton>();
        m_pCloseButton->Setup(this, "ANI_BUTTONS_CLOSE", kCloseButtonId, nullptr);
        m_pCloseButton->Create(SHAPE_ELLIPSE, nullptr, KEY_TOP_LEFT, nullptr, 0, 0);
    }
    return true;
}

// True swallows the key before it is dispatched, false lets it take its normal way. Other messages
// pass at once, without a search through the children.
bool PLVDialog::PreTranslateMessage(const ui::MSG& message) {
    if (message.message != ui::WM_KEYDOWN || (message.wParam != ui::VK_RETURN && message.wParam != ui::VK_ESCAPE))
        return false;
    // Enter and Escape are left to the buttons; a box whose buttons did not come (their artwork
    // missing) would have no way out, so there the keys answer it.
    if (ShowsAButton()) return true;
    LogError("PLVDialog: no button of the box can be clicked: Enter and Escape answer it");
    return false;
}

bool PLVDialog::ShowsAButton() const {
    if (!HasWindow()) return false;
    // One usable button is enough, so the search stops at the first. Hidden and disabled children
    // are skipped, since they cannot be clicked.
    for (const HWND child : ui::Desktop::current()->children(m_hWnd)) {
        if (!ui::isWindowVisible(child) || !ui::isWindowEnabled(child)) continue;
        TWnd* control = TWnd::FromHandle(child);
        // An artwork button without its artwork draws nothing and takes no click.
        if (const auto* artwork = dynamic_cast<const TButton*>(control)) {
            if (artwork->GetAnimation()) return true;
            continue;
        }
        if (dynamic_cast<const TButtonBase*>(control)) return true;
        // Catches plain system buttons that have no button object of the framework behind them.
        // Window class names do not depend on case, hence the comparison.
        if (platform::cp1252::equalNoCase(ui::Desktop::current()->getClassName(child), ui::WC_BUTTON)) return true;
    }
    return false;
}

bool PLVDialog::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
    // For this message wParam carries the device context. Without one there is nothing to set
    // colours on, so the base class answers.
    if (message != ui::WM_CTLCOLORDLG || !dc) return CDialog::OnChildNotify(message, wParam, lParam, result);
    *result = OnCtlColorDialog(*dc);
    return true;
}

ui::LRESULT PLVDialog::OnCtlColorDialog(ui::DeviceContext& dc) {
    if (ui::Palette* palette = GetActivePalette()) {
        // The context gets a copy that it shares ownership of, so it does not depend on how long
        // the active palette lives.
        dc.selectPalette(std::make_shared<const ui::Palette>(*palette));
        dc.realizePalette();
    }
    dc.setBkColor(m_crBack);
    dc.setTextColor(GetAppColor("WHITE_TEXT"));
    return ui::brushResult(m_crBack);
}

// With a face, the artwork gives the size and m_rcPlacement at most the top left corner; without
// one, the whole m_rcPlacement rectangle is used, and an empty one leaves the window where it is.
void PLVDialog::OnShow(bool show) {
    // The check looks at a shown dialog with the screen under it.
    if (TFrameWindow* frame = show ? TFrameWindow::GetMain() : nullptr) frame->RequestScreenCheck();
    if (show && m_pBackdropFrame) {
        const Rect window = ui::getWindowRect(m_hWnd);
        const HWND parent = ui::getParent(m_hWnd);
        const bool child = (ui::getStyle(m_hWnd) & ui::WS_CHILD) != 0;
        // A child dialog moves in its parent's client area, a pop-up on the screen.
        ui::Point at = child && parent ? ui::screenToClient(parent, window.topLeft()) : window.topLeft();
        if (!m_rcPlacement.empty()) at = m_rcPlacement.topLeft();
        Rect placed = Rect::fromSize(at.x, at.y, m_pBackdropFrame->m_nWidth, m_pBackdropFrame->m_nHeight);
        if (ui::getStyle(m_hWnd) & ui::WS_POPUP) {
            const HWND owner = ui::Desktop::current()->getOwner(m_hWnd);
            const ui::Size screen = ui::Desktop::current()->screenSize();
            const Rect area = owner ? ui::getWindowRect(owner) : Rect{0, 0, screen.cx, screen.cy};
            // A pop-up is centred on its owner, or on the screen if it has none, which replaces
            // the position found above. With an owner at (100, 50) of 800 x 600 and a face of 400
            // x 300, it goes to (300, 200).
            placed = Rect::fromSize(area.left + (area.width() - placed.width()) / 2,
                                    area.top + (area.height() - placed.height()) / 2, placed.width(), placed.height());
        }
        // Comes before the close button is placed, because the button's position is taken from the
        // new client width: at 400 it starts at x = 385.
        ui::moveWindow(m_hWnd, placed);
        if (m_pCloseButton && m_pCloseButton->HasWindow())
            ui::moveWindow(m_pCloseButton->GetSafeHwnd(), Rect::fromSize(ui::getClientRect(m_hWnd).width() - 15, 4, 9, 9));
    } else if (!m_rcPlacement.empty()) {
        ui::moveWindow(m_hWnd, m_rcPlacement);
    }
}

ui::LRESULT PLVDialog::OnNcActivate(bool active) {
    LogInfo(active ? "PLVDialog:  1.  Active" : "PLVDialog:  1.  Not Active");
    // A disabled dialog, such as one waiting behind a modal box, counts as inactive whatever the
    // message says.
    const bool effective = ui::isWindowEnabled(m_hWnd) && active;
    // The default handling must not paint a frame of its own over the face.
    const DWORD style = ui::getStyle(m_hWnd);
    ui::Desktop& desk = *ui::Desktop::current();
    // With the visible bit off, the default handling takes the window for hidden and paints
    // nothing. The style is read afresh when the bit is put back, so other style changes made
    // meanwhile survive.
    if (style & ui::WS_VISIBLE) desk.setStyle(m_hWnd, style & ~ui::WS_VISIBLE);
    Default(ui::WM_NCACTIVATE, effective ? 1 : 0, 0);
    if (style & ui::WS_VISIBLE) desk.setStyle(m_hWnd, ui::getStyle(m_hWnd) | ui::WS_VISIBLE);
    m_bActive = effective;
    LogInfo(effective ? "PLVDialog:  2.  Active" : "PLVDialog:  2.  Not Active");
    // The frame painting held back above is asked for here; 1 stands for the whole window.
    ui::sendMessage(m_hWnd, ui::WM_NCPAINT, 1, 0);
    return 1;
}

ui::LRESULT PLVDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_CREATE: {
        const LRESULT r = Default(message, wParam, lParam);
        // -1 means that creation failed and has to reach the caller unchanged.
        if (r == -1) return r;
        // A copy of the current screen's palette: the dialog keeps drawing with it when screens change.
        const ui::Palette* active = GetActivePalette();
        ui::Palette copy = active ? *active : ui::Palette::systemDefault();
        // Brings the copy to 256 entries, one for each value of an 8-bit pixel.
        copy.resize(256);
        m_palette = std::make_shared<ui::Palette>(std::move(copy));
        ui::invalidateRect(m_hWnd, nullptr, true);
        ui::Desktop::current()->setStyle(m_hWnd, ui::getStyle(m_hWnd) & ~ui::WS_SYSMENU);
        return r;
    }
    case ui::WM_SHOWWINDOW: {
        const LRESULT r = CDialog::WindowProc(message, wParam, lParam);
        // Runs after the base class has handled the message, and for hiding as well, where OnShow
        // changes nothing unless a placement is set and there is no face.
        OnShow(wParam != 0);
        return r;
    }
    case ui::WM_ERASEBKGND: {
        auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam);
        // Without a face the default handling erases; with one, returning 1 reports the background
        // as done.
        if (m_nBackdropMode == 0 || !dc) return Default(message, wParam, lParam);
        DrawBackdrop(*dc);
        return 1;
    }
    case ui::WM_NCPAINT: {
        const DWORD style = ui::getStyle(m_hWnd);
        // A framed dialog that is not a child gets its face drawn here and no system frame, even
        // if it has no face to draw.
        if ((style & ui::WS_CHILD) || !hasFrameStyle(style)) return Default(message, wParam, lParam);
        if (m_pBackdrop) {
            ui::DeviceContext dc = ui::Desktop::current()->clientDC(m_hWnd);
            DrawBackdrop(dc);
        }
        return 0;
    }
    case ui::WM_NCACTIVATE: return OnNcActivate(wParam != 0);
    case ui::WM_NCLBUTTONDOWN: {
        // For a press on the caption the default handling runs the whole move and returns when it
        // ends, so the repaint follows the drag.
        const LRESULT r = Default(message, wParam, lParam);
        ui::sendMessage(m_hWnd, ui::WM_NCPAINT, 1, 0);
        return r;
    }
    case ui::WM_NCLBUTTONUP: return 0;
    case ui::WM_NCHITTEST:
        // Calling every point the caption makes the system drag the pop-up from anywhere on its
        // face. Child controls are windows of their own and still get their clicks.
        if (ui::getStyle(m_hWnd) & ui::WS_POPUP) return ui::HTCAPTION;
        return Default(message, wParam, lParam);
    case MSG_BUTTON_UP:
        // Other buttons' messages end here without effect, so a derived dialog has to handle its
        // own ids before it passes the message on.
        if (wParam == kCloseButtonId) OnCancel();
        return 0;
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = Default(message, wParam, lParam);
        m_rcClient = ui::getClientRect(m_hWnd);
        // Unlike screens, dialogs place their anchored children even when the size stayed.
        if (m_bAnchorsOn) m_anchors.Apply();
        return r;
    }
    default: return CDialog::WindowProc(message, wParam, lParam);
    }
}

// Without a window the size is reported as 0 x 0.
void PLVDialog::GetAnchorClientSize(int& width, int& height) const {
    const Rect client = HasWindow() ? ui::getClientRect(m_hWnd) : Rect{};
    width = client.width();
    height = client.height();
}

LayoutAnchor* PLVDialog::FindAnchor(HWND child) const { return m_anchors.Find(child); }

// A null anchor is ignored. If the child has an anchor already, the new one is destroyed on
// return, as this method owns it.
void PLVDialog::AddAnchor(HWND child, std::unique_ptr<LayoutAnchor> anchor) {
    if (anchor && !FindAnchor(child)) m_anchors.Add(m_hWnd, child, std::move(anchor));
}

std::size_t PLVDialog::RemoveAnchor(HWND child) { return m_anchors.Remove(child); }

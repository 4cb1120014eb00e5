/*
 * Places child controls through layout anchors and answers the window messages that menu screens
 * have in common. PlaceOnMenu makes an anchor and works out its rectangle, the caller creates the
 * control there, and BindToMenu then gives the anchor to the screen. That order matters, because
 * an anchor is registered under the handle of a window that must already exist. WindowProc turns
 * choices, mouse moves and erases into calls of virtual hooks for derived screens.
 */
#include "shell/CanvasMenuBase.h"

#include "framework/ButtonBase.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "platform/core/TextCase.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace shell {

std::unique_ptr<LayoutAnchor> MakeMenuAnchor(const IAnchorParent* screen, const ui::Rect& reference, int sizeMode,
                                             int positionMode) {
    auto anchor = std::make_unique<LayoutAnchor>(screen);
    anchor->m_nSizeMode = sizeMode;
    anchor->m_nPositionMode = positionMode;
    anchor->SetReference(kMenuReference, reference);
    return anchor;
}

// A null sibling leaves the anchor untouched, with the position mode it was made with, so callers
// can pass an optional sibling straight through.
void PlaceBeside(LayoutAnchor& anchor, LayoutAnchor* sibling, int relation, int gapX, int gapY) {
    if (!sibling) return;
    anchor.m_nPositionMode = 4;
    anchor.SetSibling(sibling);
    anchor.m_nRelation = relation;
    anchor.SetOffsets(gapX, gapY);
}

ui::Rect ApplyAnchor(LayoutAnchor& anchor) {
    ui::Rect rect = anchor.GetReference();
    anchor.Apply(rect);
    return rect;
}

ui::Rect ChildRect(ui::HWND parent, ui::HWND child) {
    if (!ui::isWindow(child)) return {};
    return ui::mapWindowRect({}, parent, ui::getWindowRect(child));
}

ui::Rect ToClient(ui::HWND window, const ui::Rect& screenRect) { return ui::mapWindowRect({}, window, screenRect); }

void PostNavigate(int screenId) {
    // Posted rather than sent, so the caller finishes its own message before the main window acts
    // on the change of screen.
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::postMessage(frame->GetSafeHwnd(), MSG_NAVIGATE, 0, screenId);
}

void DrawRule(ui::DeviceContext& dc, ui::Point a, ui::Point b) {
    dc.moveTo(a);
    dc.lineTo(b);
}

std::string LanguageUpper() { return platform::cp1252::toUpper(GetAppString("Language")); }

} // namespace shell


CCanvasMenuBase::MenuAnchor CCanvasMenuBase::PlaceOnMenu(const Rect& reference, int sizeMode, int positionMode,
                                                         LayoutAnchor* sibling, int relation, int gapX, int gapY) {
    MenuAnchor placed{shell::MakeMenuAnchor(this, reference, sizeMode, positionMode), {}};
    shell::PlaceBeside(*placed.anchor, sibling, relation, gapX, gapY);
    placed.rect = shell::ApplyAnchor(*placed.anchor);
    return placed;
}

LayoutAnchor* CCanvasMenuBase::BindToMenu(TWnd& control, MenuAnchor placed) {
    // Without a window there is no handle to register; the anchor is then destroyed along with
    // `placed`.
    if (!control.HasWindow()) return nullptr;
    LayoutAnchor* anchor = AddAnchor(control.GetSafeHwnd(), std::move(placed.anchor));
    // A sibling placed after this one starts from where this one is now.
    if (anchor) anchor->SetLastRect(placed.rect);
    ui::showWindow(control.GetSafeHwnd(), ui::SW_SHOW);
    return anchor;
}

TCanvas::Rect CCanvasMenuBase::ClientRectOf(const TWnd& child) {
    if (!child.HasWindow()) return {};
    return shell::ChildRect(ui::getParent(child.GetSafeHwnd()), child.GetSafeHwnd());
}

TCanvas::Rect CCanvasMenuBase::ToClient(const Rect& screenRect) const {
    return HasWindow() ? shell::ToClient(m_hWnd, screenRect) : Rect{};
}

void CCanvasMenuBase::DrawRule(ui::DeviceContext& dc, int x1, int y1, int x2, int y2) {
    shell::DrawRule(dc, {x1, y1}, {x2, y2});
}

ui::LRESULT CCanvasMenuBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_FLEXBUTTON_UP:
        // The hook's result is the final answer; the base class does not see this message.
        return OnChoose(static_cast<int>(wParam));
    case ui::WM_MOUSEMOVE:
        OnHoverCleared();
        return TCanvas::WindowProc(message, wParam, lParam);
    case ui::WM_ERASEBKGND: {
        // The base class paints the backdrop first; lines drawn before it would be covered. Here
        // wParam carries a pointer to the device context, and a null one skips the lines.
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) DrawRuleLines(*dc);
        return r;
    }
    case ui::WM_SIZE: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // The null rectangle marks the whole client area for repainting.
        if (m_bRepaintOnSize && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, m_bEraseOnSize);
        return r;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        // Erasing is fixed to true here, while after WM_SIZE it depends on m_bEraseOnSize.
        if (m_bEraseOnPosChanged && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
        return r;
    }
    default:
        return TCanvas::WindowProc(message, wParam, lParam);
    }
}

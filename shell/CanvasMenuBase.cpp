#include "shell/CanvasMenuBase.h"

#include "shell/CanvasHomeMenus.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

CCanvasMenuBase::MenuAnchor CCanvasMenuBase::PlaceOnMenu(const Rect& reference, int sizeMode, int positionMode,
                                                         LayoutAnchor* sibling, int relation, int gapX, int gapY) {
    MenuAnchor placed{shell::MakeMenuAnchor(this, reference, sizeMode, positionMode), {}};
    shell::PlaceBeside(*placed.anchor, sibling, relation, gapX, gapY);
    placed.rect = shell::ApplyAnchor(*placed.anchor);
    return placed;
}

LayoutAnchor* CCanvasMenuBase::BindToMenu(TWnd& control, MenuAnchor placed) {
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
    case ui::WM_ERASEBKGND: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (auto* dc = reinterpret_cast<ui::DeviceContext*>(wParam)) DrawRuleLines(*dc);
        return r;
    }
    case ui::WM_SIZE: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (m_bRepaintOnSize && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
        return r;
    }
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = TCanvas::WindowProc(message, wParam, lParam);
        if (m_bEraseOnPosChanged && HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
        return r;
    }
    default:
        return TCanvas::WindowProc(message, wParam, lParam);
    }
}

#include "framework/ToolTip.h"

#include <algorithm>

#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/Controls.h"
#include "platform/ui/controls/ToolTip.h"

namespace ui = platform::ui;

TToolTip::TToolTip(std::int32_t settingA, std::int32_t settingB) : m_nSettingA(settingA), m_nSettingB(settingB) {}

TToolTip::~TToolTip() { DestroyWindow(); }

bool TToolTip::Create(TWnd* owner) {
    ui::registerStandardControls();
    const HWND h = ui::createWindowEx(0, ui::TOOLTIPS_CLASS, "", ui::WS_POPUP, {}, owner ? owner->GetSafeHwnd() : HWND{});
    if (!h) return false;
    if (SubclassWindow(h)) return true;
    ui::destroyWindow(h);
    return false;
}

const char* TToolTip::FormatText(std::string_view text) {
    const std::size_t length = std::min(text.size(), m_szText.size() - 1);
    std::copy_n(text.data(), length, m_szText.data());
    m_szText[length] = '\0';
    return m_szText.data();
}

void TToolTip::Reset() {
    if (!HasWindow()) return;
    ui::sendMessage(m_hWnd, ui::TTM_ACTIVATE, 0, 0);
    ui::sendMessage(m_hWnd, ui::TTM_ACTIVATE, 1, 0);
}

void TToolTip::Activate(bool active) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::TTM_ACTIVATE, active ? 1 : 0, 0);
}

bool TToolTip::AddTool(TWnd* tool, TWnd* owner) {
    if (!HasWindow() || !tool || !owner) return false;
    ui::TOOLINFO info;
    info.uFlags = ui::TTF_IDISHWND;
    info.hwnd = owner->GetSafeHwnd();
    info.uId = static_cast<ui::UINT_PTR>(tool->GetSafeHwnd().toParam());
    info.lpszText = ui::LPSTR_TEXTCALLBACK;
    return ui::sendMessage(m_hWnd, ui::TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

void TToolTip::RelayEvent(const ui::MSG& message) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
}

void TToolTip::SetDelayTime(WPARAM which, int milliseconds) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::TTM_SETDELAYTIME, which, milliseconds);
}

void TToolTip::SetMaxTipWidth(int width) {
    if (HasWindow()) ui::sendMessage(m_hWnd, ui::TTM_SETMAXTIPWIDTH, 0, width);
}

ui::LRESULT TToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The frame is the platform tooltip's own.
    if (message == ui::WM_NCCALCSIZE) return Default(message, wParam, lParam);
    return TWnd::WindowProc(message, wParam, lParam);
}

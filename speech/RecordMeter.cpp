/*
 * Turns a standard progress bar window into one that draws itself. Create subclasses the control
 * so that its messages come to WindowProc, the setters store their values and invalidate the
 * window, and Paint draws from the stored fields. The standard control is not told the range or
 * position, so the fields alone decide what is shown.
 */
#include "speech/RecordMeter.h"

#include <algorithm>
#include <utility>

#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "platform/ui/controls/ControlMessages.h"
#include "platform/ui/controls/Controls.h"

namespace ui = platform::ui;

TRecordMeter::~TRecordMeter() { DestroyWindow(); }

int TRecordMeter::Create(DWORD style, const Rect& rect, TWnd* parent, UINT id) {
    ui::registerStandardControls();
    const HWND bar = ui::createWindowEx(0, ui::PROGRESS_CLASS, "", (style | ui::WS_CHILD | ui::PBS_SMOOTH) & ~ui::WS_BORDER,
                                        rect, parent ? parent->GetSafeHwnd() : HWND{}, id);
    if (!bar) return 0;
    // Without the subclassing the window would paint as a standard bar and belong to no meter, so
    // it is destroyed.
    if (!SubclassWindow(bar)) {
        ui::destroyWindow(bar);
        return 0;
    }
    return 1;
}

void TRecordMeter::SetRange(int low, int high) {
    m_nLow = low;
    m_nHigh = high;
    Repaint();
}

int TRecordMeter::SetPos(int position) {
    const int previous = std::exchange(m_nPos, position);
    Repaint();
    return previous;
}

int TRecordMeter::SetStep(int step) {
    const int previous = std::exchange(m_nStep, step);
    Repaint();
    return previous;
}

int TRecordMeter::BarWidth(int width) const {
    if (m_nLow >= m_nHigh) return 0;
    // Computed in 64 bits so the product cannot overflow. In the range 0 to 50 and a width of 87,
    // position 25 gives 2175 / 50 = 43; position 60 gives 104, clipped to 87.
    const long long bar = static_cast<long long>(m_nPos) * width / (static_cast<long long>(m_nHigh) - m_nLow);
    return static_cast<int>(std::clamp<long long>(bar, 0, width));
}

void TRecordMeter::Repaint() {
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

void TRecordMeter::Paint() {
    // Made before the early returns because it validates the window; otherwise WM_PAINT would keep
    // coming.
    ui::PaintDC paint(m_hWnd);
    if (m_nLow >= m_nHigh) return;
    const Rect client = ui::getClientRect(m_hWnd);
    if (client.empty()) return;
    // Composed off screen, then one copy, so the bar does not flicker while it grows.
    ui::Bitmap image(client.width(), client.height());
    ui::DeviceContext composed(image);
    composed.fillSolidRect({0, 0, client.width(), client.height()}, m_crBack);
    if (const int width = BarWidth(client.width()); width > 0)
        composed.fillSolidRect({0, 0, width, client.height()}, m_crBar);
    paint.dc().bitBlt(0, 0, client.width(), client.height(), image, 0, 0, ui::SRCCOPY);
}

ui::LRESULT TRecordMeter::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT: Paint(); return 0;
    case ui::WM_ERASEBKGND: return 1;
    default: return TWnd::WindowProc(message, wParam, lParam);
    }
}

#pragma once
// The bar meter of the record controls: a progress bar that paints itself, a bar of one colour over
// a background of another, filled in proportion to its position. A position past the high bound
// paints a full bar; a range whose low bound is not below its high bound paints nothing.
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"

class TRecordMeter : public TWnd {
public:
    using COLORREF = framework::COLORREF;

    TRecordMeter() = default;
    ~TRecordMeter() override;

    // A progress bar window (smooth bar, no border) bound to this meter. Non-zero on success.
    int Create(DWORD style, const Rect& rect, TWnd* parent, UINT id);

    void SetBarColor(COLORREF colour) { m_crBar = colour; }
    void SetBackColor(COLORREF colour) { m_crBack = colour; }
    void SetRange(int low, int high);
    // Each answers the previous value.
    int SetPos(int position);
    int SetStep(int step);

    COLORREF GetBarColor() const { return m_crBar; }
    COLORREF GetBackColor() const { return m_crBack; }
    int GetPos() const { return m_nPos; }
    int GetLow() const { return m_nLow; }
    int GetHigh() const { return m_nHigh; }
    int GetStep() const { return m_nStep; }
    // How many pixels from the left the bar covers in a client area `width` wide (clipped to it).
    int BarWidth(int width) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Repaint();
    void Paint();

    COLORREF m_crBar = 255; // pure red
    COLORREF m_crBack = 0;
    int m_nPos = 0;
    int m_nLow = 0;
    int m_nHigh = 99;
    int m_nStep = 1;
};

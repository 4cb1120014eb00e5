#pragma once
// The artwork toggle: frames 0-3 are its looks while unselected (normal, pressed, hover, disabled),
// 4-7 while selected, and 8 to the last frame its select animation (played backwards to deselect).
// A completed click flips the selection before MSG_BUTTON_UP is sent.
#include "framework/Button.h"

class TToggleButton : public TButton {
public:
    // A frame timer of `periodMs`; the creatable default uses 50 ms.
    explicit TToggleButton(unsigned periodMs = kDefaultPeriodMs);
    ~TToggleButton() override;

    // The arguments of TPushButton::Create, in the same order; the toggle starts unselected.
    BOOL Create(int shape, TWnd* parent, COLORREF keyColour, const Rect* rect, UINT controlId, int regionFrame);
    using TButton::Create;
    BOOL IsSelected() const { return m_bSelected; }
    // Shows frame 4 or 0; answers the previous selection.
    BOOL SetSelected(BOOL selected);
    // 0 when unchanged; shows 0/4 when enabled, 3/7 when disabled.
    BOOL Enable(BOOL enabled) override;

    void Paint(platform::ui::DeviceContext& dc) override;
    // The looks of its selection as it stands.
    std::vector<Look> Looks() const override {
        return {{Base(), "normal"}, {Base() + 1, "pressed"}, {Base() + 2, "hover"}};
    }
    void OnAnimationStop() override;
    // Room for what derived buttons add; nothing here.
    virtual void OnButtonValues(int first, int second) {}

    BOOL IsCaptureLost() const { return m_bCaptureLost; }

protected:
    void OnLButtonDown(WPARAM flags, Point point) override;
    void OnLButtonUp(WPARAM flags, Point point) override;
    void OnMouseMove(WPARAM flags, Point point) override;
    void OnCaptureChanged(HWND newCapture) override;

private:
    int Base() const { return m_bSelected ? 4 : 0; }

    BOOL m_bCaptureLost = 0;
    BOOL m_bSelected = 0;
};

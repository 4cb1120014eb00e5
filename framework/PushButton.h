#pragma once
// The artwork push button of screens and dialogs: switches its state frames itself (0 normal,
// 1 pressed, 2 hover, 3 disabled; 6 on the click animation) and can outline its shape while hovered.
#include "framework/Button.h"

class TPushButton : public TButton {
public:
    // No frame timer.
    TPushButton();
    ~TPushButton() override;

    // TButton::Create with the key colour before the rectangle; after TButton::Setup the usual call
    // is Create (0, null, -1, null, 0, 0).
    BOOL Create(int shape, TWnd* parent, COLORREF keyColour, const Rect* rect, UINT controlId, int regionFrame);
    using TButton::Create;
    BOOL CreateAt(TWnd* parent, const Rect* rect, int shape, UINT controlId, int regionFrame, COLORREF keyColour);

    void Paint(platform::ui::DeviceContext& dc) override;
    std::vector<Look> Looks() const override { return {{0, "normal"}, {1, "pressed"}, {2, "hover"}}; }
    // Room for what derived buttons add; nothing here.
    virtual void OnButtonValues(int first, int second) {}

protected:
    void OnLButtonDown(WPARAM flags, Point point) override;
    void OnLButtonUp(WPARAM flags, Point point) override;
    void OnMouseMove(WPARAM flags, Point point) override;
    void OnCaptureChanged(HWND newCapture) override;
};

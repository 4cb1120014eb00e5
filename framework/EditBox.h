#pragma once
// The text entry field of the screens and dialogs: the platform edit, subclassed, with its font and
// colours from a text style or given colours. It can be read-only (no typing, no caret, its own
// cursor), change its text colour while the mouse is over it, commit its text through a callback at
// Enter or when the focus leaves, tell its parent of every left-button release, and paint its own
// frame: an underline and a button from a bitmap that reports a click to the parent.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Callback.h"
#include "framework/ControlCommand.h"
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Font.h"

class PLVScrollBar;
class TTextManager;

inline constexpr unsigned MSG_EDIT_CLICK = 0x8043;

class TEditBox : public TWnd {
public:
    using BOOL = framework::BOOL;
    using COLORREF = framework::COLORREF;

    // What the change callback receives.
    struct ChangeArgs {
        TEditBox* m_pEdit;
        void* m_pOwner;
    };
    enum ButtonFlags : std::uint16_t { BUTTON_PRESSED = 0x1, BUTTON_CAPTURED = 0x2, BUTTON_RIGHT = 0x4 };

    TEditBox(int textLimit, COLORREF text, COLORREF back, int extra);
    ~TEditBox() override;

    virtual BOOL Create(DWORD style, const Rect& rect, TWnd* parent, UINT id);
    int SetText(const std::string& text);
    void SetTextStyle(std::uint16_t style);
    void SetFont(const platform::ui::FontPtr& font);
    void SetTextColour(COLORREF colour, BOOL redraw);
    void SetBackColour(COLORREF colour, BOOL redraw);
    void SetHoverColour(BOOL on, COLORREF hover);
    void SetReadOnly(BOOL readOnly);
    // Disabled, the box still draws its text in its own text colour rather than the system's grey: for
    // a box whose text the learner must still read once no input is taken.
    void KeepTextColourWhenDisabled(BOOL keep);
    BOOL SetFrameBitmap(unsigned bitmapId);
    void ShowFrame(BOOL show);
    void SetChangeCallback(const TCallback* callback);
    void SetOwnerObject(void* owner) { m_pOwnerObject = owner; }
    void SetReadOnlyCursor(unsigned cursorId) { m_nReadOnlyCursor = cursorId; }
    virtual void OnEnterKey();
    virtual void OnEscapeKey() {}

    bool PreTranslateMessage(const platform::ui::MSG& message) override;
    bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // Public settings: while the frame layout is off the system sizes the frame; the underline is
    // painted even without the frame.
    BOOL m_bFrameLayoutOff = 1;
    BOOL m_bUnderline = 0;

    COLORREF GetTextColour() const { return m_crText; }
    COLORREF GetBackColour() const { return m_crBack; }
    const Rect& GetButtonRect() const { return m_rcButton; }
    const Rect& GetUnderlineRect() const { return m_rcUnderline; }
    std::uint16_t GetButtonFlags() const { return m_wButtonFlags; }
    bool IsReadOnly() const { return m_bReadOnly; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Refresh();
    void RecalcFrame();
    void InvokeChange();
    LRESULT OnNcCalcSize(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcPaint(WPARAM wParam, LPARAM lParam);
    void DrawButton(platform::ui::DeviceContext& dc, const Rect& r) const;
    bool PressButton(platform::ui::Point parentPoint);
    LRESULT OnLButtonUp(WPARAM wParam, LPARAM lParam);
    LRESULT OnMouseMove(WPARAM wParam, LPARAM lParam);
    platform::ui::Point ToParent(platform::ui::Point client) const;

    int m_nTextLimit;
    COLORREF m_crText;
    COLORREF m_crBack;
    UINT m_nId = 0;
    bool m_bPaletteDirty = false;
    std::shared_ptr<const platform::ui::Palette> m_palette;
    void* m_pOwnerObject = nullptr;
    bool m_bReadOnly = false;
    bool m_bShowFrame = false;
    bool m_bFramePending = true;
    int m_nExtra;
    Rect m_rcButton;    // parent's client coordinates
    Rect m_rcUnderline; // parent's client coordinates
    std::shared_ptr<const platform::ui::Bitmap> m_frameBitmap;
    std::uint16_t m_wButtonFlags = BUTTON_RIGHT;
    std::uint16_t m_wLeftMargin = 1;
    std::uint16_t m_wRightMargin = 1;
    std::unique_ptr<TCallback> m_pChange;
    bool m_bShowScrollBar = false;
    std::unique_ptr<PLVScrollBar> m_pScrollBar; // no one fills it: the standard bar stays
    platform::ui::FontPtr m_font;
    std::uint16_t m_wTextStyle = 0;
    unsigned m_nReadOnlyCursor = 0;
    TTextManager* m_pTextManager;
    bool m_bHoverOn = false;
    COLORREF m_crNormal;
    COLORREF m_crHover = 0;
    bool m_bHoverCaptured = false;
};

#pragma once
// The window base of the composed buttons (text, flex and tab buttons): an 8-bit surface the size of
// the window that the subclass fills with its state pictures, its own mouse tracking (capture while
// the pointer is inside), state frames (base + 0 normal, + 1 hover, + 2 pressed, + 3 disabled; the
// base is 3 while a toggle is selected), and a click delivered at the paint after the release, as a
// posted MSG_FLEXBUTTON_UP or through a callback that may destroy the button.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/BackDrop.h"
#include "framework/Callback.h"
#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Desktop.h"

class TButtonBase;

// Posted to the owner on a click in message mode: wParam the command id, lParam the user value.
inline constexpr unsigned MSG_FLEXBUTTON_UP = 0x8064;

// What both callbacks receive; it lives on the caller's stack for the call.
struct ButtonEvent {
    TButtonBase* button;
    int commandId;
    int userValue;
};

// The state pictures of a composed button; the array owns them.
using TButtonArray = std::vector<std::unique_ptr<TBackDrop>>;

// Milliseconds spent creating text and flex buttons over the run, for the shell's start-up report.
// User-interface thread only.
struct ButtonTimings {
    std::uint64_t textCreate = 0;
    std::uint64_t flexCreate = 0;
    // The milliseconds of the clock the totals are taken with.
    static std::uint64_t Now();
};
ButtonTimings& GetButtonTimings();

class TButtonBase : public TWnd {
public:
    using BOOL = framework::BOOL;
    enum ClickMode : int { CLICK_MESSAGE = 0, CLICK_CALLBACK = 1 };

    TButtonBase();
    ~TButtonBase() override;

    // A hidden child window "TButton" of `owner`, which receives the clicks and supplies palette,
    // background and bar offset; the owner shows it when it is ready.
    virtual BOOL Create(int x, int y, int width, int height, TWnd* owner);
    virtual void OnPress(int x, int y, UINT flags);
    virtual void OnRelease(int x, int y, UINT flags);
    virtual void OnMouseMove(int x, int y);
    virtual void OnEnter(int x, int y);
    virtual void OnLeave(int x, int y);
    // Shows a state frame; the subclasses draw it.
    virtual void SetFrame(int frame, BOOL force) {}
    virtual void SetOwnerDataA(int value) { m_nOwnerDataA = value; }
    virtual void SetKind(int kind) { m_nKind = kind; }
    // Kinds 4 and above show the disabled frame when disabled; the window itself stays enabled and
    // ignores the mouse.
    virtual void Enable(BOOL enabled);
    virtual void SetClickCallback(const TCallback* callback);
    virtual void SetHoverCallback(const TCallback* callback);
    virtual void FireClick();
    virtual void SetClickMode(int mode) { m_nClickMode = mode; }
    virtual void SetCommandId(int id) { m_nCommandId = id; }
    virtual int GetCommandId() const { return m_nCommandId; }
    virtual void SetUserValue(int value) { m_nUserValue = value; }
    virtual int GetUserValue() const { return m_nUserValue; }
    virtual void SetMouseInput(BOOL on);
    virtual void SetOwnerDataB(int value) { m_nOwnerDataB = value; }
    virtual void OnMoved() {}
    virtual void OnSized() {}
    virtual void SetTextAlignment(int code);
    virtual void SetLampPlacement(int code);
    virtual BOOL IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(BOOL enabled) { Enable(enabled); }
    // A new surface when forced, when there is none, or when the size differs.
    virtual void CreateSurface(int width, int height, BOOL force);
    using TWnd::CreateSurface;
    // The owner's background behind the button into the surface.
    virtual void CopyBackground();
    // Whether a client point counts as inside.
    virtual BOOL HitTest(int x, int y) { return 1; }

    // Kind 6 only: selected shows frame 3, unselected frame 0 (forced). 0 for other kinds.
    BOOL SetSelected(BOOL selected);

    int GetKind() const { return m_nKind; }
    int GetCurrentFrame() const { return m_nCurrentFrame; }
    int GetFrameBase() const { return m_nFrameBase; }
    int GetClickMode() const { return m_nClickMode; }
    BOOL IsSelected() const { return m_bSelected; }
    BOOL IsHover() const { return m_bHover; }
    BOOL IsPressed() const { return m_bPressed; }
    BOOL IsTracking() const { return m_bTracking; }
    BOOL IsClickPending() const { return m_bClickPending; }
    BOOL IsRendered() const { return m_bRendered; }
    BOOL GetMouseInput() const { return m_bMouseInput; }
    TWnd* GetOwner() const { return m_pOwner; }
    const Rect& GetRect() const { return m_rcButton; }
    int GetTextAlignment() const { return m_nTextAlignment; }
    int GetLampPlacement() const { return m_nLampPlacement; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint();
    void ReleaseMouse();
    // A picture the size of `width` x `height` filled with `fill`.
    static std::unique_ptr<TBackDrop> MakePicture(int width, int height, std::uint8_t fill);

    std::uint8_t m_nSurfaceFill = 0;
    int m_nOwnerDataB = 0;
    BOOL m_bEnabled = 1;
    BOOL m_bTracking = 0;
    int m_nOwnerDataA = 0;
    BOOL m_bRendered = 0;
    BOOL m_bPressed = 0;
    BOOL m_bHover = 0;
    BOOL m_bClickPending = 0;
    BOOL m_bMouseInput = 1;
    BOOL m_bSelected = 0;
    int m_nCommandId = 0;
    int m_nUserValue = 0;
    TWnd* m_pOwner = nullptr; // borrowed
    Rect m_rcButton;
    BlitSettings m_blitSettings;
    int m_nArtworkKeyX = 0;
    int m_nArtworkKeyY = 0;
    std::uint8_t m_artworkKey[8] = {};
    int m_nCurrentFrame = 0;
    int m_nFrameCount = 0;
    int m_nFrameBase = 0;
    int m_nSurfaceWidth = 0;
    int m_nSurfaceHeight = 0;
    int m_nKind = 1;
    std::unique_ptr<TCallback> m_pClickCallback;
    std::unique_ptr<TCallback> m_pHoverCallback;
    int m_nClickMode = CLICK_CALLBACK;
    int m_nTextAlignment = 0;
    int m_nLampPlacement = 1;
    platform::ui::Cursor m_hHandCursor;
    platform::ui::Cursor m_hArrowCursor;
    BOOL m_bSetCursor = 1;
};

#pragma once
// The base of the framework's own windows: a window of the window system bound to this object, with
// an 8-bit off-screen surface, a palette, a remembered size and a bar offset. Messages reach the
// object through WindowProc; what it does not handle goes to the default procedure, or, for a
// window made elsewhere and subclassed, to the window's own procedure. A bound parent offers the
// notifications of a bound child (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*)
// to that child's OnChildNotify before handling them itself.
#include <memory>
#include <string>
#include <vector>

#include "framework/BackDrop.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"

namespace platform::ui {
struct ShownText;
}

class TWnd {
public:
    using HWND = platform::ui::HWND;
    using UINT = platform::ui::UINT;
    using WPARAM = platform::ui::WPARAM;
    using LPARAM = platform::ui::LPARAM;
    using LRESULT = platform::ui::LRESULT;
    using DWORD = platform::ui::DWORD;
    using Rect = platform::ui::Rect;

    TWnd();
    virtual ~TWnd();
    TWnd(const TWnd&) = delete;
    TWnd& operator=(const TWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }
    bool HasWindow() const { return m_hWnd && platform::ui::isWindow(m_hWnd); }
    // The object behind a window made by this class, or null.
    static TWnd* FromHandle(HWND hwnd);

    virtual TBackDrop* GetSurface() { return m_pSurface.get(); }
    virtual platform::ui::Palette* GetPalette() { return m_pPalette; }
    virtual void SetPalette(platform::ui::Palette* palette) { m_pPalette = palette; }
    virtual void SetBarOffset(int offset) { m_nBarOffset = offset; }
    virtual int GetBarOffset() const { return m_nBarOffset; }
    // The first call of the run registers the framework's window class with this window's class
    // style; every later window uses that class.
    virtual bool CreateChildWindow(DWORD exStyle, DWORD style, const Rect& rect, TWnd* parent);
    virtual int GetHeight() const { return m_nHeight; }
    virtual void SetHeight(int height) { m_nHeight = height; }
    virtual int GetWidth() const { return m_nWidth; }
    virtual void SetWidth(int width) { m_nWidth = width; }
    // False (and nothing changes) when not forced and the size is the remembered one.
    virtual bool CreateSurface(int width, int height, std::uint8_t fillIndex, bool force);

    bool IsVisible() const { return m_bVisible; }
    // The message this thread's innermost window procedure is handling; 0 outside one.
    static UINT GetCurrentMessage();
    void DestroyWindow();

    // Binds this object to a window made elsewhere (a control of a dialog template): the window's
    // own procedure becomes Default. False when either is bound already.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(UINT id, TWnd* parent);
    // Gives the window its own procedure back and unbinds it; the window, or none.
    HWND UnsubclassWindow();
    // A notification this window sent to its parent, offered back to it first; true with `result`
    // set when handled, and the parent then does nothing more with it.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) { return false; }
    // Offers `message`, as the parent `parent` received it, to the bound child that sent it.
    static bool ReflectChildNotify(HWND parent, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The texts the window shows (WM_GETSHOWNTEXTS), each laid out as the window draws it. A bound
    // standard control answers by its own procedure; controls that draw their own texts override.
    virtual void ReportShownTexts(std::vector<platform::ui::ShownText>& texts);

    // A message taken by the message loop, before it is translated and dispatched: a key first to
    // the key reader, when one is set; then to the object of the window it is for, then to those
    // of its parents; true drops it.
    virtual bool PreTranslateMessage(const platform::ui::MSG& message) { return false; }
    static bool WalkPreTranslateTree(const platform::ui::MSG& message);
    // The window that sees every key before the window with the focus does (a menu open over the
    // screen, which holds no focus), or none; the one set last, user-interface thread only.
    static void SetKeyReader(TWnd* reader);
    static TWnd* GetKeyReader();

    // Expires when this object is destroyed: a handler that calls out (sends a message, runs a
    // callback) checks it before touching the object again.
    std::weak_ptr<const void> GetLifeToken() const { return m_life; }

protected:
    // Creates the window of `className` (registered by the caller) bound to this object.
    bool CreateBound(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                     const Rect& rect, HWND parent, UINT id);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The handling of the window's class: the default procedure here, a dialog's own for dialogs.
    virtual LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);
    // Binds a window made elsewhere (a dialog from its template) to this object; Detach undoes it.
    void Attach(HWND hwnd);
    void Detach();
    // Called once a window is subclassed, before any of its messages reach this object.
    virtual void PreSubclassWindow() {}
    // The procedure of every class whose windows are bound to objects.
    static LRESULT BoundProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    std::unique_ptr<TBackDrop> m_pSurface;
    platform::ui::Palette* m_pPalette = nullptr; // borrowed
    UINT m_nClassStyle;
    int m_nBarOffset = 0;
    int m_nHeight = 0;
    int m_nWidth = 0;
    bool m_bVisible = false;
    platform::ui::WNDPROC m_oldProc; // the window's own procedure while subclassed

private:
    std::shared_ptr<const int> m_life = std::make_shared<const int>(0);
};

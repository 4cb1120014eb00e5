#pragma once
// The base of the framework's own windows: a window of the window system bound to this object, with
// an 8-bit off-screen surface, a palette, a remembered size and a bar offset. Messages reach the
// object through WindowProc; what it does not handle goes to the default procedure.
#include <memory>
#include <string>

#include "framework/BackDrop.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"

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
};

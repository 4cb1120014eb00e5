#pragma once
// The window system's calls, in the platform's terms, on the current desktop (Desktop.h). Every
// call but postMessage, postQuitMessage, setTimer and killTimer belongs to the user-interface thread.
//
// In short:
//   Desktop desk;                                   // PARLAVO_UI=headless|sdl picks the back end
//   registerClass({"MyWindow", CS_DBLCLKS, proc, loadCursor(SystemCursor::Arrow), std::nullopt});
//   HWND w = createWindowEx(0, "MyWindow", "", WS_CHILD | WS_VISIBLE, rect, parent, id);
//   proc(hwnd, msg, wParam, lParam): handle WM_PAINT with PaintDC, pass the rest to defWindowProc;
//   per-window state: desk.setExtra(hwnd, std::make_unique<MyState>()), found again by getExtra.
//   postMessage from any thread; sendMessage calls the procedure directly on this thread.
//   setTimer(hwnd, id, ms) sends WM_TIMER; setTimer({}, 0, ms, callback) is a thread timer.
//   desk.run(onIdle) is the message loop; desk.runModalLoop(done) nests one; desk.pumpPending()
//   handles what is waiting (tests), desk.saveFrame("x.png") saves the composed frame.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Desktop.h"

namespace platform::ui {

Desktop& desktop(); // the current desktop; there must be one

inline bool registerClass(const WindowClass& cls) { return desktop().registerClass(cls); }
inline bool unregisterClass(const std::string& name) { return desktop().unregisterClass(name); }
inline HWND createWindowEx(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                           const Rect& rect, HWND parent, UINT id = 0, void* createParams = nullptr) {
    return desktop().createWindow(exStyle, className, name, style, rect, parent, id, createParams);
}
inline bool destroyWindow(HWND h) { return desktop().destroyWindow(h); }
inline bool isWindow(HWND h) { return desktop().isWindow(h); }
inline HWND getParent(HWND h) { return desktop().getParent(h); }
inline HWND setParent(HWND h, HWND parent) { return desktop().setParent(h, parent); }
inline HWND getWindow(HWND h, UINT rel) { return desktop().getWindow(h, rel); }
inline HWND getDlgItem(HWND parent, UINT id) { return desktop().getDlgItem(parent, id); }
inline UINT getDlgCtrlID(HWND h) { return desktop().getDlgCtrlID(h); }
inline UINT setDlgCtrlID(HWND h, UINT id) { return desktop().setDlgCtrlID(h, id); }
inline std::string getWindowText(HWND h) { return desktop().getWindowText(h); }
inline bool setWindowText(HWND h, const std::string& t) { return desktop().setWindowText(h, t); }
inline DWORD getStyle(HWND h) { return desktop().getStyle(h); }
inline DWORD getExStyle(HWND h) { return desktop().getExStyle(h); }
inline WNDPROC setWindowProc(HWND h, WNDPROC proc) { return desktop().setWindowProc(h, std::move(proc)); }
inline LRESULT callWindowProc(const WNDPROC& proc, HWND h, UINT m, WPARAM w, LPARAM l) {
    return proc ? proc(h, m, w, l) : desktop().defWindowProc(h, m, w, l);
}
inline LRESULT defWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) { return desktop().defWindowProc(h, m, w, l); }

inline Rect getWindowRect(HWND h) { return desktop().getWindowRect(h); }
inline Rect getClientRect(HWND h) { return desktop().getClientRect(h); }
inline Point clientToScreen(HWND h, Point p) { return desktop().clientToScreen(h, p); }
inline Point screenToClient(HWND h, Point p) { return desktop().screenToClient(h, p); }
// A rectangle in `from`'s client coordinates seen from `to`'s (null: the screen).
Rect mapWindowRect(HWND from, HWND to, const Rect& r);
// The part of a window the screen shows (screen coordinates): its rectangle inside every ancestor's
// client area.
Rect shownWindowRect(HWND h);
// Whether `h` is `top` or one of its descendants.
bool isSelfOrDescendant(HWND h, HWND top);
inline bool setWindowPos(HWND h, HWND after, int x, int y, int cx, int cy, UINT flags) {
    return desktop().setWindowPos(h, after, x, y, cx, cy, flags);
}
inline bool moveWindow(HWND h, const Rect& r, bool repaint = true) { return desktop().moveWindow(h, r, repaint); }
inline bool showWindow(HWND h, int cmd) { return desktop().showWindow(h, cmd); }
inline bool isWindowVisible(HWND h) { return desktop().isWindowVisible(h); }
inline bool enableWindow(HWND h, bool enable) { return desktop().enableWindow(h, enable); }
inline bool isWindowEnabled(HWND h) { return desktop().isWindowEnabled(h); }
inline bool setWindowRgn(HWND h, std::optional<Region> r, bool redraw) {
    return desktop().setWindowRgn(h, std::move(r), redraw);
}
inline HWND windowFromPoint(Point screen) { return desktop().windowFromPoint(screen); }
// The child of `parent` under a client point, leaving out hidden or disabled ones as `skip` says.
inline HWND childWindowFromPointEx(HWND parent, Point client, UINT skip) {
    return desktop().childWindowFromPoint(parent, client, skip);
}

inline bool invalidateRect(HWND h, const Rect* r, bool erase) { return desktop().invalidateRect(h, r, erase); }
inline bool invalidateRgn(HWND h, const Region* r, bool erase) { return desktop().invalidateRgn(h, r, erase); }
inline bool validateRect(HWND h, const Rect* r) { return desktop().validateRect(h, r); }
inline bool redrawWindow(HWND h, const Rect* r, const Region* rgn, UINT flags) {
    return desktop().redrawWindow(h, r, rgn, flags);
}
inline bool updateWindow(HWND h) { return desktop().updateWindow(h); }
inline bool lockWindowUpdate(HWND h) { return desktop().lockWindowUpdate(h); }

inline HWND setCapture(HWND h) { return desktop().setCapture(h); }
inline bool releaseCapture() { return desktop().releaseCapture(); }
inline HWND getCapture() { return desktop().getCapture(); }
// A bitmap caret per window, shown over it by the compositor; made hidden, hides nest.
inline void createCaret(HWND h, Bitmap image) { desktop().createCaret(h, std::move(image)); }
inline bool destroyCaret(HWND h) { return desktop().destroyCaret(h); }
inline bool setCaretPos(HWND h, Point client) { return desktop().setCaretPos(h, client); }
inline std::optional<Point> getCaretPos(HWND h) { return desktop().getCaretPos(h); }
inline bool showCaret(HWND h) { return desktop().showCaret(h); }
inline bool hideCaret(HWND h) { return desktop().hideCaret(h); }
inline HWND setFocus(HWND h) { return desktop().setFocus(h); }
inline HWND getFocus() { return desktop().getFocus(); }
inline short getKeyState(int vk) { return desktop().getKeyState(vk); }
inline Point getCursorPos() { return desktop().getCursorPos(); }
inline Cursor setCursor(Cursor c) { return desktop().setCursor(c); }

// Any thread.
// `payload` (what lParam points into) lives until the message's handler has returned.
bool postMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload = {});
void postQuitMessage(int code);
UINT_PTR setTimer(HWND h, UINT_PTR id, UINT elapseMs, TIMERPROC proc = {});
bool killTimer(HWND h, UINT_PTR id);

inline LRESULT sendMessage(HWND h, UINT msg, WPARAM w, LPARAM l) { return desktop().sendMessage(h, msg, w, l); }
inline bool getMessage(MSG& m, HWND filter = {}, UINT first = 0, UINT last = 0) {
    return desktop().getMessage(m, filter, first, last);
}
inline bool peekMessage(MSG& m, HWND filter, UINT first, UINT last, UINT flags) {
    return desktop().peekMessage(m, filter, first, last, flags);
}
inline bool translateMessage(const MSG& m) { return desktop().translateMessage(m); }
inline LRESULT dispatchMessage(const MSG& m) { return desktop().dispatchMessage(m); }

inline std::string getClipboardText() { return desktop().getClipboardText(); }
inline void setClipboardText(const std::string& cp1252) { desktop().setClipboardText(cp1252); }

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
// The standard vertical scroll bar: its width, its arrows' height and its thumb's height.
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CYVTHUMB = 9;
inline constexpr int kStandardScrollBarSize = 16;
int getSystemMetrics(int index);

// A message box drawn by the window system, modal to `owner`. With a test hook it answers what the
// hook says; headless without a hook it answers its default button, so no run can block on one.
int messageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
// The captions (cp1252, "&" before the key letter) of the buttons a box of `type` shows, in the
// user's language as the locale variables name it (English when the program knows it not).
std::vector<std::string> messageBoxButtonCaptions(UINT type);
// For a hook that lets the box be answered by input: the answer given so far (0: none yet, or no box),
// and the box's buttons with their ids, labels (without '&') and client rectangles.
struct MessageBoxButton {
    int id;
    std::string label;
    Rect rect;
};
int messageBoxAnswer(HWND box);
std::vector<MessageBoxButton> messageBoxButtons(HWND box);

// Painting a window in WM_PAINT: validates the update region, erases first when asked.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd);
    DeviceContext& dc() { return dc_; }
    const Rect& paintRect() const { return paintRect_; } // rcPaint, client coordinates
    bool erased() const { return erased_; }              // fErase answered by WM_ERASEBKGND

private:
    DeviceContext dc_;
    Rect paintRect_;
    bool erased_ = true;
};

} // namespace platform::ui

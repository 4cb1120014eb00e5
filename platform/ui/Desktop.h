#pragma once
// The window system: one desktop per process, owned by the user-interface thread that made it. It
// answers the calls of WindowSystem.h through three parts and a display back end:
//   WindowTree    handles, classes, parents and z-order, geometry, hit-testing;
//   Compositor    what windows owe the screen, device contexts, the composed frame and presenting;
//   MessageQueue  posts and sends from any thread, quit, timers, raw input; with the InputRouter,
//                 which turns input into messages and keeps capture, focus and the cursor.
// The desktop itself runs the window procedures: creation and destruction, moves, painting and the
// message loops, where the parts meet. A message to a destroyed window is dropped.
//
// The free functions in WindowSystem.h reach the current desktop; tests make one per test.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/InputRouter.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Region.h"
#include "platform/ui/WindowTree.h"

namespace platform::ui {

// What a message box asks; the test hook answers it.
struct MessageBoxRequest {
    HWND owner;
    HWND box; // the box's window, drawn and shown while the hook runs
    std::string text;
    std::string caption;
    UINT type = MB_OK;
};
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;

enum class BackendKind {
    FromEnvironment, // PARLAVO_UI=headless|sdl; unset: SDL when a display is set, else headless
    Headless,
    Sdl,
};

struct DesktopOptions {
    BackendKind backend = BackendKind::FromEnvironment;
    Size screen{1024, 768};
    Size window{1032, 776}; // the SDL window; the frame is scaled into it
    bool maximised = false;
    std::string title = "Parlavo";
    // No frame of the window manager's: a top-level window's caption (WM_NCHITTEST answering
    // HTCAPTION) is where the display's window is moved.
    bool borderless = false;
    // See SdlOptions::fitDisplay.
    bool fitDisplay = false;
    // See SdlOptions::heapAheadOfRenderer.
    std::size_t heapAheadOfRenderer = 0;
};

class Desktop {
public:
    explicit Desktop(DesktopOptions options = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The desktop of the process, or null.
    static Desktop* current();

    bool headless() const { return backend_->headless(); }
    Backend& backend() { return *backend_; }
    Size screenSize() const { return compositor_.screenSize(); }
    HWND desktopWindow() const { return tree_.root(); }
    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    // The composed frame. Paint first (pumpPending) to see the windows' latest drawing.
    const Bitmap& frame() const { return compositor_.frame(); }
    Bitmap& frameForDrawing() { return compositor_.frameForDrawing(); }
    // The frame as the display shows it: with the shown carets laid over it.
    Bitmap composedFrame() const { return compositor_.composedFrame(); }
    // Without a caret the frame is saved as it stands, without a copy.
    bool saveFrame(const std::filesystem::path& png) const {
        return compositor_.hasCarets() ? savePng(composedFrame(), png) : savePng(frame(), png);
    }
    int presentedFrames() const { return compositor_.presented(); }
    // Nothing drawn since the last present waits to be shown.
    bool drawingShown() const { return compositor_.drawingShown(); }
    void present() { compositor_.present(); }
    // Runs `then` on this thread right after the first frame has been presented (at once when it
    // has been): work that can wait stays out of the way of the program's first picture.
    void afterFirstPresent(std::function<void()> then) { compositor_.afterFirstPresent(std::move(then)); }

    // Dispatches every message already waiting, paints, and returns without waiting.
    void pumpPending();
    // Paints every window that owes a paint and presents what changed, handling no other message: a
    // wait that keeps input out still shows what was drawn before it.
    void showPendingDrawing();

    // Injected input, as if it came from the display (screen coordinates).
    void inject(InputEvent event) { queue_.inject(std::move(event)); }
    void injectMouseMove(Point p);
    void injectMouseDown(Point p, MouseButton b = MouseButton::Left);
    void injectMouseUp(Point p, MouseButton b = MouseButton::Left);
    void injectClick(Point p, MouseButton b = MouseButton::Left);
    void injectKey(int vk); // down and up
    void injectText(const std::string& cp1252);

    void setMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    const MessageBoxHook& messageBoxHook() const { return messageBoxHook_; }

    // The monotonic clock of timers and message times, in ms; injectable for tests.
    using Clock = MessageQueue::Clock;
    void setClock(Clock clock) { queue_.setClock(std::move(clock)); }
    std::uint64_t now() const { return queue_.now(); }

    // ---- the operations behind WindowSystem.h ----
    // The window tree (Desktop.cpp).
    bool registerClass(const WindowClass& cls) { return tree_.registerClass(cls); }
    // False while a window of the class exists, or when no such class is registered.
    bool unregisterClass(const std::string& name);
    HWND createWindow(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                      const Rect& rect, HWND parent, UINT id, void* createParams);
    bool destroyWindow(HWND hwnd);
    bool isWindow(HWND hwnd) const { return tree_.isWindow(hwnd); }
    HWND getParent(HWND hwnd) const { return tree_.parentOf(hwnd); }
    HWND getOwner(HWND hwnd) const;
    HWND setParent(HWND hwnd, HWND parent);
    HWND getWindow(HWND hwnd, UINT relation) const { return tree_.relative(hwnd, relation); }
    std::vector<HWND> children(HWND hwnd) const { return tree_.children(hwnd); } // bottom to top
    HWND getDlgItem(HWND parent, UINT id) const { return tree_.childWithId(parent, id); }
    UINT getDlgCtrlID(HWND hwnd) const;
    // Gives a window another control id; answers the previous one (0 for no window).
    UINT setDlgCtrlID(HWND hwnd, UINT id);
    std::string getWindowText(HWND hwnd) const;
    bool setWindowText(HWND hwnd, const std::string& text);
    std::string getClassName(HWND hwnd) const;
    UINT getClassStyle(HWND hwnd) const;
    DWORD getStyle(HWND hwnd) const;
    DWORD getExStyle(HWND hwnd) const;
    DWORD setStyle(HWND hwnd, DWORD style);
    DWORD setExStyle(HWND hwnd, DWORD exStyle);
    WNDPROC setWindowProc(HWND hwnd, WNDPROC proc);
    WNDPROC getWindowProc(HWND hwnd) const;
    void* setUserData(HWND hwnd, void* data);
    void* getUserData(HWND hwnd) const;
    void setExtra(HWND hwnd, std::unique_ptr<WindowExtra> extra);
    WindowExtra* getExtra(HWND hwnd) const;

    Rect getWindowRect(HWND hwnd) const; // screen coordinates
    Rect getClientRect(HWND hwnd) const; // (0, 0, width, height)
    Point clientToScreen(HWND hwnd, Point p) const;
    Point screenToClient(HWND hwnd, Point p) const;
    bool setWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    bool moveWindow(HWND hwnd, const Rect& rect, bool repaint);
    bool showWindow(HWND hwnd, int cmd);
    bool isWindowVisible(HWND hwnd) const;
    bool enableWindow(HWND hwnd, bool enable);
    bool isWindowEnabled(HWND hwnd) const { return tree_.isEnabled(hwnd); }
    bool setWindowRgn(HWND hwnd, std::optional<Region> region, bool redraw); // window coordinates
    std::optional<Region> getWindowRgn(HWND hwnd) const;
    HWND windowFromPoint(Point screen);
    // A press here lets the window manager move the display's window: the caption (HTCAPTION) of
    // a window that fills the screen.
    bool movesDisplay(Point screen);
    HWND childWindowFromPoint(HWND parent, Point client, UINT skip = 0) const { return tree_.childAt(parent, client, skip); }

    // The compositor (DesktopPaint.cpp).
    bool invalidateRect(HWND hwnd, const Rect* rect, bool erase);
    bool invalidateRgn(HWND hwnd, const Region* region, bool erase);
    bool validateRect(HWND hwnd, const Rect* rect);
    bool redrawWindow(HWND hwnd, const Rect* rect, const Region* region, UINT flags);
    // Holds the painting of one window and its descendants; null paints what they owe and shows it.
    bool lockWindowUpdate(HWND hwnd);
    bool updateWindow(HWND hwnd);
    bool getUpdateRect(HWND hwnd, Rect* rect) const;

    // Input: the router keeps capture, focus, keys and the cursor.
    HWND setCapture(HWND hwnd) { return input_.setCapture(hwnd); }
    bool releaseCapture() { return input_.releaseCapture(); }
    HWND getCapture() const { return input_.capture(); }
    HWND setFocus(HWND hwnd) { return input_.setFocus(hwnd); }
    HWND getFocus() const { return input_.focus(); }
    HWND setActiveWindow(HWND hwnd) { return input_.setActiveWindow(hwnd); }
    HWND getActiveWindow() const { return input_.activeWindow(); }
    short getKeyState(int vk) const { return input_.keyState(vk); }
    Point getCursorPos() const { return input_.cursorPos(); }
    Cursor setCursor(Cursor cursor) { return input_.setCursor(cursor); }
    Cursor getCursor() const { return input_.cursor(); }
    Cursor createCursor(CursorImage image) { return input_.createCursor(std::move(image)); }

    // Carets, one a window at most (see Compositor).
    void createCaret(HWND hwnd, Bitmap image) { compositor_.createCaret(hwnd, std::move(image)); }
    bool destroyCaret(HWND hwnd) { return compositor_.destroyCaret(hwnd); }
    bool setCaretPos(HWND hwnd, Point client) { return compositor_.setCaretPos(hwnd, client); }
    std::optional<Point> getCaretPos(HWND hwnd) const { return compositor_.caretPos(hwnd); }
    bool showCaret(HWND hwnd) { return compositor_.showCaret(hwnd); }
    bool hideCaret(HWND hwnd) { return compositor_.hideCaret(hwnd); }
    bool isCaretShown(HWND hwnd) const { return compositor_.caretShown(hwnd); }
    // The message queue (DesktopMessages.cpp).
    // `payload` (what lParam points into) lives as long as the message does.
    bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, std::shared_ptr<void> payload = {});
    LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void postQuitMessage(int code) { queue_.postQuit(code); }
    bool getMessage(MSG& msg, HWND filter, UINT first, UINT last);
    bool peekMessage(MSG& msg, HWND filter, UINT first, UINT last, UINT flags);
    void waitMessage();
    bool translateMessage(const MSG& msg);
    LRESULT dispatchMessage(const MSG& msg);
    // The message loop with an idle step: `onIdle(count)` runs while the queue is empty until it
    // answers false. Answers the exit code of WM_QUIT.
    int run(const std::function<bool(long)>& onIdle = {});
    // A nested loop that runs until `done()` holds; answers false when WM_QUIT ended it (the quit
    // is posted again for the outer loop).
    bool runModalLoop(const std::function<bool()>& done);
    // A look at every message the loops take (pumpPending's too), before it is translated and
    // dispatched: true drops it. The application's windows see their keys there first.
    using PreTranslate = std::function<bool(const MSG&)>;
    void setPreTranslate(PreTranslate filter) { preTranslate_ = std::move(filter); }
    bool hasPreTranslate() const { return static_cast<bool>(preTranslate_); }
    bool preTranslate(const MSG& msg) const { return preTranslate_ && preTranslate_(msg); }

    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool killTimer(HWND hwnd, UINT_PTR id) { return queue_.killTimer(hwnd, id); }

    std::string getClipboardText() { return backend_->clipboardText(); }
    void setClipboardText(const std::string& cp1252) { backend_->setClipboardText(cp1252); }
    // The icon the display shows for the program: the class icon of the newest top-level window that has one.
    std::shared_ptr<const Bitmap> displayIcon() const { return displayIcon_; }

    // Device contexts: a window's client area or whole window, clipped to what is visible.
    DeviceContext clientDC(HWND hwnd);
    DeviceContext windowDC(HWND hwnd);
    void markFrameDirty() { compositor_.markDirty(); }

    // The paint bookkeeping of a window, used by PaintDC.
    using PaintStart = platform::ui::PaintStart;
    PaintStart beginPaint(HWND hwnd);

    // The default handling of messages (DefWindowProc.cpp).
    LRESULT defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    // Asks for the client area (WM_NCCALCSIZE) after the window's rectangle or frame changed.
    void applyNcCalc(HWND hwnd);
    // WM_DESTROY down the tree, WM_NCDESTROY back up, then the handles go.
    void destroyTree(HWND hwnd);
    // What a shown window covers on the screen, to repaint when that changes.
    Region covered(HWND hwnd) const;
    bool fetch(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool wait);
    MSG paintMessage(HWND hwnd) const;

    DesktopOptions options_;
    std::unique_ptr<Backend> backend_;
    std::thread::id uiThread_;
    // The parts, in the order they depend on each other.
    MessageQueue queue_;
    WindowTree tree_;
    Compositor compositor_;
    InputRouter input_;

    std::shared_ptr<const Bitmap> displayIcon_;
    MessageBoxHook messageBoxHook_;
    PreTranslate preTranslate_;
    // Window procedures running on this thread; destroyed windows' records are freed at depth 0.
    int callDepth_ = 0;
};

} // namespace platform::ui

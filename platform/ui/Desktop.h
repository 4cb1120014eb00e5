#pragma once
// The window system: one desktop per process, owned by the user-interface thread that made it.
// It keeps the window tree (top-level and child windows with classes, styles, rectangles, z-order,
// regions, capture, focus and cursors), the message queue (post from any thread, send on the
// user-interface thread, peek, nested loops, idle, quit), window and thread timers scheduled against
// a monotonic clock, and the composition of every window into one 32-bit frame that the back end
// presents. A message to a destroyed window is dropped.
//
// The free functions in WindowSystem.h reach the current desktop; tests make one per test.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Backend.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Region.h"

namespace platform::ui {

// Per-window state that a window class keeps; owned by the window, destroyed after WM_NCDESTROY.
class WindowExtra {
public:
    virtual ~WindowExtra() = default;
};

struct Cursor {
    int id = 0; // 0: none (keep the current one)
    friend bool operator==(const Cursor&, const Cursor&) = default;
};
Cursor loadCursor(SystemCursor cursor);

struct WindowClass {
    std::string name; // compared without regard to case
    UINT style = 0;   // CS_*
    WNDPROC proc;     // null: the default procedure
    Cursor cursor;    // set by the default WM_SETCURSOR handling
    std::optional<COLORREF> background; // filled by the default WM_ERASEBKGND handling
    std::shared_ptr<const Bitmap> icon = nullptr; // shown by the display for top-level windows of the class
};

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
    Size screenSize() const { return frame_.width() ? Size{frame_.width(), frame_.height()} : Size{}; }
    HWND desktopWindow() const { return rootHandle_; }
    bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }

    // The composed frame. Paint first (pumpPending) to see the windows' latest drawing.
    const Bitmap& frame() const { return frame_; }
    Bitmap& frameForDrawing() { return frame_; }
    bool saveFrame(const std::filesystem::path& png) const { return savePng(frame_, png); }
    int presentedFrames() const { return presented_; }
    void present();

    // Dispatches every message already waiting, paints, and returns without waiting.
    void pumpPending();

    // Injected input, as if it came from the display (screen coordinates).
    void inject(InputEvent event);
    void injectMouseMove(Point p);
    void injectMouseDown(Point p, MouseButton b = MouseButton::Left);
    void injectMouseUp(Point p, MouseButton b = MouseButton::Left);
    void injectClick(Point p, MouseButton b = MouseButton::Left);
    void injectKey(int vk); // down and up
    void injectText(const std::string& cp1252);

    void setMessageBoxHook(MessageBoxHook hook) { messageBoxHook_ = std::move(hook); }
    const MessageBoxHook& messageBoxHook() const { return messageBoxHook_; }

    // The monotonic clock of timers and message times, in ms; injectable for tests.
    using Clock = std::function<std::uint64_t()>;
    void setClock(Clock clock);
    std::uint64_t now() const;

    // ---- the operations behind WindowSystem.h ----
    bool registerClass(const WindowClass& cls);
    HWND createWindow(DWORD exStyle, const std::string& className, const std::string& name, DWORD style,
                      const Rect& rect, HWND parent, UINT id, void* createParams);
    bool destroyWindow(HWND hwnd);
    bool isWindow(HWND hwnd) const;
    HWND getParent(HWND hwnd) const;
    HWND getOwner(HWND hwnd) const;
    HWND setParent(HWND hwnd, HWND parent);
    HWND getWindow(HWND hwnd, UINT relation) const;
    std::vector<HWND> children(HWND hwnd) const; // bottom to top
    HWND getDlgItem(HWND parent, UINT id) const;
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
    bool isWindowEnabled(HWND hwnd) const;
    bool setWindowRgn(HWND hwnd, std::optional<Region> region, bool redraw); // window coordinates
    std::optional<Region> getWindowRgn(HWND hwnd) const;
    HWND windowFromPoint(Point screen);
    HWND childWindowFromPoint(HWND parent, Point client) const;

    bool invalidateRect(HWND hwnd, const Rect* rect, bool erase);
    bool invalidateRgn(HWND hwnd, const Region* region, bool erase);
    bool validateRect(HWND hwnd, const Rect* rect);
    bool redrawWindow(HWND hwnd, const Rect* rect, const Region* region, UINT flags);
    bool updateWindow(HWND hwnd);
    bool getUpdateRect(HWND hwnd, Rect* rect) const;

    HWND setCapture(HWND hwnd);
    bool releaseCapture();
    HWND getCapture() const;
    HWND setFocus(HWND hwnd);
    HWND getFocus() const;
    HWND setActiveWindow(HWND hwnd);
    HWND getActiveWindow() const;
    short getKeyState(int vk) const;
    Point getCursorPos() const { return cursorPos_; }
    Cursor setCursor(Cursor cursor);
    Cursor getCursor() const { return cursor_; }
    // A custom cursor; an image made before gives its cursor again.
    Cursor createCursor(CursorImage image);

    bool postMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT sendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void postQuitMessage(int code);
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

    UINT_PTR setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
    bool killTimer(HWND hwnd, UINT_PTR id);

    std::string getClipboardText() { return backend_->clipboardText(); }
    void setClipboardText(const std::string& cp1252) { backend_->setClipboardText(cp1252); }
    // The icon the display shows for the program: the class icon of the newest top-level window that has one.
    std::shared_ptr<const Bitmap> displayIcon() const { return displayIcon_; }

    // Device contexts: a window's client area or whole window, clipped to what is visible.
    DeviceContext clientDC(HWND hwnd);
    DeviceContext windowDC(HWND hwnd);
    void markFrameDirty() { frameDirty_ = true; }

    // The paint bookkeeping of a window, used by PaintDC.
    struct PaintStart {
        Region clip; // screen coordinates
        Point origin;
        Rect paintRect;
        bool erase = false;
        bool valid = false;
    };
    PaintStart beginPaint(HWND hwnd);

    LRESULT defWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    struct Win;
    struct Timer {
        HWND hwnd;
        UINT_PTR id = 0;
        UINT period = 1;
        std::uint64_t due = 0;
        TIMERPROC proc;
    };
    struct CrossSend;

    Win* find(HWND hwnd) const;
    HWND allocate(std::unique_ptr<Win> w);
    void release(HWND hwnd);
    void destroyTree(HWND hwnd);
    Point screenOrigin(const Win& w) const;
    Point clientScreenOrigin(const Win& w) const;
    Rect screenRect(const Win& w) const;
    Rect clientScreenRect(const Win& w) const;
    Region shapeScreen(const Win& w) const;
    bool visibleChain(const Win& w) const;
    Region visibleRegion(const Win& w) const; // where the window may draw, children included
    Region windowPaintRegion(const Win& w) const;
    Region clientPaintRegion(const Win& w) const;
    std::vector<Win*> paintOrder() const;
    void invalidateScreen(const Region& area, bool erase);
    void invalidateFrom(Win& w, const Region& area, bool erase);
    void applyNcCalc(Win& w);
    HWND hitTest(Point screen, LRESULT* code);
    HWND hitChildren(const Win& parent, Point screen, LRESULT* code);
    HWND topLevelOf(HWND hwnd) const;
    bool inSubtree(HWND hwnd, HWND root) const;

    void collectInput(int timeoutMs);
    void convertInput(const InputEvent& e);
    void deliverCrossSends();
    bool fetch(MSG& out, HWND filter, UINT first, UINT last, bool remove, bool wait);
    bool takeTimer(MSG& out, HWND filter, bool remove);
    int msUntilNextTimer();
    void paintFrame(Win& w);

    DesktopOptions options_;
    std::unique_ptr<Backend> backend_;
    std::shared_ptr<const Bitmap> displayIcon_;
    std::thread::id uiThread_;
    Bitmap frame_;
    bool frameDirty_ = true;
    int presented_ = 0;
    Clock clock_;
    std::chrono::steady_clock::time_point epoch_;

    std::map<std::string, WindowClass> classes_; // keyed by lower-case name
    std::vector<std::unique_ptr<Win>> slots_;
    std::vector<std::uint32_t> generations_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::unique_ptr<Win>> graveyard_; // freed windows outlive the calls on their stack
    HWND rootHandle_;
    int callDepth_ = 0;

    // Guards posted_, crossSends_, quit_ and quitCode_: posts come from any thread.
    mutable std::mutex queueMutex_;
    std::deque<MSG> posted_;
    std::deque<std::shared_ptr<CrossSend>> crossSends_;
    bool quit_ = false;
    int quitCode_ = 0;
    std::deque<InputEvent> rawInput_; // user-interface thread only
    std::deque<MSG> input_;           // user-interface thread only
    std::vector<InputEvent> pendingEvents_;
    // Guards injected_: tests may inject from another thread.
    std::mutex injectMutex_;
    std::vector<InputEvent> injected_;

    // Guards timers_ and nextThreadTimerId_: timers may be set and killed from any thread.
    mutable std::mutex timerMutex_;
    std::vector<Timer> timers_;
    UINT_PTR nextThreadTimerId_ = 0x7F00;

    HWND capture_;
    HWND focus_;
    HWND active_;
    HWND lastMouseWindow_;
    Point cursorPos_{-1, -1};
    std::array<bool, 256> keyDown_{};
    // A top-level window dragged by its caption (a press that hit HTCAPTION) until the button is up.
    struct Move {
        HWND hwnd;
        Point grab; // the pressed point relative to the window's top-left corner
    };
    std::optional<Move> moving_;
    struct Click {
        std::uint64_t time = 0;
        Point point;
        HWND hwnd;
        MouseButton button = MouseButton::Left;
        bool valid = false;
    } lastClick_;
    Cursor cursor_;
    std::map<int, CursorImage> customCursors_;
    int nextCursorId_ = 100;
    MessageBoxHook messageBoxHook_;
};

} // namespace platform::ui

#pragma once
// The input side of the message queue, on the user-interface thread: turns the display's raw events
// into mouse and keyboard messages for the window under the mouse, the capture or the focus, and
// keeps what that needs (capture, focus, active window, key states, cursor, a caption drag, the last
// press for double clicks). It reaches windows through the desktop's calls.

#include <array>
#include <deque>
#include <map>
#include <optional>

#include "platform/ui/Backend.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowTree.h"

namespace platform::ui {

class Desktop;

class InputRouter {
public:
    InputRouter(Desktop& desktop, const WindowTree& tree, MessageQueue& queue, Backend& backend);

    // Routes raw input until a message is waiting and takes the first that fits the filter. Input
    // is routed only when it is taken, so capture and focus set by earlier input apply to it.
    bool take(MSG& out, HWND filter, UINT first, UINT last, bool remove);

    HWND setCapture(HWND h);
    // Let go on the move that took the mouse off the holder, that move is handed on: the window
    // under the mouse hears it before any later input, so a press that follows at once finds it
    // hovered.
    bool releaseCapture();
    HWND capture() const;
    HWND setFocus(HWND h);
    HWND focus() const;
    HWND setActiveWindow(HWND h);
    HWND activeWindow() const;
    short keyState(int vk) const;
    Point cursorPos() const { return cursorPos_; }
    Cursor setCursor(Cursor cursor);
    Cursor cursor() const { return cursor_; }
    // A custom cursor; an image made before gives its cursor again.
    Cursor createCursor(CursorImage image);

    // A press on a caption drags its top-level window until the button is released.
    void startCaptionDrag(HWND top, Point grab);

    // A window hidden, disabled or destroyed gives up what its subtree holds.
    void loseFocusIn(HWND subtree); // the focus owner hears WM_KILLFOCUS
    void loseCaptureIn(HWND subtree);
    // The activation passes on (to the owner, else the main window), and that window's focus comes
    // back where it was when it last lost the activation.
    void loseActivationIn(HWND subtree);
    void forget(HWND destroyed);

private:
    void route(const InputEvent& e);
    // `owed`: the move a capture's release owes the window under the mouse, which has not moved.
    void routeMouse(const InputEvent& e, DWORD time, bool owed = false);
    void routeOwedMove();
    // Moves a window dragged by its caption; answers whether the event was the drag's.
    bool dragCaption(const InputEvent& e, DWORD time);
    void routeKeyboard(const InputEvent& e, DWORD time);
    void routeClose();
    void routeRestored();
    void routeDisplayChanged();
    HWND keyboardTarget() const;
    // Notes where the focus is in `top`, a top-level window losing the activation.
    void keepFocusOf(HWND top);
    WPARAM mouseKeys() const;

    Desktop& desktop_;
    const WindowTree& tree_;
    MessageQueue& queue_;
    Backend& backend_;
    std::deque<MSG> routed_;

    HWND capture_;
    HWND focus_;
    HWND active_;
    std::map<HWND, HWND> lastFocus_; // a top-level window's focus when it last lost the activation
    Point cursorPos_{-1, -1};
    HWND lastMoveHolder_;   // the capture holder the last mouse input, a move, went to
    bool moveOwed_ = false; // that move was turned down: the window under the mouse hears it next
    std::array<bool, 256> keyDown_{};
    struct CaptionDrag {
        HWND hwnd;
        Point grab; // the pressed point relative to the window's top-left corner
    };
    std::optional<CaptionDrag> drag_;
    struct Press {
        std::uint64_t time = 0;
        Point point;
        HWND hwnd;
        MouseButton button = MouseButton::Left;
        bool valid = false;
    } lastPress_; // a second press near it, soon after, is a double click
    Cursor cursor_;
    std::map<int, CursorImage> customCursors_;
    int nextCursorId_ = 100;
};

} // namespace platform::ui

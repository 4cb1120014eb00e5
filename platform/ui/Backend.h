#pragma once
// What the window system needs of a display: wait for input or a wake-up, present a frame, show a
// cursor, hold the clipboard. Two back ends exist: headless (memory only, input injected) and SDL2.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Types.h"

namespace platform::ui {

// Restored: the display's window came back from its icon. DisplayChanged: the display's size or
// usable area changed, and the display's window was fitted into it again.
enum class InputKind { MouseMove, MouseDown, MouseUp, MouseWheel, KeyDown, KeyUp, Text, Close, Restored, DisplayChanged };
enum class MouseButton { Left, Right, Middle };

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    Point point;                            // screen coordinates (mouse)
    MouseButton button = MouseButton::Left; // MouseDown, MouseUp
    int wheelDelta = 0;                     // MouseWheel, in 120ths per notch
    int vk = 0;                             // KeyDown, KeyUp: virtual key
    std::string text;                       // Text: cp1252 bytes
};

enum class SystemCursor { Arrow, Wait, Hand, IBeam, Cross, SizeAll, No, AppStarting };

// A cursor image (custom cursors), 32-bit pixels with a colour key for the transparent ones.
struct CursorImage {
    Bitmap image;
    Pixel transparent = 0xFF00FF;
    Point hotSpot;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool headless() const = 0;
    virtual Size screenSize() const = 0;
    // Appends the input that has arrived; waits up to `timeoutMs` (-1: until input or a wake-up)
    // when none has.
    virtual void wait(int timeoutMs, std::vector<InputEvent>& out) = 0;
    // Ends a wait; callable from any thread.
    virtual void wake() = 0;
    // Shows `frame`, of which only `changed` differs from what was shown last.
    virtual void present(const Bitmap& frame, const Rect& changed) = 0;
    virtual void setSystemCursor(SystemCursor cursor) = 0;
    virtual void setCustomCursor(const CursorImage& cursor) = 0;
    virtual void setTitle(const std::string& cp1252) = 0;
    virtual void setIcon(const Bitmap& icon) = 0;
    virtual std::string clipboardText() = 0; // cp1252
    virtual void setClipboardText(const std::string& cp1252) = 0;
    // Where a press lets the window manager move the display's window (a borderless window's title
    // strip); asked on the user-interface thread with screen coordinates.
    using DragTest = std::function<bool(Point screen)>;
    virtual void setDragTest(DragTest) {}
    // The display's window to its icon, and back.
    virtual void minimise() {}
    virtual void restore() {}
    // Whether a Shift key was held down when the display's window was made.
    virtual bool shiftHeldAtStart() const { return false; }
    // A box of the display's own with `text` (cp1252) and one button, waited on until it is closed;
    // false where the display has none. For a box the window system cannot draw (no face to write
    // its text with).
    virtual bool showPlainBox(const std::string& /*caption*/, const std::string& /*text*/) { return false; }
};

std::unique_ptr<Backend> makeHeadlessBackend(Size screen);

struct SdlOptions {
    Size screen{1024, 768};
    Size window{1032, 776};
    bool maximised = false;
    std::string title = "Parlavo";
    bool borderless = false; // the program draws its own title strip
    // The screen is the display's usable area, at most `screen`, and the window lies wholly inside
    // that area; when the display changes later, the window is fitted into it again (the screen,
    // and so every window's place on it, stays, scaled down where the display became smaller).
    bool fitDisplay = false;
    // Bytes of heap mapped ahead before the renderer is made, held until the first present (see
    // platform/core/HeapPrefault.h): a renderer's set-up and the first frame take their memory
    // from it without a page fault per page. 0 maps nothing.
    std::size_t heapAheadOfRenderer = 0;
};
// Null when SDL video cannot start (no display).
std::unique_ptr<Backend> makeSdlBackend(const SdlOptions& options);

} // namespace platform::ui

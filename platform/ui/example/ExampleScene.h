#pragma once
// A small scene of windows that exercises the window system: an 8-bit backdrop drawn through a
// palette, a bordered panel with a nested child, a round button cut from a colour-keyed mask over a
// window below it, a triangular window and a see-through label. Tests compare its frames; the
// framework's tests may reuse it.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/WindowSystem.h"

namespace platform::ui::example {

struct SceneEvent {
    HWND hwnd;
    UINT message;
    Point client;
};

struct Scene {
    HWND main;
    HWND panel;
    HWND nested;
    HWND below;
    HWND button;
    HWND triangle;
    HWND label;
    std::vector<SceneEvent> events; // mouse and timer messages the scene's windows received
    std::vector<std::uint8_t> backdrop; // 8-bit pixels of the main window's picture
    ColourTable colours{};
};

// The scene in a top-level window covering the screen. The returned object must outlive the windows.
std::unique_ptr<Scene> buildScene(Desktop& desktop);

// Where the display test opens a window over the shown scene (straddling the panel and the backdrop).
inline constexpr Rect kLateChild{150, 20, 230, 70};

// A plain child window of the example class that fills itself with `fill` and records its messages.
HWND createExampleChild(Scene& scene, HWND parent, const Rect& rect, COLORREF fill, const std::string& text,
                        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, DWORD exStyle = 0);

} // namespace platform::ui::example

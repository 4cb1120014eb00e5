// The animation control: one clip, the frame shown, and where a play runs to.

#include "platform/ui/controls/Animate.h"

#include <map>
#include <mutex>

#include "platform/ui/controls/ControlSupport.h"

namespace platform::ui::controls {
namespace {

constexpr UINT_PTR kFrameTimer = 1;

std::mutex g_clipsMutex; // guards clips(): the program registers them before its windows exist
std::map<int, std::shared_ptr<const AnimationClip>>& clips() {
    static std::map<int, std::shared_ptr<const AnimationClip>> table;
    return table;
}

struct AnimateState final : WindowExtra {
    std::shared_ptr<const AnimationClip> clip;
    int frame = 0;
    int from = 0;
    int to = 0;
    int repeat = 0; // plays left after this one; -1 for ever
    bool playing = false;
};

int lastFrame(const AnimateState& s) { return s.clip ? static_cast<int>(s.clip->frames.size()) - 1 : -1; }

void stop(HWND h, AnimateState& s) {
    if (s.playing) killTimer(h, kFrameTimer);
    s.playing = false;
}

LRESULT open(HWND h, AnimateState& s, LPARAM id) {
    stop(h, s);
    s.clip = id ? findAnimationClip(static_cast<int>(id)) : nullptr;
    s.frame = 0;
    invalidateRect(h, nullptr, true);
    return s.clip || id == 0 ? 1 : 0;
}

LRESULT play(HWND h, AnimateState& s, WPARAM repeat, LPARAM range) {
    if (!s.clip || s.clip->frames.empty()) return 0;
    const int last = lastFrame(s);
    const int from = LOWORD(static_cast<std::uintptr_t>(range));
    const int to = HIWORD(static_cast<std::uintptr_t>(range));
    s.from = std::min(from, last);
    s.to = to == 0xFFFF ? last : std::min(to, last);
    s.repeat = static_cast<int>(repeat) < 0 ? -1 : static_cast<int>(repeat) - 1;
    s.frame = s.from;
    stop(h, s);
    s.playing = true;
    setTimer(h, kFrameTimer, static_cast<UINT>(std::max(10, s.clip->frameMs)));
    invalidateRect(h, nullptr, false);
    return 1;
}

void advance(HWND h, AnimateState& s) {
    if (!s.playing || !s.clip) return;
    if (s.frame < s.to) {
        ++s.frame;
    } else if (s.repeat != 0) {
        if (s.repeat > 0) --s.repeat;
        s.frame = s.from;
    } else {
        stop(h, s);
        return;
    }
    invalidateRect(h, nullptr, false);
}

void paint(HWND h, AnimateState& s) {
    PaintDC paintDc(h);
    DeviceContext& dc = paintDc.dc();
    const Rect client = getClientRect(h);
    dc.fillSolidRect(client, getSysColor(COLOR_BTNFACE));
    if (!s.clip || s.frame < 0 || s.frame > lastFrame(s)) return;
    const Bitmap& frame = s.clip->frames[static_cast<std::size_t>(s.frame)];
    int x = 0, y = 0;
    if (getStyle(h) & ACS_CENTER) {
        x = (client.width() - frame.width()) / 2;
        y = (client.height() - frame.height()) / 2;
    }
    dc.bitBlt(x, y, frame.width(), frame.height(), frame, 0, 0, SRCCOPY);
}

LRESULT handleAnimate(HWND h, AnimateState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT: paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER:
        if (wParam == kFrameTimer) advance(h, s);
        return 0;
    case ACM_OPEN: return open(h, s, lParam);
    case ACM_PLAY: return play(h, s, wParam, lParam);
    case ACM_STOP: stop(h, s); return 1;
    case ACM_ISPLAYING: return s.playing ? 1 : 0;
    case WM_DESTROY: stop(h, s); return defWindowProc(h, msg, wParam, lParam);
    default: return defWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

void registerAnimationClip(int id, std::shared_ptr<const AnimationClip> clip) {
    std::lock_guard lock(g_clipsMutex);
    clips()[id] = std::move(clip);
}

std::shared_ptr<const AnimationClip> findAnimationClip(int id) {
    std::lock_guard lock(g_clipsMutex);
    const auto it = clips().find(id);
    return it == clips().end() ? nullptr : it->second;
}

bool registerAnimate() { return registerControl<AnimateState, handleAnimate>({ANIMATE_CLASS, 0}); }

int animateFrame(HWND control) {
    const AnimateState* s = controlState<AnimateState>(control);
    return s && s->clip ? s->frame : -1;
}

} // namespace platform::ui::controls

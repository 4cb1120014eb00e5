// The SDL2 back end: one window that shows the composed frame scaled to its size, mouse and
// keyboard input, text input converted to cp1252, cursors and the clipboard. The frame goes to the
// window's own surface, not through a renderer: only the changed rectangle is copied and sent to the
// display, where a renderer would compose and send the whole window at every present (on a machine
// whose GL draws in software, most of the program's time at rest).

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/core/HeapPrefault.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TypedText.h"

namespace platform::ui {
namespace {

int vkFromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    switch (k) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

// Which of the display's windows is the program's, for whoever looks at the display from outside.
void logWindowId(SDL_Window* window) {
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (SDL_GetWindowWMInfo(window, &wm) && wm.subsystem == SDL_SYSWM_X11)
        LogInfo("Window: X id 0x%lx", static_cast<unsigned long>(wm.info.x11.window));
}

MouseButton buttonFromSdl(Uint8 b) {
    if (b == SDL_BUTTON_RIGHT) return MouseButton::Right;
    if (b == SDL_BUTTON_MIDDLE) return MouseButton::Middle;
    return MouseButton::Left;
}

class SdlBackend final : public Backend {
public:
    bool start(const SdlOptions& o) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
        screen_ = o.screen;
        Size windowSize = o.window;
        int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
        fitDisplay_ = o.fitDisplay && SDL_GetDisplayUsableBounds(0, &usable_) == 0 && usable_.w > 0 && usable_.h > 0;
        if (fitDisplay_) {
            // The screen the windows stand on is the display's usable area (no larger than asked
            // for), and the display's window covers it exactly: nothing of it lies off the display.
            screen_ = {std::min(o.screen.cx, usable_.w), std::min(o.screen.cy, usable_.h)};
            windowSize = screen_;
            x = usable_.x + (usable_.w - screen_.cx) / 2;
            y = usable_.y + (usable_.h - screen_.cy) / 2;
        }
        Uint32 flags = SDL_WINDOW_RESIZABLE | (o.maximised ? SDL_WINDOW_MAXIMIZED : 0) |
                       (o.borderless ? SDL_WINDOW_BORDERLESS : 0);
        window_ = SDL_CreateWindow(o.title.c_str(), x, y, windowSize.cx, windowSize.cy, flags);
        if (!window_) return false;
        logWindowId(window_);
        // A Shift held at start chooses the smallest layout (as far as SDL knows the keyboard's
        // state by now: under X it learns it when the window gets the focus).
        SDL_PumpEvents();
        shiftAtStart_ = (SDL_GetModState() & KMOD_SHIFT) != 0;
        displayCheckedAt_ = SDL_GetTicks64();
        if (o.heapAheadOfRenderer > 0) heapAhead_ = std::make_unique<HeapPrefault>(o.heapAheadOfRenderer);
        // The surface in the display's own memory (shared with the X server), not a texture that SDL
        // would draw and present whole through a renderer at every update.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (!SDL_GetWindowSurface(window_)) return false;
        wakeEvent_ = SDL_RegisterEvents(1);
        SDL_StartTextInput();
        return true;
    }

    ~SdlBackend() override {
        for (auto& [id, c] : cursors_) SDL_FreeCursor(c);
        for (auto& made : customs_) SDL_FreeCursor(made.cursor);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    bool headless() const override { return false; }
    bool shiftHeldAtStart() const override { return shiftAtStart_; }
    Size screenSize() const override { return screen_; }

    void wait(int timeoutMs, std::vector<InputEvent>& out) override {
        if (presented_) {
            if (cursorAfterFirstPresent_) std::exchange(cursorAfterFirstPresent_, {})();
            if (iconAfterFirstPresent_) std::exchange(iconAfterFirstPresent_, {})();
        }
        // A look without waiting comes between any two messages, dozens of times while a screen
        // paints: the display's connection is read at most once a millisecond for it, and what
        // SDL already holds (a wake-up, events read before) is taken at once.
        SDL_Event e;
        const Uint64 now = SDL_GetTicks64();
        bool got = false;
        if (timeoutMs != 0) {
            got = SDL_WaitEventTimeout(&e, timeoutMs < 0 ? 1000 : timeoutMs) != 0;
            pumpedAt_ = SDL_GetTicks64();
        } else {
            if (now != pumpedAt_) {
                SDL_PumpEvents();
                pumpedAt_ = now;
            }
            got = takeEvent(e);
        }
        while (got) {
            translate(e, out);
            got = takeEvent(e);
        }
        checkDisplay(out);
    }

    void wake() override {
        SDL_Event e{};
        e.type = wakeEvent_;
        SDL_PushEvent(&e);
    }

    // The changed rectangle goes from the frame to the window's surface, which keeps the rest of
    // what was shown, and only it is sent to the display. A window of another size than the frame
    // (maximised, or fitted into a smaller display) shows the whole frame scaled into it, keeping its
    // shape, with black bars beside it.
    void present(const Bitmap& frame, const Rect& changed) override {
        if (frame.width() != screen_.cx || frame.height() != screen_.cy) return;
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        // A new surface (the window's size changed) holds nothing yet.
        const bool whole = surface != surface_ || exposed_;
        surface_ = surface;
        exposed_ = false;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Pixel*>(frame.pixels().data()), frame.width(),
                                                                 frame.height(), 32, frame.width() * static_cast<int>(sizeof(Pixel)),
                                                                 SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        if (surface->w == screen_.cx && surface->h == screen_.cy) {
            const Rect r = whole ? Rect{0, 0, frame.width(), frame.height()} : changed.intersect({0, 0, frame.width(), frame.height()});
            if (!r.empty()) {
                SDL_Rect area{r.left, r.top, r.width(), r.height()};
                SDL_Rect to = area;
                SDL_BlitSurface(source, &area, surface, &to);
                SDL_UpdateWindowSurfaceRects(window_, &area, 1);
            }
        } else {
            SDL_Rect to = viewport(surface->w, surface->h);
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_BlitScaled(source, nullptr, surface, &to);
            SDL_UpdateWindowSurface(window_);
        }
        SDL_FreeSurface(source);
        shownFrame_ = &frame;
        presented_ = true;
        // What the set-up and the first frame did not take of the heap mapped ahead goes back.
        heapAhead_.reset();
    }

    // A cursor or icon asked for before the first present is shown from the first wait for input
    // after it: until then the window shows nothing, and handing them to the X server (and loading
    // the cursor theme) would hold the first frame back.
    void setSystemCursor(SystemCursor c) override {
        if (!presented_) {
            cursorAfterFirstPresent_ = [this, c] { setSystemCursor(c); };
            return;
        }
        cursorAfterFirstPresent_ = {};
        SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
        switch (c) {
        case SystemCursor::Arrow: id = SDL_SYSTEM_CURSOR_ARROW; break;
        case SystemCursor::Wait: id = SDL_SYSTEM_CURSOR_WAIT; break;
        case SystemCursor::Hand: id = SDL_SYSTEM_CURSOR_HAND; break;
        case SystemCursor::IBeam: id = SDL_SYSTEM_CURSOR_IBEAM; break;
        case SystemCursor::Cross: id = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case SystemCursor::SizeAll: id = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case SystemCursor::No: id = SDL_SYSTEM_CURSOR_NO; break;
        case SystemCursor::AppStarting: id = SDL_SYSTEM_CURSOR_WAITARROW; break;
        }
        SDL_Cursor*& cur = cursors_[id];
        if (!cur) cur = SDL_CreateSystemCursor(id);
        if (cur) SDL_SetCursor(cur);
    }

    void setCustomCursor(const CursorImage& c) override {
        if (!presented_) {
            cursorAfterFirstPresent_ = [this, c] { setCustomCursor(c); };
            return;
        }
        cursorAfterFirstPresent_ = {};
        // A custom cursor is made once: the wait cursor comes and goes around every screen change,
        // and making one sends its image to the display each time.
        const auto known = std::find_if(customs_.begin(), customs_.end(), [&](const MadeCursor& m) {
            return m.image.hotSpot == c.hotSpot && m.image.transparent == c.transparent && m.image.image == c.image;
        });
        if (known != customs_.end()) {
            SDL_SetCursor(known->cursor);
            return;
        }
        const int w = c.image.width(), h = c.image.height();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < w; ++x) {
                const Pixel p = c.image.at(x, y);
                row[x] = p == c.transparent ? 0 : (0xFF000000u | p);
            }
        }
        SDL_Cursor* cur = SDL_CreateColorCursor(s, c.hotSpot.x, c.hotSpot.y);
        SDL_FreeSurface(s);
        if (!cur) return;
        SDL_SetCursor(cur);
        // The oldest goes when too many are kept; it is not the one just set.
        if (customs_.size() >= kKeptCursors) {
            SDL_FreeCursor(customs_.front().cursor);
            customs_.erase(customs_.begin());
        }
        customs_.push_back({c, cur});
    }

    void setTitle(const std::string& cp1252) override { SDL_SetWindowTitle(window_, cp1252::toUtf8(cp1252).c_str()); }

    void setIcon(const Bitmap& icon) override {
        if (!presented_) {
            iconAfterFirstPresent_ = [this, icon] { setIcon(icon); };
            return;
        }
        iconAfterFirstPresent_ = {};
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, icon.width(), icon.height(), 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < icon.height(); ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < icon.width(); ++x) row[x] = 0xFF000000u | icon.at(x, y);
        }
        SDL_SetWindowIcon(window_, s);
        SDL_FreeSurface(s);
    }

    std::string clipboardText() override {
        char* text = SDL_GetClipboardText();
        std::string out = text ? cp1252::fromUtf8(text) : std::string{};
        SDL_free(text);
        return out;
    }

    // SDL's own box draws with the display's fonts, not ours. It does not wrap its text: lines of at
    // most 60 characters, broken at spaces.
    bool showPlainBox(const std::string& caption, const std::string& text) override {
        std::string lines;
        std::size_t lineStart = 0;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t space = text.find(' ', at);
            const std::size_t end = space == std::string::npos ? text.size() : space;
            if (end - lineStart > 60 && at > lineStart) {
                lines.back() = '\n';
                lineStart = at;
            }
            lines.append(text, at, end - at);
            if (space != std::string::npos) lines += ' ';
            at = end + 1;
        }
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, cp1252::toUtf8(caption).c_str(), cp1252::toUtf8(lines).c_str(),
                                        window_) == 0;
    }
    void setClipboardText(const std::string& cp1252) override {
        SDL_SetClipboardText(cp1252::toUtf8(cp1252).c_str());
    }

    Uint32 windowId() const { return SDL_GetWindowID(window_); }

    void setDragTest(DragTest test) override {
        dragTest_ = std::move(test);
        SDL_SetWindowHitTest(window_, dragTest_ ? &SdlBackend::hitTest : nullptr, this);
    }
    void minimise() override { SDL_MinimizeWindow(window_); }
    void restore() override { SDL_RestoreWindow(window_); }

private:
    // The next event SDL holds, without reading the display's connection.
    static bool takeEvent(SDL_Event& e) { return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0; }

    // Where the frame lies in a window of w x h pixels: as large as fits, keeping its shape, centred.
    SDL_Rect viewport(int w, int h) const {
        if (w == screen_.cx && h == screen_.cy) return {0, 0, w, h};
        const double scale = std::min(static_cast<double>(w) / screen_.cx, static_cast<double>(h) / screen_.cy);
        const int vw = std::max(1, static_cast<int>(screen_.cx * scale)), vh = std::max(1, static_cast<int>(screen_.cy * scale));
        return {(w - vw) / 2, (h - vh) / 2, vw, vh};
    }

    // A point of the window in frame pixels.
    Point toFrame(int x, int y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const SDL_Rect v = viewport(w, h);
        if (v.w == screen_.cx && v.h == screen_.cy) return {x - v.x, y - v.y};
        return {static_cast<int>(static_cast<double>(x - v.x) * screen_.cx / v.w),
                static_cast<int>(static_cast<double>(y - v.y) * screen_.cy / v.h)};
    }

    // SDL asks with window pixels; the window system answers in frame pixels.
    static SDL_HitTestResult SDLCALL hitTest(SDL_Window*, const SDL_Point* area, void* data) {
        auto* self = static_cast<SdlBackend*>(data);
        const bool drag = self->dragTest_ && self->dragTest_(self->toFrame(area->x, area->y));
        return drag ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
    }

    // The display is looked at twice a second at most (and at once after a display event): a new
    // usable area fits the window into it again, scaled down where it no longer holds the screen.
    void checkDisplay(std::vector<InputEvent>& out) {
        if (!fitDisplay_) return;
        const Uint64 now = SDL_GetTicks64();
        if (!displayEvent_ && now - displayCheckedAt_ < 500) return;
        displayEvent_ = false;
        displayCheckedAt_ = now;
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
        if (usable.x == usable_.x && usable.y == usable_.y && usable.w == usable_.w && usable.h == usable_.h) return;
        usable_ = usable;
        const double scale = std::min({1.0, static_cast<double>(usable.w) / screen_.cx, static_cast<double>(usable.h) / screen_.cy});
        const int w = static_cast<int>(screen_.cx * scale), h = static_cast<int>(screen_.cy * scale);
        if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(window_);
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2);
        InputEvent changed;
        changed.kind = InputKind::DisplayChanged;
        out.push_back(std::move(changed));
    }

    void translate(const SDL_Event& e, std::vector<InputEvent>& out) {
        InputEvent ie;
        switch (e.type) {
        case SDL_MOUSEMOTION:
            ie.kind = InputKind::MouseMove;
            ie.point = toFrame(e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ie.kind = e.type == SDL_MOUSEBUTTONDOWN ? InputKind::MouseDown : InputKind::MouseUp;
            ie.point = toFrame(e.button.x, e.button.y);
            ie.button = buttonFromSdl(e.button.button);
            break;
        case SDL_MOUSEWHEEL: {
            ie.kind = InputKind::MouseWheel;
            ie.point = lastMouse_;
            ie.wheelDelta = e.wheel.y * 120;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ie.kind = e.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
            ie.vk = vkFromSdl(e.key.keysym.sym);
            if (ie.vk == 0) return;
            break;
        case SDL_TEXTINPUT:
            ie.kind = InputKind::Text;
            ie.text = typedText(e.text.text);
            if (ie.text.empty()) return;
            break;
        case SDL_QUIT:
            ie.kind = InputKind::Close;
            break;
        case SDL_DISPLAYEVENT: displayEvent_ = true; return;
        case SDL_WINDOWEVENT:
            // What the display lost of the window, or a window of a new size, is shown again whole.
            if ((e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
                shownFrame_) {
                exposed_ = true;
                present(*shownFrame_, {});
                return;
            }
            if (e.window.event != SDL_WINDOWEVENT_RESTORED) return;
            ie.kind = InputKind::Restored;
            break;
        default: return;
        }
        if (ie.kind == InputKind::MouseMove || ie.kind == InputKind::MouseDown || ie.kind == InputKind::MouseUp)
            lastMouse_ = ie.point;
        out.push_back(std::move(ie));
    }

    Size screen_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the window's surface at the last present
    bool exposed_ = false;
    const Bitmap* shownFrame_ = nullptr; // the frame presented last (the window system's own, which outlives this)
    Uint32 wakeEvent_ = 0;
    std::map<int, SDL_Cursor*> cursors_;
    struct MadeCursor {
        CursorImage image;
        SDL_Cursor* cursor = nullptr;
    };
    static constexpr std::size_t kKeptCursors = 16;
    std::vector<MadeCursor> customs_;
    Point lastMouse_;
    DragTest dragTest_;
    bool shiftAtStart_ = false;
    bool fitDisplay_ = false;
    SDL_Rect usable_{};
    Uint64 displayCheckedAt_ = 0;
    Uint64 pumpedAt_ = 0;
    bool displayEvent_ = false;
    bool presented_ = false;
    std::unique_ptr<HeapPrefault> heapAhead_;
    std::function<void()> cursorAfterFirstPresent_;
    std::function<void()> iconAfterFirstPresent_;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend(const SdlOptions& options) {
    auto b = std::make_unique<SdlBackend>();
    if (!b->start(options)) {
        std::fprintf(stderr, "parlavo: SDL: %s\n", SDL_GetError());
        return nullptr;
    }
    return b;
}

} // namespace platform::ui

#pragma once
// The framework's picture-and-animation control: a child window that shows one frame of an animation
// resource at a time, steps through a range of frames on a framework timer, optionally loops, tells
// its parent when a run that does not loop has ended, and can cut its window to the pixels of a frame
// that differ from a key colour. Artwork buttons and several screen controls derive from it.
//
// Frames are drawn two ways: through the frame's own colours (the DrawDib path, draw mode 1), or from
// the animation's 32-bit frame bitmaps, built once per load (the bitmap path, draw modes 0 and 2).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/FrameworkTypes.h"
#include "framework/Wnd.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Region.h"

class TResourceAnimation;
class TResourceManager;
class TTimer;
struct TFrame;
namespace platform::ui {
class DeviceContext;
}

// Posted to the parent when a run that does not loop has ended: wParam the CAnimation, lParam 0.
inline constexpr unsigned MSG_ANIMATION_DONE = 0x8019;

// Key colours of the region builders: one of the frame's corner pixels, else an RGB colour up to
// 0xFFFFFF.
inline constexpr framework::COLORREF KEY_TOP_LEFT = 0xFFFFFFFF;
inline constexpr framework::COLORREF KEY_TOP_RIGHT = 0xFEFFFFFF;
inline constexpr framework::COLORREF KEY_BOTTOM_LEFT = 0xFDFFFFFF;
inline constexpr framework::COLORREF KEY_BOTTOM_RIGHT = 0xFCFFFFFF;
// Magenta: the colour artwork leaves transparent.
inline constexpr framework::COLORREF ARTWORK_KEY = 0x00FF00FF;

// Frame `frame` of `animation` through its own colours (else the animation's palette), with its
// rows bottom-up, at `dest`'s top-left corner: stretched to `dest`, or at the frame's own size.
void DrawDibPicture(platform::ui::DeviceContext& dc, const TFrame& frame, TResourceAnimation& animation,
                    const framework::Rect& dest, bool stretch);
// The window pixels that show frame `frame` stretched to width x height: all but those of the
// artwork's transparent colour (ARTWORK_KEY); none when nothing is transparent.
std::optional<platform::ui::Region> KeyedPictureShape(const TFrame& frame, TResourceAnimation& animation, int width,
                                                      int height);
// DrawDibPicture, leaving the pixels in the artwork's transparent colour (ARTWORK_KEY) as they were.
void DrawDibPictureKeyed(platform::ui::DeviceContext& dc, const TFrame& frame, TResourceAnimation& animation,
                         const framework::Rect& dest, bool stretch);

class CAnimation : public TWnd {
public:
    using BOOL = framework::BOOL;
    using COLORREF = framework::COLORREF;
    using Region = platform::ui::Region;
    using Point = platform::ui::Point;

    enum DrawMode : int { DRAW_BITMAP = 0, DRAW_DIB = 1, DRAW_BITMAP_STRETCH = 2 };
    static constexpr unsigned kDefaultPeriodMs = 50;

    // The creatable default: no timer, DrawDib drawing.
    CAnimation();
    CAnimation(BOOL useTimer, int drawMode);
    CAnimation(BOOL useTimer, unsigned periodMs, int drawMode);
    ~CAnimation() override;

    // A child of `parent` placed by `rect`, else by the parent's placeholder control of that id (and
    // the 640 rectangle of the id's layout string), else empty; window id 0. With `useRegion` the
    // window is cut to frame 0 by `keyColour`.
    virtual BOOL Create(TWnd* parent, UINT controlId, const Rect* rect, BOOL useRegion, COLORREF keyColour);
    // The static control's creation: a child window of this control's own class with the given
    // text, style (WS_CHILD is added), rectangle and control id.
    BOOL Create(const std::string& text, DWORD style, const Rect& rect, TWnd* parent, UINT controlId);

    // Finds the animation (type 10 with `backdrop`, else 1), loads all its frames and shows frame 0.
    // An animation loaded before is stopped and released first. FALSE leaves no animation.
    BOOL LoadAnimation(const std::string& name, int reserved = 1, BOOL backdrop = 0);
    BOOL ChangeAnimation(const std::string& name, int reserved = 1, BOOL backdrop = 0);

    void Play(BOOL loop);
    // From `from` to `to` (clamped to -1 .. last frame), one frame per timer period, either way.
    void PlayRange(int from, int to, BOOL loop);
    void PlayTo(int frame, BOOL loop);
    void Stop();
    void StopAndRedraw();
    void SetFrame(int frame);
    // As SetFrame, painting at once instead of invalidating.
    void ShowFrame(int frame);
    int GetCurrentFrame() const { return m_nCurrentFrame; }
    int GetLastFrame() const { return m_nLastFrame; }

    // Draws frame `frame` (0 .. last frame; any other draws nothing) by the draw mode at the
    // destination's top-left corner (the client rectangle when null), stretched when the override
    // (else the stretch field) says so. Draw mode 1 answers 1, the others 0; nothing drawn answers 0.
    int DrawFrame(platform::ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride);
    // The same, leaving the pixels in the artwork's transparent colour (ARTWORK_KEY) as they were,
    // for artwork drawn over something of its owner's (a card over its panel).
    int DrawFrameKeyed(platform::ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride);

    // The window takes the region of `frame`'s pixels that differ from the key colour. 1.
    int SetRegionFromFrame(int frame, COLORREF keyColour);
    // The pixels of `frame` that differ from the key colour, in frame coordinates; none for a frame
    // outside the animation. With `resize` the window takes the frame's size.
    std::optional<Region> RegionFromFrame(int frame, COLORREF keyColour, BOOL resize);
    // The window region (with `windowFlag`) or the hit region becomes the frame's region. 0 when the
    // frame gives none.
    int ApplyFrameRegion(int frame, COLORREF keyColour, BOOL windowFlag);
    // A window of size `window` less where it shows `frame` in the RGB colour `keyColour` (drawn at
    // its own size, or stretched over the window); none when nothing is cut.
    std::optional<Region> CutToArtwork(int frame, COLORREF keyColour, const Rect& window, bool stretch);
    // The area inside the outline (the caller closes it by repeating the first point); none for no
    // points or an outline without width or height.
    static std::optional<Region> RegionFromPolygon(const Point* points, int count);
    // From now on the window keeps the shape of its current frame as drawn (stretched or not), less
    // the artwork's transparent colour, so what lies behind shows there: cut again whenever the
    // artwork or the window's size changes.
    void KeepArtworkShape();

    // Called whenever a run stops.
    virtual void OnAnimationStop() {}
    // The frame timer's listener (on the user-interface thread).
    void OnTimer(void* event);

    TResourceAnimation* GetAnimation() const { return m_pAnimation; }
    bool IsPlaying() const { return m_bPlaying; }
    bool IsLooping() const { return m_bLoop; }
    int GetStartFrame() const { return m_nStartFrame; }
    int GetEndFrame() const { return m_nEndFrame; }
    int GetStep() const { return m_nStep; }
    int GetDrawMode() const { return m_nDrawMode; }
    TTimer* GetTimer() const { return m_pTimer.get(); }
    const std::optional<Region>& GetWindowRegion() const { return m_windowRegion; }
    const std::optional<Region>& GetHitRegion() const { return m_hitRegion; }

    // Set directly by their users.
    BOOL m_bVisible = 1;             // Create makes the window visible
    BOOL m_bStretch = 0;             // the DrawDib path stretches frames to the destination
    Rect m_rcDraw;                   // where buttons paint their frame; empty: the client area
    COLORREF m_crBackground = 0xFFFFFF; // painted when no frame is shown
    Rect m_rcStretch;                // destination of draw mode 2

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_PAINT and ShowFrame: the current frame, or the background colour.
    virtual void PaintWindow(platform::ui::DeviceContext& dc);
    // Registers the control's window class (name, class styles and the control's cursor) and makes
    // the window bound to this object.
    bool CreateControlWindow(const std::string& className, UINT classStyle, bool withCursor, DWORD exStyle,
                             const std::string& windowName, DWORD style, const Rect& rect, HWND parent, UINT id);
    // The loaded frame `frame`, or null outside 0 .. last frame or without pixels.
    const TFrame* FrameAt(int frame) const;
    // Frame `frame` through its own colours at `dest`'s top-left corner, stretched to `dest` or not.
    void DrawDibFrame(platform::ui::DeviceContext& dc, const TFrame& frame, const Rect& dest, bool stretch);
    int Clamp(int frame) const;
    void Invalidate();
    void ReleaseAnimation();
    // The window region of KeepArtworkShape for the current frame and size.
    void applyArtworkShape();
    // The window's region in client coordinates; its client rectangle when it has none.
    Region CurrentWindowRegion() const;

    TResourceAnimation* m_pAnimation = nullptr; // held in the resource cache until released
    std::vector<Point> m_points;                // outline of polygon-shaped buttons
    std::optional<Region> m_windowRegion;
    std::optional<Region> m_hitRegion;
    bool m_bArtworkShape = false; // KeepArtworkShape was called
    unsigned m_nCursorId;
    BOOL m_bPlaying = 0;
    BOOL m_bLoop = 0;
    int m_nEndFrame = 0;
    int m_nCurrentFrame = 0;
    int m_nLastFrame = 0;
    int m_nStep = 1;
    int m_nStartFrame = 0;
    BOOL m_bBitmapsPending = 0;
    TResourceManager* m_pResourceManager;
    std::unique_ptr<TTimer> m_pTimer;
    int m_nDrawMode;
    UINT m_nHelpId = 0;

private:
    void drawBitmapFrame(platform::ui::DeviceContext& dc, int frame);
    int drawFrame(platform::ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride, bool keyed);

    // The device bitmaps of the bitmap path, one per frame, rows from the top.
    std::vector<platform::ui::Bitmap> m_bitmaps;
};

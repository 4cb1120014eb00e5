/*
 * Plays sequences of palette-indexed frames in a child window. Loading borrows an animation from
 * the resource manager and sets the last frame, to which the play calls clamp, so a load comes
 * before a play. Each timer tick then moves the current frame one step and invalidates the window,
 * and the paint message does the drawing. Frames are drawn either from their indexed pixels
 * through a colour table or from cached bitmaps, depending on the draw mode. The same pixels and
 * colours also give regions that leave out a key colour, used to clip a drawing or to shape the
 * window.
 */
#include "framework/Animation.h"

#include <algorithm>
#include <array>

#include "framework/FrameworkApp.h"
#include "framework/KeyedShape.h"
#include "framework/LayoutString.h"
#include "framework/ProgramCursors.h"
#include "framework/Timer.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceAnimation.h"
#include "resources/TResourceManager.h"

namespace ui = platform::ui;

namespace {

// The colours a frame is drawn with: its own colour table, else the animation's palette.
ui::ColourTable frameColours(const TFrame& frame, TResourceAnimation& animation) {
    ui::ColourTable table{};
    if (!frame.m_colours.empty()) {
        // Stops at the shorter of the two: a frame with 16 colours fills entries 0 to 15 and the
        // rest keep their zero start value.
        for (std::size_t i = 0; i < table.size() && i < frame.m_colours.size(); ++i)
            table[i] = ui::pixelFromRgb(frame.m_colours[i].red, frame.m_colours[i].green, frame.m_colours[i].blue);
    } else {
        const auto& colours = animation.GetPaletteColours();
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = ui::pixelFromRgb(colours[i].red, colours[i].green, colours[i].blue);
    }
    return table;
}

// The control loads its frames with the bottom row first.
ui::IndexedImage frameImage(const TFrame& frame) {
    // The image is handed a raw pointer, so the frame's pixels have to stay in place while it is
    // in use.
    return {frame.m_pixels.data(), frame.m_nWidth, frame.m_nHeight, static_cast<int>(frame.m_nRowLength), true};
}

} // namespace

CAnimation::CAnimation() : CAnimation(0, DRAW_DIB) {}

CAnimation::CAnimation(BOOL useTimer, int drawMode) : CAnimation(useTimer, kDefaultPeriodMs, drawMode) {}

CAnimation::CAnimation(BOOL useTimer, unsigned periodMs, int drawMode)
    : m_nCursorId(framework::kAnimationCursorId), m_pResourceManager(GetResourceManager()), m_nDrawMode(drawMode) {
    // Frames are drawn through their own colours without a drawing context of the display, so the
    // "DrawDibOpen Failed" message (string 161) has nothing to report here.
    if (useTimer == 1) {
        // Only the value 1 makes a timer. Without one a play call still sets the range and the
        // playing flag, but no tick arrives from here to move the frames on.
        m_pTimer = std::make_unique<TTimer>(periodMs, true);
        const auto listener = MakeCallback(this, &CAnimation::OnTimer);
        m_pTimer->SetListener(&listener);
    }
}

// The window goes before the animation is given back, so no paint can reach frames that are no
// longer held.
CAnimation::~CAnimation() {
    Stop();
    DestroyWindow();
    ReleaseAnimation();
}

// Ends the hold on the shared animation. The bitmaps are copies of its frames and go with it; the
// frame numbers stay, but with a null animation the paint falls back to the background colour.
void CAnimation::ReleaseAnimation() {
    Stop();
    if (m_pAnimation && m_pResourceManager) m_pResourceManager->ReleaseResource(m_pAnimation);
    m_pAnimation = nullptr;
    m_bitmaps.clear();
}

// Registers the window class on demand, then creates the window. With a cursor, the id becomes
// part of the class name: "Abc" with cursor 7 is registered as "Abc7".
bool CAnimation::CreateControlWindow(const std::string& className, UINT classStyle, bool withCursor, DWORD exStyle,
                                     const std::string& windowName, DWORD style, const Rect& rect, HWND parent, UINT id) {
    // One class per purpose and cursor: a subclass with another cursor gets a class of its own.
    const std::string name = withCursor ? className + std::to_string(m_nCursorId) : className;
    ui::WindowClass cls;
    cls.name = name;
    cls.style = classStyle;
    cls.proc = &TWnd::BoundProc;
    if (withCursor) cls.cursor = framework::LoadProgramCursor(m_nCursorId);
    ui::registerClass(cls); // a class registered before stays as it was
    return CreateBound(exStyle, name, windowName, style, rect, parent, id);
}

// The place is the given rectangle if there is one, else the layout string of the placeholder's
// id, else the placeholder's own rectangle; with none of these it stays empty. A placeholder is
// destroyed only when it was used for the place.
CAnimation::BOOL CAnimation::Create(TWnd* parent, UINT controlId, const Rect* rect, BOOL useRegion, COLORREF keyColour) {
    const HWND parentHwnd = parent ? parent->GetSafeHwnd() : HWND{};
    // Animation windows have id 0 themselves, so id 0 never names a placeholder.
    const HWND placeholder = controlId != 0 && parentHwnd ? ui::getDlgItem(parentHwnd, controlId) : HWND{};
    Rect position;
    if (rect) {
        position = *rect;
    } else if (placeholder) {
        // Window rectangles are in screen coordinates, while a child is placed in its parent's
        // client area.
        position = ui::mapWindowRect({}, parentHwnd, ui::getWindowRect(placeholder));
        Rect layout;
        COLORREF colour1 = 0, colour2 = 0;
        if (LoadLayoutString640(controlId, layout, colour1, colour2, false)) position = layout;
        ui::destroyWindow(placeholder);
    }
    const DWORD style = ui::WS_CHILD | ui::WS_CLIPSIBLINGS | (m_bVisible == 1 ? ui::WS_VISIBLE : 0);
    if (!CreateControlWindow("CorvaneAnimation", ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW | ui::CS_PARENTDC, true,
                             ui::WS_EX_CONTROLPARENT, "TAnimation", style, position, parentHwnd, 0))
        return 0;
    if (rect) ui::moveWindow(m_hWnd, *rect, true);
    // Works only when the animation was loaded before this call. It also gives the window the size
    // of frame 0.
    if (m_pAnimation && useRegion == 1) SetRegionFromFrame(0, keyColour);
    return 1;
}

// Here the caller's id and style are used as given, apart from the added child flag, so the window
// is visible at once only if the style says so.
CAnimation::BOOL CAnimation::Create(const std::string& text, DWORD style, const Rect& rect, TWnd* parent,
                                    UINT controlId) {
    const HWND parentHwnd = parent ? parent->GetSafeHwnd() : HWND{};
    return CreateControlWindow("CorvaneAnimation", ui::CS_GLOBALCLASS | ui::CS_BYTEALIGNWINDOW | ui::CS_PARENTDC, true,
                               0, text, style | ui::WS_CHILD, rect, parentHwnd, controlId)
               ? 1
               : 0;
}

// Nothing of the playing state is set until the frames are known to be there; on failure the
// control is left without an animation. `reserved` is not read.
CAnimation::BOOL CAnimation::LoadAnimation(const std::string& name, int reserved, BOOL backdrop) {
    // An animation loaded before goes back to the cache first, else its hold would never end.
    ReleaseAnimation();
    if (!m_pResourceManager) return 0;
    auto* animation = dynamic_cast<TResourceAnimation*>(
        m_pResourceManager->FindResourceByName(backdrop == 1 ? RES_BACKDROP : RES_ANIMATION, name, 0, 1, 1));
    if (!animation) return 0;
    animation->LoadFrames(1, 1, 1);
    if (!animation->FramesLoaded() || animation->GetFrames(1).empty()) {
        // The look-up succeeded but the frames are unusable, so the resource is handed back here;
        // `m_pAnimation` never saw it, and no later release would do it.
        m_pResourceManager->ReleaseResource(animation);
        return 0;
    }
    m_pAnimation = animation;
    m_bLoop = 0;
    // The bitmaps are built on the first draw in a bitmap mode, so the indexed mode never pays for
    // them.
    m_bBitmapsPending = 1;
    m_nCurrentFrame = 0;
    m_nEndFrame = 0;
    m_nStartFrame = 0;
    m_nStep = 1;
    // Twelve frames give 11 as the last frame number.
    m_nLastFrame = static_cast<int>(animation->GetFrames(1).size()) - 1;
    if (m_bArtworkShape) applyArtworkShape();
    return 1;
}

// The old animation is given up before the new one is looked for, so a failed load does not bring
// it back.
CAnimation::BOOL CAnimation::ChangeAnimation(const std::string& name, int reserved, BOOL backdrop) {
    if (m_pAnimation) ReleaseAnimation();
    return LoadAnimation(name, reserved, backdrop);
}

// -1 stands for no frame. With 11 as the last frame, 20 becomes 11 and -5 becomes -1.
int CAnimation::Clamp(int frame) const { return std::max(std::min(frame, m_nLastFrame), -1); }

void CAnimation::Invalidate() {
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, true);
}

void CAnimation::Play(BOOL loop) { PlayRange(0, m_nLastFrame, loop); }

// A range may run backwards: from 8 to 3 the step is -1 and the frames shown are 8, 7, 6, 5, 4, 3.
// Called during another play, it replaces the range without a stop in between, so
// `OnAnimationStop` is not called for the old one.
void CAnimation::PlayRange(int from, int to, BOOL loop) {
    m_nStartFrame = Clamp(from);
    m_nEndFrame = Clamp(to);
    m_nStep = m_nEndFrame < m_nStartFrame ? -1 : 1;
    m_nCurrentFrame = m_nStartFrame;
    m_bLoop = loop;
    m_bPlaying = 1;
    if (m_pTimer) m_pTimer->StartTimer();
    Invalidate();
}

// The current frame becomes the start, so a looped call for frame 9 made at frame 4 repeats 4 to
// 9.
void CAnimation::PlayTo(int frame, BOOL loop) { PlayRange(m_nCurrentFrame, frame, loop); }

void CAnimation::Stop() {
    if (!m_bPlaying) return;
    // Cleared before the hook below, so a `Stop` called from inside it returns at once and the
    // hook runs once per play.
    m_bPlaying = 0;
    if (m_pTimer) m_pTimer->StopTimer();
    OnAnimationStop();
}

void CAnimation::StopAndRedraw() {
    Stop();
    Invalidate();
}

void CAnimation::SetFrame(int frame) {
    Stop();
    // With the end equal to the current frame there is no range left to run.
    m_nCurrentFrame = m_nEndFrame = Clamp(frame);
    m_bLoop = 0;
    Invalidate();
}

// Like `SetFrame`, but paints at once instead of waiting for the next paint message, so the frame
// appears even while the caller keeps the message loop busy.
void CAnimation::ShowFrame(int frame) {
    Stop();
    m_nCurrentFrame = m_nEndFrame = Clamp(frame);
    m_bLoop = 0;
    if (!HasWindow()) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    PaintWindow(dc);
}

void CAnimation::OnTimer(void*) {
    if (!m_bPlaying) return;
    // The end is tested before the step, so the last frame also stays for a full period: a range
    // of 0 to 2 moves to 1, then to 2, and the third tick ends or restarts it.
    if (m_nCurrentFrame != m_nEndFrame) {
        m_nCurrentFrame += m_nStep;
        Invalidate();
        return;
    }
    if (m_bLoop) {
        m_nCurrentFrame = m_nStartFrame;
        Invalidate();
        return;
    }
    // `Stop` calls `OnAnimationStop`, which may lead to this object being deleted. The token is
    // taken beforehand and tested first afterwards, so no member is touched once the object is
    // gone.
    const auto alive = GetLifeToken();
    Stop();
    if (alive.expired() || !HasWindow()) return;
    // Posted, not sent, so the parent's handler runs after this tick has returned. The object's
    // address tells the parent which animation ended.
    if (const HWND parent = ui::getParent(m_hWnd))
        ui::postMessage(parent, MSG_ANIMATION_DONE, reinterpret_cast<WPARAM>(this), 0);
}

// The one gate for drawing: no animation, a number outside the range (-1 included) and a frame
// without pixels all give null.
const TFrame* CAnimation::FrameAt(int frame) const {
    if (!m_pAnimation || frame < 0 || frame > m_nLastFrame) return nullptr;
    const auto& frames = m_pAnimation->GetFrames(1);
    if (static_cast<std::size_t>(frame) >= frames.size()) return nullptr;
    const TFrame& f = frames[static_cast<std::size_t>(frame)];
    return f.m_pixels.empty() ? nullptr : &f;
}

void DrawDibPicture(ui::DeviceContext& dc, const TFrame& frame, TResourceAnimation& animation, const framework::Rect& dest,
                    bool stretch) {
    // Without stretching only the top left corner of `dest` counts: a frame of 40 by 30 at (10,
    // 20) covers the area up to (50, 50), whatever the size of `dest`.
    const framework::Rect to = stretch ? dest : framework::Rect::fromSize(dest.left, dest.top, frame.m_nWidth, frame.m_nHeight);
    dc.stretchDIBits(to, frameImage(frame), {0, 0, frame.m_nWidth, frame.m_nHeight}, frameColours(frame, animation));
}

std::optional<ui::Region> KeyedPictureShape(const TFrame& frame, TResourceAnimation& animation, int width, int height) {
    const ui::ColourTable colours = frameColours(frame, animation);
    const ui::IndexedImage image = frameImage(frame);
    const ui::Pixel key = ui::pixelFromRgb(ui::GetRValue(ARTWORK_KEY), ui::GetGValue(ARTWORK_KEY), ui::GetBValue(ARTWORK_KEY));
    std::array<bool, 256> transparent{};
    // Compared by colour, not by index, so several palette entries with the key colour are all
    // transparent.
    for (std::size_t i = 0; i < transparent.size(); ++i) transparent[i] = colours[i] == key;
    return framework::KeyedShape(frame.m_nWidth, frame.m_nHeight, width, height, true,
                                 [&](int x, int y) { return transparent[image.rowAt(y)[x]]; });
}

void DrawDibPictureKeyed(ui::DeviceContext& dc, const TFrame& frame, TResourceAnimation& animation,
                         const framework::Rect& dest, bool stretch) {
    const framework::Rect to = stretch ? dest : framework::Rect::fromSize(dest.left, dest.top, frame.m_nWidth, frame.m_nHeight);
    const ui::ColourTable colours = frameColours(frame, animation);
    const ui::IndexedImage image = frameImage(frame);
    // Cut at the size the picture is drawn in, so a stretched picture and its outline match.
    const auto shape = KeyedPictureShape(frame, animation, to.width(), to.height());
    if (!shape) {
        dc.stretchDIBits(to, image, {0, 0, frame.m_nWidth, frame.m_nHeight}, colours);
        return;
    }
    const int saved = dc.saveDC();
    // The shape starts at (0, 0) and is moved to where the picture goes. Intersecting it with the
    // present clip keeps the drawing inside the limits the caller had set.
    const ui::Region clip = dc.getClipRegion().intersect(shape->offset(to.left, to.top));
    dc.selectClipRgn(&clip);
    dc.stretchDIBits(to, image, {0, 0, frame.m_nWidth, frame.m_nHeight}, colours);
    // Brings the caller's clip back; otherwise later drawing in this context would stay cut to the
    // picture.
    dc.restoreDC(saved);
}

// The flag makes later loads and size changes cut the window again. Called before the window
// exists, it only sets the flag.
void CAnimation::KeepArtworkShape() {
    m_bArtworkShape = true;
    applyArtworkShape();
}

void CAnimation::applyArtworkShape() {
    if (!HasWindow()) return;
    std::optional<Region> shape;
    // Cut from the frame that is current at this moment; the timer does not cut again as it moves
    // through the frames.
    if (m_nCurrentFrame >= 0) shape = CutToArtwork(m_nCurrentFrame, ARTWORK_KEY, ui::getClientRect(m_hWnd), m_bStretch != 0);
    // With no new shape the call below still has to run if an earlier region is set, because the
    // empty value replaces it.
    if (!shape && !m_windowRegion) return;
    // Copied first, as the next statement moves the shape away.
    m_windowRegion = shape;
    ui::setWindowRgn(m_hWnd, std::move(shape), true);
}

// Needs a loaded animation; `drawFrame` has made sure of that through `FrameAt`.
void CAnimation::DrawDibFrame(ui::DeviceContext& dc, const TFrame& frame, const Rect& dest, bool stretch) {
    DrawDibPicture(dc, frame, *m_pAnimation, dest, stretch);
}

int CAnimation::DrawFrame(ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride) {
    return drawFrame(dc, frame, dest, stretchOverride, false);
}

int CAnimation::DrawFrameKeyed(ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride) {
    return drawFrame(dc, frame, dest, stretchOverride, true);
}

int CAnimation::drawFrame(ui::DeviceContext& dc, int frame, const Rect* dest, const BOOL* stretchOverride, bool keyed) {
    // Frames outside the animation draw nothing: there are no pixels to read there.
    const TFrame* f = FrameAt(frame);
    if (!f) return 0;
    // The bitmap modes ignore the destination, the stretch override and the key, and answer 0
    // although they draw; 1 means drawn from the indexed pixels.
    if (m_nDrawMode != DRAW_DIB) {
        drawBitmapFrame(dc, frame);
        return 0;
    }
    // Without a destination the picture goes to the client area, or, with no window either, to its
    // own size at the origin.
    const Rect to = dest ? *dest : HasWindow() ? ui::getClientRect(m_hWnd) : Rect{0, 0, f->m_nWidth, f->m_nHeight};
    const bool stretch = stretchOverride ? *stretchOverride != 0 : m_bStretch != 0;
    if (keyed)
        DrawDibPictureKeyed(dc, *f, *m_pAnimation, to, stretch);
    else
        DrawDibFrame(dc, *f, to, stretch);
    return 1;
}

void CAnimation::drawBitmapFrame(ui::DeviceContext& dc, int frame) {
    if (m_bBitmapsPending) {
        // The pixels stay: other controls may draw this shared animation through its colours.
        m_pAnimation->BuildFrameBitmaps(0);
        m_bitmaps.clear();
        // Each frame gets an entry, even one whose bitmap data does not fit its size, so that the
        // index stays equal to the frame number.
        for (const TFrame& f : m_pAnimation->GetFrames(1)) {
            ui::Bitmap bitmap(std::max(f.m_nWidth, 0), std::max(f.m_nHeight, 0));
            // Rows are copied in reverse order: at a height of 4, row 0 comes from stored row 3.
            // Data of the wrong length is not copied, which keeps the reads inside it.
            if (f.m_bitmap.size() == static_cast<std::size_t>(bitmap.width()) * bitmap.height())
                for (int y = 0; y < bitmap.height(); ++y)
                    std::copy_n(f.m_bitmap.data() + static_cast<std::size_t>(bitmap.height() - 1 - y) * bitmap.width(),
                                bitmap.width(), bitmap.row(y));
            m_bitmaps.push_back(std::move(bitmap));
        }
        m_bBitmapsPending = 0;
    }
    if (static_cast<std::size_t>(frame) >= m_bitmaps.size()) return;
    const ui::Bitmap& bitmap = m_bitmaps[static_cast<std::size_t>(frame)];
    // An empty stretch rectangle falls through to the unscaled copy.
    if (m_nDrawMode == DRAW_BITMAP_STRETCH && !m_rcStretch.empty()) {
        dc.stretchBlt(m_rcStretch, bitmap, bitmap.bounds(), ui::SRCCOPY);
        return;
    }
    // The first frame limits the area: if it is 100 by 80, a frame of 120 by 60 is drawn as 100 by
    // 60.
    const TFrame& first = m_pAnimation->GetFrames(1).front();
    dc.bitBlt(0, 0, std::min(first.m_nWidth, bitmap.width()), std::min(first.m_nHeight, bitmap.height()), bitmap, 0, 0,
              ui::SRCCOPY);
}

// Gives the part of a frame that is not in the key colour, at the frame's own size. Nothing is
// returned when the frame is out of range or has too few pixels.
std::optional<ui::Region> CAnimation::RegionFromFrame(int frame, COLORREF keyColour, BOOL resize) {
    if (!m_pAnimation || frame < 0 || frame > m_nLastFrame) return std::nullopt;
    const TFrame& f = m_pAnimation->GetFrames(1)[static_cast<std::size_t>(frame)];
    const int w = f.m_nWidth, h = f.m_nHeight;
    // Done before the pixel check, so the window can take the frame's size even when no region
    // results. Position and stacking order stay.
    if (resize == 1 && HasWindow())
        ui::setWindowPos(m_hWnd, {}, 0, 0, w, h, ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOREDRAW);
    // The look-ups below have no bounds test and rely on this: a row length of 12 and a height of
    // 5 need at least 60 bytes.
    if (w <= 0 || h <= 0 || f.m_pixels.size() < f.m_nRowLength * static_cast<std::size_t>(h)) return std::nullopt;
    const ui::ColourTable colours = frameColours(f, *m_pAnimation);
    const ui::IndexedImage image = frameImage(f);
    const auto colourAt = [&](int x, int y) { return colours[image.rowAt(y)[x]]; };
    ui::Pixel key;
    // The argument is either one of four corner constants, which take the key from that corner's
    // pixel, or the colour itself.
    switch (keyColour) {
    case KEY_TOP_LEFT: key = colourAt(0, 0); break;
    case KEY_TOP_RIGHT: key = colourAt(w - 1, 0); break;
    case KEY_BOTTOM_LEFT: key = colourAt(0, h - 1); break;
    case KEY_BOTTOM_RIGHT: key = colourAt(w - 1, h - 1); break;
    default: key = ui::pixelFromRgb(ui::GetRValue(keyColour), ui::GetGValue(keyColour), ui::GetBValue(keyColour));
    }
    // Which palette indices show the key colour: one look-up per pixel.
    std::array<bool, 256> transparent{};
    for (std::size_t i = 0; i < transparent.size(); ++i) transparent[i] = colours[i] == key;
    return Region::fromMask(w, h, [&](int x, int y) { return !transparent[image.rowAt(y)[x]]; });
}

// Unlike `RegionFromFrame` this fits the outline to the given window's size and leaves the window
// alone. The test passed on is also the opposite: true here means transparent.
std::optional<ui::Region> CAnimation::CutToArtwork(int frame, COLORREF keyColour, const Rect& window, bool stretch) {
    const TFrame* f = FrameAt(frame);
    if (!f || !m_pAnimation) return std::nullopt;
    const ui::ColourTable colours = frameColours(*f, *m_pAnimation);
    const ui::IndexedImage image = frameImage(*f);
    const ui::Pixel key = ui::pixelFromRgb(ui::GetRValue(keyColour), ui::GetGValue(keyColour), ui::GetBValue(keyColour));
    return framework::KeyedShape(f->m_nWidth, f->m_nHeight, window.width(), window.height(), stretch,
                                 [&](int x, int y) { return colours[image.rowAt(y)[x]] == key; });
}

ui::Region CAnimation::CurrentWindowRegion() const {
    if (!HasWindow()) return {};
    if (auto region = ui::desktop().getWindowRgn(m_hWnd)) return *region;
    // A window without a region of its own is shown whole, so its client rectangle stands in.
    return Region(ui::getClientRect(m_hWnd));
}

// Only the stored regions change here; putting one on the window is left to `SetRegionFromFrame`.
// A frame that gives no region leaves both as they were and answers 0.
int CAnimation::ApplyFrameRegion(int frame, COLORREF keyColour, BOOL windowFlag) {
    std::optional<Region> region = RegionFromFrame(frame, keyColour, 1);
    if (!region) return 0;
    if (windowFlag == 1) {
        m_windowRegion = *region;
        // Can only shrink the hit region, never widen it.
        if (m_hitRegion) m_hitRegion = m_hitRegion->intersect(*region);
    } else {
        // Limited to what the window shows at present; without a window that is empty, and so is
        // the result.
        m_hitRegion = region->intersect(CurrentWindowRegion());
    }
    return 1;
}

int CAnimation::SetRegionFromFrame(int frame, COLORREF keyColour) {
    ApplyFrameRegion(frame, keyColour, 1);
    if (HasWindow()) {
        ui::setWindowRgn(m_hWnd, m_windowRegion, true);
        // Read back from the window, which replaces the narrowed hit region and lets it grow again
        // when the new frame is larger.
        m_hitRegion = CurrentWindowRegion();
    }
    return 1;
}

std::optional<ui::Region> CAnimation::RegionFromPolygon(const Point* points, int count) {
    if (!points || count <= 0) return std::nullopt;
    int left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        left = std::min(left, points[i].x);
        right = std::max(right, points[i].x);
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    // The bounding box serves this test alone: points on one level line, such as (0, 5), (4, 5)
    // and (9, 5), enclose nothing and give no region.
    if (right == left || bottom == top) return std::nullopt;
    return Region::polygon(std::span<const Point>(points, static_cast<std::size_t>(count)));
}

// The background is filled only without an animation or at frame -1. A frame that has no pixels
// draws nothing at all.
void CAnimation::PaintWindow(ui::DeviceContext& dc) {
    if (m_pAnimation && m_nCurrentFrame != -1) {
        DrawFrame(dc, m_nCurrentFrame, nullptr, nullptr);
        return;
    }
    dc.fillSolidRect(ui::getClientRect(m_hWnd), m_crBackground);
}

ui::LRESULT CAnimation::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_PAINT: {
        // Has to be created even if nothing is drawn: it marks the area as painted, and without
        // that the system would keep sending paint messages.
        ui::PaintDC paint(m_hWnd);
        PaintWindow(paint.dc());
        return 0;
    }
    case ui::WM_SIZE:
        // The outline is scaled to the client area, so a new size needs a new cut.
        if (m_bArtworkShape) applyArtworkShape();
        break;
    case ui::WM_SETCURSOR:
        // The control's own cursor over its client area; the parent screen would answer the arrow.
        if (static_cast<std::int16_t>(ui::LOWORD(static_cast<std::uintptr_t>(lParam))) != ui::HTCLIENT) break;
        ui::setCursor(framework::LoadProgramCursor(m_nCursorId));
        return 1;
    default: break;
    }
    return TWnd::WindowProc(message, wParam, lParam);
}

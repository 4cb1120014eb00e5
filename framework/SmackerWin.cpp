/*
 * Plays a movie in a child window. OpenMovie loads it and reads its first palette, Play starts a
 * 20 ms timer, and each tick posts a step message that WindowProc hands to FrameStep, which
 * decodes a frame once it is due and draws what changed. The latest picture is kept in a backdrop
 * (surface mode) or a plain buffer, from which WM_PAINT repaints without decoding. The timer
 * handle and the playing, paused and ended flags steer the steps. Frame numbers are one-based in
 * this class and zero-based in the decoder.
 */
#include "framework/SmackerWin.h"

#include <algorithm>
#include <cstring>

#include "framework/DirectSound.h"
#include "framework/FrameworkApp.h"
#include "framework/MultimediaTimer.h"
#include "framework/QuickTimeWin.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/media/SmackerMovie.h"
#include "platform/ui/Palette.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;
namespace media = platform::media;

namespace {

ui::ColourTable TableOf(const std::array<PaletteEntry, 256>& palette) {
    ui::ColourTable table{};
    for (std::size_t i = 0; i < 256; ++i) table[i] = ui::pixelFromRgb(palette[i].red, palette[i].green, palette[i].blue);
    return table;
}

} // namespace

TSmackerWin::TSmackerWin() = default;

// The listeners go before the window, so a message handled during DestroyWindow finds none to
// call.
TSmackerWin::~TSmackerWin() {
    CloseMovie();
    m_pListener.reset();
    m_pClickListener.reset();
    LogError("TSmackerWin::~TSmackerWin");
    DestroyWindow();
}

bool TSmackerWin::Create(int left, int top, int right, int bottom, TWnd* parent, bool border, bool surfaceMode,
                         bool fit) {
    // Owner, mode and size are stored before the window is created, so messages handled during
    // creation already see them.
    m_pOwner = parent;
    m_bSurfaceMode = surfaceMode;
    m_bFit = fit;
    m_nWindowWidth = right - left;
    m_nWindowHeight = bottom - top;
    CreateChildWindow(0, ui::WS_CHILD | ui::WS_CLIPSIBLINGS | (border ? ui::WS_BORDER : 0), {left, top, right, bottom},
                      parent);
    return true;
}

// The old movie is closed first, so a failed open leaves no movie at all, with m_strFileName
// already naming the new path.
bool TSmackerWin::OpenMovie(const std::string& path, bool showFirstFrame) {
    CloseMovie();
    if (TFrameworkApp* app = GetFrameworkApp()) {
        app->StopMedia(0);
        // Stopping the sounds released the device; the movie's own sound needs it back.
        SoundManager* sounds = app->GetSoundManager();
        TDirectSound* device = app->GetDirectSound();
        if (sounds && device && !device->HasDevice()) sounds->StartUp();
    }
    m_strFileName = path;
    TDirectSound* device = GetDirectSound();
    std::string error;
    m_pMovie = media::SmackerMovie::open(path, device ? device->GetDevice() : nullptr, error);
    if (!m_pMovie) {
        LogError("TSmackerWin Can't Open Movie [%s]", path.c_str());
        return false;
    }
    m_nMovieWidth = m_pMovie->width();
    m_nMovieHeight = m_pMovie->height();
    if (!m_bFit) {
        // Centres the movie: 320 pixels in a 640 wide window start at 160. A larger movie gets a
        // negative offset, 800 in 640 giving -80, and is cropped on both sides.
        m_nXOffset = (m_nWindowWidth - m_nMovieWidth) / 2;
        m_nYOffset = (m_nWindowHeight - m_nMovieHeight) / 2;
    }
    if (m_bSurfaceMode) {
        m_pSurface = std::make_unique<TBackDrop>(m_nMovieWidth, m_nMovieHeight, 0);
    } else {
        m_frameBuffer.assign(static_cast<std::size_t>(m_nMovieWidth) * static_cast<std::size_t>(m_nMovieHeight), 0);
    }
    // An empty copy cannot match a frame's size, so the first DecodeAndDraw draws the whole frame.
    m_lastPixels.clear();
    // The palette is the first frame's: read it silently, then go back to the start.
    m_pMovie->setSoundOn(false);
    media::SmackerFrame first;
    if (m_pMovie->decodeFrame(first)) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t c = first.palette[i];
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the casts drop the
            // higher bits.
            m_palette[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                            static_cast<std::uint8_t>(c), ui::PC_NOCOLLAPSE};
        }
    }
    m_pMovie->goToFrame(0);
    m_pMovie->setSoundOn(true);
    if (m_bSurfaceMode) m_pSurface->SetPalette(m_palette);
    m_nCurrentFrame = 1;
    // Posted rather than drawn here, so the frame appears when the window's thread next handles
    // messages, through GotoFrame.
    if (showFirstFrame && HasWindow()) ui::postMessage(m_hWnd, MSG_SMACKER_SHOWFRAME, 0, 0);
    return true;
}

// Also runs when nothing is open. The timer goes before the movie, and a step message still queued
// then finds no timer in FrameStep and does nothing.
void TSmackerWin::CloseMovie() {
    if (m_pMovie) LogError("TSmackerWin::CloseMovie");
    KillFrameTimer();
    m_pMovie.reset();
    m_frameBuffer.clear();
    m_lastPixels.clear();
    m_pSurface.reset();
    m_bPlaying = false;
    m_bPaused = false;
}

void TSmackerWin::KillFrameTimer() {
    if (m_nTimer) framework::KillTimerEvent(m_nTimer);
    m_nTimer = 0;
    // A flag left set would stop the next timer from posting any step.
    m_stepPending->store(false);
}

// Starts from the first frame, wherever the movie stood; does nothing while it is already playing.
void TSmackerWin::Play() {
    if (m_bPlaying) return;
    if (!m_pMovie) {
        LogError("No Movie Loaded");
        return;
    }
    m_pMovie->goToFrame(0);
    m_bEnded = false;
    // A movie that has just shown its last frame is no longer playing but keeps its timer until
    // the next step. Without this call a second timer would join it.
    KillFrameTimer();
    const HWND hwnd = m_hWnd;
    const auto pending = m_stepPending;
    // The timer thread only hands the step over: frames are decoded, drawn and reported on the
    // window's thread, and a message to a window that is gone is dropped.
    m_nTimer = framework::SetTimerEvent(20, true, [hwnd, pending](std::uint32_t) {
        // The flag keeps at most one step waiting when the window's thread is slow; a failed post
        // clears it so that a later tick can try again. The callback holds copies of the handle
        // and the flag pointer, not the object itself.
        if (!pending->exchange(true) && !ui::postMessage(hwnd, MSG_SMACKER_STEP, 0, 0)) pending->store(false);
    });
    if (!m_nTimer) LogError("timeSetEvent FAILED!!");
    // Due at once, so the first step shows a frame without waiting.
    m_nNextFrameDue = platform::tickCount64();
    m_bPlaying = true;
    m_bPaused = false;
}

// The timer goes with the playing state, so no SMACKER_ENDED is reported, and the last picture
// stays for WM_PAINT.
void TSmackerWin::Stop() {
    if (!m_bPlaying) return;
    m_bEnded = true;
    m_bPlaying = false;
    m_bPaused = false;
    KillFrameTimer();
}

void TSmackerWin::SetListener(const TCallback* callback) { m_pListener = callback ? callback->Clone() : nullptr; }

void TSmackerWin::SetClickListener(const TCallback* callback) {
    m_pClickListener = callback ? callback->Clone() : nullptr;
}

std::int32_t TSmackerWin::GetFrameRate() const { return m_pMovie ? m_pMovie->headerFrameRate() : 0; }

void TSmackerWin::Report(int code, int frame) {
    if (!m_pListener) return;
    // The listener gets a pointer to this member, which the next report overwrites, so it must
    // copy what it wants to keep.
    m_status = SoundEvent{};
    m_status.code = code;
    m_status.user1 = frame;
    m_pListener->Invoke(&m_status);
}

// Takes frames 1 to frameCount and ignores others. Sound is off while the frame is decoded, then
// returns to its former setting.
void TSmackerWin::GotoFrame(int frame) {
    if (!m_pMovie || frame < 1 || frame > m_pMovie->frameCount()) return;
    const bool sound = m_pMovie->soundOn();
    m_pMovie->setSoundOn(false);
    m_nCurrentFrame = frame;
    // Showing a frame does not move past it: the next frame step shows it again.
    if (m_pMovie->goToFrame(frame - 1) && DecodeAndDraw()) m_pMovie->goToFrame(frame - 1);
    m_pMovie->setSoundOn(sound);
}

// Needs an open movie. Decodes the next frame, stores its palette and pixels for later repaints
// and draws the changed part. False means decoding failed, with the stored picture left as it was.
bool TSmackerWin::DecodeAndDraw() {
    media::SmackerFrame frame;
    if (!m_pMovie->decodeFrame(frame)) return false;
    const std::size_t bytes = frame.pixels.size();
    Rect changed{0, 0, frame.width, frame.height};
    // A new palette can recolour pixels whose index stayed the same, so the whole frame is drawn.
    if (frame.paletteChanged) {
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t c = frame.palette[i];
            m_palette[i] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                            static_cast<std::uint8_t>(c), ui::PC_NOCOLLAPSE};
        }
        if (m_bSurfaceMode && m_pSurface) m_pSurface->SetPalette(m_palette);
    } else if (m_lastPixels.size() == bytes) {
        // Only the part that changed is drawn, as the library reports it.
        Rect box{frame.width, frame.height, 0, 0};
        // The box grows to hold every differing row. If row 10 differs in columns 40 to 50 and row
        // 12 in 30 to 45, it becomes {30, 10, 51, 13}.
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* a = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
            const std::uint8_t* b = m_lastPixels.data() + static_cast<std::size_t>(y) * frame.width;
            if (std::memcmp(a, b, static_cast<std::size_t>(frame.width)) == 0) continue;
            // The rows are known to differ, so both scans stop inside the row without a bounds
            // check.
            int first = 0;
            while (a[first] == b[first]) ++first;
            int last = frame.width - 1;
            while (a[last] == b[last]) --last;
            box = {std::min(box.left, first), std::min(box.top, y), std::max(box.right, last + 1), y + 1};
        }
        changed = box.empty() ? Rect{} : box;
    }
    if (m_bSurfaceMode && m_pSurface) {
        // Copied row by row, because the surface's pitch may differ from the frame's width.
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(m_pSurface->GetBits() + static_cast<std::ptrdiff_t>(y) * m_pSurface->GetPitch(),
                        frame.pixels.data() + static_cast<std::size_t>(y) * frame.width,
                        static_cast<std::size_t>(frame.width));
    } else {
        m_frameBuffer = frame.pixels;
    }
    // The move empties the frame, so it must come after the picture has been copied.
    m_lastPixels = std::move(frame.pixels);
    if (!changed.empty()) Draw(changed);
    return true;
}

void TSmackerWin::Draw(const Rect& changed) {
    if (!HasWindow() || !ui::Desktop::current()) return;
    ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
    ui::IndexedImage image;
    ui::ColourTable colours;
    if (m_bSurfaceMode && m_pSurface) {
        image = {m_pSurface->GetBits(), m_nMovieWidth, m_nMovieHeight, m_pSurface->GetPitch(), false};
        const auto& quads = m_pSurface->GetColourTable();
        for (std::size_t i = 0; i < 256; ++i) colours[i] = ui::pixelFromRgb(quads[i].red, quads[i].green, quads[i].blue);
        // A fitted picture is stretched whole, whatever part changed.
        if (m_bFit) {
            dc.stretchDIBits({0, 0, m_nWindowWidth, m_nWindowHeight}, image, {0, 0, m_nMovieWidth, m_nMovieHeight},
                             colours);
            return;
        }
    } else {
        if (m_frameBuffer.empty()) return;
        image = {m_frameBuffer.data(), m_nMovieWidth, m_nMovieHeight, m_nMovieWidth, false};
        colours = TableOf(m_palette);
    }
    // The box is in movie coordinates; the offsets move it into the window. {30, 10, 51, 13} with
    // offsets 160 and 120 lands on {190, 130, 211, 133}.
    dc.stretchDIBits(changed.offset(m_nXOffset, m_nYOffset), image, changed, colours);
}

void TSmackerWin::FrameStep() {
    if (m_bPaused || !m_nTimer) return;
    if (m_bEnded) {
        // The timer goes before the report, so a listener that calls Play keeps its new timer. The
        // object is used again after the report, so the listener must not destroy it.
        KillFrameTimer();
        Report(SMACKER_ENDED, 0);
        GotoFrame(1);
        return;
    }
    if (!m_pMovie || platform::tickCount64() < m_nNextFrameDue) return;
    // Read before decoding, which moves the movie on to the following frame.
    const int shown = m_pMovie->nextFrame();
    if (!DecodeAndDraw()) {
        // A damaged rest of the file ends the movie like its last frame.
        m_bEnded = true;
        m_bPlaying = false;
        return;
    }
    // Counted from the previous due time, not from now, so a late step does not delay the rest:
    // due at 1000, shown at 1013 and lasting 100 ms, the next is due at 1100.
    m_nNextFrameDue += static_cast<std::uint64_t>(m_pMovie->frameDurationUs() / 1000);
    // Of 10 frames, index 9 is the last. It sends no SMACKER_FRAME_SHOWN; the next step reports
    // the end.
    if (m_pMovie->frameCount() == shown + 1) {
        m_bEnded = true;
        m_bPlaying = false;
        m_bPaused = false;
    } else {
        Report(SMACKER_FRAME_SHOWN, shown + 1);
    }
}

ui::LRESULT TSmackerWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MSG_SMACKER_STEP:
        // Cleared before the step runs, so a tick during a long decode can already queue the next
        // one.
        m_stepPending->store(false);
        FrameStep();
        return 0;
    case MSG_SMACKER_SHOWFRAME:
        GotoFrame(m_nCurrentFrame);
        return 0;
    case ui::WM_PAINT: {
        // Constructed before the movie check, so the paint request is answered even when there is
        // nothing to draw.
        ui::PaintDC paint(m_hWnd);
        if (!m_pMovie) {
            LogError("TSmackerWin::OnPaint - No Movie Loaded");
            return 0;
        }
        if (m_bSurfaceMode && m_pSurface) {
            const auto& quads = m_pSurface->GetColourTable();
            ui::ColourTable colours{};
            for (std::size_t i = 0; i < 256; ++i)
                colours[i] = ui::pixelFromRgb(quads[i].red, quads[i].green, quads[i].blue);
            const ui::IndexedImage image{m_pSurface->GetBits(), m_nMovieWidth, m_nMovieHeight, m_pSurface->GetPitch(),
                                         false};
            const Rect dst = m_bFit ? Rect{0, 0, m_nWindowWidth, m_nWindowHeight}
                                    : Rect::fromSize(m_nXOffset, m_nYOffset, m_nMovieWidth, m_nMovieHeight);
            paint.dc().stretchDIBits(dst, image, {0, 0, m_nMovieWidth, m_nMovieHeight}, colours);
        } else if (!m_frameBuffer.empty()) {
            const ui::IndexedImage image{m_frameBuffer.data(), m_nMovieWidth, m_nMovieHeight, m_nMovieWidth, false};
            paint.dc().stretchDIBits(Rect::fromSize(m_nXOffset, m_nYOffset, m_nMovieWidth, m_nMovieHeight), image,
                                     {0, 0, m_nMovieWidth, m_nMovieHeight}, TableOf(m_palette));
        }
        return 0;
    }
    case ui::WM_ERASEBKGND: {
        ui::DeviceContext dc = ui::desktop().clientDC(m_hWnd);
        dc.fillSolidRect(ui::getClientRect(m_hWnd), GetAppColor("GRAMMAR_BACK_COLOR"));
        return 1;
    }
    case ui::WM_LBUTTONUP:
        if (m_pClickListener) {
            // The event lives on the stack, so the listener may use it only during the call.
            MovieEvent event{this, static_cast<long>(lParam)};
            m_pClickListener->Invoke(&event);
        }
        return TWnd::WindowProc(message, wParam, lParam);
    case ui::WM_WINDOWPOSCHANGED: {
        const LRESULT r = TWnd::WindowProc(message, wParam, lParam);
        const auto* pos = reinterpret_cast<const ui::WINDOWPOS*>(lParam);
        m_nWindowWidth = pos->cx;
        m_nWindowHeight = pos->cy;
        // The movie is centred again for the new size; later draws and paints use these offsets.
        m_nXOffset = (m_nWindowWidth - m_nMovieWidth) / 2;
        m_nYOffset = (m_nWindowHeight - m_nMovieHeight) / 2;
        return r;
    }
    default:
        return TWnd::WindowProc(message, wParam, lParam);
    }
}

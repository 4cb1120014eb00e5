#include "framework/QuickTimeWin.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/DirectSound.h"
#include "framework/FrameWindow.h"
#include "framework/FrameworkApp.h"
#include "framework/SoundManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/media/Movie.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;
namespace media = platform::media;

namespace {

// User-interface thread only.
std::vector<TQuickTimeWin*> g_movieWindows;
bool g_quickTimeStarted = false;

constexpr const char* kMovieClass = "CorvaneMovieWindow";
constexpr ui::UINT_PTR kIdleTimer = 0x5154;
// How often a playing movie gets its idle time: pictures come at most every frame of 1/30 s.
constexpr ui::UINT kIdleMs = 15;

// For each pixel of a row or column `to` long, the pixels of one `from` long that it covers and how
// much of each, in 1/65536 of the pixel (a box filter).
struct Span {
    int first = 0;
    std::vector<std::uint32_t> weights;
};
std::vector<Span> BoxSpans(int from, int to) {
    std::vector<Span> spans(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int d = 0; d < to; ++d) {
        const double a = d * step, b = (d + 1) * step;
        Span& span = spans[static_cast<std::size_t>(d)];
        span.first = static_cast<int>(a);
        for (int i = span.first; i < from && i < b; ++i) {
            const double part = (std::min<double>(i + 1, b) - std::max<double>(i, a)) / step;
            span.weights.push_back(static_cast<std::uint32_t>(part * 65536 + 0.5));
        }
    }
    return spans;
}

// The pixels a span covers, `at(i)` the i-th of the row or column, averaged by the span's weights.
template <class At>
ui::Pixel Blend(const Span& span, At at) {
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t k = 0; k < span.weights.size(); ++k) {
        const ui::Pixel p = at(span.first + static_cast<int>(k));
        for (int c = 0; c < 3; ++c) sum[c] += span.weights[k] * ((p >> (c * 8)) & 0xFFu);
    }
    ui::Pixel out = 0;
    for (int c = 0; c < 3; ++c) out |= static_cast<ui::Pixel>(std::min<std::uint64_t>((sum[c] + 0x8000) >> 16, 0xFF)) << (c * 8);
    return out;
}

// `src` shrunk to `w` x `h` by averaging what each pixel covers, so that no row or column of the
// picture (a thin stroke of a caption) drops out as it would with the nearest pixel.
ui::Bitmap Shrunk(const ui::Bitmap& src, int w, int h) {
    const std::vector<Span> across = BoxSpans(src.width(), w), down = BoxSpans(src.height(), h);
    ui::Bitmap rows(w, src.height());
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < w; ++x)
            rows.set(x, y, Blend(across[static_cast<std::size_t>(x)], [&](int i) { return src.at(i, y); }));
    ui::Bitmap shrunk(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            shrunk.set(x, y, Blend(down[static_cast<std::size_t>(y)], [&](int i) { return rows.at(x, i); }));
    return shrunk;
}

} // namespace

bool InitQuickTime() {
    if (g_quickTimeStarted) return true;
    const std::uint64_t start = platform::tickCount64();
    // The player is built in: there is no library to load, so starting cannot fail here.
    g_quickTimeStarted = true;
    LogInfo("+++QT Init: %d", static_cast<int>(platform::tickCount64() - start));
    return true;
}

void ExitQuickTime() {
    if (!g_quickTimeStarted) return;
    StopAllMovies();
    g_quickTimeStarted = false;
    g_movieWindows.clear();
}

bool AnyMovieActive() {
    return std::any_of(g_movieWindows.begin(), g_movieWindows.end(), [](TQuickTimeWin* w) { return w->IsPlaying(); });
}

bool StopAllMovies() {
    bool stopped = false;
    // A copy: a listener may close a window while the others are stopped.
    const std::vector<TQuickTimeWin*> windows = g_movieWindows;
    for (TQuickTimeWin* w : windows) {
        if (std::find(g_movieWindows.begin(), g_movieWindows.end(), w) == g_movieWindows.end()) continue;
        if (w->IsPlaying()) {
            w->Stop();
            stopped = true;
        }
    }
    return stopped;
}

TQuickTimeWin::TQuickTimeWin() { g_movieWindows.push_back(this); }

TQuickTimeWin::~TQuickTimeWin() {
    Stop();
    m_pEndListener.reset();
    m_pTimeListener.reset();
    m_pMouseUpListener.reset();
    m_pMouseMoveListener.reset();
    std::erase(g_movieWindows, this);
    DestroyWindow();
}

bool TQuickTimeWin::OpenMovie(const std::string& path) {
    if (!InitQuickTime()) return false;
    m_nState = None;
    m_strFileName = path;
    if (path.empty()) return false;
    CloseMovie();
    // The movie takes its sound from the device it opens with: one still waiting opens now.
    if (SoundManager* sounds = GetSoundManager()) sounds->OpenWaiting();
    TDirectSound* sound = GetDirectSound();
    std::string error;
    m_pMovie = media::Movie::open(path, sound ? sound->GetDevice() : nullptr, error);
    if (!m_pMovie) {
        LogError("TQuickTimeWin: %s", error.c_str());
        return false;
    }
    m_pMovie->setPictureListener([this](const media::Picture& p) { OnPicture(p); });
    m_movieRect = {0, 0, m_pMovie->width(), m_pMovie->height()};
    m_nSegmentStart = 0;
    // Playing without a segment plays the whole movie.
    m_nSegmentEnd = static_cast<long>(m_pMovie->duration());
    // An opened movie shows its first picture: its window is never left with what lay under it.
    m_pMovie->setSegment(0, m_pMovie->duration());
    return true;
}

bool TQuickTimeWin::CreateMovieWindow(Rect& rect, TWnd* parent, UINT id, bool showController, bool fit,
                                      bool border) {
    const int boxWidth = m_pMovie ? m_pMovie->width() : 0;
    const int boxHeight = m_pMovie ? m_pMovie->height() : 0;
    if (rect.bottom == 0) {
        rect.right = boxWidth;
        rect.bottom = boxHeight;
    }
    if (!HasWindow()) {
        ui::WindowClass cls;
        cls.name = kMovieClass;
        cls.style = ui::CS_HREDRAW | ui::CS_VREDRAW;
        cls.proc = &TWnd::BoundProc;
        cls.cursor = ui::loadCursor(ui::SystemCursor::Arrow);
        ui::registerClass(cls);
        if (!CreateBound(0, kMovieClass, "", ui::WS_CHILD | (border ? ui::WS_BORDER : 0), rect,
                         parent ? parent->GetSafeHwnd() : HWND{}, id))
            return false;
    } else {
        const DWORD style = ui::getStyle(m_hWnd);
        platform::ui::desktop().setStyle(m_hWnd, border ? (style | ui::WS_BORDER) : (style & ~ui::WS_BORDER));
    }
    m_bFit = fit;
    if (fit) {
        m_movieRect = {0, 0, rect.width(), rect.height()};
    } else {
        rect.right = rect.left + boxWidth;
        rect.bottom = rect.top + boxHeight;
        m_movieRect = {0, 0, boxWidth, boxHeight};
        ui::moveWindow(m_hWnd, rect);
    }
    m_nWidth = rect.width();
    m_nHeight = rect.height();
    (void)showController; // the built-in player shows no controller bar
    if (m_pMovie) {
        m_pMovie->stop();
        m_nState = Stopped;
    }
    return m_nState != None;
}

void TQuickTimeWin::CloseMovie() {
    StopTicking();
    m_pMovie.reset();
    m_picture = {};
    // Without a movie nothing can play.
    m_nState = None;
}

bool TQuickTimeWin::IsPlaying() { return m_nState == Playing; }

bool TQuickTimeWin::IsPaused() { return m_nState == Paused; }

bool TQuickTimeWin::Play() {
    if (m_nState == None || !m_pMovie) return false;
    if (TFrameWindow* frame = GetFrameWindow(); frame && frame->HasWindow())
        ui::sendMessage(frame->GetSafeHwnd(), MSG_MOVIE_STARTED, 0, 0);
    m_pMovie->play();
    m_nState = Playing;
    StartTicking();
    return true;
}

bool TQuickTimeWin::Stop() {
    if (m_nState == None || !m_pMovie) return false;
    m_pMovie->stop();
    m_nState = Stopped;
    StopTicking();
    return true;
}

bool TQuickTimeWin::Pause() {
    if (m_nState == None) return false;
    if (m_nState == Playing) {
        Stop();
        m_nState = Paused;
    }
    return true;
}

bool TQuickTimeWin::Resume() {
    if (m_nState == None) return false;
    if (m_nState == Paused) Play();
    return true;
}

bool TQuickTimeWin::Idle() {
    if (m_nState == None || !m_pMovie) return false;
    m_pMovie->task();
    if (CheckSegmentEnd() == 4) {
        m_nState = Stopped;
        StopTicking();
        NotifyEnd();
    }
    return IsPlaying();
}

int TQuickTimeWin::CheckSegmentEnd() {
    if (!IsPlaying() || !m_pMovie) return 1;
    const long time = static_cast<long>(m_pMovie->currentTime());
    NotifyTime(time);
    // A movie that stopped by itself (its rate is 0) has nothing more to play: a segment that the
    // course places past the movie's end, or data that stopped decoding, ends here and now.
    return time >= m_nSegmentEnd || !m_pMovie->isPlaying() ? 4 : 1;
}

void TQuickTimeWin::NotifyEnd() {
    if (!m_pEndListener) return;
    MovieEvent event{this, m_nSegmentEnd};
    m_pEndListener->Invoke(&event);
}

void TQuickTimeWin::NotifyTime(long time) {
    if (!m_pTimeListener) return;
    MovieEvent event{this, time};
    m_pTimeListener->Invoke(&event);
}

void TQuickTimeWin::SetEndListener(const TCallback* c) { m_pEndListener = c ? c->Clone() : nullptr; }
void TQuickTimeWin::SetTimeListener(const TCallback* c) { m_pTimeListener = c ? c->Clone() : nullptr; }
void TQuickTimeWin::SetMouseUpListener(const TCallback* c) { m_pMouseUpListener = c ? c->Clone() : nullptr; }
void TQuickTimeWin::SetMouseMoveListener(const TCallback* c) { m_pMouseMoveListener = c ? c->Clone() : nullptr; }

long TQuickTimeWin::Refresh() {
    if (m_nState == None) return 0;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
    return 0;
}

void TQuickTimeWin::PlaySegment(long start, long end, const std::string& mode) {
    if (m_nState == None || !m_pMovie || start >= end) return;
    m_nSegmentStart = start;
    m_nSegmentEnd = end;
    // Without "Play" the movie may run on past the selection; its end is still reported.
    const std::int64_t playTo = mode == "Play" ? end : m_pMovie->duration();
    m_pMovie->setSegment(start, std::max<std::int64_t>(playTo, end));
    if (m_nState == Playing) m_nState = Stopped;
    StopTicking();
    Refresh();
}

void TQuickTimeWin::SetVolume(short volume) {
    if (m_pMovie) m_pMovie->setVolume(volume);
}

short TQuickTimeWin::GetVolume() { return m_pMovie ? m_pMovie->volume() : 0; }

void TQuickTimeWin::GetMovieSize(int& width, int& height) const {
    width = m_movieRect.width();
    height = m_movieRect.height();
}

long TQuickTimeWin::GetMovieTime() { return m_pMovie ? static_cast<long>(m_pMovie->currentTime()) : 0; }

long TQuickTimeWin::GetDuration() { return m_pMovie ? static_cast<long>(m_pMovie->duration()) : 0; }

void TQuickTimeWin::StartTicking() {
    if (m_bTicking || !HasWindow()) return;
    m_bTicking = ui::setTimer(m_hWnd, kIdleTimer, kIdleMs) != 0;
}

void TQuickTimeWin::StopTicking() {
    if (!m_bTicking) return;
    if (HasWindow()) ui::killTimer(m_hWnd, kIdleTimer);
    m_bTicking = false;
}

void TQuickTimeWin::OnPicture(const media::Picture& picture) {
    if (m_picture.width() != picture.width || m_picture.height() != picture.height)
        m_picture.resize(picture.width, picture.height);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) m_picture.pixels()[i] = picture.pixels[i] & 0x00FFFFFFu;
    if (HasWindow()) ui::invalidateRect(m_hWnd, nullptr, false);
}

void TQuickTimeWin::Paint() {
    ui::PaintDC paint(m_hWnd);
    // Without a movie the window is shown empty (black), not with what lay under it.
    if (m_picture.width() == 0) {
        paint.dc().fillSolidRect(ui::getClientRect(m_hWnd), ui::RGB(0, 0, 0));
        return;
    }
    // A movie shown smaller than it is made is averaged down; a larger one is stretched.
    if (m_movieRect.width() > 0 && m_movieRect.height() > 0 &&
        (m_movieRect.width() < m_picture.width() || m_movieRect.height() < m_picture.height())) {
        const ui::Bitmap shrunk = Shrunk(m_picture, m_movieRect.width(), m_movieRect.height());
        paint.dc().stretchBlt(m_movieRect, shrunk, shrunk.bounds(), ui::SRCCOPY);
        return;
    }
    paint.dc().stretchBlt(m_movieRect, m_picture, m_picture.bounds(), ui::SRCCOPY);
}

ui::LRESULT TQuickTimeWin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case ui::WM_DESTROY:
        CloseMovie();
        return Default(message, wParam, lParam);
    case ui::WM_WINDOWPOSCHANGED:
        m_movieRect = ui::getClientRect(m_hWnd);
        return Default(message, wParam, lParam);
    case ui::WM_PAINT:
        Paint();
        return 0;
    case ui::WM_ERASEBKGND:
        return 1; // the picture covers the window; no background brush
    default: break;
    }
    if (message != ui::WM_NCDESTROY) Idle();
    if (message == ui::WM_MOUSEMOVE && m_pMouseMoveListener) {
        MovieEvent event{this, static_cast<long>(lParam)};
        m_pMouseMoveListener->Invoke(&event);
    } else if (message == ui::WM_LBUTTONUP && m_pMouseUpListener) {
        MovieEvent event{this, static_cast<long>(lParam)};
        m_pMouseUpListener->Invoke(&event);
    }
    if (message == ui::WM_TIMER && wParam == kIdleTimer) return 0;
    return TWnd::WindowProc(message, wParam, lParam);
}

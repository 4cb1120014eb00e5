#pragma once
// A child window that plays one ".MOV" movie, whole or by segment, and tells its listeners when the
// segment's end is reached. Every movie window is listed, so all movies can be stopped at once.
// The movie advances in the window's own messages (a window timer keeps them coming while it plays),
// so everything here runs on the user-interface thread.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/Callback.h"
#include "framework/Wnd.h"
#include "platform/ui/Bitmap.h"

namespace platform::media {
class Movie;
struct Picture;
} // namespace platform::media

inline constexpr unsigned MSG_MOVIE_STARTED = 0x8065;

// What the movie windows' listeners receive: the window and a value (a movie time, or the mouse
// position of a mouse message).
struct MovieEvent {
    TWnd* window = nullptr;
    long value = 0;
};

class TQuickTimeWin : public TWnd {
public:
    enum State { None = 0, Stopped = 1, Playing = 2, Paused = 3 };

    TQuickTimeWin();
    ~TQuickTimeWin() override;

    virtual bool OpenMovie(const std::string& path);
    // `rect` in and out: a bottom of 0 takes the movie's size; without `fit` the rectangle takes the
    // movie's size.
    virtual bool CreateMovieWindow(Rect& rect, TWnd* parent, UINT id, bool showController, bool fit, bool border);
    virtual void CloseMovie();
    virtual bool IsPlaying();
    virtual bool IsPaused();
    virtual bool Play();
    virtual bool Stop();
    virtual bool Pause();
    virtual bool Resume();
    virtual bool Idle();
    virtual void SetEndListener(const TCallback* callback);
    virtual void SetTimeListener(const TCallback* callback);
    virtual void SetMouseUpListener(const TCallback* callback);
    virtual void SetMouseMoveListener(const TCallback* callback);
    virtual long Refresh();
    // Selects [start, end) and shows its first picture; Play then plays it. Mode "Play" plays the
    // selection only.
    virtual void PlaySegment(long start, long end, const std::string& mode);
    virtual void SetVolume(short volume);
    virtual short GetVolume();
    // 4 when a playing movie has reached its segment's end, else 1.
    virtual int CheckSegmentEnd();
    virtual void NotifyEnd();
    virtual void NotifyTime(long time);

    void GetMovieSize(int& width, int& height) const;
    long GetMovieTime();
    long GetDuration();
    int GetState() const { return m_nState; }
    long GetSegmentStart() const { return m_nSegmentStart; }
    long GetSegmentEnd() const { return m_nSegmentEnd; }
    void SetUseWindowPalette(bool use) { m_bUseWindowPalette = use; }
    const Rect& GetMovieRect() const { return m_movieRect; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPicture(const platform::media::Picture& picture);
    void Paint();
    void StartTicking();
    void StopTicking();

    std::unique_ptr<platform::media::Movie> m_pMovie;
    Rect m_movieRect;
    std::string m_strFileName;
    std::unique_ptr<TCallback> m_pEndListener;
    std::unique_ptr<TCallback> m_pTimeListener;
    std::unique_ptr<TCallback> m_pMouseUpListener;
    std::unique_ptr<TCallback> m_pMouseMoveListener;
    int m_nState = None;
    long m_nSegmentStart = 0;
    long m_nSegmentEnd = 0;
    bool m_bUseWindowPalette = false;
    bool m_bFit = false;
    bool m_bTicking = false;
    platform::ui::Bitmap m_picture;
};

// Starts the movie player once per run; FALSE (with the message to the user) when it cannot.
bool InitQuickTime();
void ExitQuickTime();
bool AnyMovieActive();
// Stops every playing movie window; TRUE when one was stopped.
bool StopAllMovies();

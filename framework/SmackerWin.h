#pragma once
// A child window that plays one Smacker movie frame by frame, drawn through its own 8-bit surface
// with the movie's palette (surface mode) or through a frame buffer of the movie's size, and tells
// a listener of every shown frame and of the end. A 20 ms timer paces the frames; its expiry is
// handed to the window's own thread, where every frame is decoded, drawn and reported.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/BackDrop.h"
#include "framework/Callback.h"
#include "framework/Sound.h"
#include "framework/Wnd.h"
#include "platform/ui/ReceivedMessages.h"

namespace platform::media {
class SmackerMovie;
}

inline constexpr unsigned MSG_SMACKER_SHOWFRAME = 0x0417;
// The frame timer's expiry, posted to the window.
inline constexpr unsigned MSG_SMACKER_STEP = 0x0418;
// What the movie window receives (platform/ui/ReceivedMessages.h).
inline constexpr std::array kSmackerWinMessages =
    std::array{PARLAVO_RECEIVED(MSG_SMACKER_SHOWFRAME), PARLAVO_RECEIVED(MSG_SMACKER_STEP)};
static_assert(platform::ui::firstRepeatedNumber(kSmackerWinMessages) == nullptr);

// Codes of the status record the listener receives (a sound event without a sender).
inline constexpr int SMACKER_FRAME_SHOWN = 4;
inline constexpr int SMACKER_ENDED = 1;

class TSmackerWin : public TWnd {
public:
    TSmackerWin();
    ~TSmackerWin() override;

    bool Create(int left, int top, int right, int bottom, TWnd* parent, bool border, bool surfaceMode, bool fit);
    bool OpenMovie(const std::string& path, bool showFirstFrame);
    void CloseMovie();
    void Play();
    void Pause() { m_bPaused = true; }
    void Resume() { m_bPaused = false; }
    void Stop();
    // 1-based; nothing beyond the last frame.
    void GotoFrame(int frame);
    void SetListener(const TCallback* callback);
    void SetClickListener(const TCallback* callback);
    const std::array<PaletteEntry, 256>& GetPaletteEntries() const { return m_palette; }

    // One step of the frame timer (on this window's thread).
    void FrameStep();

    // The movie header's frame-rate field as stored (0 without a movie).
    std::int32_t GetFrameRate() const;
    bool IsPlaying() const { return m_bPlaying; }
    bool IsPaused() const { return m_bPaused; }
    bool IsEnded() const { return m_bEnded; }
    bool HasMovie() const { return m_pMovie != nullptr; }
    int GetCurrentFrame() const { return m_nCurrentFrame; }
    int GetXOffset() const { return m_nXOffset; }
    int GetYOffset() const { return m_nYOffset; }
    int GetMovieWidth() const { return m_nMovieWidth; }
    int GetMovieHeight() const { return m_nMovieHeight; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool DecodeAndDraw();
    void Draw(const Rect& changed);
    void KillFrameTimer();
    void Report(int code, int frame);

    TWnd* m_pOwner = nullptr;
    std::unique_ptr<platform::media::SmackerMovie> m_pMovie;
    std::vector<std::uint8_t> m_frameBuffer; // window mode: the movie's pixels
    std::vector<std::uint8_t> m_lastPixels;  // the frame drawn last, to find what changed
    std::string m_strFileName;
    int m_nCurrentFrame = 1;
    bool m_bEnded = false;
    bool m_bPlaying = false;
    bool m_bPaused = false;
    bool m_bSurfaceMode = false;
    bool m_bFit = false;
    std::uint32_t m_nTimer = 0;
    // Set while a step message waits, so a slow frame never lets expiries pile up.
    std::shared_ptr<std::atomic<bool>> m_stepPending = std::make_shared<std::atomic<bool>>(false);
    std::uint64_t m_nNextFrameDue = 0;
    SoundEvent m_status;
    std::unique_ptr<TCallback> m_pListener;
    std::unique_ptr<TCallback> m_pClickListener;
    int m_nWindowWidth = 0;
    int m_nWindowHeight = 0;
    int m_nXOffset = 0;
    int m_nYOffset = 0;
    int m_nMovieWidth = 0;
    int m_nMovieHeight = 0;
    std::array<PaletteEntry, 256> m_palette{};
};
